#include "attribute_naming.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace zovrek::native {

namespace {

enum class Field { Family, Model };

struct TraitPattern {
    Field field;
    std::string_view text; // matched case-insensitively anywhere in the field
    std::string_view alsoText; // a second text the field must hold, empty when none
    uint32_t traits;
};

// The drive database's family names are the surest sign of the controller; the model names
// cover drives that the database does not know.
constexpr std::array traitPatterns {
    TraitPattern { Field::Family, "Samsung", "", Samsung },
    TraitPattern { Field::Model, "Samsung SSD", "", Samsung },
    TraitPattern { Field::Family, "Intel", "", Intel },
    TraitPattern { Field::Model, "INTEL SSD", "", Intel },
    TraitPattern { Field::Family, "RealSSD m4", "", Crucial | CrucialM4 },
    TraitPattern { Field::Model, "M4-CT", "", Crucial | CrucialM4 },
    TraitPattern { Field::Family, "Crucial", "", Crucial },
    TraitPattern { Field::Family, "Micron", "", Crucial },
    TraitPattern { Field::Model, "Crucial", "", Crucial },
    TraitPattern { Field::Model, "Micron", "", Crucial },
    TraitPattern { Field::Model, "MX500", "", Crucial },
    TraitPattern { Field::Model, "BX500", "", Crucial },
    TraitPattern { Field::Family, "Kingston", "", Kingston },
    TraitPattern { Field::Model, "KINGSTON", "", Kingston },
    TraitPattern { Field::Family, "SandForce", "", SandForce },
    TraitPattern { Field::Family, "Phison", "", Phison },
    TraitPattern { Field::Family, "Seagate", "SSD", SeagateSsd },
    TraitPattern { Field::Family, "Silicon Motion", "", SiliconMotion },
    TraitPattern { Field::Family, "OCZ", "", Ocz },
};

struct NameRule {
    int id;
    uint32_t traits; // AnyDrive, or the traits of which one must hold
    std::string_view name;
    std::string_view smartctlName = {}; // the drive database's name that must match, empty for any
};

// First matching row wins: maker rows come before the row that holds for any drive.
// A row for Rotating alone applies to hard disks whatever the maker.
constexpr uint32_t spinUpSpelling = Intel | Kingston | Ocz;
constexpr uint32_t lifeLeftMakers = SandForce | Phison | Kingston | SeagateSsd;

constexpr std::array nameRules {
    NameRule { 1, AnyDrive, "Read Error Rate" },
    NameRule { 3, spinUpSpelling, "Spin Up Time" },
    NameRule { 3, AnyDrive, "Spin-Up Time" },
    NameRule { 4, AnyDrive, "Start/Stop Count" },
    NameRule { 5, AnyDrive, "Reallocated Sectors Count" },
    NameRule { 7, AnyDrive, "Seek Error Rate" },
    NameRule { 9, AnyDrive, "Power-On Hours" },
    NameRule { 10, AnyDrive, "Spin Retry Count" },
    NameRule { 12, AnyDrive, "Power Cycle Count" },
    NameRule { 169, SiliconMotion, "Remaining Life Percentage" },
    NameRule { 170, Intel, "Available Reserve Space" },
    NameRule { 177, SandForce, "Wear Range Delta" },
    NameRule { 177, AnyDrive, "Wear Leveling Count" },
    NameRule { 178, AnyDrive, "Used Reserved Block Count (Chip)" },
    NameRule { 179, AnyDrive, "Used Reserved Block Count (Total)" },
    NameRule { 181, CrucialM4, "Unaligned Access Count" },
    NameRule { 181, AnyDrive, "Program Fail Count (Total)" },
    NameRule { 183, Intel | Crucial, "SATA Downshift Count" },
    NameRule { 183, AnyDrive, "Runtime Bad Block (Total)" },
    NameRule { 184, Crucial, "Error Correction Count" },
    NameRule { 184, Intel, "End-to-End Error Count" },
    NameRule { 184, SandForce, "IO Error Detect Code Count" },
    NameRule { 184, AnyDrive, "End-to-End Error" },
    NameRule { 187, Samsung | Intel, "Uncorrectable Error Count" },
    NameRule { 187, AnyDrive, "Reported Uncorrectable Errors" },
    NameRule { 190, AnyDrive, "Airflow Temperature" },
    NameRule { 194, AnyDrive, "Temperature" },
    NameRule { 196, AnyDrive, "Reallocation Event Count" },
    // The drive database names these two only for Crucial/Micron firmware that flips 197
    // between 0 and 1 on a healthy drive, so it is no pending-sector count there.
    NameRule { 197, Crucial, "Current Pending ECC Count", "Bogus_Current_Pend_Sect" },
    NameRule { 197, Crucial, "Current Pending ECC Count", "Current_Pending_ECC_Cnt" },
    NameRule { 197, Phison, "Not In Use" },
    NameRule { 197, AnyDrive, "Current Pending Sector Count" },
    NameRule { 198, AnyDrive, "Uncorrectable Sector Count" },
    // Wear read from the normalized value, as Samsung's 177: Crucial/Micron's 202 where the drive
    // database calls it "remain" (its raw value counts the life used), and Intel's 233.
    NameRule { 202, Crucial, "Wear Leveling Count", "Percent_Lifetime_Remain" },
    NameRule { 202, Crucial, "Percent Lifetime Used" },
    // The drive database knows which makers keep the life left at 231, whoever they are.
    NameRule { 231, AnyDrive, "SSD Life Left", "SSD_Life_Left" },
    NameRule { 231, lifeLeftMakers, "SSD Life Left" },
    NameRule { 231, Rotating, "Temperature" },
    NameRule { 232, Phison, "Read Fail Count" },
    NameRule { 232, AnyDrive, "Available Reserve Space" },
    NameRule { 233, Intel, "Wear Leveling Count" },
};

// Every name that a health rule reads. A readable name taken from the drive database must not
// land on one of them by chance (an older database calls WD's 233 "Media_Wearout_Indicator",
// where the raw value counts gigabytes written).
constexpr std::array ruleNames {
    std::string_view("Read Error Rate"),
    std::string_view("Spin-Up Time"),
    std::string_view("Spin Up Time"),
    std::string_view("Reallocated Sectors Count"),
    std::string_view("Seek Error Rate"),
    std::string_view("Power-On Hours"),
    std::string_view("Spin Retry Count"),
    std::string_view("Wear Leveling Count"),
    std::string_view("Used Reserved Block Count (Chip)"),
    std::string_view("Used Reserved Block Count (Total)"),
    std::string_view("Program Fail Count (Total)"),
    std::string_view("Runtime Bad Block (Total)"),
    std::string_view("End-to-End Error"),
    std::string_view("Uncorrectable Error Count"),
    std::string_view("Airflow Temperature"),
    std::string_view("Temperature"),
    std::string_view("Disk Temperature"),
    std::string_view("Reallocation Event Count"),
    std::string_view("Current Pending Sector Count"),
    std::string_view("Uncorrectable Sector Count"),
    std::string_view("SSD Life Left"),
    std::string_view("Media Wearout Indicator"),
    std::string_view("Available Reserve Space"),
    std::string_view("Remaining Life Percentage"),
};

bool containsNoCase(std::string_view haystack, std::string_view needle)
{
    if (needle.empty())
        return true;
    auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != haystack.end();
}

} // namespace

uint32_t driveTraits(const DriveIdentity &drive)
{
    uint32_t traits = drive.rotating ? uint32_t(Rotating) : 0u;
    for (const auto &pattern : traitPatterns) {
        std::string_view field = pattern.field == Field::Family ? drive.family : drive.model;
        if (containsNoCase(field, pattern.text) && containsNoCase(field, pattern.alsoText))
            traits |= pattern.traits;
    }
    return traits;
}

std::string readableSmartctlName(std::string_view smartctlName)
{
    std::string name(smartctlName);
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

std::string ataAttributeName(int id, uint32_t traits, std::string_view smartctlName)
{
    for (const auto &rule : nameRules) {
        if (rule.id == id && (rule.traits == AnyDrive || (rule.traits & traits) != 0)
            && (rule.smartctlName.empty() || rule.smartctlName == smartctlName))
            return std::string(rule.name);
    }
    std::string name = readableSmartctlName(smartctlName);
    if (name.empty() || name == "Unknown Attribute")
        return "Attribute " + std::to_string(id);
    if (std::find(ruleNames.begin(), ruleNames.end(), name) != ruleNames.end())
        return name + " (ID " + std::to_string(id) + ")";
    return name;
}

} // namespace zovrek::native
