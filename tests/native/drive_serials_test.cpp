// The serial entry point of libworking, loaded by path as the program loads it.
#include "drive_serials.h"
#include "native_test_support.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace zovrek::native::test;

namespace {

// Loads the library on construction. A failed load leaves the handle null, which the test must
// check before it asks for entry points.
struct Working {
    void *handle = dlopen((std::string(ZOVREK_BIN_DIR) + "/libworking.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    template <typename Function> Function entry(const char *name) const
    {
        return reinterpret_cast<Function>(handle ? dlsym(handle, name) : nullptr);
    }
};

// Copies the serials out, so the result outlives the array, and checks on the way that the raw
// values, which have no use in a list of serials, are empty strings.
std::vector<std::string> serialsOf(const CDataArray *array)
{
    std::vector<std::string> serials;
    for (int32_t i = 0; i < array->count; ++i) {
        serials.push_back(array->texts[i]);
        EXPECT_STREQ(array->rawValues[i], "");
    }
    return serials;
}

TEST(NativeDriveSerials, OnePerDriveOfTheLatestListInItsOrder)
{
    const Working working;
    ASSERT_NE(working.handle, nullptr) << dlerror();
    const auto initialize = working.entry<InitializeDrivesFn>("initializeDrives");
    const auto sendSerials = working.entry<SendDriveSerialsFn>("sendDriveSerials");
    const auto freeList = working.entry<FreeCDataArrayFn>("freeInitializeCDataArray");
    ASSERT_NE(initialize, nullptr);
    ASSERT_NE(sendSerials, nullptr);
    ASSERT_NE(freeList, nullptr);

    // This has to come before the first initialize call, since the library keeps the latest list.
    // Having no list gives an empty array, not null, and it is freed like the others.
    CDataArray *before = sendSerials();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->count, 0) << "no list read yet";
    freeList(before);

    TemporaryFolder folder;
    for (const char *file : realDriveFiles)
        folder.copy(fixtures / "smartctl" / file, file);
    {
        // The capture folder is set only while the list is read. The serials asked for afterwards
        // therefore come from the kept list.
        ScopedEnvironment capture("ZOVREK_SMART_CAPTURE", folder.path().string());
        freeList(initialize());
    }
    CDataArray *serials = sendSerials();
    ASSERT_NE(serials, nullptr);
    // Repeated serials stay in, so that position i here is drive i of the list.
    EXPECT_EQ(serialsOf(serials),
        (std::vector<std::string> { "Z501MAQ5", "REDACTED", "REDACTED", "S466NX0M776250H", "EJ77N46141180792O",
            "1922E2071CCE", "REDACTED", "REDACTED", "S3YZNB0KB00864E" }));
    freeList(serials);

    // A later list replaces the earlier one.
    TemporaryFolder oneDrive;
    oneDrive.copy(fixtures / "smartctl" / "ssd-samsung-860evo.json", "a.json");
    {
        ScopedEnvironment capture("ZOVREK_SMART_CAPTURE", oneDrive.path().string());
        freeList(initialize());
    }
    serials = sendSerials();
    ASSERT_NE(serials, nullptr);
    EXPECT_EQ(serialsOf(serials), std::vector<std::string> { "S3YZNB0KB00864E" });
    freeList(serials);
}

} // namespace
