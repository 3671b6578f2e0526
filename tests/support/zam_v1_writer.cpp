/*
 * Turns a V1File into the bytes of a version-1 file. ZamV1Write sends the header, the image
 * entries and the frame lists through one BitWriter, in that order and without alignment between
 * them. Blocks are reordered by zig-zag and written raw or as runs, and the same choice function
 * serves the mode bits and the block data so that they agree. Values that do not fit their field
 * end in std::invalid_argument, possibly after earlier bits have already gone into the writer.
 */
#include "zam_v1_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace zamtest {

// T.4 white terminating codes 0..63 and the white make-up code for 64.
const std::array<std::string_view, 65> ZamWhiteRunCodes = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",
    "1111",     "10011",    "10100",    "00111",    "01000",    "001000",   "000011",
    "110100",   "110101",   "101010",   "101011",   "0100111",  "0001100",  "0001000",
    "0010111",  "0000011",  "0000100",  "0101000",  "0101011",  "0010011",  "0100100",
    "0011000",  "00000010", "00000011", "00011010", "00011011", "00010010", "00010011",
    "00010100", "00010101", "00010110", "00010111", "00101000", "00101001", "00101010",
    "00101011", "00101100", "00101101", "00000100", "00000101", "00001010", "00001011",
    "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011",
    "00110100", "11011",
};

// The format's own black table (not T.4's).
const std::array<std::string_view, 65> ZamBlackRunCodes = {
    "",
    "010",          "11",           "10",           "011",          "0011",
    "0010",         "00011",        "000101",       "000100",       "0000100",
    "0000101",      "0000111",      "00000100",     "00000001",     "000011000",
    "0000010111",   "0000001000",   "00001100111",  "00001101000",  "00001101100",
    "00001101110",  "00000110111",  "00000101000",  "00000010111",  "00000011000",
    "000011001010", "000011001011", "000011001100", "000011001101", "000001101000",
    "000001101001", "000001101010", "000001101011", "000011010010", "000011010011",
    "000011010100", "000011010101", "000011010110", "000011010111", "000001101100",
    "000001101101", "000011011010", "000011011011", "000001010100", "000001010101",
    "000001010110", "000001010111", "000001100100", "000001100101", "000001010010",
    "000001010011", "000000100100", "000000110111", "000000111000", "000000100111",
    "000000101000", "000001011000", "000001011001", "000000101011", "000000101100",
    "000001011010", "000001100110", "000001100111", "000001111",
};

// JPEG zig-zag order.
const std::array<std::array<std::uint8_t, 8>, 8> ZamZigZag = {{
    {0, 1, 5, 6, 14, 15, 27, 28},
    {2, 4, 7, 13, 16, 26, 29, 42},
    {3, 8, 12, 17, 25, 30, 41, 43},
    {9, 11, 18, 24, 31, 40, 44, 53},
    {10, 19, 23, 32, 39, 45, 52, 54},
    {20, 22, 33, 38, 46, 51, 55, 60},
    {21, 34, 37, 47, 50, 56, 59, 61},
    {35, 36, 48, 49, 57, 58, 62, 63},
}};

namespace {

// Both ends are allowed. The message names the field, for example "x 128 outside -127..127".
void ZamCheckRange(int value, int low, int high, const char* what) {
    if (value < low || value > high) {
        throw std::invalid_argument(std::string(what) + " " + std::to_string(value) +
                                    " outside " + std::to_string(low) + ".." +
                                    std::to_string(high));
    }
}

// The limits are what five and four bits can hold, not what a decoder accepts: 0 blocks or 15
// blocks of height pass, so files meant to be refused can be written. The pixel count must match
// because blocks are later read by position.
void ZamCheckPicture(const V1Picture& picture) {
    ZamCheckRange(picture.blocksWide, 0, 31, "blocksWide");
    ZamCheckRange(picture.blocksHigh, 0, 15, "blocksHigh");
    if (picture.pixels.size() != std::size_t(picture.width()) * picture.height()) {
        throw std::invalid_argument("picture pixel count does not match its blocks");
    }
}

// Sign bit, then the magnitude.
std::uint32_t ZamSignMagnitude(int value, int magnitudeBits) {
    // Callers must check the range first. With six magnitude bits, -2 gives 1000010, but -64 would
    // run into the sign bit and give 1000000, which still fits seven bits, so put would not
    // object.
    std::uint32_t sign = value < 0 ? 1u : 0u;
    std::uint32_t magnitude = std::uint32_t(value < 0 ? -value : value);
    return (sign << magnitudeBits) | magnitude;
}

}  // namespace

