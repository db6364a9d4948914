/*
 * Sets QT_NO_GLIB and later removes it, with a flag recording whether the variable is ours, so a
 * value already present is never touched.
 */
#include "event_dispatcher.h"

#include <QByteArray>
#include <QtGlobal>

namespace platform {

namespace {

constexpr char kVariable[] = "QT_NO_GLIB";
bool g_setByUs = false;

} // namespace

void qtEventDispatcherFromNowOn()
{
    if (qEnvironmentVariableIsSet(kVariable))
        return;
    qputenv(kVariable, QByteArrayLiteral("1"));
    g_setByUs = true;
}

void environmentAsItWas()
{
    if (!g_setByUs)
        return;
    qunsetenv(kVariable);
    g_setByUs = false;
}

} // namespace platform
