#pragma once

#include <QRgb>

namespace shell {

enum class InterfaceBrightness { light, dark };

// The appearance a page asks of the window: acrylic, the dark tint, dark controls. The
// window paints the tint itself (MainWindow); a page keeps the values it asked for.
struct WindowEffect {
    enum class Effect { disabled, acrylic };
    Effect effect = Effect::acrylic;
    QRgb color = 0xCC222222;
    InterfaceBrightness brightness = InterfaceBrightness::dark;
};

} // namespace shell
