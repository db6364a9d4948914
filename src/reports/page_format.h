#pragma once

#include <QLocale>
#include <QString>
#include <optional>

namespace reports {

// A sheet of paper and its margins, in points (72 points = 1 inch). What the report page
// hands to each report builder.
struct PageFormat {
    double width = 0;
    double height = 0;
    double marginLeft = 0;
    double marginTop = 0;
    double marginRight = 0;
    double marginBottom = 0;

    static PageFormat a4(); // 2 cm margins on all four sides
    static PageFormat letter(); // 1 inch margins on all four sides

    bool isLandscape() const { return width > height; }
    // The same paper turned a quarter turn (width and height swapped, margins turned with them).
    PageFormat landscape() const;
    // The upright format a landscape sheet is laid out for: the sheet turned back a quarter
    // turn, so that drawing the layout turned clockwise puts every margin where it was.
    PageFormat upright() const;
    PageFormat withBottomMargin(double points) const;

    friend bool operator==(const PageFormat &, const PageFormat &) = default;
};

inline constexpr double pointsPerCm = 72.0 / 2.54;

// The paper formats offered by name, "A4" and "Letter" (exact case); no value for any other.
std::optional<PageFormat> pageFormatNamed(const QString &name);

// The paper a country uses by default: "Letter" in the United States, Canada and Mexico
// and where the country is not known, "A4" everywhere else.
QString defaultPaperName(QLocale::Territory territory);

} // namespace reports
