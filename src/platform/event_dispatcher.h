#pragma once

namespace platform {

// The window program's thread runs Qt's own event dispatcher rather than GLib's. Nothing in
// the program iterates GLib's main context, and GLib's dispatcher writes its wake-up
// descriptor once for every event posted to the thread, where Qt's writes it once for a
// burst: building a page posts a few hundred (layouts, polish, updates).
//
// Qt reads the choice from the environment (QT_NO_GLIB) when the application object is made,
// so the variable is set just for that: call qtEventDispatcherFromNowOn() right before making
// the application object and environmentAsItWas() right after, so that the programs we start
// see the environment they would have seen. A choice the user made in the environment stands.
void qtEventDispatcherFromNowOn();
void environmentAsItWas();

} // namespace platform
