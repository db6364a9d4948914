#pragma once

#include "asset_loader.h"

#include <QString>

typedef struct _PangoFontMap PangoFontMap;

namespace reports {

// The font map every report lays its text out with: the system's fonts, which supply
// glyphs the report faces lack, and the faces registered from the assets.
PangoFontMap *reportFontMap();

// Open Sans regular and bold from the assets; the Helvetica stand-in when either is missing.
QString openSansFamily(const AssetLoader &assets);

// A face with Helvetica's metrics: Liberation Sans from the assets, else whatever the
// system substitutes for Helvetica.
QString helveticaFamily(const AssetLoader &assets);

} // namespace reports
