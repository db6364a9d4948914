#pragma once

#include "asset_loader.h"
#include "page_format.h"

#include <QByteArray>
#include <drives/drive_data.h>

namespace reports {

// The drive S.M.A.R.T. report: every drive's attributes in a table, set in Open Sans.
// Returns the PDF bytes; throws ReportError when the document cannot be written.
QByteArray generateDocument(
    const PageFormat &format, const CustomData &data, const AssetLoader &assets = applicationAssets());

} // namespace reports
