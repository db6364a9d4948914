/*
 * Sends the measured battery state to the API host as a form-encoded POST. The battery step reads
 * the report, copies a measured reading into the shared Api object and then has the body built
 * from those fields, so the reading must be stored before the record goes out. Errors are absorbed
 * at separate levels there, while a direct caller of postBatteryRecord has to catch a failed
 * connection itself.
 */
#include "battery_record.h"

#include "battery_report.h"
#include "computer_logging.h"
#include "platform/http_request.h"
#include "platform/settings.h"
#include "records/logger.h"
#include "state/api.h"

#include <QUrl>
#include <memory>
#include <stdexcept>

namespace {

// encodeURIComponent leaves these unencoded besides letters, digits and "-_.~".
QByteArray uriComponent(const QString &text)
{
    return QUrl::toPercentEncoding(text, "!*'()");
}

} // namespace

QByteArray batteryRecordBody(const Api &api)
{
    const std::pair<QString, QString> fields[] = {
        { QStringLiteral("id_battery"), QString::number(api.batteryId) },
        { QStringLiteral("chargingStatus"), QStringLiteral("2") },
        { QStringLiteral("remainingCapacity"), QString::number(api.batteryDesignCapacity) },
        { QStringLiteral("health"), QString::number(api.batteryHealth) },
    };
    // With id 7, a design capacity of 50000 and health 91 the body reads
    // id_battery=7&chargingStatus=2&remainingCapacity=50000&health=91.
    QByteArrayList pairs;
    for (const auto &[name, value] : fields)
        pairs.append(uriComponent(name) + '=' + uriComponent(value));
    return pairs.join('&');
}

QCoro::Task<QString> postBatteryRecord(const Api &api)
{
    const QString url = platform::Settings::current().apiUrl + QString::fromLatin1("/index.php/api/saveBatteryRecord");
    platform::HttpResponse response;
    try {
        response = co_await platform::httpPost(
            url, batteryRecordBody(api), QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
    } catch (const std::exception &error) {
        throw std::runtime_error(std::string("the battery record could not be sent: ") + error.what());
    }
    for (const auto &[name, value] : response.headers)
        qCInfo(lcComputer).noquote() << name + ": " + value;
    const QString body = QString::fromUtf8(response.body);
    qCInfo(lcComputer).noquote() << body;
    // Another status, even a different success code such as 201, gives the failure text, which is
    // returned and not thrown.
    if (response.status == 200)
        co_return QString::fromLatin1("Response data: ") + body;
    co_return QString::fromLatin1("Failed to load data");
}

QCoro::Task<void> runBatteryStep(Api &api)
{
    try {
        const QString text = co_await readBatteryReport();
        // The inner try keeps an unreadable text from skipping the send below. An exception from
        // producing the report goes to the outer catch instead, and then no record is sent.
        try {
            const BatteryReading reading = extractBattery(text);
            if (reading.kind == BatteryReading::Kind::Measured) {
                api.batteryHealth = reading.health;
                // The fraction is dropped. extractBattery has already refused capacities beyond
                // half the qint64 range, so the cast cannot overflow.
                api.batteryDesignCapacity = static_cast<qint64>(reading.designCapacity);
                api.hasBattery = true;
            }
        } catch (const std::exception &error) {
            records::Logger::log(
                QString::fromLatin1("The battery information couldn't be gathered ") + QString::fromUtf8(error.what()));
        }
        // Once a battery was measured in this run the record goes out at every step,
        // even when this step's own reading failed.
        if (api.hasBattery) {
            try {
                co_await postBatteryRecord(api);
            } catch (const std::exception &error) {
                qCInfo(lcComputer) << error.what();
            }
        }
    } catch (const std::exception &error) {
        qCWarning(lcComputer) << "battery step:" << error.what();
    }
}
