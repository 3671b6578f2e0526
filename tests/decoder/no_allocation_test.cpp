// Complete decodes allocate nothing: counted through the global allocation functions.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "decode_helpers.h"
#include "frontend/decode.h"
#include "zam_v1_writer.h"

#if defined(__GNUC__) && !defined(__clang__)
// Our operator new takes its memory from malloc, so free is the right release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace zamtest {
namespace {

long AllocationsDecoding(const std::vector<std::uint8_t>& file) {
    static std::uint8_t work1[65536], work2[34000], frame[65536];
    int delays[256];
    int frameCount = 0, width = 0, height = 0, variableDelay = 0, bpp = 0, playOnce = 0, kind = 0;
    allocations = 0;
    counting = true;
    int ok = DecodeReadHeader(file.data(), file.size(), &frameCount, &width, &height,
                              &variableDelay, delays, 256, &bpp, &playOnce);
    DecodeInit(work1, sizeof work1, work2, sizeof work2, width ? width : 256, height ? height : 256);
    while (ok && DecodePrepare(file.data(), file.size()) == 0) {
    }
    DecodeGetPalette(&kind);
    for (int i = 0; ok && i < frameCount; ++i)
        ok = DecodeFrame(file.data(), file.size(), frame, sizeof frame, i);
    counting = false;
    EXPECT_NE(ok, 0);
    return allocations;
}

TEST(NoAllocation, CounterSeesAllocations) {
    allocations = 0;
    counting = true;
    ::operator delete(::operator new(16));
    counting = false;
    EXPECT_EQ(allocations, 1);
}

TEST(NoAllocation, CompleteDecodesOfEverySample) {
    const auto samples = SampleFiles();
    ASSERT_FALSE(samples.empty());
    for (const auto& path : samples) EXPECT_EQ(AllocationsDecoding(ReadFileBytes(path)), 0) << path;
}

TEST(NoAllocation, ScansAndFramesOfEveryTavSample) {
    int scanned = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZAM_SAMPLES_DIR)) {
        if (entry.path().extension() != ".tav") continue;
        const std::vector<std::uint8_t> file = ReadFileBytes(entry.path());
        static std::uint8_t work1[65536], work2[34000];
        int delays[256], frameCount = 0, width = 0, height = 0, variableDelay = 0, bpp = 0, playOnce = 0;
        int kind = 0, prepared = 0;
        allocations = 0;
        counting = true;
        const int header = DecodeReadHeader(file.data(), file.size(), &frameCount, &width, &height,
                                            &variableDelay, delays, 256, &bpp, &playOnce);
        DecodeInit(work1, sizeof work1, work2, sizeof work2, width ? width : 256, height ? height : 256);
        while (header == 1 && prepared == 0) prepared = DecodePrepare(file.data(), file.size());
        DecodeGetPalette(&kind);
        static std::uint8_t frame[65536];
        int composed = 0;
        for (int i = 0; prepared == 1 && i < frameCount; ++i)
            composed += DecodeFrame(file.data(), file.size(), frame, sizeof frame, i);
        counting = false;
        EXPECT_EQ(prepared, 1) << entry.path();
        EXPECT_EQ(composed, frameCount) << entry.path();
        EXPECT_EQ(allocations, 0) << entry.path();
        ++scanned;
    }
    EXPECT_GT(scanned, 0);
}

}  // namespace
}  // namespace zamtest
