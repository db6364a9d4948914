#pragma once

#include "drives/drive_self_tests.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class QTextStream;

namespace cli {

// `selftest DRIVE short|long|conveyance [--wait]`, `selftest DRIVE --abort`,
// `selftest DRIVE --log [--json]`, and for the timer `selftest --all short|long|scheduled`.
struct SelfTest {
    enum class Action { Start, Abort, Log };
    QString drive; // a serial number or the disk number `status` prints; empty with `all`
    bool all = false;
    Action action = Action::Start;
    SelfTestKind kind = SelfTestKind::Short;
    bool wait = false;
    bool json = false;
};

// The timer's test on `day`: the extended one in the first week of a month, else the short one.
SelfTestKind scheduledSelfTestKind(const QDate &day);

std::optional<QString> parseSelfTestArguments(const QStringList &arguments, SelfTest &selfTest);

// 0 when the command was done (with --wait: the test passed), 1 when the drive refused it or
// the test failed or was aborted, each with one line why on `err`.
int runSelfTest(const SelfTest &selfTest, QTextStream &out, QTextStream &err);

} // namespace cli
