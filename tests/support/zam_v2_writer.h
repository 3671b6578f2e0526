// Version-2 "ZAM" writer: turns four-grey pictures, an image table and frame
// lists into the bytes of a file, for the tests and the sample generator; and
// the encoder of the adaptive run-length image code.
//
// The writer encodes what it is told, also files the decoder must refuse
// (cover modes 3..7, a refNumber of 0 or naming a later entry, a placement of
// image 0, more than 20 frames or 50 images, a patch outside its image, bits
// per pixel 8...). It throws std::invalid_argument only for what the byte
// layout cannot express: a value wider than its byte or field, a picture whose
// pixel count does not match its blocks, a pixel value above 3, a patch
// picture whose size does not match its a and b.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "zam_v1_writer.h"  // BitWriter

namespace zamtest {

// A four-grey picture, one byte (0..3) per pixel, row-major, blocksWide * 8
// pixels per row.
struct V2Picture {
    int blocksWide = 0;
    int blocksHigh = 0;
    std::vector<std::uint8_t> pixels{};

    int width() const { return blocksWide * 8; }
    int height() const { return blocksHigh * 8; }
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * width() + x]; }
    void set(int x, int y, std::uint8_t value) { pixels[std::size_t(y) * width() + x] = value; }
    bool operator==(const V2Picture&) const = default;
};

// A picture of one value of the given size in blocks.
V2Picture ZamV2BlankPicture(int blocksWide, int blocksHigh, std::uint8_t value = 0);
// A picture drawn as rows of characters: '1', '2', '3' (or '#') for those
// values, anything else 0; padded with 0 to whole blocks.
V2Picture ZamV2ArtPicture(std::initializer_list<std::string_view> rows);
// The w x h rectangle of blocks at block column bx, block row by.
V2Picture ZamV2CropBlocks(const V2Picture& picture, int bx, int by, int blocksWide, int blocksHigh);

// --- The image code ---------------------------------------------------------

// Plane 0 holds the high bit of each pixel's Gray code, plane 1 the low bit:
// values 0, 1, 2, 3 have the codes 00, 01, 11, 10. One byte (0 or 1) per pixel.
std::vector<std::uint8_t> ZamV2GrayPlane(const V2Picture& picture, int plane);

// Appends the code words of one bit plane (0/1 per pixel, row-major, width x
// height) at the writer's current bit, without alignment. Returns the number
// of code words written.
int ZamV2EncodeBitPlane(BitWriter& out, const std::vector<std::uint8_t>& bits, int width, int height);

// The coded bytes of a whole picture: plane 0, plane 1, zero bits up to the
// next byte boundary.
std::vector<std::uint8_t> ZamV2EncodeImage(const V2Picture& picture);

// --- The file ---------------------------------------------------------------

// Bits 6..4 of a definition's second byte. Values 3..7 have no meaning; cast
// them in to write files that must be refused.
enum class V2Cover : std::uint8_t {
    Outline = 0,    // cover -1: only the image's outline covers lower layers
    Rectangle = 1,  // cover -2: the whole rectangle covers
    Value = 2,      // a value byte follows (the rectangle covers as well)
};

// A patch: the rectangle of blocks from block a (top left) to block b (bottom
// right) of the image it is drawn over. Its picture must be exactly that
// rectangle unless `coded` is given, which then is written as is.
struct V2Patch {
    int a = 0;
    int b = 0;
    V2Picture picture{};
    std::optional<std::vector<std::uint8_t>> coded{};
};

// An image-table entry, a definition or a reference.
struct V2Entry {
    bool keep = false;
    int firstByteRest = 0;  // bits 6..0 of the first byte, not used by decoding
    bool reference = false;

    // Definition. The picture gives blocksWide and blocksHigh; its pixels are
    // encoded unless `coded` is given, which then is written as is (the
    // pixels may then be empty).
    V2Cover cover = V2Cover::Rectangle;
    int coverValue = 0;  // the value byte of V2Cover::Value
    V2Picture picture{};
    std::optional<std::vector<std::uint8_t>> coded{};

    // Reference: the 1-based number of the entry it refers to, and its patches
    // when hasPatches (hasPatches with none is a valid, empty patch list).
    int refNumber = 0;
    bool hasPatches = false;
    bool thirdByteBit6 = false;  // not used by decoding
    std::vector<V2Patch> patches{};
};

// A placement: image is the 1-based entry number, x and y -255..255.
struct V2Placement {
    int image = 1;
    int layer = 0;
    int x = 0;
    int y = 0;
    bool flipHorizontal = false;
    bool flipVertical = false;
    bool rotate = false;
    std::optional<int> extra1{};  // the extra bytes, written when present
    std::optional<int> extra2{};
};

struct V2Frame {
    bool invertFrame = false;
    bool flagBit6 = false;           // not used by decoding
    std::optional<int> background{};  // 0..255; absent: no background byte
    std::vector<V2Placement> placements{};
    int delay = 1;  // written only when the file has per-frame delays
};

// frameCount = frames.size(), imageCount = entries.size().
struct V2File {
    int versionByte = 0;  // byte 3: 0..7, 232..247 select version 2
    int byte4 = 0;        // the compression mark, not read by the decoder
    int byte5 = 0;
    int width = 64;       // pixels, written as one byte; 256 is written as 0
    int height = 64;
    int invertAll = 0;
    int reserved1 = 0;
    int reserved2 = 0;
    int delay = 1;              // 0..127, the low bits of byte 12
    bool perFrameDelays = false;  // bit 7 of byte 12: every frame's delay follows
    int layerCount = 1;
    bool playOnce = false;
    int flagBits65 = 0;  // bits 6 and 5 of the flags byte, not used by decoding
    int bitsPerPixel = 2;
    int coding = 1;
    std::vector<V2Entry> entries{};
    std::vector<V2Frame> frames{};
};

// Bytes 0..17 + n: magic, selector, sizes, counts, delays, flags.
void ZamV2PutHeader(std::vector<std::uint8_t>& out, const V2File& file);
void ZamV2PutEntry(std::vector<std::uint8_t>& out, const V2Entry& entry);
// One patch: a, b and its coded pixels.
void ZamV2PutPatch(std::vector<std::uint8_t>& out, const V2Patch& patch);
void ZamV2PutFrameList(std::vector<std::uint8_t>& out, const V2Frame& frame);
// The whole file: header, image table, frame lists.
std::vector<std::uint8_t> ZamV2Write(const V2File& file);

// A definition of a picture.
V2Entry ZamV2Definition(const V2Picture& picture, V2Cover cover = V2Cover::Rectangle, bool keep = false);
// A reference to entry refNumber (1-based) with patches that turn its
// picture `from` into `to` (same size): one patch per horizontal run of
// differing blocks in each block row; none (hasPatches still set) when equal.
V2Entry ZamV2Becoming(int refNumber, const V2Picture& from, const V2Picture& to, bool keep = false);
// The patches of ZamV2Becoming.
std::vector<V2Patch> ZamV2DiffPatches(const V2Picture& from, const V2Picture& to);

}  // namespace zamtest
