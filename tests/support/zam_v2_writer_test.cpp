// The version-2 writer's byte layout: header, image table, frame lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zam_v2_reference.h"
#include "zam_v2_writer.h"

namespace zamtest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Like the two helpers below, starts from an empty vector, so positions in the result are offsets
// within the part under test.
Bytes HeaderOf(const V2File& file) {
    Bytes out;
    ZamV2PutHeader(out, file);
    return out;
}

Bytes EntryOf(const V2Entry& entry) {
    Bytes out;
    ZamV2PutEntry(out, entry);
    return out;
}

Bytes FrameListOf(const V2Frame& frame) {
    Bytes out;
    ZamV2PutFrameList(out, frame);
    return out;
}

// Does not check its range: from + count must not exceed the size of bytes.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(from + count));
}

// Gives nearly every field a value of its own, so that two swapped fields would show. The flags
// byte joins playOnce (0x80) and flagBits65 (3 << 5 = 0x60).
TEST(ZamV2Writer, HeaderBytes) {
    V2File file{.versionByte = 232, .byte4 = 9, .width = 96, .height = 48, .invertAll = 2, .reserved1 = 10,
                .reserved2 = 11, .delay = 5, .layerCount = 3, .playOnce = true, .flagBits65 = 3,
                .bitsPerPixel = 2, .coding = 1};
    file.frames.resize(2);
    file.entries.resize(4);
    EXPECT_EQ(HeaderOf(file), (Bytes{'Z', 'A', 'M', 232, 9, 0, 96, 48, 2, 2, 10, 11, 0x05,  // delay, no table
                                     3, 0x80 | 0x60, 2, 1, 4}));
}

TEST(ZamV2Writer, HeaderSizesAndDelays) {
    struct Case {
        const char* what;
        V2File file;
        int frames;
        Bytes expectedFrom6;  // bytes 6.. up to the image count
    };
    const std::vector<Case> cases = {
        // 256 pixels is the byte 0; other widths are written as given (the
        // decoder drops the low three bits: 100 is 96 pixels).
        {"256 wide, 100 high", V2File{.width = 256, .height = 100}, 1,
         {0, 100, 0, 1, 0, 0, 0x01, 1, 0, 2, 1, 0}},
        // Byte 12 = 0x85, three frames: their delays follow, layer count at 16.
        {"per-frame delays", V2File{.width = 8, .height = 8, .delay = 5, .perFrameDelays = true}, 3,
         {8, 8, 0, 3, 0, 0, 0x85, 7, 8, 9, 1, 0, 2, 1, 0}},
        // Byte 12 = 0x05: no table, layer count at 13.
        {"one delay", V2File{.width = 8, .height = 8, .delay = 5}, 3, {8, 8, 0, 3, 0, 0, 0x05, 1, 0, 2, 1, 0}},
        {"8 bits per pixel, coding 0, no layers", V2File{.width = 8, .height = 8, .layerCount = 0,
                                                        .bitsPerPixel = 8, .coding = 0},
         1, {8, 8, 0, 1, 0, 0, 0x01, 0, 0, 8, 0, 0}},
    };
    // Taken by copy, as the frames are added here and the cases are const.
    for (Case c : cases) {
        // The delays are 7, 8, 9 and differ from the file's 5. Where perFrameDelays is off they
        // must not appear in the header at all.
        for (int f = 0; f < c.frames; ++f) c.file.frames.push_back({.delay = 7 + f});
        const Bytes header = HeaderOf(c.file);
        EXPECT_EQ(Slice(header, 6, header.size() - 6), c.expectedFrom6) << c.what;
    }
}

