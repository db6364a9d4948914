// A command ended by the user or the system while smartctl hangs ends smartctl too.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Tells whether a process still runs from its /proc stat entry. A missing entry means it is gone,
// and state Z, a process that has exited but not been reaped, counts as ended too.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The command name stands in parentheses and may itself contain ')', so the last one is
    // sought. In "42 (sh) S 1" it is at index 6 and the state letter at 8.
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.size() <= close + 2 || text.at(close + 2) != 'Z';
}

TEST(InterruptedCommand, EndsTheSmartctlItWaitsFor)
{
    for (const int signal : { SIGINT, SIGTERM }) {
        // A fresh folder per signal keeps the second round from reading the first round's pid.
        QTemporaryDir folder;
        const QString pidFile = folder.filePath(QStringLiteral("smartctl.pid"));
        const QString smartctl = folder.filePath(QStringLiteral("smartctl"));
        {
            // The block closes the script before it is run, as Linux refuses to execute a file
            // still open for writing.
            QFile script(smartctl);
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            // A smartctl that never answers, with a child of its own.
            script.write("#!/bin/sh\nsleep 600 &\necho $$ > \"$ZOVREK_TEST_PID_FILE.tmp\"\n"
                         "mv \"$ZOVREK_TEST_PID_FILE.tmp\" \"$ZOVREK_TEST_PID_FILE\"\nwait\n");
        }
        QFile::setPermissions(smartctl, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QProcess status;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("ZOVREK_SMART_CAPTURE"));
        environment.insert(QStringLiteral("ZOVREK_SMARTCTL"), smartctl);
        environment.insert(QStringLiteral("ZOVREK_LSBLK"), QStringLiteral(ZOVREK_FIXTURES "/native/fake-lsblk.sh"));
        environment.insert(
            QStringLiteral("FAKE_LSBLK_JSON"), QStringLiteral(ZOVREK_FIXTURES "/native/handmade-lsblk-no-disks.json"));
        environment.insert(QStringLiteral("ZOVREK_TEST_PID_FILE"), pidFile);
        environment.insert(QStringLiteral("PROGRAMDATA"), folder.path());
        status.setProcessEnvironment(environment);
        status.start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), { QStringLiteral("status") });
        ASSERT_TRUE(status.waitForStarted(10000));

        qint64 smartctlPid = 0;
        for (int i = 0; i < 3000 && smartctlPid == 0; ++i) {
            // The script renames the finished file into place, so an open that succeeds finds the
            // whole pid.
            QFile file(pidFile);
            if (file.open(QIODevice::ReadOnly))
                smartctlPid = file.readAll().trimmed().toLongLong();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GT(smartctlPid, 0) << "smartctl was never started: " << status.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(status.processId()), signal);
        ASSERT_TRUE(status.waitForFinished(10000));
        // QProcess reports CrashExit for death by signal, so catching the signal and exiting with
        // a code fails here.
        EXPECT_EQ(status.exitStatus(), QProcess::CrashExit) << "ended by the signal " << signal;

        bool gone = false;
        // Polls for about 5 seconds, 500 waits of 10 ms, since smartctl may end slightly after the
        // command.
        for (int i = 0; i < 500 && !gone; ++i) {
            gone = !running(smartctlPid);
            if (!gone)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(gone) << "smartctl " << smartctlPid << " outlived the command ended by signal " << signal;
        // The negative pid addresses the process group smartctl leads, which takes in its sleep
        // child.
        if (!gone)
            ::kill(-static_cast<pid_t>(smartctlPid), SIGKILL);
    }
}

} // namespace