void BitWriter::put(std::uint32_t value, int bits) {
    // Many fields rely on this test as their only range check. A negative int converted to
    // unsigned becomes huge and is refused in any field shorter than 32 bits.
    if (bits < 0 || bits > 32 || (bits < 32 && (std::uint64_t(value) >> bits) != 0)) {
        throw std::invalid_argument("value " + std::to_string(value) + " does not fit " +
                                    std::to_string(bits) + " bits");
    }
    for (int i = bits - 1; i >= 0; --i) {
        // A zero byte is added only when the previous one is full, so the last byte is always
        // padded with zeros. The bit after ten others goes into the second byte as 0x20.
        if (bitCount_ % 8 == 0) bytes_.push_back(0);
        if ((value >> i) & 1u) bytes_.back() |= std::uint8_t(0x80u >> (bitCount_ % 8));
        ++bitCount_;
    }
}

void BitWriter::putCode(std::string_view code) {
    for (char c : code) {
        if (c != '0' && c != '1') throw std::invalid_argument("code word holds a non-binary digit");
        put(c == '1' ? 1u : 0u, 1);
    }
}

V1Picture ZamV1BlankPicture(int blocksWide, int blocksHigh) {
    V1Picture picture{blocksWide, blocksHigh, {}};
    picture.pixels.assign(std::size_t(picture.width()) * picture.height(), 0);
    return picture;
}

// A '#' is black and any other character white, and short rows are filled up with white. The size
// is rounded up to whole blocks: 3 rows with at most 9 characters give 2 x 1 blocks.
V1Picture ZamV1ArtPicture(std::initializer_list<std::string_view> rows) {
    std::size_t longest = 0;
    for (std::string_view row : rows) longest = std::max(longest, row.size());
    V1Picture picture = ZamV1BlankPicture(int((longest + 7) / 8), int((rows.size() + 7) / 8));
    int y = 0;
    for (std::string_view row : rows) {
        for (std::size_t x = 0; x < row.size(); ++x) {
            if (row[x] == '#') picture.set(int(x), y);
        }
        ++y;
    }
    return picture;
}

// Block numbers run row by row: block 3 of a picture 2 blocks wide starts at pixel (8, 8).
// blocksWide must not be 0 because of the divisions; the loops that call this run up to the block
// count, so they skip empty pictures.
V1Block ZamV1PictureBlock(const V1Picture& picture, int block) {
    V1Block out{};
    int left = (block % picture.blocksWide) * 8;
    int top = (block / picture.blocksWide) * 8;
    for (int r = 0; r < 8; ++r) {
        for (int q = 0; q < 8; ++q) out[r * 8 + q] = picture.at(left + q, top + r);
    }
    return out;
}

std::array<std::uint8_t, 64> ZamV1CodedOrder(const V1Block& block) {
    std::array<std::uint8_t, 64> coded{};
    for (int r = 0; r < 8; ++r) {
        // Any non-zero pixel becomes 1. Later steps need that: the value is written as one bit,
        // selects the code table, and is compared with its neighbours to find runs.
        for (int q = 0; q < 8; ++q) coded[ZamZigZag[r][q]] = block[r * 8 + q] ? 1 : 0;
    }
    return coded;
}

namespace {

// Runs of equal pixels in coded order. Neighbouring runs differ in colour, so
// every run is 1..64 long and has a code word: no splitting is ever needed.
std::vector<int> ZamV1Runs(const std::array<std::uint8_t, 64>& coded) {
    std::vector<int> runs;
    int start = 0;
    for (int i = 1; i <= 64; ++i) {
        // The end of the block closes the last run, and testing it first keeps coded[64] from
        // being read. A single black pixel at position 1 gives the runs 1, 1, 62.
        if (i == 64 || coded[i] != coded[start]) {
            runs.push_back(i - start);
            start = i;
        }
    }
    return runs;
}

}  // namespace

// Must count exactly what ZamV1EncodeBlock writes for runs: the colour bit plus the code words,
// without the mode bit. An all-white block takes 1 + 5 = 6 bits.
int ZamV1RunCodedLength(const V1Block& block) {
    std::array<std::uint8_t, 64> coded = ZamV1CodedOrder(block);
    int colour = coded[0];
    int bits = 1;
    for (int run : ZamV1Runs(coded)) {
        bits += int((colour ? ZamBlackRunCodes : ZamWhiteRunCodes)[run].size());
        colour ^= 1;
    }
    return bits;
}

