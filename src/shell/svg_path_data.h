#pragma once

#include <QPainterPath>
#include <QStringView>
#include <optional>

namespace shell {

// The outline an SVG path's `d` attribute describes: every command, absolute and relative,
// with repeated arguments and the compact number syntax ("1.6.8", "-.6", "2e-1"). Elliptical
// arcs become cubic Béziers of at most a quarter turn each. Nothing when the data is not
// well formed, so that a half-read outline is never drawn.
std::optional<QPainterPath> parseSvgPathData(QStringView data);

// One number as SVG writes it ("-.6", "2e-1"), the whole of `text` but for spaces around it.
std::optional<double> parseSvgNumber(QStringView text);

} // namespace shell
