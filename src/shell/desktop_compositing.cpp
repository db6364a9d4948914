#include "desktop_compositing.h"

#include <QByteArray>
#include <QGuiApplication>

#ifdef ZOVREK_HAVE_XCB
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace shell {

namespace {

std::optional<bool> g_blendsForTesting;

#ifdef ZOVREK_HAVE_XCB
// One round trip for the atom and one for its owner.
bool compositingManagerRuns(xcb_connection_t *connection, int screen)
{
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false; // nobody ever named the selection, so nobody owns it
    xcb_get_selection_owner_reply_t *owner
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}
#endif

} // namespace

bool desktopBlendsWindows()
{
    if (g_blendsForTesting)
        return *g_blendsForTesting;
#ifdef ZOVREK_HAVE_XCB
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        xcb_connection_t *connection = x11->connection();
        if (!connection)
            return true;
        // The screen the display name points at (":0.1" is screen 1), where the window opens,
        // read as the X library reads it.
        char *host = nullptr;
        int display = 0;
        int screen = 0;
        if (xcb_parse_display(nullptr, &host, &display, &screen))
            std::free(host);
        else
            screen = 0;
        return compositingManagerRuns(connection, screen);
    }
#endif
    return true;
}

void setDesktopBlendsWindowsForTesting(std::optional<bool> blends)
{
    g_blendsForTesting = blends;
}

} // namespace shell
