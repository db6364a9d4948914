/*
 * Holds Qt's messages back by swapping in a message handler for the watch's lifetime, then replays
 * them in order through the restored handler. The handler is a plain function, so its state sits
 * in globals that a second, overlapping watch would overwrite.
 */
#include "display_start.h"

#include <QList>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform {
namespace {

struct HeldMessage {
    QtMsgType type;
    // A copy, because the context's pointer need not outlive the handler call.
    QByteArray category;
    QString text;
};

QByteArray g_line;
QList<HeldMessage> g_held;
QtMessageHandler g_previous = nullptr;

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        // Nothing else has been made yet that needs an orderly end.
        std::fputs(g_line.constData(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    g_held.append({ type, QByteArray(context.category), text });
}

} // namespace

DisplayStartWatch::DisplayStartWatch(QByteArray line)
{
    g_line = std::move(line);
    g_previous = qInstallMessageHandler(holdMessage);
}

DisplayStartWatch::~DisplayStartWatch()
{
    // Restored before the replay, or the messages would be queued again.
    qInstallMessageHandler(g_previous);
    const QList<HeldMessage> held = std::exchange(g_held, {});
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

} // namespace platform
