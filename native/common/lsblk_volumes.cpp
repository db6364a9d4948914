/*
 * Reads lsblk's JSON into a flat list of disks, each carrying the mounted file systems found
 * anywhere beneath it, and then answers questions about that list. parseLsblk comes first; diskOf
 * and volumesOf match a drive to one of its disks by serial number or device path, and isUserDisk
 * filters out devices that are not real drives. Missing or oddly typed fields become empty strings
 * or zeros instead of errors, so one bad field does not lose the whole answer.
 */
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
        // The upper bound is 2 to the power 64: converting a double at or above it to uint64_t
        // would be undefined. NaN fails the first comparison and gives 0.
        return v > 0 && v < 18446744073709551616.0 ? uint64_t(v) : 0;
    }
    if (it->is_string()) {
        const std::string &text = it->get_ref<const std::string &>();
        uint64_t v = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole string has to be digits: "500107862016" is accepted, while "465.8G" stops at
        // the dot and gives 0.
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
    // An array in "mountpoints" wins even when it yields nothing; "mountpoint" is read only
    // without one. Null entries, as for an unmounted device, are dropped by the string check in
    // add.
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
    // The depth limit bounds the recursion on deeply nested input; the disk itself is depth 0.
    if (!device.is_object() || depth > 16)
        return;
    auto points = mountPointsOf(device);
    // An unmounted device adds no entry, but its children are still visited, as with a partition
    // that only holds an encrypted volume.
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
    // The false argument turns exceptions off: malformed text comes back as a discarded value,
    // tested next.
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return disks;
    auto devices = root.find("blockdevices");
    if (devices == root.end() || !devices->is_array())
        return disks;
    for (const auto &device : *devices) {
        if (!device.is_object())
            continue;
        BlockDisk disk;
        disk.name = textOf(device, "name");
        disk.path = textOf(device, "path");
        disk.serial = textOf(device, "serial");
        // diskOf and volumesOf compare paths, so a disk listed without one gets it from its name:
        // "sda" becomes "/dev/sda".
        if (disk.path.empty() && !disk.name.empty())
            disk.path = "/dev/" + disk.name;
        collectFileSystems(device, disk.fileSystems, 0);
        disk.type = textOf(device, "type");
        disk.model = textOf(device, "model");
        while (!disk.model.empty() && disk.model.back() == ' ')
            disk.model.pop_back();
        // A missing or null size stays unset, which isUserDisk accepts; a size of 0 makes it
        // reject the disk.
        if (auto size = device.find("size"); size != device.end() && !size->is_null())
            disk.sizeBytes = bytesOf(device, "size");
        // Needs the file systems collected above, so a root on a nested volume also marks the
        // whole disk.
        for (const auto &fileSystem : disk.fileSystems) {
            for (const auto &point : fileSystem.mountPoints)
                disk.holdsRoot = disk.holdsRoot || point == "/";
        }
        disks.push_back(std::move(disk));
    }
    return disks;
}

bool isUserDisk(const BlockDisk &disk)
{
    // The name is tested as well as the type because lsblk reports zram devices as "disk".
    for (std::string_view prefix : { "zram", "loop", "ram" }) {
        if (disk.name.starts_with(prefix))
            return false;
    }
    if (disk.type == "loop" || disk.type == "rom")
        return false;
    return !disk.sizeBytes || *disk.sizeBytes != 0;
}

std::optional<size_t> diskOf(std::string_view serial, std::string_view devicePath, size_t drivesWithThisSerial,
    const std::vector<BlockDisk> &disks)
{
    // A serial shared by several drives cannot tell them apart, so with a count of 2 the path
    // alone decides.
    if (!serial.empty() && drivesWithThisSerial == 1) {
        std::optional<size_t> found;
        size_t matches = 0;
        for (size_t i = 0; i < disks.size(); ++i) {
            if (disks[i].serial == serial) {
                found = found.value_or(i);
                ++matches;
            }
        }
        // Two disks with the same serial are ambiguous too, and the search moves on to the path.
        if (matches == 1)
            return found;
    }
    if (!devicePath.empty()) {
        for (size_t i = 0; i < disks.size(); ++i) {
            if (disks[i].path == devicePath)
                return i;
        }
    }
    return std::nullopt;
}

DriveVolumes volumesOf(const BlockDisk &disk)
{
    DriveVolumes volumes;
    uint64_t available = 0;
    uint64_t size = 0;
    for (const auto &fileSystem : disk.fileSystems) {
        for (const auto &point : fileSystem.mountPoints) {
            if (!volumes.letters.empty())
                volumes.letters += ' ';
            volumes.letters += point;
        }
        // Added once per file system, outside the mount point loop, so one mounted in two places
        // is not counted twice.
        available += fileSystem.availableBytes;
        size += fileSystem.sizeBytes;
    }
    volumes.mounted = !disk.fileSystems.empty();
    // Dividing after summing keeps the fractions: two file systems with 600000000 bytes free give
    // 1, where dividing each first would give 0.
    volumes.freeGigabytes = available / bytesPerGigabyte;
    volumes.totalGigabytes = size / bytesPerGigabyte;
    return volumes;
}

// The first disk with the serial wins here, without the uniqueness tests of diskOf. The path is
// tried only when no serial matched, and with no match at all the result is empty and not mounted.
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
    return found ? volumesOf(*found) : DriveVolumes {};
}

} // namespace zovrek::native
