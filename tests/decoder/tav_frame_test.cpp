// TAV frames through the front end: the background clear, the command loop
// and its bounds, placements against a slow composition, translucency,
// invert and the outside fill, and frame requests in any order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "compose/tav_frame.h"
#include "compose/tav_mask.h"
#include "decode_helpers.h"
#include "frontend/decode.h"
#include "frontend/decoder_object.h"
#include "tav/tav_records.h"
#include "tav/tav_stream.h"
#include "tav_writer.h"

namespace zamtest {
namespace {

constexpr std::size_t kGuard = 64;
// Differs from the 0x5A the picture area is filled with, so the two areas cannot be mistaken for
// each other.
constexpr std::uint8_t kGuardByte = 0xA5;

// Shared by the tests here. Two of them depend on these arrays: the mask plane test compares
// addresses with work1, and the translucency test needs a 65536-byte frame to be larger than
// work2.
std::uint8_t work1[65536], work2[34000];

// results and buffers run in the order of the requests, not of the frame numbers, and stay empty
// when the header fails.
struct Composed {
    int header = 0, prepared = 0;
    int width = 0, height = 0, depth = 0;
    std::vector<int> results;          // DecodeFrame's result for each request
    std::vector<TavBytes> buffers;     // the whole W x H bytes of each request
    bool guardIntact = true;           // nothing written past W x H bytes
    // The packed picture occupies only the start of a W x H buffer: a 16 x 4 frame at depth 4 uses
    // 32 of its 64 bytes.
    TavBytes Picture(std::size_t i) const {
        const std::size_t bytes = static_cast<std::size_t>(height) * (width * depth / 8);
        return TavBytes(buffers[i].begin(), buffers[i].begin() + static_cast<long>(bytes));
    }
};

// Reads the header, scans, then asks for the frames in the given order (all,
// in order, when none is given), each into a buffer of W x H bytes of 0x5A
// with guard bytes behind it.
Composed Compose(const TavBytes& file, std::vector<int> order = {}) {
    Composed c;
    int frameCount = 0, variableDelay = 0, playOnce = 0, delays[256];
    c.header = DecodeReadHeader(file.data(), file.size(), &frameCount, &c.width, &c.height,
                                &variableDelay, delays, 256, &c.depth, &playOnce);
    if (c.header == 0) return c;
    // The header can report a size of 0, which stands for 256. It has to be replaced before
    // DecodeInit and before the buffers are sized.
    if (c.width == 0) c.width = 256;
    if (c.height == 0) c.height = 256;
    DecodeInit(work1, sizeof work1, work2, sizeof work2, c.width, c.height);
    // Repeats while there is work left. Frames are requested even if this ends in failure, so a
    // test must look at prepared as well.
    while ((c.prepared = DecodePrepare(file.data(), file.size())) == 0) {
    }
    if (order.empty())
        for (int i = 0; i < frameCount; ++i) order.push_back(i);
    const std::size_t bytes = static_cast<std::size_t>(c.width) * c.height;
    for (int index : order) {
        // Each request gets a fresh buffer, so a byte that the decoder did not write shows up as
        // 0x5A and not as part of an earlier frame.
        std::vector<std::uint8_t> buffer(bytes + kGuard, 0x5A);
        std::fill(buffer.begin() + static_cast<long>(bytes), buffer.end(), kGuardByte);
        // The size passed leaves out the guard bytes, so the decoder is told the true end of its
        // buffer.
        c.results.push_back(DecodeFrame(file.data(), file.size(), buffer.data(), bytes, index));
        // Once a guard byte has been changed the flag stays false, whichever request did it.
        c.guardIntact = c.guardIntact && std::all_of(buffer.begin() + static_cast<long>(bytes), buffer.end(),
                                                     [](std::uint8_t b) { return b == kGuardByte; });
        buffer.resize(bytes);
        c.buffers.push_back(buffer);
    }
    return c;
}

struct Sprite {
    int index, width, height, keyColour;
    TavBytes pixels;  // rows of width x depth / 8 bytes
};

// Builds a whole file: header, range-coded objects, frames, end. A frameCount of 0 or more
// replaces the real number, so a stream can announce frames that it does not contain.
TavBytes Stream(int width, int height, int depth, const std::vector<Sprite>& sprites,
                const std::vector<TavBytes>& frames, int frameCount = -1) {
    TavWriter w;
    w.Header(TavJoin({TavImageRecord(width, height, depth, 0),
                      TavFramesRecord(frameCount >= 0 ? frameCount : static_cast<int>(frames.size()))}));
    for (const Sprite& s : sprites)
        w.RangeObject({.index = s.index, .width = s.width, .height = s.height, .keyColour = s.keyColour},
                      s.pixels);
    for (const TavBytes& program : frames) w.Frame(program);
    return w.End().Bytes();
}

// The leftmost pixel sits in the highest bits. At depth 4, x = 3 starts at bit 12: byte 1, shift 8
// - 4 - 4 = 0, the low nibble.
int PixelOf(const TavBytes& bytes, int rowBytes, int depth, int x, int y) {
    const int bit = x * depth;
    return (bytes[static_cast<std::size_t>(y) * rowBytes + bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
}

// Replaces one pixel and keeps the others in its byte. The value must already fit the depth, since
// it is not masked.
void SetPixel(TavBytes& bytes, int rowBytes, int depth, int x, int y, int value) {
    const int bit = x * depth, shift = 8 - depth - bit % 8;
    std::uint8_t& b = bytes[static_cast<std::size_t>(y) * rowBytes + bit / 8];
    b = static_cast<std::uint8_t>((b & ~(((1 << depth) - 1) << shift)) | (value << shift));
}

// Only widths whose rows fill whole bytes give the right size.
TavBytes RandomPixels(int width, int height, int depth, std::mt19937& random) {
    TavBytes bytes(static_cast<std::size_t>(width * depth / 8) * height);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

TEST(TavFrame, BackgroundFillsTheWholeBufferByDepth) {
    struct Case {
        int depth, background;
        std::uint8_t expected;
    };
    // The background becomes a whole byte of equal pixels. Depth 1 takes any nonzero value as 1,
    // and depth 2 limits it to 3 and repeats it four times, so 1 gives 0x55. At depth 4 it is
    // multiplied by 17 and cut to a byte: 5 gives 0x55, but 16 gives 272, cut to 0x10. Depth 8
    // takes it as it is.
    const Case cases[] = {{1, 0, 0x00}, {1, 1, 0xFF}, {1, 9, 0xFF},   {2, 0, 0x00},  {2, 1, 0x55},
                          {2, 2, 0xAA}, {2, 3, 0xFF}, {2, 4, 0xFF},   {2, 200, 0xFF}, {4, 5, 0x55},
                          {4, 16, 0x10}, {4, 15, 0xFF}, {8, 0x9C, 0x9C}, {8, 0, 0x00}};
    for (const Case& c : cases) {
        // W x H bytes (frame depth 8) are cleared, not only the picture.
        const Composed d = Compose(Stream(24, 5, c.depth, {}, {TavFrameProgram(c.background, {})}));
        ASSERT_EQ(d.results, std::vector<int>{1}) << c.depth << " " << c.background;
        EXPECT_EQ(d.buffers[0], TavBytes(24 * 5, c.expected)) << c.depth << " " << c.background;
        EXPECT_TRUE(d.guardIntact);
    }
}

TEST(TavFrame, CommandCountBoundsTheProgram) {
    // Count 0: the invert that follows is not run; count 1 runs it.
    for (int count : {0, 1}) {
        // The program always contains the invert; only the announced count differs. The background
        // 0x21 stays as it is when the invert is not run and becomes 0xDE when it is.
        const Composed d = Compose(Stream(16, 4, 8, {}, {TavFrameProgram(0x21, {TavInvertCommand()}, count)}));
        ASSERT_EQ(d.results, std::vector<int>{1});
        EXPECT_EQ(d.buffers[0], TavBytes(64, count == 0 ? 0x21 : 0xDE)) << count;
    }
}

TEST(TavFrame, ObjectIndicesAndEmptyEntries) {
    const Sprite sprite{5, 2, 2, 0, {1, 2, 3, 4}};
    TavWriter w;
    w.Header(TavJoin({TavImageRecord(8, 4, 8, 0), TavFramesRecord(4)}));
    w.RangeObject({.index = 5, .width = 2, .height = 2}, sprite.pixels);
    w.Object({.index = 6, .width = 2, .height = 2, .coding = 5}, TavBytes(4, 9));  // passed over
    // Four kinds of index in one stream: a decoded object, an entry never filled, an object whose
    // coding was passed over, and the first index out of range.
    for (int index : {5, 127, 6, 128})
        w.Frame(TavFrameProgram(7, {TavPlaceCommand({.object = index, .x = 1, .y = 1})}));
    const Composed d = Compose(w.End().Bytes());
    TavBytes drawn(32, 7);
    // The object's corner is at (1, 1) in rows of 8 pixels, so its two rows start at bytes 9 and
    // 17.
    drawn[9] = 1, drawn[10] = 2, drawn[17] = 3, drawn[18] = 4;
    ASSERT_EQ(d.results.size(), 4u);
    EXPECT_EQ(d.results[0], 1);
    EXPECT_EQ(d.buffers[0], drawn);
    EXPECT_EQ(d.results[1], 1);  // an empty entry draws nothing
    EXPECT_EQ(d.buffers[1], TavBytes(32, 7));
    EXPECT_EQ(d.results[2], 1);  // nor does an object that was not decoded
    EXPECT_EQ(d.buffers[2], TavBytes(32, 7));
    EXPECT_EQ(d.results[3], 0);  // index 128 fails the frame
    EXPECT_TRUE(d.guardIntact);
}

TEST(TavFrame, InvertTwiceRestoresTheFrame) {
    std::mt19937 random(3);
    for (int depth : {1, 2, 4, 8}) {
        const Sprite sprite{0, 16, 6, 0, RandomPixels(16, 6, depth, random)};
        const TavBytes place = TavPlaceCommand({.object = 0, .x = 4, .y = 1});
        // The three programs differ only in having no invert, one, or two, so the first frame
        // serves as the reference for the others.
        const Composed d = Compose(Stream(32, 8, depth, {sprite},
                                          {TavFrameProgram(1, {place}), TavFrameProgram(1, {place, TavInvertCommand()}),
                                           TavFrameProgram(1, {place, TavInvertCommand(), TavInvertCommand()})}));
        ASSERT_EQ(d.results, (std::vector<int>{1, 1, 1})) << depth;
        // Inverting whole bytes is the same as inverting each pixel, at every depth.
        TavBytes inverted = d.buffers[0];
        for (auto& b : inverted) b = static_cast<std::uint8_t>(~b);
        EXPECT_EQ(d.buffers[1], inverted) << depth;  // every byte of W x H, once
        EXPECT_EQ(d.buffers[2], d.buffers[0]) << depth;
    }
}

TEST(TavFrame, CursorAdvanceOfLength254And255) {
    const Sprite sprite{0, 2, 2, 0, {9, 9, 9, 9}};
    // A placement of length 254 does not move the cursor: it runs again, and
    // the invert behind its payload is never reached.
    TavBytes place254 = TavPlaceCommand({.object = 0, .length = 254});
    // A command is two bytes plus its length, so 256 bytes make the payload complete and leave the
    // cursor rule as the only thing tested.
    place254.resize(256, 0);
    // A placement of length 255 moves by one byte, onto its length byte: read
    // as code 255 with length 0 (the object index), passed over. Moving by
    // 257 bytes would run past the chunk and fail the frame.
    TavBytes place255 = TavPlaceCommand({.object = 0, .length = 255});
    place255.resize(257, 0);
    // Any other code of length 254 moves on by 256 bytes, to the invert.
    const TavBytes skip254 = TavCommand(9, TavBytes(254, 0));
    // The count is the number of steps the program runs, not the number of commands given. The
    // first case runs the same placement three times; the second needs two steps, the placement
    // and the code read from its length byte.
    struct Case {
        const char* name;
        std::vector<TavBytes> commands;
        int count;
        bool placed, inverted;
    } cases[] = {
        {"place 254", {place254, TavInvertCommand()}, 3, true, false},
        {"place 255", {place255}, 2, true, false},
        {"other 254", {skip254, TavInvertCommand()}, 2, false, true},
    };
    for (const Case& c : cases) {
        const Composed d = Compose(Stream(8, 2, 8, {sprite}, {TavFrameProgram(3, c.commands, c.count)}));
        ASSERT_EQ(d.results, std::vector<int>{1}) << c.name;
        TavBytes expected(16, 3);
        // The object covers columns 0 and 1 of both rows, and a row has 8 bytes.
        if (c.placed) expected[0] = expected[1] = expected[8] = expected[9] = 9;
        if (c.inverted)
            for (auto& b : expected) b = static_cast<std::uint8_t>(~b);
        EXPECT_EQ(d.buffers[0], expected) << c.name;
    }
}

// Command 19 after its edges are limited to the frame: every pixel outside
// the rectangle (edges kept) takes the colour at depth 8.
TEST(TavFrame, OutsideRectLimitsItsEdgesToTheFrame) {
    struct Case {
        int x0, y0, x1, y1;
        bool paints;
    };
    // The third case starts at column 15 and its right edge is cut from 40 to 15, which leaves no
    // width, so nothing is painted. The fourth and fifth have no width or no height from the
    // start. The last covers the whole frame: it is valid, but no pixel lies outside it.
    const Case cases[] = {{2, 1, 20, 5, true},    {3, 2, 9, 200, true}, {15, 1, 40, 5, false},
                          {4, 2, 4, 6, false},    {4, 3, 9, 3, false},  {0, 0, 15, 7, true}};
    for (const Case& c : cases) {
        const Composed d = Compose(Stream(16, 8, 8, {}, {TavFrameProgram(1, {TavOutsideRectCommand(c.x0, c.y0, c.x1, c.y1, 6)})}));
        ASSERT_EQ(d.results, std::vector<int>{1});
        // The edges are limited before they are used as bounds, as the command does.
        const int x1 = std::min(c.x1, 15), y1 = std::min(c.y1, 7);
        TavBytes expected(128, 1);
        for (int y = 0; c.paints && y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                if (x < c.x0 || x > x1 || y < c.y0 || y > y1) expected[y * 16 + x] = 6;
        EXPECT_EQ(d.buffers[0], expected) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
    // Depth 4, colour 18: fill byte 0x32 in whole bytes; the far edge limited
    // to the frame (nothing right of it), or ending in a byte's high nibble
    // (its low nibble takes 0x32 >> 4).
    struct NibbleCase {
        // Colour 18 times 17 is 306, cut to 0x32. In the second case column 4 is the last one
        // inside, so byte 2 keeps its high nibble 0 and takes 3 in its low one, giving 0x03.
        int x0, x1;
        TavBytes insideRows;  // rows 1 and 2; rows 0 and 3 are all 0x32
    } nibbleCases[] = {
        {4, 200, {0x32, 0x32, 0, 0, 0, 0, 0, 0}},
        {0, 4, {0, 0, 0x03, 0x32, 0x32, 0x32, 0x32, 0x32}},
    };
    for (const NibbleCase& c : nibbleCases) {
        const Composed d = Compose(Stream(16, 4, 4, {}, {TavFrameProgram(0, {TavOutsideRectCommand(c.x0, 1, c.x1, 2, 18)})}));
        ASSERT_EQ(d.results, std::vector<int>{1});
        TavBytes expected = TavJoin({TavBytes(8, 0x32), c.insideRows, c.insideRows, TavBytes(8, 0x32)});
        EXPECT_EQ(d.Picture(0), expected) << c.x0 << ".." << c.x1;
    }
}

// Translucent pixels in the colour model of the blend, computed here.
std::uint8_t Blend(std::uint8_t frame, std::uint8_t layer, int alpha) {
    // Widen the three-bit red and green and the two-bit blue to 0 to 255. The steps are even
    // except the last, which is 255 so that full brightness stays full.
    const int e3[8] = {0, 32, 64, 96, 128, 160, 192, 255}, e2[4] = {0, 64, 128, 255};
    // Adding 1 makes the weights sum to 256 and lets alpha 255 give the frame a weight of 0, so
    // the layer comes through unchanged.
    const int a = alpha + 1, b = 256 - a;
    // 16 is half of a three-bit step, so the later cut to three bits rounds to the nearest level.
    // Blue has steps of 64 and so adds 32. The limit of 255 stops bright values from leaving the
    // byte.
    const int r = std::min(255, ((e3[frame >> 5] * b + e3[layer >> 5] * a) >> 8) + 16);
    const int g = std::min(255, ((e3[(frame >> 2) & 7] * b + e3[(layer >> 2) & 7] * a) >> 8) + 16);
    const int bl = std::min(255, ((e2[frame & 3] * b + e2[layer & 3] * a) >> 8) + 32);
    // Packs the byte with red on top, then green, then blue. For an even mix of 0 and 255, red and
    // green are 127 + 16 = 143, giving 0x80 and 0x10, and blue is 159, giving 2.
    return static_cast<std::uint8_t>((r & 0xE0) | ((g >> 3) & 0x1C) | (bl >> 6));
}

TEST(TavFrame, TranslucentPlacements) {
    // By hand: black under white at an even mix is 0x80 | 0x10 | 2.
    ASSERT_EQ(Blend(0x00, 0xFF, 127), 0x92);
    std::mt19937 random(11);
    Sprite sprite{0, 8, 4, 0x44, RandomPixels(8, 4, 8, random)};
    // Every third pixel is set to the key, so each row mixes drawn and skipped pixels. Random
    // pixels may also equal it.
    for (int i = 0; i < 32; i += 3) sprite.pixels[static_cast<std::size_t>(i)] = 0x44;  // transparent
    const int background = 0x8D;
    // The four programs are keyed, keyed with alpha, opaque with alpha, and plain. The comparisons
    // below go by these positions.
    const auto frames = [&](int alpha) {
        return std::vector<TavBytes>{
            TavFrameProgram(background, {TavPlaceCommand({.object = 0, .x = 3, .y = 2, .mode = 2})}),
            TavFrameProgram(background, {TavPlaceCommand({.object = 0, .x = 3, .y = 2, .mode = 2, .alpha = alpha})}),
            // Translucency needs mode 2: otherwise an opaque copy.
            TavFrameProgram(background, {TavPlaceCommand({.object = 0, .x = 3, .y = 2, .mode = 0, .alpha = alpha})}),
            TavFrameProgram(background, {TavPlaceCommand({.object = 0, .x = 3, .y = 2})})};
    };
    // Alpha 255 gives back the object's own non-key pixels exactly.
    const Composed opaque = Compose(Stream(16, 8, 8, {sprite}, frames(255)));
    ASSERT_EQ(opaque.results, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(opaque.buffers[1], opaque.buffers[0]);
    EXPECT_EQ(opaque.buffers[2], opaque.buffers[3]);
    // Alpha 100 blends each non-key pixel with the background.
    const Composed half = Compose(Stream(16, 8, 8, {sprite}, frames(100)));
    ASSERT_EQ(half.results, (std::vector<int>{1, 1, 1, 1}));
    TavBytes expected(128, background);
    for (int v = 0; v < 4; ++v)
        for (int u = 0; u < 8; ++u) {
            const std::uint8_t s = sprite.pixels[static_cast<std::size_t>(v * 8 + u)];
            // The key is tested before blending, so skipped pixels keep the exact background and
            // not a blend with the key colour. Row 2 and column 3 are where the object's corner
            // lies.
            if (s != 0x44) expected[(2 + v) * 16 + 3 + u] = Blend(background, s, 100);
        }
    EXPECT_EQ(half.buffers[1], expected);
    // A 256 x 256 frame does not fit work buffer 2: drawn keyed, unblended.
    const Composed large = Compose(Stream(0, 0, 8, {sprite}, frames(100)));
    // The size 0 x 0 in the header means 256 x 256. The frame must still be drawn with success,
    // only without the blend.
    ASSERT_EQ(large.results, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(large.buffers[1], large.buffers[0]);
}

TEST(TavFrame, ProgramsRunningPastTheChunkFailCleanly) {
    const Sprite sprite{0, 2, 2, 0, {1, 2, 3, 4}};
    const TavBytes place = TavPlaceCommand({.object = 0});
    TavBytes clipCut = TavPlaceCommand({.object = 0, .clipped = true, .clipRight = 3, .clipBottom = 3});
    clipCut.resize(clipCut.size() - 2);  // the clip bytes announced run past the end
    // The length byte is brought in line with the shorter command, so it does not run past the
    // chunk. What is too long is the set of clip bytes its options call for.
    clipCut[1] = static_cast<std::uint8_t>(clipCut.size() - 2);
    TavBytes polygon = TavPolygonCommand({1, 5, 3}, {1, 1, 4}, 2, 1, 3, 0);
    polygon[2] = 9;  // nine vertices announced, three there
    // Several ways of asking for more than the chunk holds, and one object index out of range.
    // Most follow a valid placement, so failing late in a program is tested too.
    struct Case {
        const char* name;
        TavBytes program;
    } cases[] = {
        {"count beyond the commands", TavFrameProgram(0, {place}, 2)},
        {"length byte beyond the chunk", TavFrameProgram(0, {place, {20, 10}})},
        {"lone code byte", TavFrameProgram(0, {place, {20}})},
        {"line shorter than its fields", TavFrameProgram(0, {{1, 2, 5, 5}})},
        {"polygon arrays beyond the chunk", TavFrameProgram(0, {polygon})},
        {"placement options beyond the chunk", TavFrameProgram(0, {clipCut})},
        {"object index 200", TavFrameProgram(0, {TavPlaceCommand({.object = 200})})},
    };
    for (const Case& c : cases) {
        // The first frame is sound and the second broken. The results must be 1 and 0: preparing
        // accepts the stream, and the fault shows only when that frame is requested.
        const Composed d = Compose(Stream(8, 4, 8, {sprite}, {TavFrameProgram(0, {place}), c.program}));
        ASSERT_EQ(d.prepared, 1) << c.name;
        EXPECT_EQ(d.results, (std::vector<int>{1, 0})) << c.name;
        EXPECT_TRUE(d.guardIntact) << c.name;
    }
}

TEST(TavFrame, FramesMayBeRequestedInAnyOrder) {
    const std::filesystem::path sample = std::filesystem::path(ZAM_SAMPLES_DIR) / "objects-8bpp.tav";
    const TavBytes file = ReadFileBytes(sample);
    const Composed forward = Compose(file);
    ASSERT_GT(forward.results.size(), 4u);
    std::vector<int> order;
    // Last frame first, then frame 2 once more, so no frame can rely on what the one before it
    // left behind.
    for (int i = static_cast<int>(forward.results.size()) - 1; i >= 0; --i) order.push_back(i);
    order.push_back(2);
    const Composed backward = Compose(file, order);
    for (std::size_t k = 0; k < order.size(); ++k) {
        EXPECT_EQ(backward.results[k], 1);
        EXPECT_EQ(backward.buffers[k], forward.buffers[static_cast<std::size_t>(order[k])]) << order[k];
    }
    // Announced but not indexed: fails, nothing read outside the index.
    const Composed missing = Compose(Stream(8, 4, 8, {}, {TavFrameProgram(0, {})}, 3), {1});
    EXPECT_EQ(missing.results, std::vector<int>{0});
}

TEST(TavFrame, RowsMustBeWholeBytes) {
    struct Case {
        int frameWidth, depth, objectWidth;
        bool accepted;
    };
    // What counts is width times depth: a frame of 12 at depth 1 has 12 bits and is refused, while
    // at depth 2 it has 24 and passes. An object 3 wide fails at depths 2 and 4 but not at 8.
    const Case cases[] = {{12, 1, 8, false}, {12, 2, 4, true},  {12, 4, 2, true}, {10, 4, 2, true},
                          {9, 4, 2, false},  {16, 2, 3, false}, {16, 4, 3, false}, {16, 8, 3, true},
                          {16, 1, 16, true}};
    for (const Case& c : cases) {
        // Rounds up, so a refused object still carries enough bytes and the only reason to refuse
        // it is its width.
        const int rowBytes = (c.objectWidth * c.depth + 7) / 8;
        const Sprite sprite{0, c.objectWidth, 2, 0, TavBytes(static_cast<std::size_t>(rowBytes) * 2, 0x3C)};
        const Composed d = Compose(Stream(c.frameWidth, 4, c.depth, {sprite}, {TavFrameProgram(0, {})}));
        // A refusal may come at any stage, from the header to the frame, so all three results are
        // combined.
        const bool ok = d.header == 1 && d.prepared == 1 && d.results == std::vector<int>{1};
        EXPECT_EQ(ok, c.accepted) << c.frameWidth << " " << c.depth << " " << c.objectWidth;
    }
}

// Plane B lies behind the whole of plane A, padding included, and both inside
// work buffer 1, whatever the objects before them and the plane size.
TEST(TavFrame, MaskPlanesNeverShareAByte) {
    struct Case {
        int width, height, depth, objectWidth, objectHeight;
    };
    const Case cases[] = {{8, 5, 1, 8, 1},  {8, 3, 1, 8, 3},   {16, 5, 2, 4, 1},
                          {24, 7, 2, 12, 3}, {256, 256, 1, 8, 7}, {64, 9, 2, 4, 5}};
    for (const Case& c : cases) {
        const Sprite sprite{0, c.objectWidth, c.objectHeight, 0,
                            TavBytes(static_cast<std::size_t>(c.objectWidth * c.depth / 8) * c.objectHeight, 0xF0)};
        // The header stores the size in one byte, so 256 is written as 0.
        const Composed d = Compose(Stream(c.width & 0xFF, c.height & 0xFF, c.depth, {sprite},
                                          {TavFrameProgram(0, {TavPlaceCommand({.object = 0, .mode = 1})})}));
        ASSERT_EQ(d.results, std::vector<int>{1}) << c.width << "x" << c.height;
        // Taken from the frame's real size, not from the stored byte, which would be 0 for 256.
        const int planeBytes = TavMaskPlaneBytes(c.width, c.height, c.depth);
        // The default decoder object's stream: the one Compose decoded.
        const TavDecoderState& tav = DecodeDefaultDecoder().tav;
        const TavFrameGeometry& g = tav.geometry;
        EXPECT_GE(g.maskA, work1 + tav.records.objects[0].size);
        // Holds only if plane A is followed by a full plane of bytes before plane B begins; a
        // distance without the padding would let the last bytes of A overlap B.
        EXPECT_GE(g.maskB, g.maskA + planeBytes) << c.width << "x" << c.height;
        EXPECT_LE(g.maskB + planeBytes, work1 + sizeof work1);
    }
}

// Unscaled, unturned placements (plain, mirrored, flipped, clipped by the
// frame and by a private rectangle, keyed) and the outside fill, against a
// composition pixel by pixel.
struct SlowPlace {
    int x, y, mode;
    bool mirror, flip, clipped;
    int clipLeft, clipRight, clipTop, clipBottom;
};

// Computes the edges first, as the real code limits them, and then maps each pixel back to the
// object. It knows neither scaling nor rotation.
void SlowCompose(TavBytes& frame, int W, int H, int depth, const Sprite& s, const SlowPlace& p) {
    const int rowBytes = W * depth / 8, srcRowBytes = s.width * depth / 8;
    // An object wholly outside collapses onto one edge: at x = 60 in a frame of 48 both sides
    // become 47. The test on the difference below then drops it.
    auto clamp = [](int v, int size) { return v < 0 ? 0 : v >= size ? size - 1 : v; };
    int left = clamp(p.x, W), right = clamp(p.x + s.width - 1, W);
    int top = clamp(p.y, H), bottom = clamp(p.y + s.height - 1, H);
    if (p.clipped) {
        // A private rectangle that misses the object ends the placement before the edges are
        // combined.
        if (p.clipLeft > right || p.clipRight < left || p.clipTop > bottom || p.clipBottom < top) return;
        left = std::max(left, p.clipLeft), right = std::min(right, p.clipRight);
        top = std::max(top, p.clipTop), bottom = std::min(bottom, p.clipBottom);
    }
    // The edges are inclusive, so a difference of 0 means one column or one row is left. Such a
    // placement draws nothing, which also holds for an object only one row high.
    if (right - left <= 0 || bottom - top <= 0) return;
    // Below depth 4 the key is not used, and at depths 4 and 8 only mode 2 uses it.
    const bool keyed = p.mode == 2 && depth >= 4;
    for (int Y = top; Y <= bottom; ++Y)
        for (int X = left; X <= right; ++X) {
            int u = X - p.x, v = Y - p.y;
            if (u < 0 || u >= s.width || v < 0 || v >= s.height) continue;
            if (p.mirror) u = s.width - 1 - u;
            if (p.flip) v = s.height - 1 - v;
            const int value = PixelOf(s.pixels, srcRowBytes, depth, u, v);
            if (keyed && value == s.keyColour) continue;
            SetPixel(frame, rowBytes, depth, X, Y, value);
        }
}

TEST(TavFrame, RandomProgramsMatchASlowComposition) {
    std::mt19937 random(2026);
    for (int depth : {1, 2, 4, 8}) {
        // 48 pixels fill whole bytes at every depth tested: 6 bytes at depth 1 and 48 at depth 8.
        const int W = 48, H = 20;
        std::vector<Sprite> sprites;
        for (int i = 0; i < 3; ++i) {
            // Widths of 8, 16 or 24 keep object rows on whole bytes at every depth. Heights start
            // at 1, so the single-row rule of SlowCompose is exercised.
            const int w = 8 * (1 + static_cast<int>(random() % 3)), h = 1 + static_cast<int>(random() % 12);
            sprites.push_back({i, w, h, static_cast<int>(random() % (depth == 8 ? 256 : 1 << depth)),
                               RandomPixels(w, h, depth, random)});
        }
        std::vector<TavBytes> programs;
        std::vector<TavBytes> expected;
        for (int f = 0; f < 40; ++f) {
            const int background = static_cast<int>(random() % 256);
            const int rowBytes = W * depth / 8;
            TavBytes picture(static_cast<std::size_t>(rowBytes) * H);
            // Draws the background one pixel at a time, separately from the decoder's fill byte.
            // At depth 4 the two pixels of a byte can differ: background 16 gives 0x10, so even
            // columns are 1 and odd ones 0.
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    SetPixel(picture, rowBytes, depth, x, y,
                             depth == 1 ? (background ? 1 : 0)
                             : depth == 2 ? std::min(background, 3)
                             // the fill byte's two nibbles, one for each pixel of a byte
                             : depth == 4 ? (((background * 17) & 0xFF) >> (x % 2 ? 0 : 4)) & 15
                                          : background);
            std::vector<TavBytes> commands;
            for (int k = 0; k < 4; ++k) {
                const Sprite& s = sprites[random() % sprites.size()];
                // x runs from -30 to 49 and y from -15 to 24, so objects hang over every side or
                // miss the frame. The mode expression gives 0, 2 or 0 again, so about one
                // placement in three is keyed; below depth 4 the mode is 0.
                SlowPlace p{static_cast<int>(random() % 80) - 30, static_cast<int>(random() % 40) - 15,
                            depth >= 4 ? static_cast<int>(random() % 3) * 2 % 4 : 0, random() % 2 == 1,
                            random() % 2 == 1, random() % 3 == 0, 0, 0, 0, 0};
                if (depth >= 4 && random() % 4 == 0) p.mode = 3;  // opaque at these depths
                if (p.clipped) {
                    // The right edge may lie beyond the frame or left of the left edge, so empty
                    // and oversized rectangles are both tried.
                    p.clipLeft = static_cast<int>(random() % W), p.clipRight = static_cast<int>(random() % 60);
                    p.clipTop = static_cast<int>(random() % H), p.clipBottom = static_cast<int>(random() % 30);
                }
                commands.push_back(TavPlaceCommand({.object = s.index, .x = p.x, .y = p.y, .mode = p.mode,
                                                    .mirrorHorizontal = p.mirror, .flipVertical = p.flip,
                                                    .clipped = p.clipped, .clipLeft = p.clipLeft,
                                                    .clipRight = p.clipRight, .clipTop = p.clipTop,
                                                    .clipBottom = p.clipBottom}));
                // Applied at once, in the order of the commands, because later placements cover
                // earlier ones.
                SlowCompose(picture, W, H, depth, s, p);
            }
            // The invert comes last in the program, so the expected picture is inverted only after
            // all four placements.
            if (random() % 2) {
                commands.push_back(TavInvertCommand());
                for (auto& b : picture) b = static_cast<std::uint8_t>(~b);
            }
            programs.push_back(TavFrameProgram(background, commands));
            expected.push_back(picture);
        }
        const Composed d = Compose(Stream(W, H, depth, sprites, programs));
        ASSERT_EQ(d.results, std::vector<int>(programs.size(), 1)) << depth;
        for (std::size_t f = 0; f < programs.size(); ++f)
            EXPECT_EQ(d.Picture(f), expected[f]) << "depth " << depth << " frame " << f;
    }
}

// The frame programs of a stream, in stream order.
std::vector<TavBytes> FramePrograms(const TavBytes& file) {
    std::vector<TavBytes> programs;
    // Chunks begin after the first 7 bytes. Each has a type byte and a two-byte length with the
    // high byte first, and type 8 ends the walk.
    std::size_t at = 7;
    auto read16 = [&](std::size_t i) { return static_cast<std::size_t>(file.at(i) << 8 | file.at(i + 1)); };
    while (at + 3 <= file.size() && file[at] != 8) {
        const int type = file[at];
        const std::size_t length = read16(at + 1);
        const std::size_t payload = at + 3;
        at = payload + length;
        // Two chunk types carry more data than their length says. Type 7 gives the additional size
        // in its first two payload bytes; type 4 is followed by a two-byte size and that many
        // bytes.
        if (type == 7) at += read16(payload);
        if (type == 4) at += 2 + read16(at);
        if (type == 6) programs.emplace_back(file.begin() + static_cast<long>(payload), file.begin() + static_cast<long>(at));
    }
    return programs;
}

// Whole frames of the samples whose programs hold only what the slow
// composition above knows: unscaled, unturned, opaque or keyed placements,
// outside fills at depths with one value a pixel, and inverts.
TEST(TavFrame, SampleFramesMatchASlowComposition) {
    int samples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZAM_SAMPLES_DIR)) {
        if (entry.path().extension() != ".tav") continue;
        SCOPED_TRACE(entry.path().string());
        const TavBytes file = ReadFileBytes(entry.path());
        const Composed d = Compose(file);
        ASSERT_EQ(d.prepared, 1);
        const std::vector<TavBytes> programs = FramePrograms(file);
        // The programs and the results are compared by position below, so their numbers must agree
        // first.
        ASSERT_EQ(programs.size(), d.results.size());
        std::vector<Sprite> sprites(TavMaxObjects);
        for (int i = 0; i < TavMaxObjects; ++i) {
            DecodeObject o{};
            // The index in the list is the object's index. Objects that were not decoded keep
            // empty pixels, and placements of them are skipped later.
            if (DecodeGetObject(i, &o) && o.decoded)
                sprites[i] = Sprite{i, o.width, o.height, o.keyColour, TavBytes(o.pixels, o.pixels + o.size)};
        }
        const int W = d.width, H = d.height, depth = d.depth, rowBytes = W * depth / 8;
        int compared = 0;
        for (std::size_t f = 0; f < programs.size(); ++f) {
            const TavBytes& program = programs[f];
            const std::uint32_t fill = TavFillWord(program[0], depth);
            TavBytes picture(static_cast<std::size_t>(rowBytes) * H, static_cast<std::uint8_t>(fill));
            bool known = true;
            // Commands start after the background and the count, and each takes two bytes plus its
            // length.
            std::size_t at = 2;
            for (int k = 0; known && k < program[1]; ++k) {
                const std::uint8_t* c = program.data() + at;
                at += 2 + c[1];
                // Accepts only placements that SlowCompose can draw: two option bits and the high
                // half of the mode byte must be clear, and below depth 4 the mode must be 0. Other
                // placements take the frame out of the comparison.
                if (c[0] == 0 && (c[4] & 0xF0) == 0 && (c[3] & 0x05) == 0 && (c[4] & 15) <= 3 &&
                    (depth >= 4 || (c[4] & 15) == 0)) {
                    const bool clipped = (c[3] & 0x02) != 0;
                    // Bits 0x80 and 0x40 of the option byte are the signs of x and y, whose sizes
                    // are in their own bytes. The four clip bytes are read only when bit 0x02 is
                    // set, because a command without them may end earlier.
                    SlowPlace p{(c[3] & 0x80) ? -c[5] : c[5], (c[3] & 0x40) ? -c[6] : c[6], c[4] & 15,
                                (c[3] & 0x20) != 0, (c[3] & 0x10) != 0, clipped,
                                clipped ? c[7] : 0, clipped ? c[8] : 0, clipped ? c[9] : 0, clipped ? c[10] : 0};
                    if (!sprites[c[2]].pixels.empty()) SlowCompose(picture, W, H, depth, sprites[c[2]], p);
                } else if (c[0] == 19 && depth != 4) {
                    const int x1 = std::min<int>(c[4], W - 1), y1 = std::min<int>(c[5], H - 1);
                    // Cuts the repeated fill down to one pixel: at depth 2 colour 1 fills with
                    // 0x55, and its low two bits are 1. Depth 4 is left out because its two
                    // nibbles may differ.
                    const int value = static_cast<int>(TavFillWord(c[6], depth) & ((1u << depth) - 1));
                    for (int y = 0; c[2] < x1 && c[3] < y1 && y < H; ++y)
                        for (int x = 0; x < W; ++x)
                            if (x < c[2] || x > x1 || y < c[3] || y > y1) SetPixel(picture, rowBytes, depth, x, y, value);
                } else if (c[0] == 20) {
                    for (auto& b : picture) b = static_cast<std::uint8_t>(~b);
                } else {
                    // Ends the loop over the commands, and the frame is then skipped whole, since
                    // a partly drawn picture could not be compared.
                    known = false;
                }
            }
            if (!known) continue;
            EXPECT_EQ(d.results[f], 1);
            EXPECT_EQ(d.Picture(f), picture) << "frame " << f;
            ++compared;
        }
        // Skipping unknown frames could leave nothing to compare and still pass, so each sample
        // must give at least four compared frames.
        EXPECT_GE(compared, 4);
        ++samples;
    }
    EXPECT_EQ(samples, 4);
}

// A host of the machine itself, to see its events while it composes.
struct FrameHost {
    explicit FrameHost(TavDecoderState& state) : tav(state) {}
    TavDecoderState& tav;
    TavBytes file;
    std::vector<int> events;
    TavStepFunction resume = nullptr;
    TavRequestFrameFunction requestFrame = nullptr;
    int token = 0;
    TavFrameInfo done{};
};
// Only notes what to do next and never calls back into the machine, so a long run does not deepen
// the stack; FrameHostRun takes the steps.
int FrameHostEvent(int event, void* host, void* record) {
    FrameHost& h = *static_cast<FrameHost*>(host);
    h.events.push_back(event);
    if (event == TavEventNeedData) {
        const auto* r = static_cast<const TavDataRequest*>(record);
        // The data is copied into the machine's buffer straight away, so it is in place before the
        // next step runs.
        std::copy_n(h.file.begin() + r->offset, r->length, r->dest);
        // A request may come without a step to resume. The one stored earlier then stays valid.
        if (r->resume != nullptr) h.resume = r->resume, h.token = r->token;
    } else if (event == TavEventYield) {
        const auto* r = static_cast<const TavResumeInfo*>(record);
        h.resume = r->step, h.token = r->token;
    } else if (event == TavEventReady) {
        const auto* r = static_cast<const TavResumeInfo*>(record);
        h.requestFrame = r->requestFrame, h.token = r->token;
    } else if (event == TavEventFrameDone) {
        // Copied, so the values can be checked after the callback has returned.
        h.done = *static_cast<const TavFrameInfo*>(record);
    }
    return 1;
}

// Goes on while the last event is a data request or a yield. Any other event, such as ready or
// frame done, ends the loop and leaves that event last for the test to check.
void FrameHostRun(FrameHost& h) {
    while (!h.events.empty() && (h.events.back() == TavEventNeedData || h.events.back() == TavEventYield))
        h.resume(h.tav, h.token);
}

TEST(TavFrame, TheMachineYieldsAfterEveryCommand) {
    auto tav = std::make_unique<TavDecoderState>();
    FrameHost h(*tav);
    TavWriter w;
    w.Header(TavJoin({TavImageRecord(16, 4, 8, 0), TavFramesRecord(2), TavDelaysRecord(0, {300, 1700})}));
    w.Frame(TavFrameProgram(1, {}));
    w.Frame(TavFrameProgram(2, {TavInvertCommand(), TavCommand(9, {1, 2}), TavOutsideRectCommand(1, 1, 3, 3, 4)}));
    h.file = w.End().Bytes();
    // The machine is used here without the front end, so the test sets the frame size and depth
    // itself, before TavInit.
    tav->geometry = TavFrameGeometry{16, 4, 8, nullptr, nullptr};
    TavInit(*tav, work1, sizeof work1, work2, sizeof work2);
    TavStart(*tav, &h, FrameHostEvent);
    FrameHostRun(h);
    ASSERT_EQ(h.events.back(), TavEventReady);
    std::uint8_t frame[64];
    // The last frame is asked for first, so its delay and its last-frame mark must come from the
    // index and not from the order of requests.
    for (int index : {1, 0}) {
        // Clears the events of the previous request, so the yields counted below belong to this
        // frame alone.
        h.events.clear();
        h.requestFrame(*tav, index, frame, h.token);
        FrameHostRun(h);
        const long yields = std::count(h.events.begin(), h.events.end(), TavEventYield);
        // Frame 1 has three commands and yields three times, so the unknown command 9 counts like
        // the others. Frame 0 has none and finishes without a yield.
        EXPECT_EQ(yields, index == 1 ? 3 : 0) << index;
        ASSERT_EQ(h.events.back(), TavEventFrameDone) << index;
        EXPECT_EQ(h.done.frameBytes, 64);
        EXPECT_EQ(h.done.frameBuffer, frame);
        EXPECT_EQ(h.done.delay, index == 1 ? 1700 : 300);
        EXPECT_EQ(h.done.isLast, index == 1 ? 1 : 0);
    }
}

}  // namespace
}  // namespace zamtest
