/*
 * Sets an application-wide look in three steps on the given QApplication: the Fusion style, a
 * palette of dark greys with one accent colour, then a default font.
 */
#include "dark_theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

namespace shell {

void applyDarkTheme(QApplication &app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Roles not set below keep the colours a default-constructed palette gives them.
    QPalette palette;
    const QColor window(0x30, 0x30, 0x30);
    const QColor base(0x24, 0x24, 0x24);
    const QColor text(0xf2, 0xf2, 0xf2);
    const QColor accent(0x2b, 0xb8, 0xa6);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, QColor(0x61, 0x61, 0x61));
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x9e, 0x9e, 0x9e));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Link, accent);
    // Selections and links share the accent, which is bright enough that selected text is black
    // instead of the near-white used elsewhere.
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    // setColor without a group writes the active, inactive and disabled colours at once, so these
    // three greys must come after the general text colours or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    app.setPalette(palette);
    // Open Sans ships with the program's report assets; the system default stands in for it
    // when fontconfig does not know it.
    QFont font(QStringLiteral("Open Sans"));
    font.setPointSizeF(10);
    app.setFont(font);
}

} // namespace shell
