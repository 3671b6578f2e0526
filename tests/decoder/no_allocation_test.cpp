// Complete decodes allocate nothing: counted through the global allocation functions.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "decode_helpers.h"
#include "frontend/decode.h"
#include "random_streams.h"
#include "zam_v1_writer.h"

#if defined(__GNUC__) && !defined(__clang__)
// Our operator new takes its memory from malloc, so free is the right release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
// Allocations count just while this is set, which keeps those of the test framework and of file
// loading out of the total. Both variables are atomic because operator new can be called from any
// thread.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    // malloc may return null for a size of 0, which would look like a lack of memory here, so at
    // least one byte is requested.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, so an array allocation is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The sized forms are replaced too, because the compiler may choose either form and both must
// release with free what malloc gave.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace zamtest {
namespace {

// Returns how many allocations one complete decode made, and checks that the decode really reached
// its end.
long AllocationsDecoding(const std::vector<std::uint8_t>& file) {
    // Static buffers need no heap and would be large for a stack. They are shared by all calls, so
    // this function is for one thread at a time.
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
    // Counting stops before the check below, since the framework may allocate for its own
    // messages.
    counting = false;
    // Without this, a decode that failed early would pass with a count of zero.
    EXPECT_NE(ok, 0);
    return allocations;
}

TEST(NoAllocation, CounterSeesAllocations) {
    allocations = 0;
    // The operators are called directly because a compiler may remove a matching new and delete
    // expression, which would leave nothing to count.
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
        // Adds up the results of DecodeFrame, 1 for each decoded frame, so the sum equals
        // frameCount when none was refused.
        int composed = 0;
        for (int i = 0; prepared == 1 && i < frameCount; ++i)
            composed += DecodeFrame(file.data(), file.size(), frame, sizeof frame, i);
        counting = false;
        EXPECT_EQ(prepared, 1) << entry.path();
        EXPECT_EQ(composed, frameCount) << entry.path();
        EXPECT_EQ(allocations, 0) << entry.path();
        ++scanned;
    }
    // A folder without TAV files would otherwise pass without having tested anything.
    EXPECT_GT(scanned, 0);
}

// Decoder objects in the caller's storage, two of them interleaved, over
// every sample and random files of every kind.
TEST(NoAllocation, DecoderObjectsInterleaved) {
    std::vector<std::vector<std::uint8_t>> files;
    for (const auto& path : AllSampleFiles()) files.push_back(ReadFileBytes(path));
    for (RandomKind kind : kEveryRandomKind)
        for (unsigned seed = 1; seed <= 10; ++seed) files.push_back(RandomStream(kind, seed));
    alignas(std::max_align_t) static unsigned char storage[2][1 << 20];
    ASSERT_LE(zam_decoder_size(), sizeof storage[0]);
    static std::uint8_t work1[2][ZAM_WORK_BUFFER1_SIZE], work2[2][ZAM_WORK_BUFFER2_SIZE];
    static std::uint8_t frame[ZAM_FRAME_BUFFER_SIZE];
    // Files are taken in pairs, one for each decoder, and the same storage and buffers serve every
    // pair. The condition keeps i + 1 inside the list, so with an odd number the last file has no
    // partner and is left over.
    for (std::size_t i = 0; i + 1 < files.size(); i += 2) {
        allocations = 0;
        counting = true;
        // Setting up the objects is inside the counted part, so zam_decoder_init must not allocate
        // either.
        zam_decoder* d[2] = {zam_decoder_init(storage[0], sizeof storage[0]),
                             zam_decoder_init(storage[1], sizeof storage[1])};
        // A file whose header is refused leaves ready at 0 through the continue below, and the
        // frame loop then skips it.
        int frames[2] = {}, ready[2] = {};
        for (int k = 0; k < 2; ++k) {
            const auto& file = files[i + k];
            int width = 0, height = 0, variableDelay = 0, bpp = 0, playOnce = 0, delays[256], kind = 0;
            if (zam_read_header(d[k], file.data(), file.size(), &frames[k], &width, &height, &variableDelay,
                                delays, 256, &bpp, &playOnce) != 1)
                continue;
            zam_init(d[k], work1[k], ZAM_WORK_BUFFER1_SIZE, work2[k], ZAM_WORK_BUFFER2_SIZE,
                     width ? width : 256, height ? height : 256);
            while ((ready[k] = zam_prepare(d[k], file.data(), file.size())) == 0) {
            }
            zam_get_palette(d[k], &kind);
        }
        // Frame f of the first file is followed by frame f of the second. Both go into one frame
        // buffer and the results are not checked, because the count is what matters here and
        // random files may have frames that fail.
        for (int f = 0; f < 256; ++f)
            for (int k = 0; k < 2; ++k)
                if (ready[k] == 1 && f < frames[k])
                    zam_decode_frame(d[k], files[i + k].data(), files[i + k].size(), frame, sizeof frame, f);
        counting = false;
        EXPECT_EQ(allocations, 0) << "files " << i << " and " << i + 1;
    }
}

}  // namespace
}  // namespace zamtest
