// Rebuilding version-2 images: patches and their rectangles, the image cache
// in work buffer 1 with its exact accounting, files of another coding, and
// work buffers too small for what a file needs.
#include <gtest/gtest.h>

#include <string>

#include "decode_helpers.h"
#include "frontend/decode.h"
#include "zam/zam_v2_images.h"
#include "zam_v2_bytes.h"
#include "zam_v2_writer.h"

namespace zamtest {
namespace {

// One file decoded frame by frame, the way the document does, with work
// buffers of chosen sizes; the file may be changed between frames.
class V2Session {
public:
    explicit V2Session(Bytes file, std::size_t work1Size = 65536, std::size_t work2Size = 34000)
        : file_(std::move(file)), work1_(work1Size), work2_(work2Size) {
        int n = 0, v = 0, bpp = 0, once = 0, delays[32];
        opened_ = DecodeReadHeader(file_.data(), file_.size(), &n, &width_, &height_, &v, delays, 32, &bpp, &once) == 1;
        DecodeInit(work1_.empty() ? nullptr : work1_.data(), static_cast<int>(work1_.size()),
                   work2_.empty() ? nullptr : work2_.data(), static_cast<int>(work2_.size()), width_, height_);
        opened_ = opened_ && DecodePrepare(file_.data(), file_.size()) == 1;
    }
    bool opened() const { return opened_; }
    Bytes& file() { return file_; }

