#include "settings.h"

#include <QUrl>
#include <optional>

namespace platform {
namespace {
std::optional<Settings> g_testSettings;
}

Settings Settings::fromEnvironment(const QProcessEnvironment &environment)
{
    Settings settings;
    const auto take = [&environment](const char *name, QString &field) {
        const QString value = environment.value(QString::fromLatin1(name));
        if (!value.isEmpty())
            field = value;
    };
    take("PROGRAMDATA", settings.programData);
    take("ZOVREK_DOWNLOAD_URL", settings.downloadUrl);
    take("ZOVREK_API_URL", settings.apiUrl);
    take("ZOVREK_SITE_URL", settings.siteUrl);
    settings.pingHost = QUrl(settings.downloadUrl).host();
    take("ZOVREK_PING_HOST", settings.pingHost);
    take("ZOVREK_APP_ID", settings.appId);
    take("ZOVREK_SCRIPT_SIGNER", settings.scriptSigner);
    take("ZOVREK_SCRIPT_CA", settings.scriptCa);
    take("ZOVREK_SMART_CAPTURE", settings.smartCapture);
    bool ok = false;
    const qint64 timeout = environment.value(QStringLiteral("ZOVREK_NETWORK_TIMEOUT_MS")).toLongLong(&ok);
    if (ok && timeout > 0)
        settings.networkTimeout = std::chrono::milliseconds(timeout);
    return settings;
}

const Settings &Settings::current()
{
    static const Settings fromProcess = fromEnvironment(QProcessEnvironment::systemEnvironment());
    return g_testSettings ? *g_testSettings : fromProcess;
}

void Settings::setCurrentForTesting(const Settings *settings)
{
    if (settings)
        g_testSettings = *settings;
    else
        g_testSettings.reset();
}

} // namespace platform