TEST(ZamV2Writer, DefinitionsOfEveryCoverMode) {
    // The longest row has 7 characters and there are 8 rows, so both directions round to one
    // block.
    const V2Picture picture = ZamV2ArtPicture({"3..1", ".2", "", "", "", "", "", "......#"});
    const Bytes coded = ZamV2EncodeImage(picture);
    // start holds the bytes that differ between the modes, up to blocksWide; the sizes, the coded
    // length and the code are the same for all of them.
    auto expected = [&](std::initializer_list<std::uint8_t> start) {
        Bytes bytes(start);
        bytes.push_back(1);  // blocksWide
        bytes.push_back(1);  // blocksHigh
        bytes.push_back(std::uint8_t(coded.size() >> 8));
        bytes.push_back(std::uint8_t(coded.size()));
        bytes.insert(bytes.end(), coded.begin(), coded.end());
        return bytes;
    };
    EXPECT_EQ(EntryOf(ZamV2Definition(picture, V2Cover::Outline)), expected({0x00, 0x00}));
    // keep is bit 7 of the first byte; Rectangle is mode 1, so the second byte is 1 << 4 = 0x10.
    EXPECT_EQ(EntryOf(ZamV2Definition(picture, V2Cover::Rectangle, true)), expected({0x80, 0x10}));
    // Mode 010 carries one more byte before blocksWide.
    V2Entry valued = ZamV2Definition(picture, V2Cover::Value);
    // 0x15 uses only bits 6..0 of the first byte, so it must come through unchanged with keep off.
    valued.coverValue = 200;
    valued.firstByteRest = 0x15;
    EXPECT_EQ(EntryOf(valued), expected({0x15, 0x20, 200}));
    // 7 is the largest mode the three bits hold, giving 0x70. No cover value byte follows, since
    // only mode 2 writes one.
    V2Entry undefined = ZamV2Definition(picture, V2Cover(7));
    EXPECT_EQ(EntryOf(undefined), expected({0x00, 0x70}));
    // Coded bytes given as they are; the picture only lends its size.
    const V2Entry raw{.picture = ZamV2BlankPicture(2, 3), .coded = Bytes{0xAB}};
    // The default cover is Rectangle, hence 0x10; the length 0, 1 counts the single given byte.
    EXPECT_EQ(EntryOf(raw), (Bytes{0x00, 0x10, 2, 3, 0, 1, 0xAB}));
}

TEST(ZamV2Writer, ReferencesWithAndWithoutPatches) {
    // Without patches: three bytes.
    EXPECT_EQ(EntryOf({.keep = true, .reference = true, .refNumber = 5}), (Bytes{0x80, 0x85, 0x00}));
    // 127 fills the seven number bits, so together with the reference mark the byte is 0xFF.
    EXPECT_EQ(EntryOf({.reference = true, .refNumber = 127, .thirdByteBit6 = true}), (Bytes{0x00, 0xFF, 0x40}));
    // An empty patch list still has its count and length.
    EXPECT_EQ(EntryOf({.reference = true, .refNumber = 1, .hasPatches = true}),
              (Bytes{0x00, 0x81, 0x80, 0, 0, 0, 0}));

    // Two patches: each starts on a byte boundary, a and b first. The first
    // one's code ends inside a byte (an all-0 block: 7 + 7 bits).
    const V2Patch first{.a = 0, .b = 0, .picture = ZamV2BlankPicture(1, 1)};
    // In an image two blocks wide, blocks 1 and 3 lie in one column, which fits a picture of 1 x 2
    // blocks. ZamV2PutEntry does not compare them; that check belongs to ZamV2Write.
    const V2Patch second{.a = 1, .b = 3, .picture = ZamV2BlankPicture(1, 2, 3)};
    const Bytes firstCode = ZamV2EncodeImage(first.picture);
    const Bytes secondCode = ZamV2EncodeImage(second.picture);
    // 14 bits are padded to 2 bytes. The byte boundary test below depends on this code ending
    // inside a byte.
    ASSERT_EQ(firstCode.size(), 2u);
    const Bytes entry = EntryOf({.reference = true, .refNumber = 2, .hasPatches = true, .patches = {first, second}});
    // The length field covers each patch's a and b as well as its code.
    const std::size_t length = 2 + firstCode.size() + 2 + secondCode.size();
    // The last two zeros are a and b of the first patch; before them stand the count 0, 2 and the
    // length, whose high byte is 0.
    Bytes expected = {0x00, 0x82, 0x80, 0, 2, 0, std::uint8_t(length), 0, 0};
    expected.insert(expected.end(), firstCode.begin(), firstCode.end());
    expected.insert(expected.end(), {1, 3});
    expected.insert(expected.end(), secondCode.begin(), secondCode.end());
    EXPECT_EQ(entry, expected);
    // The second patch decodes from the byte after its b.
    const std::size_t secondAt = 7 + 2 + firstCode.size() + 2;
    const V2ImageDecoding decoded = ZamV2ReferenceDecodeImage(entry, 1, 2, secondAt);
    EXPECT_EQ(decoded.picture, second.picture);
    // The decoder must stop exactly at the end of the entry, so nothing trails the last code.
    EXPECT_EQ(secondAt + decoded.bytesUsed, entry.size());
}

