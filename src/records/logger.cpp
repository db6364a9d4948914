/*
 * Gathers the run's texts in memory and sends each to the console as two switches direct, all
 * under one mutex. Saving writes the gathered texts out as one file.
 */
#include "logger.h"

#include "console_quiet.h"
#include "data_folder.h"
#include "json_file.h"

#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

namespace records {
namespace {

struct State {
    // Not recursive: calling another function here that locks it while holding it would deadlock.
    QMutex mutex;
    QStringList texts;
    bool relay = false;
    bool quiet = false;
};

State &state()
{
    static State instance;
    return instance;
}

} // namespace

void Logger::log(const QString &text)
{
    std::FILE *console = stdout;
    {
        State &s = state();
        QMutexLocker lock(&s.mutex);
        s.texts.append(text);
        // Relay is tested first, so with both switches set a text still reaches standard error; a
        // quiet text is stored but not printed.
        if (s.relay)
            console = stderr;
        else if (s.quiet)
            return;
    }
    std::fprintf(console, "%s\n", text.toUtf8().constData());
    std::fflush(console);
}

QStringList Logger::messages()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.texts;
}

void Logger::relayToParent()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.relay = true;
}

bool Logger::relaysToParent()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.relay;
}

void keepLogsOffConsole()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.quiet = true;
}

bool logsKeptOffConsole()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.quiet;
}

void Logger::clearForTesting()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    // Both switches keep their setting.
    s.texts.clear();
}

void saveLogToFile()
{
    if (Logger::relaysToParent())
        return;
    // `messages` returns a copy, so the lock is free during the write.
    writeFileAtomically(errorLogPath(), Logger::messages().join(QLatin1Char('\n')).toUtf8());
}

} // namespace records
