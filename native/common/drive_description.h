// The description string of one drive: `disk:model:size:letters:[free/total GB]`.
#ifndef ZOVREK_DRIVE_DESCRIPTION_H
#define ZOVREK_DRIVE_DESCRIPTION_H

#include "drive_reading.h"
#include "lsblk_volumes.h"

#include <string>

namespace zovrek::native {

// The free/total piece is left out, with its colon, when nothing of the drive is mounted.
std::string driveDescription(size_t index, const DriveReading &drive, const DriveVolumes &volumes);

} // namespace zovrek::native

#endif
