#pragma once

#include "drives/drive_self_tests.h"
#include "history/history_reading.h"
#include "history/self_test_record.h"

#include <QGroupBox>
#include <QHash>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace history {
class HistoryWriter;
}

namespace screens {

inline const QString kSelfTestTitle = QStringLiteral("Self-test");

// The "Self-test" section of a drive's history dialog: the last result and when, a button
// for each test the drive offers, the progress of a running test with "Abort", and the
// drive's self-test log. It shows what SelfTestMonitor reads; nothing here runs smartctl.
class SelfTestSection : public QGroupBox {
    Q_OBJECT
public:
    // Null where there are no self-tests to offer: a library without them (the maker's
    // Windows library) or a drive that tells no serial number.
    static SelfTestSection *create(history::HistoryWriter &history, const QString &driveKey);

    SelfTestSection(history::HistoryWriter &history, history::DriveIdentity drive, QWidget *parent = nullptr);

    QPushButton *startButton(SelfTestKind kind) const { return m_startButtons.value(static_cast<int>(kind)); }
    QPushButton *abortButton() const { return m_abort; }
    QProgressBar *progress() const { return m_progress; }
    QTableWidget *log() const { return m_log; }
    QLabel *lastResult() const { return m_last; }
    QLabel *message() const { return m_message; }

Q_SIGNALS:
    // The section shows a new state of the drive (tests wait on it).
    void updated();

private:
    void show(const SelfTestStatus &status);
    void showLastResult();
    void loadRecorded();

    history::HistoryWriter &m_history;
    history::DriveIdentity m_drive;
    std::optional<history::SelfTestRecord> m_lastRecorded;
    std::optional<SelfTestStatus> m_status;
    QLabel *m_last = nullptr;
    QLabel *m_message = nullptr;
    QHash<int, QPushButton *> m_startButtons;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_abort = nullptr;
    QTableWidget *m_log = nullptr;
};

} // namespace screens
