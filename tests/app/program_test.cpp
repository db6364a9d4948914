// The window program as a user starts it: the real `zovrek` binary on the offscreen
// platform, its data folder in a temporary folder, the maker's hosts on 127.0.0.1.

#include "platform/test_application.h"
#include "records/profile.h"
#include "support/local_http_server.h"
#include "support/spin_until.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

void spinFor(std::chrono::milliseconds period)
{
    spinUntil([] { return false; }, period);
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApplication();
        // Without administrator rights the program restarts itself through pkexec.
        if (geteuid() != 0)
            GTEST_SKIP() << "the window program starts as a plain user only through pkexec";
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(m_runtime.isValid());
    }
    void TearDown() override
    {
        for (QProcess *process : m_started) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
            delete process;
        }
    }

    QString dataFile(const QString &name) const { return m_data.path() + QStringLiteral("/Zovrek/") + name; }

    void registerComputer() const
    {
        ASSERT_TRUE(QDir().mkpath(m_data.path() + QStringLiteral("/Zovrek")));
        records::Json profile = records::defaultProfile();
        profile["data"]["user_email"] = "owner@example.com";
        QFile file(dataFile(QStringLiteral("Zovrek.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(profile.dump(2)));
    }

    QProcessEnvironment environment(const QString &hosts, int timeoutMs) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("PROGRAMDATA"), m_data.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        // A session names its bus; where none is named and a display is, the D-Bus library forks
        // the program to start one. Under AddressSanitizer that child of a threaded program can
        // hang in malloc before it runs anything, and the window waits on it for ever. Here the
        // bus is named and absent, as on a desktop whose bus has gone.
        environment.insert(
            QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + m_runtime.path() + "/bus");
        environment.insert(QStringLiteral("ZOVREK_SMART_CAPTURE"), QStringLiteral(ZOVREK_FIXTURES "/smartctl"));
        environment.insert(QStringLiteral("ZOVREK_DOWNLOAD_URL"), hosts);
        environment.insert(QStringLiteral("ZOVREK_API_URL"), hosts);
        environment.insert(QStringLiteral("ZOVREK_NETWORK_TIMEOUT_MS"), QString::number(timeoutMs));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zovrek.app.info=true"));
        return environment;
    }

    QProcess *startProgram(const QProcessEnvironment &environment)
    {
        auto *process = new QProcess;
        m_started.append(process);
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), {});
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

    // The start order writes the machine key only after the main page has been drawn.
    bool mainPageWasShown() const { return QFile::exists(dataFile(QStringLiteral("ZovrekWkey.txt"))); }

    static QString output(QProcess *process)
    {
        return QString::fromLocal8Bit(process->readAllStandardError() + process->readAllStandardOutput());
    }

    QTemporaryDir m_data;
    QTemporaryDir m_runtime;
    QList<QProcess *> m_started;
};

