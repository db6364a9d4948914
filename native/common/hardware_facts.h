// The "|"-separated hardware text: serial numbers, memory, processor speed, host name,
// operating system, processor name.
#ifndef ZOVREK_HARDWARE_FACTS_H
#define ZOVREK_HARDWARE_FACTS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zovrek::native {

struct HardwareFacts {
    std::vector<std::string> serialNumbers;
    uint64_t memoryBytes = 0;
    std::string processorSpeed;
    std::string hostName;
    std::string operatingSystem;
    std::string processorName;
};

struct CpuInfo {
    std::string modelName; // empty when /proc/cpuinfo does not say
    std::string speed; // such as "2400 MHz", empty when unknown
};

// Reads the first processor's entry of /proc/cpuinfo.
CpuInfo parseCpuInfo(std::string_view text);

// PRETTY_NAME of /etc/os-release, unquoted; empty when absent.
std::string prettyOsName(std::string_view osRelease);

std::string hardwareText(const HardwareFacts &facts);

// Copies `text` into `buffer` NUL-terminated, cut at a character boundary when it does not fit.
void copyTextToBuffer(std::string_view text, char *buffer, int32_t size);

} // namespace zovrek::native

#endif
