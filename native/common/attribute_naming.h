// Names of S.M.A.R.T. attributes: the names the health rules look for, chosen by attribute id
// and, where the maker decides what an id means, by the drive's model family and model name.
#ifndef ZOVREK_ATTRIBUTE_NAMING_H
#define ZOVREK_ATTRIBUTE_NAMING_H

#include <cstdint>
#include <string>
#include <string_view>

namespace zovrek::native {

// Traits of a drive that change what an attribute id means; several can hold at once
// (a Kingston A400 is a Kingston model on a Phison controller).
enum DriveTrait : uint32_t {
    AnyDrive = 0,
    Samsung = 1u << 0,
    Intel = 1u << 1,
    Crucial = 1u << 2, // Crucial/Micron MX, BX and their relatives
    CrucialM4 = 1u << 3, // m4/C400: 181 counts unaligned writes, not program fails
    Kingston = 1u << 4,
    SandForce = 1u << 5,
    Phison = 1u << 6,
    SeagateSsd = 1u << 7,
    SiliconMotion = 1u << 8,
    Ocz = 1u << 9,
    Rotating = 1u << 10, // a hard disk (smartctl reports a rotation rate)
};

struct DriveIdentity {
    std::string_view family; // smartctl's model_family, empty when the drive is not in its database
    std::string_view model;
    bool rotating = false;
};

uint32_t driveTraits(const DriveIdentity &drive);

// `smartctlName` is the drive database's name for the attribute ("Power_Cycle_Count"); it only
// gives the readable name of ids that no rule reads.
std::string ataAttributeName(int id, uint32_t traits, std::string_view smartctlName);

// "Power_Cycle_Count" -> "Power Cycle Count".
std::string readableSmartctlName(std::string_view smartctlName);

} // namespace zovrek::native

#endif