TEST_F(ProgramTest, AHostThatNeverAnswersOnlyDelaysTheStart)
{
    LocalHttpServer silent;
    silent.setSilent(true);
    registerComputer();
    constexpr int kTimeoutMs = 300;
    QProcess *program = startProgram(environment(silent.url(), kTimeoutMs));

    const bool shown = spinUntil(
        [&] { return mainPageWasShown() || program->state() == QProcess::NotRunning; }, std::chrono::seconds(60));
    // Several more time-outs' worth: a reply deleted too early fails on a later event.
    spinFor(std::chrono::milliseconds(4 * kTimeoutMs));
    ASSERT_EQ(program->state(), QProcess::Running)
        << "exit status " << program->exitStatus() << ", code " << program->exitCode() << "\n"
        << output(program).toStdString();
    EXPECT_TRUE(shown) << output(program).toStdString();
    EXPECT_TRUE(silent.requestedPaths.contains(QStringLiteral("/zovrek_remake/download/installtest.ps1")))
        << silent.requestedPaths.join(' ').toStdString();
    EXPECT_TRUE(silent.requestedPaths.contains(QStringLiteral("/zovrek_remake/download/zovrekTest.xml")))
        << silent.requestedPaths.join(' ').toStdString();
    // The start order's last write waits for the network steps' time-outs.
    EXPECT_TRUE(spinUntil([&] { return QFile::exists(dataFile(QStringLiteral("log.txt"))); }, std::chrono::seconds(60)))
        << "the start order ran to its end";
    // Each unanswered request waits its time-out: meanwhile the window shows the main page.
    const QString said = output(program);
    EXPECT_TRUE(said.contains(QStringLiteral("the main page is drawn with its drive cards"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("the start's network steps have ended"))) << said.toStdString();
}

// A host that accepts and never answers, with a time-out far longer than the start: the main
// page is drawn with its cards and the data-log timer runs while the first request still waits.
TEST_F(ProgramTest, TheCardsAndTheDataLogTimerNeverWaitOnTheHosts)
{
    LocalHttpServer silent;
    silent.setSilent(true);
    registerComputer();
    QProcess *program = startProgram(environment(silent.url(), 3600000));
    QString said;
    const auto saidSoFar = [&] {
        said += output(program);
        return said;
    };
    ASSERT_TRUE(spinUntil(
        [&] {
            return saidSoFar().contains(QStringLiteral("the main page is drawn with its drive cards"))
                || program->state() == QProcess::NotRunning;
        },
        std::chrono::seconds(120)))
        << saidSoFar().toStdString();
    ASSERT_EQ(program->state(), QProcess::Running) << saidSoFar().toStdString();
    EXPECT_TRUE(saidSoFar().contains(QStringLiteral("the data-log timer runs"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("the start's network steps have ended"))) << said.toStdString();
    // The script's download was asked for first and is still unanswered: the version file,
    // asked for after it, not yet.
    spinUntil([&] { return !silent.requestedPaths.isEmpty(); }, std::chrono::seconds(30));
    EXPECT_TRUE(silent.requestedPaths.contains(QStringLiteral("/zovrek_remake/download/installtest.ps1")))
        << silent.requestedPaths.join(' ').toStdString();
    EXPECT_FALSE(silent.requestedPaths.contains(QStringLiteral("/zovrek_remake/download/zovrekTest.xml")))
        << silent.requestedPaths.join(' ').toStdString();
    // The hardware step followed the page as before: the machine key is stored.
    EXPECT_TRUE(spinUntil([&] { return mainPageWasShown(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("log.txt")))) << "the start's last write waits for the host";
}

// The maintenance script's run is the window's own child: a SIGTERM to the window while it
// hangs ends it too, with all it started.
TEST_F(ProgramTest, AHangingScriptEndsWithTheWindow)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString pidFile = bin.filePath(QStringLiteral("pwsh.pid"));
    const QString childPidFile = bin.filePath(QStringLiteral("child.pid"));
    QFile pwsh(bin.filePath(QStringLiteral("pwsh")));
    ASSERT_TRUE(pwsh.open(QIODevice::WriteOnly));
    pwsh.write(QStringLiteral("#!/bin/sh\nsleep 600 &\necho $! > '%1'\necho $$ > '%2'\nwait\n")
                   .arg(childPidFile, pidFile)
                   .toUtf8());
    pwsh.close();
    ASSERT_TRUE(pwsh.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    LocalHttpServer hosts;
    QFile script(QStringLiteral(ZOVREK_FIXTURES "/signature/signed-exit-0.ps1"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    hosts.serve(QStringLiteral("/zovrek_remake/download/installtest.ps1"), { 200, script.readAll() });
    hosts.serve(QStringLiteral("/zovrek_remake/download/zovrekTest.xml"), { 200, "Version 1.6.4<" });
    registerComputer();
    QProcessEnvironment env = environment(hosts.url(), 10000);
    env.insert(QStringLiteral("PATH"), bin.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("ZOVREK_SCRIPT_CA"), QStringLiteral(ZOVREK_FIXTURES "/signature/ca.crt"));
    env.insert(QStringLiteral("ZOVREK_SCRIPT_SIGNER"), QStringLiteral("Zovrek Test Publisher"));
    QProcess *program = startProgram(env);

    const auto pidIn = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    };
    ASSERT_TRUE(spinUntil(
        [&] { return (pidIn(pidFile) > 0 && pidIn(childPidFile) > 0) || program->state() == QProcess::NotRunning; },
        std::chrono::seconds(120)))
        << output(program).toStdString();
    ASSERT_EQ(program->state(), QProcess::Running) << output(program).toStdString();
    // The state follows the name in parentheses; a zombie has ended and waits to be reaped.
    const auto stateOf = [](qint64 pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return QByteArray("gone");
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2, 1);
    };
    const auto running = [&](qint64 pid) {
        const QByteArray state = stateOf(pid);
        return state != "gone" && state != "Z";
    };
    const qint64 scriptPid = pidIn(pidFile);
    const qint64 childPid = pidIn(childPidFile);
    ASSERT_TRUE(running(scriptPid));
    ASSERT_TRUE(running(childPid));

    ASSERT_EQ(::kill(static_cast<pid_t>(program->processId()), SIGTERM), 0);
    ASSERT_TRUE(program->waitForFinished(30000));
    EXPECT_EQ(program->exitStatus(), QProcess::CrashExit) << "the signal ended the window";
    EXPECT_TRUE(spinUntil([&] { return !running(scriptPid) && !running(childPid); }, std::chrono::seconds(10)))
        << "the script and its child outlived the window: script " << stateOf(scriptPid).toStdString() << ", child "
        << stateOf(childPid).toStdString();
    for (const qint64 pid : { scriptPid, childPid })
        if (running(pid))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
}

// A host that sends one byte a second never lets a per-byte time-out expire: the time-out
// covers each whole request, so the main page still comes up.
TEST_F(ProgramTest, AHostThatTricklesOnlyDelaysTheStart)
{
    LocalHttpServer trickling;
    trickling.setTrickle(std::chrono::seconds(1));
    registerComputer();
    QProcess *program = startProgram(environment(trickling.url(), 1500));
    const bool shown = spinUntil(
        [&] { return mainPageWasShown() || program->state() == QProcess::NotRunning; }, std::chrono::seconds(60));
    ASSERT_EQ(program->state(), QProcess::Running) << output(program).toStdString();
    EXPECT_TRUE(shown) << output(program).toStdString();
    // The page does not wait for the downloads: their end is awaited here.
    QString said;
    EXPECT_TRUE(spinUntil(
        [&] {
            said += output(program);
            return said.contains(QStringLiteral("the start's network steps have ended"));
        },
        std::chrono::seconds(60)))
        << said.toStdString();
    EXPECT_GE(trickling.requestedPaths.size(), 3) << trickling.requestedPaths.join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("installtest.ps1")))) << "no part of the body is kept";
}

