#pragma once

#include "drives/drive_data.h"
#include "history_reading.h"

#include <QList>
#include <functional>

namespace history {

// The history's readings of one pass over the drives, evaluated in library order from the
// "Unknown" drive type as a fresh program does; a drive without S.M.A.R.T. data, or one that
// cannot be summarised or evaluated, is left out.
QList<Reading> readingsOfPass(const QList<DriveData> &drives, qint64 time);

// Where the program's drive passes go: the command line records them at once, the window
// hands them to its writer thread. Unset (tests of other parts), a pass goes nowhere.
using PassSink = std::function<void(const QList<DriveData> &drives)>;
void setPassSink(PassSink sink);
// Called by every reading the program makes: the start-up pass, each main-page reading.
void takePass(const QList<DriveData> &drives);

} // namespace history
