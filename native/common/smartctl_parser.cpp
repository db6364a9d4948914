/*
 * Turns smartctl's JSON output into a drive reading: identity, health verdict and a numbered
 * attribute table, or a reason why there is none. The entry point checks the JSON and the exit
 * status, fills in identity and protocol, and then hands the drive to the ATA, NVMe or SCSI
 * reader, which appends attributes and may add names to the verdict. Identity comes first because
 * the ATA reader uses the model to name attributes. Numbers pass through converters that saturate
 * or fall back to 0, so odd input cannot cause an out-of-range cast. The standby check is separate
 * and looks only at smartctl's messages.
 */
#include "smartctl_parser.h"

#include "attribute_naming.h"
#include "smartctl_exit_status.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace zovrek::native {

namespace {

using nlohmann::json;

// Raw values are 48 bits wide; the mask drops what lies above, so 2^48 + 5 reads as 5.
constexpr uint64_t ataRawMask = (uint64_t { 1 } << 48) - 1;

// Accepts a value of any type and gives nullptr when it is not an object or lacks the key, so
// lookups can be chained with one null check per step. The pointer refers into the parsed
// document, which must stay alive.
const json *member(const json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string textOf(const json &object, const char *key)
{
    const json *value = member(object, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

// The parser keeps integers above 2^64 as doubles and negative ones as signed: each kind is
// converted on its own so that no value reaches an out-of-range cast.
std::optional<int64_t> signedOf(const json *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_unsigned()) {
        uint64_t v = value->get<uint64_t>();
        // Values above the int64 maximum saturate; a plain cast would turn them negative.
        return v > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max() : int64_t(v);
    }
    if (value->is_number_integer())
        return value->get<int64_t>();
    if (value->is_number_float()) {
        double v = value->get<double>();
        if (std::isnan(v))
            return std::nullopt;
        // 2^63 is compared as a double because the int64 maximum, 2^63 - 1, has no exact double.
        // The lower limit -2^63 does have one and still fits, hence >= here and < below.
        if (v >= 9223372036854775808.0)
            return std::numeric_limits<int64_t>::max();
        if (v < -9223372036854775808.0)
            return std::numeric_limits<int64_t>::min();
        return int64_t(v);
    }
    return std::nullopt;
}

// Missing, negative and non-numeric values all become 0, and too large ones the uint64 maximum. A
// caller that must tell a missing value from a real 0 has to test for it beforehand.
uint64_t unsignedOf(const json *value)
{
    if (!value)
        return 0;
    // This test must come first, since is_number_integer is also true for unsigned values and
    // would send them to the 0 below.
    if (value->is_number_unsigned())
        return value->get<uint64_t>();
    if (value->is_number_integer())
        return 0;
    if (value->is_number_float()) {
        double v = value->get<double>();
        // Written as a negation so that NaN, for which every comparison is false, ends here too.
        if (!(v > 0))
            return 0;
        return v >= 18446744073709551616.0 ? std::numeric_limits<uint64_t>::max() : uint64_t(v);
    }
    return 0;
}

// The low 48 bits hold the ATA raw value. A double above 2^53 is a whole number, so fmod
// gives its low bits exactly.
uint64_t ataRawOf(const json *value)
{
    if (value && value->is_number_float()) {
        double v = value->get<double>();
        // An infinite value is stopped here because fmod would give NaN for it, which must not
        // reach the cast.
        if (!(v > 0) || std::isinf(v))
            return 0;
        // The divisor is 2^48, so the remainder is the same as masking: 2^64 + 4096 leaves 4096.
        return uint64_t(std::fmod(v, 281474976710656.0));
    }
    return unsignedOf(value) & ataRawMask;
}

// Saturates instead of cutting off the high bits: 3000000000 becomes 2147483647, not a negative
// number.
int32_t clampToInt32(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

int32_t int32Of(const json *value)
{
    return clampToInt32(signedOf(value).value_or(0));
}

std::string modelOf(const json &root)
{
    std::string model = textOf(root, "model_name");
    if (!model.empty())
        return model;
    std::string vendor = textOf(root, "vendor");
    std::string product = textOf(root, "product");
    // The space is added only when both parts are there, so a lone vendor or product gets no stray
    // blank.
    if (!vendor.empty() || !product.empty())
        return vendor.empty() || product.empty() ? vendor + product : vendor + " " + product;
    return textOf(root, "scsi_model_name");
}

// Joins the text of all messages with "; " whatever their severity, so two messages "a" and "b"
// give "a; b". Empty when there is none, which callers use to choose their own wording.
std::string messagesOf(const json &root)
{
    std::string text;
    const json *smartctl = member(root, "smartctl");
    const json *messages = smartctl ? member(*smartctl, "messages") : nullptr;
    if (!messages || !messages->is_array())
        return text;
    for (const auto &message : *messages) {
        std::string line = textOf(message, "string");
        if (line.empty())
            continue;
        if (!text.empty())
            text += "; ";
        text += line;
    }
    return text;
}

// Drives that count their power-on time in other units than hours: smartctl names the
// attribute by its unit and gives the time in hours beside the table, which the age rule needs.
constexpr std::array powerOnTimeInOtherUnits {
    std::string_view("Power_On_Minutes"),
    std::string_view("Power_On_Seconds"),
    std::string_view("Power_On_Half_Minutes"),
    std::string_view("Power_On_Hours_and_Msec"),
};

// nullopt means that no time was given, which a drive with 0 hours must not be mistaken for.
std::optional<uint64_t> powerOnHoursOf(const json &root)
{
    const json *time = member(root, "power_on_time");
    const json *hours = time ? member(*time, "hours") : nullptr;
    if (!hours || !hours->is_number())
        return std::nullopt;
    return unsignedOf(hours);
}

// Any other text, including an empty or missing one, leaves the verdict as it is.
void noteWhenFailed(const json &entry, const std::string &name, DriveVerdict &verdict)
{
    const std::string whenFailed = textOf(entry, "when_failed");
    if (whenFailed == "now")
        verdict.failingNow.push_back(name);
    else if (whenFailed == "past")
        verdict.failedInPast.push_back(name);
}

void readAtaAttributes(const json &root, DriveReading &drive)
{
    const json *smart = member(root, "ata_smart_attributes");
    const json *table = smart ? member(*smart, "table") : nullptr;
    if (!table || !table->is_array())
        return;
    const json *rotation = member(root, "rotation_rate");
    const std::string family = textOf(root, "model_family");
    // Needs drive.model to be set already. A rotation rate that is missing or 0 counts as not
    // rotating.
    uint32_t traits = driveTraits({ family, drive.model, rotation && signedOf(rotation).value_or(0) > 0 });
    const auto hours = powerOnHoursOf(root);
    for (const auto &entry : *table) {
        auto id = signedOf(member(entry, "id"));
        // Attribute ids are one byte and 0 is no attribute, so a row outside 1 to 255 is skipped
        // without ending the table.
        if (!id || *id < 1 || *id > 255)
            continue;
        SmartAttribute attribute;
        attribute.id = int32_t(*id);
        const std::string smartctlName = textOf(entry, "name");
        attribute.name = ataAttributeName(attribute.id, traits, smartctlName);
        attribute.value = int32Of(member(entry, "value"));
        attribute.worst = int32Of(member(entry, "worst"));
        attribute.threshold = int32Of(member(entry, "thresh"));
        const json *raw = member(entry, "raw");
        attribute.raw = hexText(ataRawOf(raw ? member(*raw, "value") : nullptr));
        // The comparison uses smartctl's own name, as attribute.name may have been replaced by
        // ataAttributeName. With Power_On_Minutes and 1500 hours beside the table, raw becomes
        // "5DC"; without those hours the counter stays in its own unit.
        if (attribute.id == 9 && hours
            && std::find(powerOnTimeInOtherUnits.begin(), powerOnTimeInOtherUnits.end(), smartctlName)
                != powerOnTimeInOtherUnits.end())
            attribute.raw = hexText(*hours);
        // Has to run before the push_back below, which moves the attribute and its name away.
        noteWhenFailed(entry, attribute.name, drive.verdict);
        drive.attributes.push_back(std::move(attribute));
    }
}

// Kelvin marks fields that arrive in Celsius and are stored in kelvin; Plain ones are stored as
// they come.
enum class NvmeReading { Plain, Kelvin };

// key is the field in smartctl's JSON and name the text shown. The id is not stored: it follows
// from the position in the table below, so inserting or moving a row renumbers the attributes
// after it.
struct NvmeField {
    const char *key;
    const char *name;
    NvmeReading reading;
};

// Numbered 1, 2, 3 ... in the order of the NVMe SMART/health log, as CrystalDiskInfo numbers them.
constexpr std::array nvmeFields {
    NvmeField { "critical_warning", "Critical Warning", NvmeReading::Plain },
    NvmeField { "temperature", "Composite Temperature", NvmeReading::Kelvin },
    NvmeField { "available_spare", "Available Spare", NvmeReading::Plain },
    NvmeField { "available_spare_threshold", "Available Spare Threshold", NvmeReading::Plain },
    NvmeField { "percentage_used", "Percentage Used", NvmeReading::Plain },
    NvmeField { "data_units_read", "Data Units Read", NvmeReading::Plain },
    NvmeField { "data_units_written", "Data Units Written", NvmeReading::Plain },
    NvmeField { "host_reads", "Host Read Commands", NvmeReading::Plain },
    NvmeField { "host_writes", "Host Write Commands", NvmeReading::Plain },
    NvmeField { "controller_busy_time", "Controller Busy Time", NvmeReading::Plain },
    NvmeField { "power_cycles", "Power Cycles", NvmeReading::Plain },
    NvmeField { "power_on_hours", "Power On Hours", NvmeReading::Plain },
    NvmeField { "unsafe_shutdowns", "Unsafe Shutdowns", NvmeReading::Plain },
    NvmeField { "media_errors", "Media and Data Integrity Errors", NvmeReading::Plain },
    NvmeField { "num_err_log_entries", "Error Information Log Entries", NvmeReading::Plain },
    NvmeField { "warning_temp_time", "Warning Composite Temperature Time", NvmeReading::Plain },
    NvmeField { "critical_comp_time", "Critical Composite Temperature Time", NvmeReading::Plain },
};

// The NVMe log allows eight temperature sensors; the cap keeps the ids far from 231.
constexpr size_t maxTemperatureSensors = 8;
constexpr int64_t kelvinOffset = 273;

SmartAttribute nvmeAttribute(int32_t id, std::string name, const json *field, NvmeReading reading)
{
    SmartAttribute attribute;
    attribute.id = id;
    attribute.name = std::move(name);
    if (reading == NvmeReading::Kelvin) {
        int64_t celsius = signedOf(field).value_or(0);
        // Compares before adding, because signed overflow is undefined; a value too close to the
        // maximum saturates.
        int64_t kelvin = celsius > std::numeric_limits<int64_t>::max() - kelvinOffset
            ? std::numeric_limits<int64_t>::max()
            : celsius + kelvinOffset;
        attribute.value = clampToInt32(kelvin);
        // 40 degrees give 313 kelvin, so value is 313 and raw "139". A result below zero has no
        // unsigned form and becomes 0 in raw.
        attribute.raw = hexText(kelvin > 0 ? uint64_t(kelvin) : 0);
    } else {
        uint64_t v = unsignedOf(field);
        // Only the 32-bit value saturates; raw keeps the full count, which data units and host
        // commands can need.
        attribute.value
            = v > uint64_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : int32_t(v);
        attribute.raw = hexText(v);
    }
    // The log has no worst value, so the current one stands in for it.
    attribute.worst = attribute.value;
    return attribute;
}

// The critical-warning bits of the NVMe SMART/health log, bit 0 first.
constexpr std::array criticalWarningBits {
    std::string_view("Available Spare Below Threshold"),
    std::string_view("Temperature Beyond Threshold"),
    std::string_view("Reliability Degraded"),
    std::string_view("Read-Only Mode"),
    std::string_view("Volatile Memory Backup Failed"),
    std::string_view("Persistent Memory Region Unreliable"),
    std::string_view("Critical Warning Bit 6"),
    std::string_view("Critical Warning Bit 7"),
};

void readNvmeLog(const json &root, DriveReading &drive)
{
    const json *log = member(root, "nvme_smart_health_information_log");
    if (!log || !log->is_object())
        return;
    const uint64_t warning = unsignedOf(member(*log, "critical_warning"));
    // Each set bit adds its own text to failingNow: a warning of 5 has bits 0 and 2, giving
    // "Available Spare Below Threshold" and "Reliability Degraded".
    for (size_t bit = 0; bit < criticalWarningBits.size(); ++bit) {
        if (warning & (uint64_t { 1 } << bit))
            drive.verdict.failingNow.emplace_back(criticalWarningBits[bit]);
    }
    int32_t id = 0;
    for (const auto &field : nvmeFields) {
        // Counts before the check for a missing field, so a gap in the log leaves a gap in the ids
        // and the later fields keep theirs.
        ++id;
        const json *value = member(*log, field.key);
        if (!value || !value->is_number())
            continue;
        drive.attributes.push_back(nvmeAttribute(id, field.name, value, field.reading));
    }
    for (auto &attribute : drive.attributes) {
        // Found by its display name, so this text must match the one in nvmeFields or the
        // threshold is lost.
        if (attribute.name == "Available Spare")
            attribute.threshold = int32Of(member(*log, "available_spare_threshold"));
    }
    const json *sensors = member(*log, "temperature_sensors");
    if (!sensors || !sensors->is_array())
        return;
    for (size_t i = 0; i < sensors->size() && i < maxTemperatureSensors; ++i) {
        const json &sensor = (*sensors)[i];
        if (!sensor.is_number())
            continue;
        // Sensor ids go on after the 17 fields: the first sensor is 18, the eighth 25. Both id and
        // name follow the position in the array, so a skipped sensor does not shift the others.
        drive.attributes.push_back(nvmeAttribute(int32_t(nvmeFields.size() + 1 + i),
            "Temperature Sensor " + std::to_string(i + 1), &sensor, NvmeReading::Kelvin));
    }
}

// SAS and SCSI drives have no attribute table: their own health verdict, temperature and
// grown defect list are numbered 1, 2, 3 the way the NVMe log is.
void readScsiHealth(const json &root, DriveReading &drive)
{
    // Stores a number as value, worst and raw alike; value and worst saturate at the int32 maximum
    // while raw keeps it whole.
    auto add = [&drive](int32_t id, const char *name, uint64_t v) {
        SmartAttribute attribute;
        attribute.id = id;
        attribute.name = name;
        attribute.value
            = v > uint64_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : int32_t(v);
        attribute.worst = attribute.value;
        attribute.raw = hexText(v);
        drive.attributes.push_back(std::move(attribute));
    };
    const json *status = member(root, "smart_status");
    // The row is added only for a real boolean, since a missing verdict shown as 0 would look like
    // a failed drive.
    const json *passed = status ? member(*status, "passed") : nullptr;
    if (passed && passed->is_boolean())
        add(1, "SMART Health Status", passed->get<bool>() ? 1 : 0);
    const json *temperature = member(root, "temperature");
    const json *current = temperature ? member(*temperature, "current") : nullptr;
    // This temperature stays in the unit smartctl gives, without the kelvin conversion of the NVMe
    // log.
    if (current && current->is_number())
        add(2, "Temperature", unsignedOf(current));
    const json *defects = member(root, "scsi_grown_defect_list");
    if (defects && defects->is_number())
        add(3, "Grown Defect List", unsignedOf(defects));
}

DriveProtocol protocolOf(const json &root)
{
    const json *device = member(root, "device");
    std::string protocol = device ? textOf(*device, "protocol") : std::string();
    if (protocol == "ATA")
        return DriveProtocol::Ata;
    if (protocol == "NVMe")
        return DriveProtocol::Nvme;
    // The sections present decide only when the device entry names neither ATA nor NVMe; what is
    // still open after that becomes Other and goes to the SCSI reader.
    if (member(root, "nvme_smart_health_information_log"))
        return DriveProtocol::Nvme;
    if (member(root, "ata_smart_attributes"))
        return DriveProtocol::Ata;
    return DriveProtocol::Other;
}

// smartctl reports 0 for "Solid State Device" and the speed in rpm for a rotating disk.
std::string kindOf(const json &root, DriveProtocol protocol)
{
    const json *device = member(root, "device");
    // The name is needed beside the enum because Other covers SCSI and anything unrecognised, and
    // only SCSI gets a kind below.
    const std::string protocolName = device ? textOf(*device, "protocol") : std::string();
    const auto rotation = signedOf(member(root, "rotation_rate"));
    if (protocol == DriveProtocol::Nvme)
        return "Nvme SSD";
    if (rotation && *rotation > 0 && (protocol == DriveProtocol::Ata || protocolName == "SCSI"))
        return "HDD";
    // An ATA drive without a rotation rate could be either sort, so its kind stays empty.
    if (protocol == DriveProtocol::Ata)
        return rotation && *rotation == 0 ? "Sata SSD" : std::string();
    if (protocolName == "SCSI")
        return "SSD";
    return {};
}

} // namespace

bool reportsStandby(std::string_view text)
{
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return false;
    std::string messages = messagesOf(root);
    // Lowercased so that "STANDBY" matches too; the cast matters because tolower is undefined for
    // negative char values.
    for (char &c : messages)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return messages.find("standby") != std::string::npos || messages.find("sleep mode") != std::string::npos;
}

std::string hexText(uint64_t value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    // The loop below would leave the text empty for 0.
    if (value == 0)
        return "0";
    std::string text;
    // Takes the lowest four bits each round and puts the digit in front: 47 gives "F", then "2F".
    for (; value != 0; value >>= 4)
        text.insert(text.begin(), digits[value & 0xF]);
    return text;
}

// Gives either a drive or the reason for having none. A drive that was identified but has no
// attributes is still returned, with the reason in its problem field.
ParsedDrive parseSmartctlOutput(std::string_view text, std::optional<int> processExitStatus)
{
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded())
        return { std::nullopt, "not valid JSON (truncated or malformed)" };
    if (!root.is_object())
        return { std::nullopt, "not a smartctl JSON object" };

    const json *smartctl = member(root, "smartctl");
    int recorded = smartctl ? int32Of(member(*smartctl, "exit_status")) : 0;
    // The status of the actual process wins; the one recorded in the JSON serves when the caller
    // has none, and a missing record counts as 0.
    SmartctlExitStatus status(processExitStatus.value_or(recorded));
    if (!status.hasUsableData()) {
        std::string messages = messagesOf(root);
        std::string reason(status.reason());
        return { std::nullopt, messages.empty() ? reason : reason + ": " + messages };
    }

    DriveReading drive;
    drive.model = modelOf(root);
    drive.serial = textOf(root, "serial_number");
    drive.firmware = textOf(root, "firmware_version");
    // The name smartctl read the drive under; a caller that knows the disk's own name replaces it.
    if (const json *device = member(root, "device")) {
        const std::string name = textOf(*device, "name");
        // "/dev/sda" becomes "sda". A name without a slash stays whole, because npos + 1 wraps to
        // 0.
        drive.kernelName = name.substr(name.rfind('/') + 1);
    }
    const json *device = member(root, "device");
    drive.devicePath = device ? textOf(*device, "name") : std::string();
    const json *capacity = member(root, "user_capacity");
    drive.sizeBytes = capacity ? unsignedOf(member(*capacity, "bytes")) : 0;
    drive.protocol = protocolOf(root);
    drive.kind = kindOf(root, drive.protocol);
    const json *smartStatus = member(root, "smart_status");
    const json *passed = smartStatus ? member(*smartStatus, "passed") : nullptr;
    // Without a boolean verdict the assessment keeps its default, neither passed nor failed by
    // this reading.
    if (passed && passed->is_boolean())
        drive.verdict.assessment = passed->get<bool>() ? SelfAssessment::Passed : SelfAssessment::Failed;
    if (drive.protocol == DriveProtocol::Nvme)
        readNvmeLog(root, drive);
    else if (drive.protocol == DriveProtocol::Ata)
        readAtaAttributes(root, drive);
    else
        readScsiHealth(root, drive);

    // Model, serial and attributes must all be missing before the output counts as holding no
    // drive; any one of them is enough to keep it.
    if (drive.model.empty() && drive.serial.empty() && drive.attributes.empty()) {
        std::string messages = messagesOf(root);
        return { std::nullopt, messages.empty() ? "no drive data in the output" : messages };
    }
    if (drive.attributes.empty()) {
        std::string messages = messagesOf(root);
        drive.problem = messages.empty() ? "the drive gives no S.M.A.R.T. data" : messages;
    }
    return { std::move(drive), {} };
}

} // namespace zovrek::native
