// The version-2 image table and frame lists: entry and list lengths, signs of
// positions, references, and everything preparation must refuse.
#include <gtest/gtest.h>

#include <functional>

#include "decode_helpers.h"
#include "frontend/decode.h"
#include "zam_v2_bytes.h"

namespace zamtest {
namespace {

// 16 x 8 frames, one layer.
Bytes Head(int images, int frames = 1) {
    V2Head head;
    head.imageCount = images;
    head.frameCount = frames;
    return V2HeadBytes(head);
}

// Every pixel of a 16 x 8 frame from a function of (x, y).
Bytes Frame16x8(const std::function<int(int, int)>& pixel) {
    // The frame packs four 2-bit pixels to a byte, leftmost in the top bits: 8 rows of 4 bytes.
    // Pixel (5, 2) goes to byte 2 * 4 + 1 = 9, shifted left by 4. Values are ORed in, so the
    // buffer has to start at zero and pixel must return 0 to 3, or bits would spill into the
    // neighbour.
    Bytes frame(32, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            frame[static_cast<std::size_t>(y * 4 + x / 4)] |= static_cast<std::uint8_t>(pixel(x, y) << (6 - 2 * (x % 4)));
    return frame;
}

TEST(ZamV2Table, FramesWithoutImagesShowTheirBackground) {
    // Each list is three bytes (flags 0x20, background, count 0) or two (no background).
    const Bytes file = Head(0, 6) + V2FrameList(0x20, 1, {}) + V2FrameList(0x20, 2, {}) + V2FrameList(0x20, 3, {}) +
                       V2FrameList(0x00, 0, {}) + V2FrameList(0x20, 0, {}) + V2FrameList(0x20, 7, {});
    ASSERT_EQ(file.size(), 18u + 3 + 3 + 3 + 2 + 3 + 3);
    static std::uint8_t work1[65536], work2[34000];
    int n = 0, w = 0, h = 0, v = 0, bpp = 0, once = 0, delays[20];
    // The order matters: the header gives the size that DecodeInit takes, and DecodeFrame is
    // passed neither size nor work memory, so it relies on what the earlier calls set up.
    ASSERT_EQ(DecodeReadHeader(file.data(), file.size(), &n, &w, &h, &v, delays, 20, &bpp, &once), 1);
    DecodeInit(work1, sizeof work1, work2, sizeof work2, w, h);
    ASSERT_EQ(DecodePrepare(file.data(), file.size()), 1);
    // Background n fills each byte with n * 0x55, so 2 gives 0xAA. The fourth list has no
    // background and still clears to 0, as the fifth does with background 0.
    const int fills[6] = {0x55, 0xAA, 0xFF, 0x00, 0x00, 0x3C};
    for (int f = 0; f < 6; ++f) {
        Bytes frame(32, 0x3C);  // background 7 leaves what the caller put there
        ASSERT_EQ(DecodeFrame(file.data(), file.size(), frame.data(), frame.size(), f), 1) << f;
        EXPECT_EQ(frame, Bytes(32, static_cast<std::uint8_t>(fills[f]))) << f;
    }
}

TEST(ZamV2Table, NegativePositionsFromFlagBits) {
    // Flags 0xC0 with magnitudes 3 and 4: drawn at (-3, -4) over background 1.
    const Bytes file = Head(1) + V2Definition(kV2OnesImage) + V2FrameList(0x20, 1, {V2Place(1, 0, 0xC0, 3, 4)});
    const DecodedFile d = DecodeWhole(file);
    ASSERT_EQ(d.frames.size(), 1u);
    // The 8 x 8 image keeps 5 columns and 4 rows in view: frame pixel (0, 0) shows image pixel (3,
    // 4) and (4, 3) shows (7, 7).
    EXPECT_EQ(d.frames[0], Frame16x8([](int x, int y) { return x < 5 && y < 4 ? V2OnesPixel(x + 3, y + 4) : 1; }));
}

TEST(ZamV2Table, ExtraBytesLengthenPlacements) {
    // The second placement is found only if the first one's extra bytes are skipped.
    for (int flags : {0x04, 0x02, 0x06}) {
        Bytes first = V2Place(1, 0, flags, 8, 0);
        if (flags & 0x04) first.push_back(250);
        if (flags & 0x02) first.push_back(49);
        const Bytes file = Head(1) + V2Definition(kV2OnesImage) + V2FrameList(0, 0, {first, V2Place(1, 0, 0, 0, 0)});
        const DecodedFile d = DecodeWhole(file);
        ASSERT_EQ(d.frames.size(), 1u) << flags;
        // One copy at x = 8 and one at x = 0 make both halves alike: frame pixel (11, 2) shows
        // image pixel (3, 2).
        EXPECT_EQ(d.frames[0], Frame16x8([](int x, int y) { return V2OnesPixel(x % 8, y); })) << flags;
    }
}

TEST(ZamV2Table, CoverValueByteComesBeforeTheSize) {
    // Cover mode 010 carries one more byte; the picture is the same.
    Bytes withValue = V2Definition(kV2OnesImage, 1, 1, false, 0x20);
    // The helper writes no value byte, so it is put in by hand at offset 2, after the entry's
    // first two bytes.
    withValue.insert(withValue.begin() + 2, 0x99);
    const Bytes list = V2FrameList(0, 0, {V2Place(1)});
    const DecodedFile plain = DecodeWhole(Head(1) + V2Definition(kV2OnesImage) + list);
    const DecodedFile valued = DecodeWhole(Head(1) + withValue + list);
    ASSERT_EQ(plain.frames.size(), 1u);
    ASSERT_EQ(valued.frames.size(), 1u);
    EXPECT_EQ(valued.frames[0], plain.frames[0]);
    EXPECT_EQ(plain.frames[0], Frame16x8([](int x, int y) { return x < 8 ? V2OnesPixel(x, y) : 0; }));
}

TEST(ZamV2Table, ReferenceWithoutPatchesDrawsItsTarget) {
    // Three bytes: keep, 0x80 | refNumber, no patches. A chain of two.
    const Bytes file = Head(3, 3) + V2Definition(kV2OnesImage) + Bytes{0x00, 0x81, 0x00} + Bytes{0x80, 0x82, 0x40} +
                       V2FrameList(0, 0, {V2Place(1, 0, 0, 8, 0)}) + V2FrameList(0, 0, {V2Place(2, 0, 0, 8, 0)}) +
                       V2FrameList(0, 0, {V2Place(3, 0, 0, 8, 0)});
    // Images are numbered from 1, so entry 3 names entry 2 (0x82), which names entry 1 (0x81), and
    // frame 2 has to follow both steps to reach pixels.
    const DecodedFile d = DecodeWhole(file);
    ASSERT_EQ(d.frames.size(), 3u);
    EXPECT_EQ(d.frames[0], Frame16x8([](int x, int y) { return x >= 8 ? V2OnesPixel(x - 8, y) : 0; }));
    EXPECT_EQ(d.frames[1], d.frames[0]);
    EXPECT_EQ(d.frames[2], d.frames[0]);
}

TEST(ZamV2Table, LimitsThatStillOpen) {
    // 16 x 16 blocks, 50 images, 50 placements, 20 frames.
    Bytes table;
    for (int i = 0; i < 49; ++i) table = table + V2Definition(kV2ZeroImage);
    table = table + V2Definition(Bytes{0, 0, 0, 0}, 16, 16);
    Bytes list{0x00, 50};
    // Alternates images 50 and 49, so the highest number and the largest image, 128 x 128 pixels
    // on a 16 x 8 frame, are drawn 25 times in each frame.
    for (int i = 0; i < 50; ++i) list = list + V2Place(50 - i % 2);
    Bytes file = Head(50, 20) + table;
    for (int f = 0; f < 20; ++f) file = file + list;
    const DecodedFile d = DecodeWhole(file);
    EXPECT_EQ(d.frames.size(), 20u);
    EXPECT_EQ(d.failedFrame, -1);
}

TEST(ZamV2Table, WhatPreparationRefuses) {
    // The faulty entry or list is never drawn; the file fails to open anyway.
    const Bytes one = V2FrameList(0, 0, {V2Place(1)});
    const Bytes def = V2Definition(kV2ZeroImage);
    struct Case {
        const char* what;
        Bytes file;
    };
    // Sizes and counts here are one past those in LimitsThatStillOpen. A reference may only name
    // an earlier entry: in the second entry 0x82 is itself and 0x83 the third.
    std::vector<Case> cases = {
        {"cover mode 011", Head(2) + def + V2Definition(kV2ZeroImage, 1, 1, false, 0x30) + one},
        {"cover mode 111", Head(2) + def + V2Definition(kV2ZeroImage, 1, 1, false, 0x70) + one},
        {"refNumber 0", Head(2) + def + Bytes{0, 0x80, 0} + one},
        {"refNumber naming itself", Head(2) + def + Bytes{0, 0x82, 0} + one},
        {"refNumber naming a later entry", Head(3) + def + Bytes{0, 0x83, 0} + def + one},
        {"17 blocks wide", Head(2) + def + V2Definition(kV2ZeroImage, 17, 1) + one},
        {"17 blocks high", Head(2) + def + V2Definition(kV2ZeroImage, 1, 17) + one},
        {"placement of image 0", Head(1) + def + V2FrameList(0, 0, {V2Place(0)})},
        {"placement past the table", Head(1) + def + V2FrameList(0, 0, {V2Place(2)})},
        {"51 images", Head(51) + def},
        {"coded length past the end", Head(1) + Bytes{0, 0x10, 1, 1, 0x40, 0, 0, 0} + one},
        {"patch length past the end", Head(2) + def + Bytes{0, 0x81, 0x80, 0, 1, 0, 9} + one},
    };
    Bytes many{0x00, 51};
    for (int i = 0; i < 51; ++i) many = many + V2Place(1);
    // The list for frame 0 is good and the long one belongs to frame 1, yet frame 0 is expected to
    // fail, since preparation goes through all lists before anything is drawn.
    cases.push_back({"51 placements", Head(1, 2) + def + one + many});
    for (const Case& c : cases) {
        const DecodedFile d = DecodeWhole(c.file);
        // The header has to read well in each case, even with 51 images, so that the refusal comes
        // from a later step.
        EXPECT_EQ(d.headerResult, 1) << c.what;
        EXPECT_EQ(d.failedFrame, 0) << c.what;
    }
}

TEST(ZamV2Table, FrameIndexMustNameAFrame) {
    const Bytes file = Head(0, 2) + V2FrameList(0, 0, {}) + V2FrameList(0, 0, {});
    // This also leaves the file prepared for the direct DecodeFrame calls below, which do no
    // set-up of their own.
    ASSERT_EQ(DecodeWhole(file).frames.size(), 2u);
    std::uint8_t frame[32];
    for (int index : {-1, 2, 255}) EXPECT_EQ(DecodeFrame(file.data(), file.size(), frame, sizeof frame, index), 0) << index;
    EXPECT_EQ(DecodeFrame(file.data(), file.size(), frame, sizeof frame, 1), 1);
    EXPECT_EQ(DecodeFrame(file.data(), file.size(), frame, sizeof frame - 1, 1), 0);  // frame buffer too small
}

TEST(ZamV2Table, EveryFileCutShortFails) {
    // Definition, reference with two patches, two frame lists: no byte is spare.
    const Bytes patches = Bytes{0, 0} + kV2OnesImage + Bytes{1, 1} + kV2ZeroImage;
    const Bytes reference = Bytes{0x80, 0x81, 0x80, 0, 2, 0, static_cast<std::uint8_t>(patches.size())} + patches;
    const Bytes file = Head(2, 2) + V2Definition(Bytes{0, 0}, 2, 1) + reference +
                       V2FrameList(0x20, 1, {V2Place(2, 0, 0x06, 1, 2) + Bytes{9, 9}}) + V2FrameList(0, 0, {V2Place(1)});
    // The uncut file has to decode, or the cuts could fail for some other reason.
    const DecodedFile whole = DecodeWhole(file);
    ASSERT_EQ(whole.frames.size(), 2u);
    for (std::size_t n = 0; n < file.size(); ++n) {
        const Bytes cut(file.begin(), file.begin() + static_cast<long>(n));
        const DecodedFile d = DecodeWhole(cut);
        // A cut inside the header shows as headerResult 0, a later one as a failed frame. n runs
        // from the empty file to one that lacks just its last byte.
        EXPECT_TRUE(d.headerResult == 0 || d.failedFrame >= 0) << n;
    }
}

}  // namespace
}  // namespace zamtest
