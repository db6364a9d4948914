/*
 * Builds the named paper formats, turns them between upright and landscape, and picks a default
 * paper by territory.
 */
#include "page_format.h"

namespace reports {

PageFormat PageFormat::a4()
{
    // 2 cm is about 56.7 points, on a sheet of about 595.3 by 841.9.
    const double margin = 2 * pointsPerCm;
    return { 21 * pointsPerCm, 29.7 * pointsPerCm, margin, margin, margin, margin };
}

PageFormat PageFormat::letter()
{
    return { 612, 792, 72, 72, 72, 72 };
}

PageFormat PageFormat::landscape() const
{
    if (isLandscape())
        return *this;
    // Turned clockwise: the upright left edge becomes the top, the top the right, and so on.
    return { height, width, marginBottom, marginLeft, marginTop, marginRight };
}

PageFormat PageFormat::upright() const
{
    if (!isLandscape())
        return *this;
    // Exactly undoes landscape(): a left margin of 10 became the top margin there, and marginTop
    // goes back to the left here.
    return { height, width, marginTop, marginRight, marginBottom, marginLeft };
}

PageFormat PageFormat::withBottomMargin(double points) const
{
    PageFormat format = *this;
    format.marginBottom = points;
    return format;
}

std::optional<PageFormat> pageFormatNamed(const QString &name)
{
    if (name == QLatin1String("A4"))
        return PageFormat::a4();
    if (name == QLatin1String("Letter"))
        return PageFormat::letter();
    return std::nullopt;
}

// The names returned must stay ones that pageFormatNamed() accepts, letter case included.
QString defaultPaperName(QLocale::Territory territory)
{
    switch (territory) {
    case QLocale::UnitedStates:
    case QLocale::Canada:
    case QLocale::Mexico:
    case QLocale::AnyTerritory:
        return QStringLiteral("Letter");
    default:
        return QStringLiteral("A4");
    }
}

} // namespace reports
