// Version-1 "ZAM" writer: turns a description of pictures, an image table and
// frame lists into the bytes of a file, for the tests and the sample generator.
//
// The writer encodes what it is told, also files the decoder must refuse
// (entry 0 a reference, a definition taller than 12 blocks, an update of a
// block outside the image, layer fields with layerCount 0, more than 20
// frames or images...). It throws std::invalid_argument only for what the
// bit layout cannot express: a value wider than its field, a picture whose
// pixel count does not match its blocks, an entry placed twice in one frame,
// an update block number equal to the end mark.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace zamtest {

// Most significant bit first, the last byte padded with zero bits.
class BitWriter {
public:
    // Appends the low `bits` bits of value (0..32 bits); value must fit them.
    void put(std::uint32_t value, int bits);
    // Appends a code word written as '0' and '1' characters, first bit leftmost.
    void putCode(std::string_view code);
    std::size_t bitCount() const { return bitCount_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t bitCount_ = 0;
};

// A one-bit picture, one byte (0 or 1) per pixel, row-major, blocksWide * 8
// pixels per row, 1 = black.
struct V1Picture {
    int blocksWide = 0;
    int blocksHigh = 0;
    std::vector<std::uint8_t> pixels{};

    int width() const { return blocksWide * 8; }
    int height() const { return blocksHigh * 8; }
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * width() + x]; }
    void set(int x, int y, std::uint8_t value = 1) { pixels[std::size_t(y) * width() + x] = value; }
    bool operator==(const V1Picture&) const = default;
};

// A white picture of the given size in blocks.
V1Picture ZamV1BlankPicture(int blocksWide, int blocksHigh);
// A picture drawn as rows of '#' (black) and any other character (white);
// padded with white to whole blocks.
V1Picture ZamV1ArtPicture(std::initializer_list<std::string_view> rows);

enum class BlockCoding {
    Auto,  // run-coded when that is strictly shorter than raw, else raw
    Raw,
    Run,
};

using V1Block = std::array<std::uint8_t, 64>;  // row-major 8 x 8, 1 = black

struct V1Update {
    int blockNumber = 0;
    V1Block pixels{};
    BlockCoding coding = BlockCoding::Auto;
};

// An image-table entry. A definition carries its picture (and optionally the
// coding of each block, empty = Auto for all). A reference carries no
// picture: it repeats the entry before it, and with updateFlag its update
// list follows (updateFlag with an empty list is a valid, empty update).
struct V1Entry {
    bool definition = true;
    V1Picture picture{};
    std::vector<BlockCoding> codings{};
    bool updateFlag = false;
    std::vector<V1Update> updates{};
};

struct V1Placement {
    int entry = 0;
    int layer = 0;  // not written when the file's layerCount is 1 (must then be 0)
    int x = 0;      // -127..127
    int y = 0;      // -63..63
    bool flipVertical = false;
    bool flipHorizontal = false;
    bool rotate = false;
    bool extra = false;  // the extra flag; when set, extraValue (0..3) follows
    int extraValue = 0;
};

// Placements may come in any order; the file stores them by entry index.
struct V1Frame {
    bool invertFrame = false;
    std::vector<V1Placement> placements{};
};

// frameCount = frames.size(), imageCount = entries.size().
struct V1File {
    int reserved1 = 0;
    int widthBlocks = 1;
    int heightBlocks = 1;
    bool invertAll = false;
    int updateNumberBits = 0;
    int delay = 1;
    int layerCount = 1;
    bool playOnce = false;
    std::vector<V1Entry> entries{};
    std::vector<V1Frame> frames{};
};

// Run code words as '0'/'1' strings. White: index = run 0..64 (0 is the
// zero-run word, which no valid block contains; 64 is the make-up word).
// Black: index = run 1..64, index 0 is empty.
extern const std::array<std::string_view, 65> ZamWhiteRunCodes;
extern const std::array<std::string_view, 65> ZamBlackRunCodes;
// ZamZigZag[r][q]: the index, in coded order, of the block pixel at row r, column q.
extern const std::array<std::array<std::uint8_t, 8>, 8> ZamZigZag;

// Block b of a picture (block column b mod blocksWide, block row b div blocksWide).
V1Block ZamV1PictureBlock(const V1Picture& picture, int block);
// The 64 pixels of a block in coded (zig-zag) order.
std::array<std::uint8_t, 64> ZamV1CodedOrder(const V1Block& block);
// Bits of the run-coded form, colour bit included (the mode bit is not).
int ZamV1RunCodedLength(const V1Block& block);
// Resolves Auto to Raw or Run for this block; Raw and Run are returned as given.
BlockCoding ZamV1ChooseCoding(const V1Block& block, BlockCoding requested);
// Writes one block's data (64 raw bits, or the colour bit and run code words);
// the mode bit is the caller's. Auto is resolved by ZamV1ChooseCoding.
void ZamV1EncodeBlock(BitWriter& out, const V1Block& block, BlockCoding coding);

// "ZAM" and the 40-bit packed header: after it the writer is at byte 8.
void ZamV1PutHeader(BitWriter& out, const V1File& file);
void ZamV1PutEntry(BitWriter& out, const V1File& file, const V1Entry& entry);
void ZamV1PutFrameList(BitWriter& out, const V1File& file, const V1Frame& frame);
// The whole file: header, image table, frame lists.
std::vector<std::uint8_t> ZamV1Write(const V1File& file);

// The updates that turn picture `from` into `to` (same size): one per block
// that differs, in block order.
std::vector<V1Update> ZamV1DiffUpdates(const V1Picture& from, const V1Picture& to,
                                       BlockCoding coding = BlockCoding::Auto);

}  // namespace zamtest