TEST(ZamV2Writer, FrameListsAndPlacements) {
    // Flag 0x20, background 2, no placements: three bytes.
    EXPECT_EQ(FrameListOf({.background = 2}), (Bytes{0x20, 2, 0}));
    // 0x80 | 0x40 = 0xC0. Without a background its byte is left out, so the placement count comes
    // second.
    EXPECT_EQ(FrameListOf({.invertFrame = true, .flagBit6 = true}), (Bytes{0xC0, 0}));
    const V2Frame frame{.placements = {
                            {.image = 3, .layer = 1, .x = -3, .y = -4},
                            {.image = 1, .x = 255, .y = 0, .extra1 = 50, .extra2 = 250},
                            {.image = 2, .layer = 7, .x = 0, .y = -255, .flipHorizontal = true,
                             .flipVertical = true, .rotate = true},
                            {.image = 4, .x = 1, .y = 2, .flipVertical = true, .extra2 = 9},
                        }};
    // Two negative offsets give 0x80 | 0x40 = 0xC0 with magnitudes 3 and 4. The third placement
    // joins the sign of y with 0x20 | 0x10 | 0x08 = 0x38. In the last, 0x12 is flipVertical and
    // the second extra byte alone, which makes six bytes.
    EXPECT_EQ(FrameListOf(frame), (Bytes{0x00, 4,
                                          3, 1, 0xC0, 3, 4,
                                          1, 0, 0x06, 255, 0, 50, 250,  // seven bytes
                                          2, 7, 0x40 | 0x38, 0, 255,
                                          4, 0, 0x12, 1, 2, 9}));
}

TEST(ZamV2Writer, WholeFileIsHeaderTableAndLists) {
    const V2Picture dot = ZamV2ArtPicture({"", "", "...3"});
    V2File file{.width = 16, .height = 8, .layerCount = 2};
    file.entries = {ZamV2Definition(dot), {.reference = true, .refNumber = 1}};
    file.frames = {{.placements = {{.image = 1}}}, {.background = 1, .placements = {{.image = 2, .x = 8}}}};
    // The expected bytes come from the same put functions, so this checks the order and
    // completeness of ZamV2Write; the other tests check the parts.
    Bytes expected = HeaderOf(file);
    for (const V2Entry& entry : file.entries) ZamV2PutEntry(expected, entry);
    for (const V2Frame& frame : file.frames) ZamV2PutFrameList(expected, frame);
    const Bytes bytes = ZamV2Write(file);
    EXPECT_EQ(bytes, expected);
    // 18 header bytes, as there is no delay table; 6 bytes before the definition's code; 3 for the
    // bare reference. The frames take 2 + 5 and 3 + 5 bytes, the second one longer by its
    // background.
    EXPECT_EQ(bytes.size(), 18u + (6 + ZamV2EncodeImage(dot).size()) + 3 + (2 + 5) + (3 + 5));
}