TEST_F(ProgramTest, TheStartsRequestsShareOneConnectionToTheHost)
{
    LocalHttpServer hosts;
    hosts.setKeepAlive(true);
    registerComputer();
    QProcess *program = startProgram(environment(hosts.url(), 5000));

    ASSERT_TRUE(spinUntil(
        [&] { return mainPageWasShown() || program->state() == QProcess::NotRunning; }, std::chrono::seconds(60)))
        << output(program).toStdString();
    ASSERT_TRUE(mainPageWasShown()) << output(program).toStdString();
    // The page does not wait for the requests: their end is awaited here.
    QString said;
    ASSERT_TRUE(spinUntil(
        [&] {
            said += output(program);
            return said.contains(QStringLiteral("the start's network steps have ended"));
        },
        std::chrono::seconds(60)))
        << said.toStdString();
    // The maintenance script twice and the version file, one after the other.
    EXPECT_GE(hosts.requestedPaths.size(), 3) << hosts.requestedPaths.join(' ').toStdString();
    EXPECT_EQ(hosts.connectionsAccepted, 1) << hosts.requestedPaths.join(' ').toStdString();
}

TEST_F(ProgramTest, ASecondStartBringsTheFirstWindowForwardAndEnds)
{
    registerComputer();
    // A refused connection fails at once: the start is quick.
    const QProcessEnvironment hosts = environment(QStringLiteral("http://127.0.0.1:1"), 2000);
    QProcess *first = startProgram(hosts);
    ASSERT_TRUE(spinUntil(
        [&] { return mainPageWasShown() || first->state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    ASSERT_EQ(first->state(), QProcess::Running) << output(first).toStdString();

    QProcess *second = startProgram(hosts);
    ASSERT_TRUE(spinUntil([&] { return second->state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0) << output(second).toStdString();

    QString firstOutput;
    const bool broughtForward = spinUntil(
        [&] {
            firstOutput += output(first);
            return firstOutput.contains(QStringLiteral("a later start brought the window forward"));
        },
        std::chrono::seconds(10));
    EXPECT_TRUE(broughtForward) << firstOutput.toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);

    // Commands are not window programs: they run beside it.
    QProcess status;
    status.setProcessEnvironment(hosts);
    status.start(QStringLiteral(ZOVREK_BIN_DIR "/zovrek"), { QStringLiteral("status"), QStringLiteral("--json") });
    ASSERT_TRUE(status.waitForFinished(60000));
    EXPECT_EQ(status.exitCode(), 0);
    EXPECT_TRUE(status.readAllStandardOutput().startsWith('['));
}

// An X server of the test's own, and what it holds: the program's window as any X client sees it.
class XServer {
public:
    XServer()
    {
        // The server writes its display number once it accepts clients.
        m_server.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        if (!m_server.waitForStarted(10000))
            return;
        spinUntil([&] { return m_server.canReadLine() || m_server.state() == QProcess::NotRunning; },
            std::chrono::seconds(20));
        const QByteArray number = m_server.readLine().trimmed();
        if (number.isEmpty())
            return;
        m_display = ":" + number;
        m_connection = xcb_connect(m_display.constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            m_display.clear();
    }
    ~XServer()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        m_server.kill();
        m_server.waitForFinished(10000);
    }

    bool running() const { return !m_display.isEmpty(); }
    QString display() const { return QString::fromLatin1(m_display); }

    // What a compositing manager does first: it takes the screen's compositing selection.
    void takeCompositingSelection()
    {
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t owner = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(m_connection, owner, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        xcb_aux_sync();
    }

    // The colour depth of the shown top-level window of process `pid`; 0 while there is none.
    int shownWindowDepth(qint64 pid)
    {
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        xcb_query_tree_reply_t *tree
            = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, screen->root), nullptr);
        if (!tree)
            return 0;
        int depth = 0;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && depth == 0; ++i) {
            xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
            const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            xcb_get_property_reply_t *property = xcb_get_property_reply(m_connection,
                xcb_get_property(m_connection, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            const bool ours = property && xcb_get_property_value_length(property) == 4
                && *static_cast<const quint32 *>(xcb_get_property_value(property)) == pid;
            std::free(property);
            if (!shown || !ours)
                continue;
            xcb_get_geometry_reply_t *geometry
                = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, children[i]), nullptr);
            if (geometry && geometry->width == 376 && geometry->height == 400)
                depth = geometry->depth;
            std::free(geometry);
        }
        std::free(tree);
        return depth;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }
    void xcb_aux_sync()
    {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    QProcess m_server;
    QByteArray m_display;
    xcb_connection_t *m_connection = nullptr;
};

// On X11 the window is translucent only where a compositing manager blends it; elsewhere
// the X server would show it opaque anyway, after copying it aside.
TEST_F(ProgramTest, OnX11TheWindowIsTranslucentOnlyWhileACompositingManagerRuns)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "no Xvfb to show the window on";
    const struct {
        bool compositing;
        int depth;
    } cases[] = { { true, 32 }, { false, 24 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.compositing ? "compositing manager" : "none");
        XServer server;
        ASSERT_TRUE(server.running());
        if (c.compositing)
            server.takeCompositingSelection();
        QProcessEnvironment hosts = environment(QStringLiteral("http://127.0.0.1:1"), 2000);
        hosts.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        hosts.insert(QStringLiteral("DISPLAY"), server.display());
        QProcess *program = startProgram(hosts);
        int depth = 0;
        spinUntil(
            [&] {
                depth = server.shownWindowDepth(program->processId());
                return depth != 0 || program->state() == QProcess::NotRunning;
            },
            std::chrono::seconds(60));
        EXPECT_EQ(depth, c.depth) << output(program).toStdString();
        program->kill();
        program->waitForFinished(10000);
    }
}

#ifdef Q_OS_LINUX
// The names of the program's threads, as the system lists them.
QStringList threadNames(qint64 processId)
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(processId));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll().trimmed()));
    }
    return names;
}

