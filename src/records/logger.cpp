#include "logger.h"

#include "state/api.h"
#include "data_folder.h"
#include "json_file.h"

#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

namespace records {
namespace {

struct State {
    QMutex mutex;
    QStringList texts;
};

State &state()
{
    static State instance;
    return instance;
}

} // namespace

void Logger::log(const QString &text)
{
    {
        State &s = state();
        QMutexLocker lock(&s.mutex);
        s.texts.append(text);
    }
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

QStringList Logger::messages()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.texts;
}

void Logger::clearForTesting()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.texts.clear();
}

} // namespace records

void Api::saveLogToFile()
{
    using namespace records;
    writeFileAtomically(errorLogPath(), Logger::messages().join(QLatin1Char('\n')).toUtf8());
}
