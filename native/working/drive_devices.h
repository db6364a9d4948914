// The device smartctl reads a drive of the latest list from, for the self-test entry points.
#ifndef ZOVREK_DRIVE_DEVICES_H
#define ZOVREK_DRIVE_DEVICES_H

#include "self_test_commands.h"

#include <optional>
#include <string>

namespace zovrek::native {

// The drive with this serial number in the latest initializeDrives list; nullopt when it is
// not there or was not read.
std::optional<SelfTestDevice> deviceOfSerial(const std::string &serial);

} // namespace zovrek::native

#endif