TEST(ZamV2Writer, DiffPatchesCoverExactlyTheChangedBlocks) {
    const V2Picture from = ZamV2BlankPicture(4, 3);
    V2Picture to = from;
    // Pixel (9, 1) is in block column 9 / 8 = 1 of row 0. Likewise (31, 23) is in column 3 of row
    // 2, and 2 * 4 + 3 = 11.
    to.set(9, 1, 2);    // block 1
    to.set(17, 7, 1);   // block 2: with block 1 one patch of 2 blocks
    to.set(31, 23, 3);  // block 11
    const std::vector<V2Patch> patches = ZamV2DiffPatches(from, to);
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(patches[0].a, 1);
    EXPECT_EQ(patches[0].b, 2);
    // The patch spans blocks 1 and 2 whole, although just one pixel changed in each.
    EXPECT_EQ(patches[0].picture, ZamV2CropBlocks(to, 1, 0, 2, 1));
    EXPECT_EQ(patches[1].a, 11);
    EXPECT_EQ(patches[1].b, 11);
    EXPECT_TRUE(ZamV2DiffPatches(from, from).empty());

    V2File file{.width = 32, .height = 24};
    file.entries = {ZamV2Definition(from), ZamV2Becoming(1, from, to)};
    file.frames = {{.placements = {{.image = 2}}}};
    // Round trip: decoding the reference with its patches must give the target picture. Index 1 is
    // entry number 2.
    const auto entries = ZamV2ReferenceEntries(file);
    ASSERT_TRUE(entries[1]);
    EXPECT_EQ(*entries[1], to);
}

TEST(ZamV2Writer, RefusesWhatTheLayoutCannotHold) {
    auto write = [](V2File file) { return ZamV2Write(file); };
    // Names image 1 even where a file below has no entries; the writer does not look up image
    // numbers.
    const V2Frame one{.placements = {{.image = 1}}};
    // Each value from here to the refNumber line lies one step past its limit, so a bound that is
    // off by one would show.
    EXPECT_THROW(write({.width = 257, .frames = {one}}), std::invalid_argument);
    EXPECT_THROW(write({.delay = 128, .frames = {one}}), std::invalid_argument);
    // The frame delay is checked only when it is written, so perFrameDelays must be on for this to
    // throw.
    EXPECT_THROW(write({.perFrameDelays = true, .frames = {{.delay = 256}}}), std::invalid_argument);
    EXPECT_THROW(write({.frames = {{.placements = {{.x = -256}}}}}), std::invalid_argument);
    EXPECT_THROW(write({.frames = {{.background = 256}}}), std::invalid_argument);
    EXPECT_THROW(write({.entries = {{.reference = true, .refNumber = 128}}, .frames = {one}}), std::invalid_argument);
    // The entry refers to itself, so ZamV2Write skips the size check; the throw comes from
    // ZamV2PutEntry, which finds patches while hasPatches is off.
    EXPECT_THROW(write({.entries = {{.reference = true, .refNumber = 1, .patches = {{}}}}, .frames = {one}}),
                 std::invalid_argument);
    // A patch picture that is not the rectangle from a to b.
    const V2Picture base = ZamV2BlankPicture(3, 2);
    V2File patched{.entries = {ZamV2Definition(base),
                               {.reference = true, .refNumber = 1, .hasPatches = true,
                                .patches = {{.a = 0, .b = 4, .picture = ZamV2BlankPicture(1, 2)}}}},
                   .frames = {one}};
    // In an image 3 blocks wide, 0 to 4 spans columns 0..1 and rows 0..1. That is 2 x 2 blocks, so
    // 1 x 2 is refused and 2 x 2 passes below.
    EXPECT_THROW(ZamV2Write(patched), std::invalid_argument);
    patched.entries[1].patches[0].picture = ZamV2BlankPicture(2, 2);
    EXPECT_NO_THROW(ZamV2Write(patched));
    // Out-of-image patches are written as asked: refusing them is the decoder's job.
    patched.entries[1].patches[0] = {.a = 2, .b = 3, .picture = ZamV2BlankPicture(1, 1)};
    // Block 2 is in column 2 and block 3 in column 0 of the next row, so a and b span no rectangle
    // and the size check passes over the patch.
    EXPECT_NO_THROW(ZamV2Write(patched));
}

}  // namespace
}  // namespace zamtest
