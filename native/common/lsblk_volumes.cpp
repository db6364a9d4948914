#include "lsblk_volumes.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace zovrek::native {

namespace {

using nlohmann::json;

std::string textOf(const json &object, const char *key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// lsblk writes sizes as numbers with -b, as strings in older releases, and null for no file system.
uint64_t bytesOf(const json &object, const char *key)
{
    auto it = object.find(key);
    if (it == object.end())
        return 0;
    if (it->is_number_unsigned())
        return it->get<uint64_t>();
    if (it->is_number_float()) {
        double v = it->get<double>();
        return v > 0 && v < 18446744073709551616.0 ? uint64_t(v) : 0;
    }
    if (it->is_string()) {
        const std::string &text = it->get_ref<const std::string &>();
        uint64_t v = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
        return error == std::errc() && end == text.data() + text.size() ? v : 0;
    }
    return 0;
}

std::vector<std::string> mountPointsOf(const json &device)
{
    std::vector<std::string> points;
    auto add = [&points](const json &point) {
        // Swap shows as "[SWAP]": not a file system with a place in the tree.
        if (point.is_string() && !point.get_ref<const std::string &>().empty()
            && point.get_ref<const std::string &>().front() != '[')
            points.push_back(point.get<std::string>());
    };
    if (auto it = device.find("mountpoints"); it != device.end() && it->is_array()) {
        for (const auto &point : *it)
            add(point);
    } else if (auto single = device.find("mountpoint"); single != device.end()) {
        add(*single);
    }
    return points;
}

// Partitions can hold further devices (LVM, crypt): their file systems belong to the disk too.
void collectFileSystems(const json &device, std::vector<BlockFileSystem> &out, int depth)
{
    if (!device.is_object() || depth > 16)
        return;
    auto points = mountPointsOf(device);
    if (!points.empty())
        out.push_back({ std::move(points), bytesOf(device, "fsavail"), bytesOf(device, "fssize") });
    if (auto it = device.find("children"); it != device.end() && it->is_array()) {
        for (const auto &child : *it)
            collectFileSystems(child, out, depth + 1);
    }
}

constexpr uint64_t bytesPerGigabyte = 1000000000;

} // namespace

std::vector<BlockDisk> parseLsblk(std::string_view text)
{
    std::vector<BlockDisk> disks;
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return disks;
    auto devices = root.find("blockdevices");
    if (devices == root.end() || !devices->is_array())
        return disks;
    for (const auto &device : *devices) {
        if (!device.is_object())
            continue;
        BlockDisk disk { textOf(device, "name"), textOf(device, "path"), textOf(device, "serial"), {} };
        if (disk.path.empty() && !disk.name.empty())
            disk.path = "/dev/" + disk.name;
        collectFileSystems(device, disk.fileSystems, 0);
        disks.push_back(std::move(disk));
    }
    return disks;
}

DriveVolumes volumesOf(std::string_view serial, std::string_view devicePath, const std::vector<BlockDisk> &disks)
{
    const BlockDisk *found = nullptr;
    if (!serial.empty()) {
        for (const auto &disk : disks) {
            if (disk.serial == serial) {
                found = &disk;
                break;
            }
        }
    }
    if (!found && !devicePath.empty()) {
        for (const auto &disk : disks) {
            if (disk.path == devicePath) {
                found = &disk;
                break;
            }
        }
    }
    DriveVolumes volumes;
    if (!found)
        return volumes;
    uint64_t available = 0;
    uint64_t size = 0;
    for (const auto &fileSystem : found->fileSystems) {
        for (const auto &point : fileSystem.mountPoints) {
            if (!volumes.letters.empty())
                volumes.letters += ' ';
            volumes.letters += point;
        }
        available += fileSystem.availableBytes;
        size += fileSystem.sizeBytes;
    }
    volumes.mounted = !found->fileSystems.empty();
    volumes.freeGigabytes = available / bytesPerGigabyte;
    volumes.totalGigabytes = size / bytesPerGigabyte;
    return volumes;
}

} // namespace zovrek::native
