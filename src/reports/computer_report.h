#pragma once

#include "asset_loader.h"
#include "hardware_info.h"
#include "page_format.h"

#include <QByteArray>
#include <drives/drive_data.h>
#include <functional>

struct Api;

namespace reports {

// Reads the hardware facts afresh (a synchronous call into the drive library in the
// program, fixed facts in tests); throws when they cannot be read.
using ComputerFactsSource = std::function<ComputerFacts()>;

// The computer information report: the logo and the thirteen facts, in the Helvetica
// stand-in. `data` is not read: the drive facts come from `api`. Returns the PDF bytes;
// throws ReportError when the facts, the logo or the document cannot be had.
QByteArray generateSmart(const PageFormat &format, const CustomData &data, const ComputerFactsSource &readFacts,
    const Api &api, const AssetLoader &assets = applicationAssets());

} // namespace reports
