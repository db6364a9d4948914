#pragma once

class QApplication;

namespace shell {

// The program's one look: Fusion with a dark palette, so every page and dialog matches the
// dark window backdrop whatever the desktop's own theme is.
void applyDarkTheme(QApplication &app);

} // namespace shell