// The network manager the start's requests share goes a few seconds after the last one.
TEST_F(ProgramTest, AnIdleWindowKeepsNoNetworkThread)
{
    LocalHttpServer hosts;
    registerComputer();
    QProcess *program = startProgram(environment(hosts.url(), 5000));
    ASSERT_TRUE(spinUntil(
        [&] { return mainPageWasShown() || program->state() == QProcess::NotRunning; }, std::chrono::seconds(60)))
        << output(program).toStdString();
    ASSERT_FALSE(hosts.requestedPaths.isEmpty());
    const auto networkThreadRuns
        = [&] { return threadNames(program->processId()).contains(QStringLiteral("QNetworkAccessM")); };
    EXPECT_TRUE(spinUntil([&] { return !networkThreadRuns(); }, std::chrono::seconds(15)))
        << threadNames(program->processId()).join(' ').toStdString();
    EXPECT_EQ(program->state(), QProcess::Running) << output(program).toStdString();
}

// What the window keeps mapped once its start has run: what it shows and reads again, not
// what it used once or may never use.
TEST_F(ProgramTest, TheStartedWindowHoldsNoLibraryItHasNoFurtherUseFor)
{
    registerComputer();
    QProcess *program = startProgram(environment(QStringLiteral("http://127.0.0.1:1"), 2000));
    // The profile gets the computer's name from the hardware facts (it starts out empty).
    const auto factsRead = [&] {
        QFile profile(dataFile(QStringLiteral("Zovrek.json")));
        if (!profile.open(QIODevice::ReadOnly))
            return false;
        const records::Json json = records::Json::parse(profile.readAll().toStdString(), nullptr, false);
        return !json.is_discarded() && json.contains("data") && json["data"].is_object()
            && json["data"].value("computerName", "") != "";
    };
    ASSERT_TRUE(spinUntil(
        [&] {
            return (mainPageWasShown() && factsRead() && QFile::exists(dataFile(QStringLiteral("log.txt"))))
                || program->state() == QProcess::NotRunning;
        },
        std::chrono::seconds(60)));
    ASSERT_EQ(program->state(), QProcess::Running) << output(program).toStdString();
    // The start order's last steps (the record and the history) settle.
    spinFor(std::chrono::milliseconds(500));

    QFile mapsFile(QStringLiteral("/proc/%1/maps").arg(program->processId()));
    ASSERT_TRUE(mapsFile.open(QIODevice::ReadOnly));
    const QByteArray maps = mapsFile.readAll().toLower();
    EXPECT_TRUE(maps.contains("/libworking.so")) << "the drive library serves every refresh";
    EXPECT_TRUE(maps.contains("/libqt6widgets")) << "the window's own libraries are listed";
    const struct {
        const char *library;
        const char *why;
    } unused[] = {
#ifndef __SANITIZE_ADDRESS__
        // Kept under AddressSanitizer (hardware_facts.cpp).
        { "/libharddrive_info.so", "the hardware facts are read once at start" },
#endif
        { "/libzovrek_report_module.so", "no report was asked for" },
        { "/libzovrek_signature_module.so", "no script was checked" },
        { "/libzovrek_history_store_module.so", "the history is written by its own process" },
        { "/libzovrek_html_module.so", "no battery report in HTML was read" },
        { "libsqlite3", "the history is written by its own process" },
        // Qt Svg, and its icon engine and image plugins: the program draws its icons itself.
        { "svg", "the icons are drawn by the program" },
        // Linked at build time, never loaded: the coroutines' waits are the program's own code.
        { "libqcoro", "the program waits on Qt's signals itself" },
        // Only the HTML module links the HTML parser (only powercfg's report is HTML).
        { "libgumbo", "no battery report in HTML was read" },
    };
    for (const auto &library : unused)
        EXPECT_FALSE(maps.contains(library.library)) << library.library << ": " << library.why;
}
#endif

} // namespace
