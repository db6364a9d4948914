#include "battery_record.h"

#include "app/api.h"
#include "app/startup.h"
#include "battery_report.h"
#include "computer_logging.h"
#include "platform/settings.h"
#include "records/logger.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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
    QByteArrayList pairs;
    for (const auto &[name, value] : fields)
        pairs.append(uriComponent(name) + '=' + uriComponent(value));
    return pairs.join('&');
}

QCoro::Task<QString> postBatteryRecord(const Api &api)
{
    const platform::Settings &settings = platform::Settings::current();
    QNetworkRequest request(QUrl(settings.apiUrl + QString::fromLatin1("/index.php/api/saveBatteryRecord")));
    request.setHeader(
        QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
    request.setTransferTimeout(static_cast<int>(settings.networkTimeout.count()));
    QNetworkAccessManager manager;
    const std::unique_ptr<QNetworkReply> reply(manager.post(request, batteryRecordBody(api)));
    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw std::runtime_error("the battery record could not be sent: " + reply->errorString().toStdString());
    const QString body = QString::fromUtf8(reply->readAll());
    for (const auto &[name, value] : reply->rawHeaderPairs())
        qCInfo(lcComputer).noquote() << name + ": " + value;
    qCInfo(lcComputer).noquote() << body;
    if (status.toInt() == 200)
        co_return QString::fromLatin1("Response data: ") + body;
    co_return QString::fromLatin1("Failed to load data");
}

QCoro::Task<QString> Startup::saveBatteryRecord()
{
    co_return co_await postBatteryRecord(Api::instance());
}

QCoro::Task<void> runBatteryStep(Api &api)
{
    try {
        const QString text = co_await readBatteryReport();
        try {
            const BatteryReading reading = extractBattery(text);
            if (reading.kind == BatteryReading::Kind::Measured) {
                api.batteryHealth = reading.health;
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