    // The frame, or an empty vector when it fails.
    Bytes Frame(int index) {
        Bytes frame(static_cast<std::size_t>(width_ * height_ / 4), 0);
        if (DecodeFrame(file_.data(), file_.size(), frame.data(), frame.size(), index) == 0) return {};
        return frame;
    }

private:
    Bytes file_;
    Bytes work1_, work2_;
    int width_ = 0, height_ = 0;
    bool opened_ = false;
};

// 8 x 8 frames unless said otherwise.
Bytes Head(int images, int frames, int widthByte = 8, int heightByte = 8, int coding = 1) {
    V2Head head;
    head.imageCount = images;
    head.frameCount = frames;
    head.widthByte = widthByte;
    head.heightByte = heightByte;
    head.coding = coding;
    return V2HeadBytes(head);
}

Bytes OnesFrame(int value) {
    Bytes frame(16, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (kAllOnesPlane[y][x] == '1') frame[static_cast<std::size_t>(y * 2 + x / 4)] |= static_cast<std::uint8_t>(value << (6 - 2 * (x % 4)));
    return frame;
}

// A reference to entry 1 with patches given as bytes.
Bytes ReferenceWith(int patchCount, const Bytes& patches, bool keep = false) {
    return Bytes{static_cast<std::uint8_t>(keep ? 0x80 : 0), 0x81, 0x80, 0, static_cast<std::uint8_t>(patchCount),
                 static_cast<std::uint8_t>(patches.size() >> 8), static_cast<std::uint8_t>(patches.size())} +
           patches;
}

TEST(ZamV2Images, PatchesStartOnByteBoundaries) {
    // 16 x 8 definition of zeros (8 one-bit code words a plane). Patch 1 on
    // block 0: plane 0 all-ones (64 bits), plane 1 zeros (7 bits): 71 bits,
    // then one pad bit, set here. Patch 2 on block 1 starts on the next byte.
    Bytes patch1 = Bytes{0, 0} + Bytes(8, 0xFF) + Bytes{0x01};
    const Bytes patches = patch1 + Bytes{1, 1} + kV2OnesImage;
    const Bytes file = Head(2, 1, 16, 8) + V2Definition(Bytes{0, 0}, 2, 1) + ReferenceWith(2, patches) +
                       V2FrameList(0, 0, {V2Place(2)});
    V2Session s(file);
    ASSERT_TRUE(s.opened());
    const Bytes frame = s.Frame(0);
    ASSERT_FALSE(frame.empty());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(V2FramePixel(frame, 16, x, y), x < 8 ? 3 * (V2OnesPixel(x, y) / 2) : V2OnesPixel(x - 8, y))
                << x << "," << y;
}

TEST(ZamV2Images, PatchRectangles) {
    struct Case {
        int a, b, blocksWide, blocksHigh;
        bool valid;
        int column, row, across, down;
    };
    const Case cases[] = {
        {1, 5, 3, 2, true, 1, 0, 2, 2},     {0, 5, 3, 2, true, 0, 0, 3, 2},  {4, 4, 3, 2, true, 1, 1, 1, 1},
        {0, 240, 16, 16, true, 0, 0, 1, 16}, {5, 1, 3, 2, false, 0, 0, 0, 0},             {2, 3, 3, 2, false, 0, 0, 0, 0},  // column goes back
        {0, 6, 3, 2, false, 0, 0, 0, 0},                                                               // below the image
        {0, 0, 0, 2, false, 0, 0, 0, 0},                {0, 0, 3, 0, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ZamV2PatchRect rect{};
        ASSERT_EQ(ZamV2PatchRectOf(c.a, c.b, c.blocksWide, c.blocksHigh, rect), c.valid) << c.a << "-" << c.b;
        if (!c.valid) continue;
        EXPECT_EQ(rect.column, c.column);
        EXPECT_EQ(rect.row, c.row);
        EXPECT_EQ(rect.blocksAcross, c.across);
        EXPECT_EQ(rect.blocksDown, c.down);
    }
}

TEST(ZamV2Images, BadPatchFailsOnlyTheFrameThatDrawsIt) {
    // A patch from block 1 back to block 0 opens, draws nothing wrong until drawn.
    const Bytes patches = Bytes{1, 0} + kV2ZeroImage;
    const Bytes file = Head(2, 2, 16, 8) + V2Definition(Bytes{0, 0}, 2, 1) + ReferenceWith(1, patches) +
                       V2FrameList(0, 0, {V2Place(1)}) + V2FrameList(0, 0, {V2Place(2)});
    V2Session s(file);
    ASSERT_TRUE(s.opened());
    EXPECT_FALSE(s.Frame(0).empty());
    EXPECT_TRUE(s.Frame(1).empty());
    EXPECT_FALSE(s.Frame(0).empty());

    // An image 0 blocks wide has no patch at all.
    const Bytes flat = Head(2, 1) + V2Definition({}, 0, 1) + ReferenceWith(1, Bytes{0, 0} + kV2ZeroImage) +
                       V2FrameList(0, 0, {V2Place(2)});
    V2Session t(flat);
    ASSERT_TRUE(t.opened());
    EXPECT_TRUE(t.Frame(0).empty());
}

TEST(ZamV2Images, KeptImagesAreDecodedOnce) {
    // After the first frame the coded bytes in the file are wiped: a kept
    // definition or patch still shows its picture, one not kept shows zeros.
    for (bool keep : {true, false}) {
        const Bytes definition = V2Definition(kV2OnesImage, 1, 1, keep);
        const Bytes file = Head(1, 2) + definition + V2FrameList(0, 0, {V2Place(1)}) + V2FrameList(0, 0, {V2Place(1)});
        V2Session s(file);
        ASSERT_TRUE(s.opened());
        EXPECT_EQ(s.Frame(0), OnesFrame(2)) << keep;
        std::fill(s.file().begin() + 24, s.file().begin() + 40, 0);
        EXPECT_EQ(s.Frame(1), keep ? OnesFrame(2) : Bytes(16, 0)) << keep;
    }
    for (bool keep : {true, false}) {
        // Two patches on a 16 x 16 image: the second is restored from behind
        // the first's 2 + 16 * (b - a + 1) bytes.
        const Bytes patches = Bytes{0, 0} + kV2OnesImage + Bytes{3, 3} + kV2OnesImage;
        const Bytes file = Head(2, 2, 16, 16) + V2Definition(Bytes{0, 0, 0}, 2, 2) + ReferenceWith(2, patches, keep) +
                           V2FrameList(0, 0, {V2Place(2)}) + V2FrameList(0, 0, {V2Place(2)});
        V2Session s(file);
        ASSERT_TRUE(s.opened());
        const Bytes first = s.Frame(0);
        ASSERT_FALSE(first.empty());
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(V2FramePixel(first, 16, x, y), (x < 8) == (y < 8) ? V2OnesPixel(x % 8, y % 8) : 0);
        // header 18, definition 9, reference 7, then a, b and 16 coded bytes twice
        std::fill(s.file().begin() + 36, s.file().begin() + 52, 0);
        std::fill(s.file().begin() + 54, s.file().begin() + 70, 0);
        const Bytes second = s.Frame(1);
        if (keep) {
            EXPECT_EQ(second, first);
        } else {
            EXPECT_NE(second, first);
        }
    }
}

TEST(ZamV2Images, BuffersLentAgainStartTheCacheAgain) {
    // The cache lives in the lent work buffer 1: once other buffers are lent,
    // a kept image is decoded again rather than restored from a buffer that
    // never held it.
    const Bytes file = Head(1, 2) + V2Definition(kV2OnesImage, 1, 1, true) + V2FrameList(0, 0, {V2Place(1)}) +
                       V2FrameList(0, 0, {V2Place(1)});
    V2Session s(file);
    ASSERT_TRUE(s.opened());
    ASSERT_EQ(s.Frame(0), OnesFrame(2));
    static std::uint8_t work1[65536], work2[34000];
    std::fill(std::begin(work1), std::end(work1), 0x5A);
    DecodeInit(work1, sizeof work1, work2, sizeof work2, 8, 8);
    EXPECT_EQ(s.Frame(1), OnesFrame(2));
}

// The file of the cache tests: `kept` definitions of 16 x 16 blocks (4,096
// bytes each in the cache), then the extra entries, one frame per list.
Bytes CacheFile(int kept, const Bytes& extraEntries, int extraCount, const std::vector<Bytes>& lists) {
    Bytes file = Head(kept + extraCount, static_cast<int>(lists.size()), 128, 128);
    for (int i = 0; i < kept; ++i) file = file + V2Definition(Bytes{0, 0, 0, 0}, 16, 16, true);
    file = file + extraEntries;
    for (const Bytes& list : lists) file = file + list;
    return file;
}

Bytes Placing(int from, int to) {
    Bytes list{0, static_cast<std::uint8_t>(to - from + 1)};
    for (int i = from; i <= to; ++i) list = list + V2Place(i);
    return list;
}

TEST(ZamV2Images, CacheFailsWhenItsFillReachesTheLimit) {
    // Sixteen kept images of 4,096 bytes fill the cache exactly, which fails;
    // the fill stays where the failure left it, so even a one-block kept image
    // drawn later fails, while images already kept are still restored.
    const Bytes small = V2Definition(kV2OnesImage, 1, 1, true);
    const Bytes file = CacheFile(16, small, 1, {Placing(1, 15), Placing(16, 16), Placing(1, 1), Placing(17, 17)});
    V2Session s(file);
    ASSERT_TRUE(s.opened());
    EXPECT_FALSE(s.Frame(0).empty());
    EXPECT_TRUE(s.Frame(1).empty());
    EXPECT_FALSE(s.Frame(2).empty());
    EXPECT_TRUE(s.Frame(3).empty());
    EXPECT_TRUE(s.Frame(1).empty());

    // Without the sixteenth the small one fits.
    V2Session t(CacheFile(15, small, 1, {Placing(1, 15), Placing(16, 16)}));
    ASSERT_TRUE(t.opened());
    EXPECT_FALSE(t.Frame(0).empty());
    EXPECT_FALSE(t.Frame(1).empty());
}

TEST(ZamV2Images, KeptPatchCostsItsWholeBlockSpan) {
    // After 15 kept images (61,440 bytes) a kept patch from block 0 to block
    // 240 (one block wide, 16 high) costs 2 + 16 * 241 = 3,858 bytes, not
    // 2 + 16 * 16: one fits, two do not.
    const Bytes patch = Bytes{0, 240} + Bytes{0, 0, 0};  // 8 x 128 of zeros: 11 one-bit words a plane
    for (int patches : {1, 2}) {
        for (bool keep : {true, false}) {
            const Bytes reference = ReferenceWith(patches, patches == 1 ? patch : patch + patch, keep);
            V2Session s(CacheFile(15, reference, 1, {Placing(1, 15), Placing(16, 16), Placing(16, 16)}));
            ASSERT_TRUE(s.opened());
            EXPECT_FALSE(s.Frame(0).empty());
            const bool fits = !keep || patches == 1;
            EXPECT_EQ(s.Frame(1).empty(), !fits) << patches << keep;
            EXPECT_EQ(s.Frame(2).empty(), !fits) << patches << keep;
        }
    }
}

TEST(ZamV2Images, OtherCodingLeavesDefinitionsBlankAndDecodesPatches) {
    // Coding 0: the kept definition draws zeros (in every frame), its patch is decoded.
    const Bytes file = Head(2, 2, 16, 8, 0) + V2Definition(kV2OnesImage, 2, 1, true) +
                       ReferenceWith(1, Bytes{1, 1} + kV2OnesImage) + V2FrameList(0x20, 1, {V2Place(1), V2Place(2)}) +
                       V2FrameList(0x20, 1, {V2Place(1), V2Place(2)});
    const DecodedFile d = DecodeWhole(file);
    ASSERT_EQ(d.frames.size(), 2u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(V2FramePixel(d.frames[0], 16, x, y), x < 8 ? 0 : V2OnesPixel(x - 8, y)) << x << "," << y;
    EXPECT_EQ(d.frames[1], d.frames[0]);
}

TEST(ZamV2Images, WorkBuffersTooSmallFailCleanly) {
    const Bytes big = Head(1, 1, 128, 128) + V2Definition(Bytes{0, 0, 0, 0}, 16, 16, true) + Placing(1, 1);
    const Bytes small = Head(1, 1) + V2Definition(kV2OnesImage, 1, 1, true) + Placing(1, 1);
    struct Case {
        const Bytes* file;
        std::size_t work1, work2;
        bool decodes;
    };
    const Case cases[] = {
        {&big, 65536, 4096, true}, {&big, 4095, 34000, false}, {&big, 65536, 4095, false}, {&big, 0, 0, false},
        {&small, 16, 16, true},    {&small, 15, 16, false},    {&small, 16, 15, false},
    };
    for (const Case& c : cases) {
        V2Session s(*c.file, c.work1, c.work2);
        ASSERT_TRUE(s.opened());
        EXPECT_EQ(!s.Frame(0).empty(), c.decodes) << c.work1 << " " << c.work2;
    }
}

}  // namespace
}  // namespace zamtest
