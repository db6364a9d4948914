#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace platform {

// An hour: the longest time-out a setting may give; past it a request or a program is hung.
inline constexpr qint64 kMaxTimeoutMs = 3600000;

// A time-out setting's value: a whole number of milliseconds from 1 to kMaxTimeoutMs, written
// in plain digits; nothing for any other text.
std::optional<qint64> timeoutMilliseconds(const QString &text);

// The settings the program leaves to its installer. There is no settings file: each has a
// built-in default and an environment variable that overrides it (tests point the
// program at local servers and fixture folders the same way).
struct Settings {
    // PROGRAMDATA: base of the data folder; empty when unset.
    QString programData;
    // ZOVREK_DOWNLOAD_URL: the maker's download host, scheme and host.
    QString downloadUrl = QStringLiteral("https://download.zovrek.example");
    // ZOVREK_API_URL: the maker's API host.
    QString apiUrl = QStringLiteral("https://api.zovrek.example");
    // ZOVREK_SITE_URL: the maker's public web site (FAQ link).
    QString siteUrl = QStringLiteral("http://www.zovrek.example");
    // ZOVREK_PING_HOST: the host name of the network test; default the download host's name.
    QString pingHost;
    // ZOVREK_APP_ID: the packaged-app id of the elevated relaunch.
    QString appId = QStringLiteral("Zovrek");
    // ZOVREK_SCRIPT_SIGNER: the subject that must have signed the maintenance script.
    QString scriptSigner = QStringLiteral("Zovrek");
    // ZOVREK_SCRIPT_CA: the CA bundle for that signature; empty means the system's own
    // authorities (scriptTrustedAuthorities).
    QString scriptCa;
    // ZOVREK_SMART_CAPTURE: a folder of captured smartctl output read instead of the drives.
    QString smartCapture;
    // ZOVREK_NETWORK_TIMEOUT_MS: transfer time-out of every network request, so a host that
    // accepts the connection and never answers costs seconds, not minutes.
    std::chrono::milliseconds networkTimeout { 30000 };

    // One line for each setting that was refused (its default kept); current() prints them on
    // standard error once.
    QStringList refused;
    // Defaults overridden by the variables set (and not empty) in `environment`. A time-out
    // that timeoutMilliseconds refuses keeps the default.
    static Settings fromEnvironment(const QProcessEnvironment &environment);

    // The process's settings, read from its environment on first use and kept for the run.
    static const Settings &current();

    // Replaces what current() answers; nullptr goes back to the process environment.
    static void setCurrentForTesting(const Settings *settings);
};

} // namespace platform
