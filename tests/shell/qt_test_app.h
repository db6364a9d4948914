#pragma once

#include "platform/event_dispatcher.h"

#include <QApplication>
#include <QMessageLogContext>
#include <QStringList>
#include <ostream>

// Readable failure messages for Qt's strings.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << "[\"" << list.join("\", \"").toStdString() << "\"]";
}

// One QApplication for the whole test binary, made on first use and never destroyed: Qt
// allows only one per process, and tearing it down at exit races the widgets' statics.
inline QApplication &testApp()
{
    static int argc = 1;
    static char name[] = "zovrek-test";
    static char *argv[] = { name, nullptr };
    static auto *app = [] {
        // On the window program's event dispatcher (the order of posted events and timers).
        platform::qtEventDispatcherFromNowOn();
        auto *made = new QApplication(argc, argv);
        platform::environmentAsItWas();
        return made;
    }();
    return *app;
}

// Collects what the code under test writes through qDebug and qWarning while it lives.
class MessageCapture {
public:
    MessageCapture() { s_lines.clear(), m_previous = qInstallMessageHandler(&MessageCapture::handle); }
    ~MessageCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text) { s_lines.append(text); }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};