// A tie at 64 bits goes to raw. A result passed in again comes back unchanged, so callers can
// settle the coding once, write its mode bit and hand it on to ZamV1EncodeBlock.
BlockCoding ZamV1ChooseCoding(const V1Block& block, BlockCoding requested) {
    if (requested != BlockCoding::Auto) return requested;
    return ZamV1RunCodedLength(block) < 64 ? BlockCoding::Run : BlockCoding::Raw;
}

// Does not write the mode bit; that is up to the caller, since entries and updates keep it in
// different places.
void ZamV1EncodeBlock(BitWriter& out, const V1Block& block, BlockCoding coding) {
    std::array<std::uint8_t, 64> coded = ZamV1CodedOrder(block);
    if (ZamV1ChooseCoding(block, coding) == BlockCoding::Raw) {
        for (std::uint8_t pixel : coded) out.put(pixel, 1);
        return;
    }
    int colour = coded[0];
    out.put(std::uint32_t(colour), 1);
    for (int run : ZamV1Runs(coded)) {
        out.putCode((colour ? ZamBlackRunCodes : ZamWhiteRunCodes)[run]);
        colour ^= 1;
    }
}

void ZamV1PutHeader(BitWriter& out, const V1File& file) {
    ZamCheckRange(int(file.frames.size()), 0, 31, "frameCount");
    // The count is stored less one, so 32 entries are written as 31 and an empty table cannot be
    // expressed.
    ZamCheckRange(int(file.entries.size()), 1, 32, "imageCount");
    out.put('Z', 8);
    out.put('A', 8);
    out.put('M', 8);
    out.put(std::uint32_t(file.frames.size()), 5);
    out.put(std::uint32_t(file.reserved1), 5);
    out.put(std::uint32_t(file.widthBlocks), 5);
    out.put(std::uint32_t(file.heightBlocks), 4);
    out.put(file.invertAll ? 1 : 0, 1);
    out.put(std::uint32_t(file.entries.size() - 1), 5);
    out.put(std::uint32_t(file.updateNumberBits), 3);
    out.put(0, 1);
    out.put(std::uint32_t(file.delay), 4);
    out.put(std::uint32_t(file.layerCount), 3);
    out.put(file.playOnce ? 1 : 0, 1);
    // These bits bring the header to 64 in all, so the first entry starts at byte 8.
    out.put(0, 3);
}

namespace {

void ZamV1PutUpdates(BitWriter& out, const V1File& file, const std::vector<V1Update>& updates) {
    const int bits = file.updateNumberBits;
    // The number with all bits set ends the list and cannot name a block: with 3 bits, blocks 0 to
    // 6 can be updated and 7 is the mark.
    const int endMark = (1 << bits) - 1;
    for (const V1Update& update : updates) {
        if (update.blockNumber < 0 || update.blockNumber >= endMark) {
            throw std::invalid_argument("update block number " +
                                        std::to_string(update.blockNumber) +
                                        " cannot be written with " + std::to_string(bits) +
                                        " number bits");
        }
        BlockCoding coding = ZamV1ChooseCoding(update.pixels, update.coding);
        out.put(std::uint32_t(update.blockNumber), bits);
        out.put(coding == BlockCoding::Run ? 1 : 0, 1);
        ZamV1EncodeBlock(out, update.pixels, coding);
    }
    // Written even after an empty list, because the number of updates is stored nowhere else.
    out.put(std::uint32_t(endMark), bits);
}

}  // namespace

