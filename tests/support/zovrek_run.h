#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What a run of the real program gave: its exit code (-1 for a crash or no end within two
// minutes) and everything it printed.
struct ZovrekRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The real program on a capture folder and, when given, a data folder of the test's own. The
// maker's hosts refuse at once unless the test has pointed them somewhere itself. `program`
// runs another copy of the program; `asUser` runs it through setpriv as that user and group id
// (root's tests of refused rights).
inline ZovrekRun runZovrek(const QStringList &arguments, const QString &capture, const QString &programData = QString(),
    const QString &program = QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), int asUser = -1)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZOVREK_SMART_CAPTURE"), capture);
    if (!programData.isEmpty())
        environment.insert(QStringLiteral("PROGRAMDATA"), programData);
    for (const QString &host : { QStringLiteral("ZOVREK_API_URL"), QStringLiteral("ZOVREK_DOWNLOAD_URL") }) {
        if (!environment.contains(host))
            environment.insert(host, QStringLiteral("http://127.0.0.1:1"));
    }
    process.setProcessEnvironment(environment);
    if (asUser >= 0) {
        const QString id = QString::number(asUser);
        process.start(QStringLiteral("setpriv"),
            QStringList { "--reuid=" + id, "--regid=" + id, "--clear-groups", program } + arguments);
    } else {
        process.start(program, arguments);
    }
    if (!process.waitForFinished(120000))
        return {};
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
        process.readAllStandardError() };
}

// The environment of a live pass over fakes: smartctl answers from the plan file
// (tests/fixtures/native/fake-smartctl-plan.sh, its runs written to `smartctlLog` when given),
// lsblk lists no disk of its own, the data folder is `programData` and the maker's hosts refuse.
inline QProcessEnvironment fakeLivePassEnvironment(
    const QString &programData, const QString &plan, const QString &smartctlLog = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("ZOVREK_SMART_CAPTURE"));
    environment.insert(QStringLiteral("PROGRAMDATA"), programData);
    environment.insert(
        QStringLiteral("ZOVREK_SMARTCTL"), QStringLiteral(ZOVREK_FIXTURES "/native/fake-smartctl-plan.sh"));
    environment.insert(QStringLiteral("ZOVREK_LSBLK"), QStringLiteral(ZOVREK_FIXTURES "/native/fake-lsblk.sh"));
    environment.insert(
        QStringLiteral("FAKE_LSBLK_JSON"), QStringLiteral(ZOVREK_FIXTURES "/native/handmade-lsblk-no-disks.json"));
    environment.insert(QStringLiteral("FAKE_SMARTCTL_PLAN"), plan);
    if (!smartctlLog.isEmpty())
        environment.insert(QStringLiteral("FAKE_SMARTCTL_LOG"), smartctlLog);
    environment.insert(QStringLiteral("ZOVREK_API_URL"), QStringLiteral("http://127.0.0.1:1"));
    environment.insert(QStringLiteral("ZOVREK_DOWNLOAD_URL"), QStringLiteral("http://127.0.0.1:1"));
    return environment;
}
