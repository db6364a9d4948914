/*
 * Builds the settings from defaults and environment variables, and answers which settings are in
 * force. The environment is read once for the process; later calls get the same object unless a
 * test has put its own in place. Refused values are collected as text while reading and printed
 * only by the process-wide path, so reading an environment prints nothing itself.
 */
#include "settings.h"

#include <QUrl>
#include <cstdio>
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
    // This must follow the download URL and precede the ping host's own variable: the default URL
    // gives "download.zovrek.example", which that variable may then replace.
    settings.pingHost = QUrl(settings.downloadUrl).host();
    take("ZOVREK_PING_HOST", settings.pingHost);
    take("ZOVREK_APP_ID", settings.appId);
    take("ZOVREK_SCRIPT_SIGNER", settings.scriptSigner);
    take("ZOVREK_SCRIPT_CA", settings.scriptCa);
    take("ZOVREK_SMART_CAPTURE", settings.smartCapture);
    const QString timeoutText = environment.value(QStringLiteral("ZOVREK_NETWORK_TIMEOUT_MS"));
    if (!timeoutText.isEmpty()) {
        // The rejected text is filled in last, so a "%1" inside it is not taken for a placeholder.
        if (const std::optional<qint64> timeout = timeoutMilliseconds(timeoutText))
            settings.networkTimeout = std::chrono::milliseconds(*timeout);
        else
            settings.refused.append(QStringLiteral("zovrek: ZOVREK_NETWORK_TIMEOUT_MS must be a whole number of "
                                                   "milliseconds from 1 to %1 (%2 is used), not '%3'")
                                        .arg(kMaxTimeoutMs)
                                        .arg(static_cast<qint64>(settings.networkTimeout.count()))
                                        .arg(timeoutText.simplified()));
    }
    return settings;
}

std::optional<qint64> timeoutMilliseconds(const QString &text)
{
    // toLongLong alone would also take a sign or surrounding spaces, and isDigit alone digits of
    // other scripts.
    for (const QChar c : text) {
        if (!c.isDigit() || c.unicode() > 0x7f)
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Empty or overflowing text leaves `ok` false; 3600000 passes and 3600001 does not.
    if (!ok || value < 1 || value > kMaxTimeoutMs)
        return std::nullopt;
    return value;
}

const Settings &Settings::current()
{
    static const Settings fromProcess = [] {
        Settings settings = fromEnvironment(QProcessEnvironment::systemEnvironment());
        for (const QString &line : settings.refused)
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        return settings;
    }();
    return g_testSettings ? *g_testSettings : fromProcess;
}

void Settings::setCurrentForTesting(const Settings *settings)
{
    // The settings are copied, so the caller's object may go away. References current() gave to
    // earlier test settings see the change, and must not be used after a reset.
    if (settings)
        g_testSettings = *settings;
    else
        g_testSettings.reset();
}

} // namespace platform