void ZamV1PutEntry(BitWriter& out, const V1File& file, const V1Entry& entry) {
    if (!entry.definition) {
        if (!entry.updateFlag && !entry.updates.empty()) {
            throw std::invalid_argument("a reference without update flag carries updates");
        }
        // Fills the place of the 5-bit width and 4-bit height, which is how a reference is told
        // from a definition.
        out.put(0, 9);
        out.put(entry.updateFlag ? 1 : 0, 1);
        if (entry.updateFlag) ZamV1PutUpdates(out, file, entry.updates);
        return;
    }
    if (entry.updateFlag || !entry.updates.empty()) {
        throw std::invalid_argument("a definition carries no updates");
    }
    const V1Picture& picture = entry.picture;
    ZamCheckPicture(picture);
    const int blockCount = picture.blocksWide * picture.blocksHigh;
    if (!entry.codings.empty() && int(entry.codings.size()) != blockCount) {
        throw std::invalid_argument("codings do not match the block count");
    }
    out.put(std::uint32_t(picture.blocksWide), 5);
    out.put(std::uint32_t(picture.blocksHigh), 4);
    std::vector<BlockCoding> codings(std::size_t(blockCount), BlockCoding::Auto);
    // All mode bits come before the first block's data, so the choices are kept in codings for the
    // second loop.
    for (int b = 0; b < blockCount; ++b) {
        BlockCoding requested = entry.codings.empty() ? BlockCoding::Auto : entry.codings[b];
        codings[b] = ZamV1ChooseCoding(ZamV1PictureBlock(picture, b), requested);
        out.put(codings[b] == BlockCoding::Run ? 1 : 0, 1);
    }
    for (int b = 0; b < blockCount; ++b) {
        ZamV1EncodeBlock(out, ZamV1PictureBlock(picture, b), codings[b]);
    }
}

void ZamV1PutFrameList(BitWriter& out, const V1File& file, const V1Frame& frame) {
    const int imageCount = int(file.entries.size());
    // One slot per entry puts the placements into entry order and reveals duplicates. A second
    // placement must be refused, as an entry has just one presence bit.
    std::vector<const V1Placement*> byEntry(std::size_t(imageCount), nullptr);
    for (const V1Placement& placement : frame.placements) {
        ZamCheckRange(placement.entry, 0, imageCount - 1, "placed entry");
        if (byEntry[placement.entry]) {
            throw std::invalid_argument("entry " + std::to_string(placement.entry) +
                                        " placed twice in one frame");
        }
        byEntry[placement.entry] = &placement;
    }
    out.put(frame.invertFrame ? 1 : 0, 1);
    for (const V1Placement* placement : byEntry) out.put(placement ? 1 : 0, 1);
    for (const V1Placement* placement : byEntry) {
        if (!placement) continue;
        // These limits keep each magnitude clear of its sign bit in ZamSignMagnitude.
        ZamCheckRange(placement->x, -127, 127, "x");
        ZamCheckRange(placement->y, -63, 63, "y");
        // Only layerCount 1 drops the field; with 0 it is still written. The layer itself is
        // limited to 0..7 by put.
        if (file.layerCount != 1) {
            out.put(std::uint32_t(placement->layer), 3);
        } else if (placement->layer != 0) {
            throw std::invalid_argument("with layerCount 1 a placement has no layer field");
        }
        out.put(ZamSignMagnitude(placement->x, 7), 8);
        out.put(ZamSignMagnitude(placement->y, 6), 7);
        out.put(placement->flipVertical ? 1 : 0, 1);
        out.put(placement->flipHorizontal ? 1 : 0, 1);
        out.put(placement->rotate ? 1 : 0, 1);
        out.put(placement->extra ? 1 : 0, 1);
        if (placement->extra) out.put(std::uint32_t(placement->extraValue), 2);
    }
}

std::vector<std::uint8_t> ZamV1Write(const V1File& file) {
    BitWriter out;
    ZamV1PutHeader(out, file);
    for (const V1Entry& entry : file.entries) ZamV1PutEntry(out, file, entry);
    for (const V1Frame& frame : file.frames) ZamV1PutFrameList(out, file, frame);
    return out.bytes();
}

// Applied to from, the result yields to. Blocks are compared whole and listed in rising order, and
// equal pictures give an empty list. Whether the block numbers fit updateNumberBits is checked
// only when the updates are written.
std::vector<V1Update> ZamV1DiffUpdates(const V1Picture& from, const V1Picture& to,
                                       BlockCoding coding) {
    if (from.blocksWide != to.blocksWide || from.blocksHigh != to.blocksHigh) {
        throw std::invalid_argument("updates join pictures of one size only");
    }
    ZamCheckPicture(from);
    ZamCheckPicture(to);
    std::vector<V1Update> updates;
    for (int b = 0; b < to.blocksWide * to.blocksHigh; ++b) {
        V1Block block = ZamV1PictureBlock(to, b);
        if (block != ZamV1PictureBlock(from, b)) updates.push_back({b, block, coding});
    }
    return updates;
}

}  // namespace zamtest
