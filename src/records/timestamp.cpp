#include "timestamp.h"

#include <QDateTime>

namespace records {
namespace {

Clock &clock()
{
    static Clock current;
    return current;
}

} // namespace

void setClock(Clock source)
{
    clock() = std::move(source);
}

QString formatTimestamp(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(time.time_since_epoch()).count();
    // Floor division, so an instant before 1970 still splits into a valid millisecond
    // and a microsecond remainder of 0 to 999.
    qint64 millis = micros / 1000;
    qint64 rest = micros % 1000;
    if (rest < 0) {
        rest += 1000;
        --millis;
    }
    QString text
        = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (rest != 0)
        text += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    return text;
}

QString currentTimestamp()
{
    return formatTimestamp(clock() ? clock()() : std::chrono::system_clock::now());
}

} // namespace records
