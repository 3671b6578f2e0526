/*
 * Exercises the front end's calls, from reading a header to decoding single frames, on small
 * version-1 files built in memory, on short hand-written byte strings and on the samples. The
 * calls share state that belongs to the calling thread: a header is read first, then the work
 * buffers are handed over, and frames are decoded after that. Most tests therefore go through
 * DecodeWhole, which runs that order, and then look at its summary. Others call single operations
 * to check refusals, untouched out values and buffer limits. One test runs the sequence on many
 * threads and compares the frames with those of a single thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "decode_helpers.h"
#include "frontend/decode.h"
#include "zam/zam_header.h"
#include "zam_v1_writer.h"

namespace zamtest {
namespace {

// One blank picture and the given number of frames without content of their own. Blocks are 8
// pixels wide and high, so 3 by 2 blocks make the 24 by 16 picture, or 48 bytes at 1 bit, that the
// tests expect.
V1File OneImageFile(int frames) {
    V1File f;
    f.widthBlocks = 3;
    f.heightBlocks = 2;
    f.delay = 7;
    f.playOnce = true;
    f.entries.push_back(DefinitionOf(ZamV1BlankPicture(1, 1)));
    f.frames.resize(static_cast<std::size_t>(frames));
    return f;
}

TEST(FrontEnd, VersionSelectorByTopFiveBitsOfByte3) {
    struct Case {
        int byte3;
        ZamVersion version;
    };
    // The values are the first and last of each run that shares a result. Shifted right by 3, 8
    // and 167 give 1 and 20 for version 1, 168 and 231 give 21 and 28, which are refused, and 232
    // to 247 give 29 and 30, version 2 again.
    const Case cases[] = {
        {0, ZamVersion::V2},     {7, ZamVersion::V2},       {8, ZamVersion::V1},
        {167, ZamVersion::V1},   {168, ZamVersion::Refused}, {231, ZamVersion::Refused},
        {232, ZamVersion::V2},   {239, ZamVersion::V2},     {240, ZamVersion::V2},
        {247, ZamVersion::V2},   {248, ZamVersion::Refused}, {255, ZamVersion::Refused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZamSelectVersion(static_cast<std::uint8_t>(c.byte3)), c.version) << c.byte3;
}

TEST(FrontEnd, VersionOneSummary) {
    for (int frames : {1, 20}) {
        const auto bytes = ZamV1Write(OneImageFile(frames));
        // A version-1 file keeps its frame count in the top five bits of byte 3, so 1 and 20 are
        // both ends of the range that selects this version.
        ASSERT_EQ(bytes[3] >> 3, frames);
        const DecodedFile d = DecodeWhole(bytes);
        ASSERT_EQ(d.headerResult, 1);
        EXPECT_EQ(d.frameCount, frames);
        EXPECT_EQ(d.width, 24);
        EXPECT_EQ(d.height, 16);
        EXPECT_EQ(d.variableDelay, 0);
        EXPECT_EQ(d.delays[0], 7);
        EXPECT_EQ(d.delays[1], 0);  // a single delay is reported
        EXPECT_EQ(d.bitsPerPixel, 1);
        EXPECT_EQ(d.playOnce, 1);
        EXPECT_EQ(d.prepareResult, 1);
        EXPECT_EQ(d.paletteKind, DecodePaletteNone);
        EXPECT_EQ(static_cast<int>(d.frames.size()), frames);
    }
}

TEST(FrontEnd, UnknownMagicTouchesNoOutValue) {
    for (std::vector<std::uint8_t> file :
         {std::vector<std::uint8_t>{'Z', 'A', 'X', 8, 0, 0, 0, 0}, {'G', 'I', 'F', '8', '9', 'a'},
          {}, {'Z', 'A'}}) {
        // No header call would plausibly write -7, so a value that is still -7 shows that the
        // failed call did not store to it.
        int values[6] = {-7, -7, -7, -7, -7, -7};
        int delays[4] = {-7, -7, -7, -7};
        EXPECT_EQ(DecodeReadHeader(file.data(), file.size(), &values[0], &values[1], &values[2],
                                   &values[3], delays, 4, &values[4], &values[5]),
                  0);
        for (int v : values) EXPECT_EQ(v, -7);
        EXPECT_EQ(delays[0], -7);
    }
}

TEST(FrontEnd, RefusedSelectorsFail) {
    // Shifted right by 3 these give 21, 25, 28 and 31 (twice). The magic is right in each case, so
    // the selector is what gets refused.
    for (int byte3 : {168, 200, 231, 248, 255}) {
        std::vector<std::uint8_t> file{'Z', 'A', 'M', static_cast<std::uint8_t>(byte3), 0, 0, 0, 0};
        EXPECT_EQ(DecodeWhole(file).headerResult, 0) << byte3;
    }
}

TEST(FrontEnd, DelayCapacityIsRespected) {
    const auto bytes = ZamV1Write(OneImageFile(2));
    int frameCount = 0, width = 0, height = 0, variableDelay = 0, bpp = 0, playOnce = 0;
    // With a capacity of 0 the delay pointer may be null. The header must still be read and the
    // other values filled in.
    EXPECT_EQ(DecodeReadHeader(bytes.data(), bytes.size(), &frameCount, &width, &height,
                               &variableDelay, nullptr, 0, &bpp, &playOnce),
              1);
    EXPECT_EQ(frameCount, 2);
}

TEST(FrontEnd, PaletteBeforeAnyHeaderIsNull) {
    // State is per thread: a new thread has read no header.
    const std::uint8_t* table = reinterpret_cast<const std::uint8_t*>(1);
    // Both start at values the call would not return, so the null pointer is known to come from
    // the call and kind is known to be left alone.
    int kind = 42;
    std::thread([&] { table = DecodeGetPalette(&kind); }).join();
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(kind, 42);
}

TEST(FrontEnd, ThreadsDecodeDifferentFilesAtOnce) {
    std::vector<std::vector<std::uint8_t>> files;
    for (const auto& path : AllSampleFiles()) files.push_back(ReadFileBytes(path));
    ASSERT_FALSE(files.empty());
    std::vector<DecodedFile> alone;
    for (const auto& f : files) alone.push_back(DecodeWhole(f));
    std::vector<std::vector<std::vector<std::uint8_t>>> together(files.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < files.size(); ++i)
        threads.emplace_back([&, i] {
            // the shared 64 KiB buffers of DecodeWhole are not for threads
            for (int round = 0; round < 20; ++round) {
                std::vector<std::uint8_t> frame(65536), work1(65536), work2(34000);
                int n = 0, w = 0, h = 0, v = 0, bpp = 0, once = 0, delays[256];
                DecodeReadHeader(files[i].data(), files[i].size(), &n, &w, &h, &v, delays, 256, &bpp, &once);
                DecodeInit(work1.data(), static_cast<int>(work1.size()), work2.data(),
                           static_cast<int>(work2.size()), w, h);
                // Each round starts the list again, so the frames compared at the end are those of
                // the last of the 20 rounds.
                together[i].clear();
                for (int k = 0; k < n; ++k) {
                    std::fill(frame.begin(), frame.end(), 0);
                    DecodeFrame(files[i].data(), files[i].size(), frame.data(), frame.size(), k);
                    together[i].emplace_back(frame.begin(), frame.begin() + w * h * bpp / 8);
                }
            }
        });
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(together[i], alone[i].frames);
}

TEST(FrontEnd, FrameBufferTooSmallFails) {
    const auto bytes = ZamV1Write(OneImageFile(1));
    // This also leaves the thread's state set up for the file, which the direct DecodeFrame calls
    // below depend on.
    ASSERT_EQ(DecodeWhole(bytes).headerResult, 1);
    // A full frame is 24 * 16 / 8 = 48 bytes, so this buffer is one byte short.
    std::vector<std::uint8_t> frame(24 * 16 / 8 - 1);
    EXPECT_EQ(DecodeFrame(bytes.data(), bytes.size(), frame.data(), frame.size(), 0), 0);
    EXPECT_EQ(DecodeFrame(bytes.data(), bytes.size(), nullptr, 4096, 0), 0);
    // Exactly 48 bytes are enough, and the two refusals before did not spoil the state for a good
    // call.
    frame.resize(48);
    EXPECT_EQ(DecodeFrame(bytes.data(), bytes.size(), frame.data(), frame.size(), 0), 1);
}

}  // namespace
}  // namespace zamtest
