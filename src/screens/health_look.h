#pragma once

#include <QColor>
#include <QString>

namespace screens {

enum class Heart { Filled, Broken };
enum class HeartColor { Green, Yellow, Red };

// How a health value is shown: the heart, its colour, what hovering says and whether a
// click opens the drive's issues.
struct HealthLook {
    Heart heart = Heart::Filled;
    HeartColor color = HeartColor::Green;
    QString hoverText;
    bool opensIssues = false;

    friend bool operator==(const HealthLook &, const HealthLook &) = default;
};

inline const QString kIssuesHoverText
    = QStringLiteral("There are some issues with this drive. Click the health to find out more.");

QColor heartColor(HeartColor color);
QString heartIconName(Heart heart);

} // namespace screens
