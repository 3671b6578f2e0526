// The version-2 header as the front end reads it: sizes, counts, delays,
// the declared bits per pixel, files cut short.
#include <gtest/gtest.h>

#include "decode_helpers.h"
#include "frontend/decode.h"
#include "zam_v2_bytes.h"

namespace zamtest {
namespace {

// A file with no images and `frames` empty frame lists.
Bytes EmptyFile(V2Head head) {
    Bytes file = V2HeadBytes(head);
    for (int f = 0; f < head.frameCount; ++f) file = file + V2FrameList(0, 0, {});
    return file;
}

struct Summary {
    int result = 0;
    int frameCount = -7, width = -7, height = -7, variableDelay = -7, bitsPerPixel = -7, playOnce = -7;
    int delays[300];
};

Summary ReadHeader(const Bytes& file, int capacity = 300) {
    Summary s;
    std::fill(std::begin(s.delays), std::end(s.delays), -7);
    s.result = DecodeReadHeader(file.data(), file.size(), &s.frameCount, &s.width, &s.height, &s.variableDelay,
                                s.delays, capacity, &s.bitsPerPixel, &s.playOnce);
    return s;
}

TEST(ZamV2Header, FrameSizeFromWidthAndHeightBytes) {
    struct Case {
        int byte, pixels;
    };
    // The low three bits are dropped; what is left of a byte below 8 is 0, read as 256.
    for (const Case c : {Case{0, 256}, Case{100, 96}, Case{7, 256}, Case{8, 8}, Case{255, 248}, Case{128, 128}}) {
        V2Head head;
        head.widthByte = c.byte;
        head.heightByte = 255 - c.byte;
        const Summary s = ReadHeader(EmptyFile(head));
        ASSERT_EQ(s.result, 1) << c.byte;
        EXPECT_EQ(s.width, c.pixels) << c.byte;
        const int otherBlocks = (255 - c.byte) >> 3;
        EXPECT_EQ(s.height, otherBlocks == 0 ? 256 : otherBlocks * 8) << c.byte;
    }
}

TEST(ZamV2Header, PerFrameDelaysShiftTheRestOfTheHeader) {
    // Byte 12 = 0x85 with three frames: three delay bytes, the layer count at
    // offset 16 and the flags (play once) at 17.
    V2Head head;
    head.frameCount = 3;
    head.delayByte = 0x85;
    head.delays = {4, 9, 250};
    head.flags = 0x80;
    const Bytes file = EmptyFile(head);
    ASSERT_EQ(file[16], 1);
    ASSERT_EQ(file[17], 0x80);
    const Summary s = ReadHeader(file);
    ASSERT_EQ(s.result, 1);
    EXPECT_EQ(s.frameCount, 3);
    EXPECT_EQ(s.variableDelay, 1);
    EXPECT_EQ(s.delays[0], 4);
    EXPECT_EQ(s.delays[1], 9);
    EXPECT_EQ(s.delays[2], 250);
    EXPECT_EQ(s.delays[3], -7);
    EXPECT_EQ(s.bitsPerPixel, 2);
    EXPECT_EQ(s.playOnce, 1);
    const DecodedFile d = DecodeWhole(file);
    EXPECT_EQ(d.prepareResult, 1);
    EXPECT_EQ(d.paletteKind, DecodePaletteNone);
    EXPECT_EQ(d.frames.size(), 3u);
}

TEST(ZamV2Header, SingleDelayInEntryZero) {
    // Byte 12 = 0x05: one delay of 5 ticks; the layer count at 13, flags at 14.
    V2Head head;
    head.frameCount = 2;
    head.delayByte = 0x05;
    head.flags = 0x7F;  // everything but play once
    const Bytes file = EmptyFile(head);
    ASSERT_EQ(file[13], 1);
    const Summary s = ReadHeader(file);
    ASSERT_EQ(s.result, 1);
    EXPECT_EQ(s.variableDelay, 0);
    EXPECT_EQ(s.delays[0], 5);
    EXPECT_EQ(s.delays[1], -7);
    EXPECT_EQ(s.playOnce, 0);
    EXPECT_EQ(DecodeWhole(file).frames.size(), 2u);
}

TEST(ZamV2Header, SelectorsOfVersionTwo) {
    for (int selector : {0, 7, 232, 239, 240, 247}) {
        V2Head head;
        head.selector = selector;
        EXPECT_EQ(DecodeWhole(EmptyFile(head)).frames.size(), 1u) << selector;
    }
}

TEST(ZamV2Header, OnlyTwoBitsPerPixelIsAccepted) {
    for (int bits : {0, 1, 3, 4, 8, 255}) {
        V2Head head;
        head.bitsPerPixel = bits;
        const Bytes file = EmptyFile(head);
        EXPECT_EQ(ReadHeader(file).result, 0) << bits;
        // The kind is left at none: nothing is prepared or decoded, and 1 is
        // not taken for a version-1 file.
        EXPECT_EQ(DecodePrepare(file.data(), file.size()), -1) << bits;
        std::uint8_t frame[4096];
        EXPECT_EQ(DecodeFrame(file.data(), file.size(), frame, sizeof frame, 0), 0) << bits;
    }
}

TEST(ZamV2Header, NoFramesIsRefused) {
    V2Head head;
    head.frameCount = 0;
    EXPECT_EQ(ReadHeader(V2HeadBytes(head)).result, 0);
}

TEST(ZamV2Header, EveryHeaderCutShortIsRefused) {
    V2Head head;
    head.frameCount = 3;
    head.delayByte = 0x80;
    head.delays = {1, 2, 3};
    const Bytes whole = V2HeadBytes(head);
    ASSERT_EQ(whole.size(), 21u);
    ASSERT_EQ(ReadHeader(whole).result, 1);
    for (std::size_t n = 0; n < whole.size(); ++n)
        EXPECT_EQ(ReadHeader(Bytes(whole.begin(), whole.begin() + static_cast<long>(n))).result, 0) << n;
}

TEST(ZamV2Header, DelayCapacityIsRespected) {
    V2Head head;
    head.frameCount = 3;
    head.delayByte = 0x80;
    head.delays = {1, 2, 3};
    const Summary s = ReadHeader(EmptyFile(head), 2);
    ASSERT_EQ(s.result, 1);
    EXPECT_EQ(s.delays[1], 2);
    EXPECT_EQ(s.delays[2], -7);
    EXPECT_EQ(ReadHeader(EmptyFile(head), 0).result, 1);
}

TEST(ZamV2Header, MoreFramesThanTheLimitReadButDoNotOpen) {
    // 200 per-frame delays: the header is read (128 delays kept, the rest
    // skipped), and the first frame fails because preparation refuses 200.
    V2Head head;
    head.frameCount = 200;
    head.delayByte = 0x80;
    for (int i = 0; i < 200; ++i) head.delays.push_back(i + 1);
    const Bytes file = EmptyFile(head);
    const Summary s = ReadHeader(file);
    ASSERT_EQ(s.result, 1);
    EXPECT_EQ(s.frameCount, 200);
    EXPECT_EQ(s.delays[127], 128);
    EXPECT_EQ(s.delays[128], -7);
    const DecodedFile d = DecodeWhole(file);
    EXPECT_EQ(d.prepareResult, 1);
    EXPECT_EQ(d.failedFrame, 0);

    for (int frames : {20, 21}) {
        V2Head h;
        h.frameCount = frames;
        EXPECT_EQ(DecodeWhole(EmptyFile(h)).failedFrame, frames == 20 ? -1 : 0) << frames;
    }
}

}  // namespace
}  // namespace zamtest
