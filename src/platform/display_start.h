#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace platform {

// Watches the window program's connection to the display while its application object is
// made. Qt ends a process whose platform cannot start (a display that is set but cannot be
// reached) with an abort and several lines of its own; under the watch it ends instead with
// `line` alone on standard error and exit code 1. The messages of a start that works are
// held back until the watch ends, then passed on as they came.
class DisplayStartWatch {
public:
    explicit DisplayStartWatch(QByteArray line);
    ~DisplayStartWatch();
    DisplayStartWatch(const DisplayStartWatch &) = delete;
    DisplayStartWatch &operator=(const DisplayStartWatch &) = delete;
};

} // namespace platform
