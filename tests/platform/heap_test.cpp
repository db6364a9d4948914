#include "platform/heap.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Under AddressSanitizer its own allocator stands in for the C library's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif

#if defined(__GLIBC__)
// The C library's own account of its arenas: one <heap nr="N"> element per arena.
int arenaCount()
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    malloc_info(0, out);
    std::fclose(out);
    const std::string info(text, size);
    std::free(text);
    int count = 0;
    for (size_t at = info.find("<heap nr="); at != std::string::npos; at = info.find("<heap nr=", at + 1))
        ++count;
    return count;
}

// Threads that allocate at the same time, as the window's pool threads do during a pass.
void allocateOnThreads(int threads)
{
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
        running.emplace_back([] {
            std::vector<void *> blocks;
            for (int n = 0; n < 2000; ++n)
                blocks.push_back(std::malloc(64 + n % 512));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (void *block : blocks)
                std::free(block);
        });
    }
    for (std::thread &thread : running)
        thread.join();
}

// Each test runs in a process of its own (ctest), so no arena exists before.
TEST(Heap, ThreadsShareTwoArenas)
{
    if (kOwnAllocator)
        GTEST_SKIP() << "the sanitizer's allocator has no arenas to limit";
    platform::limitHeapArenas();
    allocateOnThreads(6);
    EXPECT_LE(arenaCount(), 2);
}

long residentKilobytes()
{
    long pages = 0;
    long resident = 0;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = -1;
    if (statm)
        std::fclose(statm);
    return resident * 4;
}

TEST(Heap, FreedMemoryGoesBackToTheSystem)
{
    if (kOwnAllocator)
        GTEST_SKIP() << "the sanitizer's allocator keeps its own pages";
    // 32 MB in small blocks, all freed but the last: the free space sits below a block in
    // use, where the C library keeps it until asked.
    std::vector<char *> blocks;
    for (int n = 0; n < 32000; ++n) {
        blocks.push_back(static_cast<char *>(std::malloc(1000)));
        blocks.back()[0] = 1;
    }
    for (size_t n = 0; n + 1 < blocks.size(); ++n)
        std::free(blocks[n]);
    const long before = residentKilobytes();
    platform::returnFreeHeapToSystem();
    const long after = residentKilobytes();
    std::free(blocks.back());
    EXPECT_LT(after, before - 16 * 1024) << "before " << before << " kB, after " << after << " kB";
}
#endif

} // namespace
