// The place-object record: field by field from command bytes, the order of
// the optional bytes, the result that drives the cursor, and the bounded
// size check.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compose/tav_placement.h"

namespace zamtest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The parser is given no length, so the command must hold every byte its flags call for. What the
// parser returns goes out through result, and the record itself is the return value.
TavPlacement Parsed(const Bytes& command, int* result) {
    TavPlacement p;
    // No expected value below is 90 or a run of 0x5A bytes, so a field the parser skips fails its
    // comparison instead of passing as a lucky zero.
    std::memset(&p, 0x5A, sizeof p);  // every field must be written
    *result = TavParsePlacement(command.data(), &p);
    return p;
}

TEST(TavPlacementRecord, FieldsFromCommandBytes) {
    // The cases fill this by position and every member is an int, so a changed order would still
    // compile and compare the wrong fields.
    struct Expected {
        int objectIndex, x, y, mode, scaleModeX, scaleModeY, scaleX, scaleY, angle, alpha;
        int mirror, flip, spare, translucent, rotated, clipped, clipLeft, clipRight, clipTop,
            clipBottom;
    };
    struct Case {
        std::string name;
        // Exactly as long as the record its flags describe, because the size check below is
        // compared with this vector's size.
        Bytes command;
        // The length byte plus 2, not wrapped to a byte: 0x06 gives 8 and 0xFE gives 256.
        int result;
        Expected e;
    };
    // Bytes 2, 5 and 6 are the index and the magnitudes of x and y; the signs are the top two bits
    // of byte 3, so 0x80 with 0x0A gives x = -10. Byte 4 packs both scale modes above the mode:
    // 0xE3 is 3 for x, 2 for y and mode 3.
    const Case cases[] = {
        {"object 3 at (-10, 2), half width, keyed",
         {0x00, 0x06, 0x03, 0x80, 0x42, 0x0A, 0x02, 0x80},
         8,
         {3, -10, 2, 2, 1, 0, 128, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"seven bytes: no options",
         {0x00, 0x05, 0x7F, 0x00, 0x00, 0xFF, 0x11},
         7,
         {127, 255, 17, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"negative zero is zero; y negative; mirror, flip and spare flags",
         {0x00, 0x05, 0x01, 0xF8, 0x0F, 0x00, 0xFF},
         7,
         {1, 0, -255, 15, 0, 0, 0, 0, 0, 255, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"scale x, scale y, angle, clip edges, alpha in this order",
         {0x00, 0x0D, 0x09, 0x07, 0xE3, 0x04, 0x05, 11, 22, 33, 44, 55, 66, 77, 88},
         15,
         {9, 4, 5, 3, 3, 2, 11, 22, 33, 88, 0, 0, 0, 1, 1, 1, 44, 55, 66, 77}},
        {"scale y alone takes the first optional byte",
         {0x00, 0x06, 0x00, 0x00, 0x10, 0x01, 0x01, 200},
         8,
         {0, 1, 1, 0, 0, 1, 0, 200, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"rotated only",
         {0x00, 0x06, 0x00, 0x01, 0x00, 0x01, 0x01, 64},
         8,
         {0, 1, 1, 0, 0, 0, 0, 0, 64, 255, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"length byte 254: the result is 256, a cursor advance of 0 mod 256",
         {0x00, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x00},
         256,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"length byte 255: the result is 257, an advance of 1 mod 256",
         {0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00},
         257,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int result = 0;
        const TavPlacement p = Parsed(c.command, &result);
        EXPECT_EQ(result, c.result);
        // The size comes from the flags, not from the length byte: with length byte 254 the parser
        // returns 256, yet the record takes 7 bytes.
        EXPECT_EQ(TavPlacementRecordBytes(c.command.data(), static_cast<int>(c.command.size())),
                  static_cast<int>(c.command.size()));
        const Expected& e = c.e;
        EXPECT_EQ(p.objectIndex, e.objectIndex);
        EXPECT_EQ(p.x, e.x);
        EXPECT_EQ(p.y, e.y);
        EXPECT_EQ(p.mode, e.mode);
        EXPECT_EQ(p.scaleModeX, e.scaleModeX);
        EXPECT_EQ(p.scaleModeY, e.scaleModeY);
        EXPECT_EQ(p.scaleX, e.scaleX);
        EXPECT_EQ(p.scaleY, e.scaleY);
        EXPECT_EQ(p.angle, e.angle);
        // Without its optional byte alpha is 255, while absent scales, angle and clip edges are 0.
        EXPECT_EQ(p.alpha, e.alpha);
        EXPECT_EQ(p.mirrorHorizontal, e.mirror);
        EXPECT_EQ(p.flipVertical, e.flip);
        EXPECT_EQ(p.spareFlag, e.spare);
        EXPECT_EQ(p.translucent, e.translucent);
        EXPECT_EQ(p.rotated, e.rotated);
        EXPECT_EQ(p.clipped, e.clipped);
        EXPECT_EQ(p.clipLeft, e.clipLeft);
        EXPECT_EQ(p.clipRight, e.clipRight);
        EXPECT_EQ(p.clipTop, e.clipTop);
        EXPECT_EQ(p.clipBottom, e.clipBottom);
    }
}

// Each command is copied into storage of exactly `available` bytes, so that a
// read past them is caught by the address sanitizer.
TEST(TavPlacementRecord, RecordBytesStayWithinTheAvailableBytes) {
    // 0x07 asks for angle, four clip edges and alpha, and 0xF3 for both scales, so the record
    // needs 7 + 1 + 1 + 1 + 4 + 1 = 15 bytes.
    const Bytes all = {0x00, 0x0D, 0x09, 0x07, 0xF3, 0x04, 0x05, 1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        std::string name;
        Bytes command;
        // Must not exceed the command's size, since the copy below runs from its start to this
        // offset.
        int available;
        int expected;
    };
    const Case cases[] = {
        {"every optional byte present", all, 15, 15},
        {"the alpha byte missing", all, 14, -1},
        {"only the fixed bytes there", all, 7, -1},
        {"the fixed bytes cut", all, 6, -1},
        {"nothing there", all, 0, -1},
        {"a length byte larger than the record is not consulted",
         {0x00, 0xC8, 0x00, 0x00, 0x00, 0x00, 0x00}, 7, 7},
        {"a length byte smaller than the record is not consulted",
         {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 9}, 8, 8},
    };
    for (const Case& c : cases) {
        const Bytes exact(c.command.begin(), c.command.begin() + c.available);
        // With nothing available the pointer is null, so the check has to give -1 from the count
        // alone, before reading a flag byte.
        const std::uint8_t* bytes = c.available ? exact.data() : nullptr;
        EXPECT_EQ(TavPlacementRecordBytes(bytes, c.available), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace zamtest
