// smartctl's exit status: a bit mask, one meaning per bit as its manual gives it.
#ifndef ZOVREK_SMARTCTL_EXIT_STATUS_H
#define ZOVREK_SMARTCTL_EXIT_STATUS_H

#include <cstdint>
#include <string_view>

namespace zovrek::native {

enum class SmartctlExit : uint8_t {
    CommandLineParseFailed = 1u << 0, // command line did not parse
    DeviceOpenFailed = 1u << 1, // device open failed, or it did not answer IDENTIFY: no usable data
    SmartCommandFailed = 1u << 2, // some SMART or ATA command failed, or a checksum error
    DiskFailing = 1u << 3, // SMART status check returned "DISK FAILING"
    PrefailAtThreshold = 1u << 4, // prefail attributes are at or below their threshold
    AttributesWereAtThreshold = 1u << 5, // some attributes were at or below threshold in the past
    ErrorLogHasErrors = 1u << 6, // the device error log contains records of errors
    SelfTestLogHasErrors = 1u << 7, // the self-test log contains records of errors
};

class SmartctlExitStatus {
public:
    constexpr explicit SmartctlExitStatus(int status = 0)
        : m_bits(static_cast<uint8_t>(status & 0xFF))
    {
    }
    constexpr bool has(SmartctlExit flag) const { return (m_bits & static_cast<uint8_t>(flag)) != 0; }
    // Bits 0 and 1 are the only ones that come without a reading of the device.
    constexpr bool hasUsableData() const
    {
        return !has(SmartctlExit::CommandLineParseFailed) && !has(SmartctlExit::DeviceOpenFailed);
    }
    constexpr int bits() const { return m_bits; }
    std::string_view reason() const
    {
        if (has(SmartctlExit::CommandLineParseFailed))
            return "smartctl did not accept the command line";
        if (has(SmartctlExit::DeviceOpenFailed))
            return "smartctl could not open the device";
        return {};
    }

private:
    uint8_t m_bits;
};

} // namespace zovrek::native

#endif
