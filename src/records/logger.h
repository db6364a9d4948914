#pragma once

#include <QString>
#include <QStringList>

namespace records {

// The process-wide error log of this run: every text recorded, in order. The program
// never empties it; each write of log.txt holds all texts of the run so far.
class Logger {
public:
    // Appends the text and prints it to the console.
    static void log(const QString &text);
    static QStringList messages();
    // For a process whose standard output is its answer and whose parent keeps the error log
    // (the window's history writer): texts go to standard error for the parent to take over,
    // and log.txt is left to the parent.
    static void relayToParent();
    static bool relaysToParent();
    // For tests, which share one process between many runs' worth of texts.
    static void clearForTesting();
};

// `Api.saveLogToFile`: writes every text of this run to the data folder's log.txt, replacing
// it whole; a process that relays to its parent writes nothing. Throws RecordsError when the
// file cannot be written.
void saveLogToFile();

} // namespace records
