#pragma once

#include "asset_loader.h"
#include "page_format.h"

#include <QByteArray>
#include <QStringList>
#include <drives/drive_data.h>

namespace reports {

// The drive S.M.A.R.T. report: every drive's attributes in a table, set in Open Sans.
// Returns the PDF bytes; throws ReportError when the document cannot be written.
QByteArray generateDocument(
    const PageFormat &format, const CustomData &data, const AssetLoader &assets = applicationAssets());
// The same with one more line per drive under its verdict, index for index with data.drives:
// its last self-test as the history kept it.
QByteArray generateDocument(const PageFormat &format, const CustomData &data, const QStringList &selfTestLines,
    const AssetLoader &assets = applicationAssets());

} // namespace reports
