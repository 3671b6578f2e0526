// Decoding tables of canonical Huffman codes (RFC 1951, 3.2.2), as the
// inflater uses them: a main table indexed by the next tableBits input bits
// (least significant first, so codes are stored bit-reversed), and for longer
// codes subtables indexed by the bits after those.
//
// An entry is one 32-bit word:
//   bits 0-7    bits to take for this entry (the whole code; tableBits for a
//               subtable link)
//   bits 8-11   extra bits after the code (a subtable link: its index bits)
//   bits 12-15  kind, below
//   bits 16-31  value: literal byte, length or distance base, code-length
//               symbol, or the subtable's offset
//
// Everything here is constexpr, so that the fixed codes are tables of the
// program image built by the compiler.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

enum : std::uint32_t {
    TavKindLiteral = 0,  // also the symbols of the code-length code
    TavKindBase = 1,     // a length or a distance
    TavKindEnd = 2,      // end of block
    TavKindSub = 3,      // link to a subtable
    TavKindBad = 4,      // literal/length 286, 287 or distance 30, 31
    TavKindNone = 5,     // no code has these bits (the incomplete distance forms)
};

constexpr std::uint32_t TavEntry(std::uint32_t value, std::uint32_t kind, std::uint32_t extra,
                                 std::uint32_t bits) {
    return value << 16 | kind << 12 | extra << 8 | bits;
}
constexpr std::uint32_t TavEntryBits(std::uint32_t e) { return e & 0xff; }
constexpr std::uint32_t TavEntryExtra(std::uint32_t e) { return (e >> 8) & 0xf; }
constexpr std::uint32_t TavEntryKind(std::uint32_t e) { return (e >> 12) & 0xf; }
constexpr std::uint32_t TavEntryValue(std::uint32_t e) { return e >> 16; }

enum class TavCodeKind : std::uint8_t { LitLen, Distance, CodeLength };

constexpr int TavLitTableBits = 11;
constexpr int TavDistTableBits = 8;
constexpr int TavCodeLengthTableBits = 7;
// The largest tables any valid set of code lengths needs (288 symbols at 11
// bits, 32 at 8, lengths up to 15); a builder refuses to pass them anyway.
constexpr int TavLitTableEntries = 2342;
constexpr int TavDistTableEntries = 402;
constexpr int TavCodeLengthTableEntries = 128;

inline constexpr std::uint16_t tavLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,
                                                    15, 17, 19, 23, 27, 31, 35, 43,  51,  59,
                                                    67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::uint8_t tavLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr std::uint16_t tavDistBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::uint8_t tavDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                  6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The entry of a symbol, without its bit count.
constexpr std::uint32_t TavSymbolEntry(TavCodeKind kind, int symbol) {
    switch (kind) {
        case TavCodeKind::LitLen:
            if (symbol < 256) return TavEntry(symbol, TavKindLiteral, 0, 0);
            if (symbol == 256) return TavEntry(0, TavKindEnd, 0, 0);
            if (symbol <= 285)
                return TavEntry(tavLengthBase[symbol - 257], TavKindBase, tavLengthExtra[symbol - 257], 0);
            return TavEntry(0, TavKindBad, 0, 0);
        case TavCodeKind::Distance:
            if (symbol < 30) return TavEntry(tavDistBase[symbol], TavKindBase, tavDistExtra[symbol], 0);
            return TavEntry(0, TavKindBad, 0, 0);
        case TavCodeKind::CodeLength:
            break;
    }
    return TavEntry(symbol, TavKindLiteral, 0, 0);
}

// Builds the table of count code lengths into table (capacity entries).
// 0: built; -2: over-subscribed, or incomplete other than a distance code of
// a single one-bit code or of no code at all (those two decode as zlib does:
// the unused bits find TavKindNone); -3: the table would pass its capacity.
constexpr int TavBuildCode(const std::uint8_t* lengths, int count, TavCodeKind kind, std::uint32_t* table,
                           int tableBits, int capacity) {
    // Four sets of counts, so that equal neighbours do not wait on each other.
    int counts[16] = {}, counts4[4][16] = {};
    for (int i = 0; i < count; ++i) {
        if (lengths[i] > 15) return -2;
        ++counts4[i & 3][lengths[i]];
    }
    for (int len = 0; len < 16; ++len)
        counts[len] = counts4[0][len] + counts4[1][len] + counts4[2][len] + counts4[3][len];
    int codes = count - counts[0];
    const int mainSize = 1 << tableBits;
    if (mainSize > capacity) return -3;
    if (codes == 0) {
        if (kind != TavCodeKind::Distance) return -2;
        for (int i = 0; i < mainSize; ++i) table[i] = TavEntry(0, TavKindNone, 0, 1);
        return 0;
    }
    int left = 1;
    for (int len = 1; len <= 15; ++len) {
        left = (left << 1) - counts[len];
        if (left < 0) return -2;
    }
    const bool incomplete = left > 0;
    if (incomplete && (kind != TavCodeKind::Distance || codes != 1 || counts[1] != 1)) return -2;

    int offsets[17] = {};
    for (int len = 1; len <= 15; ++len) offsets[len + 1] = offsets[len] + counts[len];
    std::uint16_t sorted[288] = {};
    for (int i = 0; i < count; ++i)
        if (lengths[i] != 0) sorted[offsets[lengths[i]]++] = static_cast<std::uint16_t>(i);

    // The main table grows from the shortest code's size by doubling, so
    // that each short code is written once and copied in bulk.
    int filledBits = lengths[sorted[0]] < tableBits ? lengths[sorted[0]] : tableBits;
    int tableEnd = 1 << filledBits;
    if (incomplete)
        for (int i = 0; i < tableEnd; ++i) table[i] = TavEntry(0, TavKindNone, 0, 1);
    const auto grow = [&](int bits) {
        for (; filledBits < bits; ++filledBits, tableEnd <<= 1) {
            if (std::is_constant_evaluated())
                for (int i = 0; i < tableEnd; ++i) table[tableEnd + i] = table[i];
            else
                std::memcpy(table + tableEnd, table, static_cast<std::size_t>(tableEnd) * sizeof *table);
        }
    };

    int remaining[16] = {};
    for (int len = 0; len < 16; ++len) remaining[len] = counts[len];
    std::uint32_t reversed = 0;  // the next code, bit-reversed
    int next = mainSize;         // first free entry after the main table
    std::uint32_t prefix = ~0u;  // main-table index of the subtable being filled
    int subOffset = 0, subBits = 0;
    for (int k = 0; k < codes; ++k) {
        const int symbol = sorted[k];
        const int len = lengths[symbol];
        const std::uint32_t entry = TavSymbolEntry(kind, symbol) | static_cast<std::uint32_t>(len);
        if (len <= tableBits) {
            grow(len);
            table[reversed] = entry;
        } else {
            grow(tableBits);
            const std::uint32_t low = reversed & static_cast<std::uint32_t>(mainSize - 1);
            if (low != prefix) {
                // The smallest subtable that the codes under this prefix fill.
                int bits = len - tableBits;
                int room = 1 << bits;
                while (bits + tableBits < 15) {
                    room -= remaining[bits + tableBits];
                    if (room <= 0) break;
                    ++bits;
                    room <<= 1;
                }
                if (next + (1 << bits) > capacity) return -3;
                prefix = low;
                subOffset = next;
                subBits = bits;
                next += 1 << bits;
                table[low] = TavEntry(static_cast<std::uint32_t>(subOffset), TavKindSub,
                                      static_cast<std::uint32_t>(subBits), static_cast<std::uint32_t>(tableBits));
            }
            const int rest = len - tableBits;
            for (std::uint32_t i = reversed >> tableBits; i < (1u << subBits); i += 1u << rest)
                table[subOffset + static_cast<int>(i)] = entry;
        }
        --remaining[len];
        // The next code of the same length, counted in reverse (as zlib
        // does); a longer one continues from it with zeros appended.
        std::uint32_t step = 1u << (len - 1);
        while (reversed & step) step >>= 1;
        reversed = step != 0 ? (reversed & (step - 1)) + step : 0;
    }
    grow(tableBits);
    return 0;
}

struct TavFixedCodes {
    std::uint32_t lit[1 << TavLitTableBits];
    std::uint32_t dist[1 << TavDistTableBits];
};

constexpr TavFixedCodes TavMakeFixedCodes() {
    TavFixedCodes codes{};
    std::uint8_t lengths[288] = {};
    for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    TavBuildCode(lengths, 288, TavCodeKind::LitLen, codes.lit, TavLitTableBits, 1 << TavLitTableBits);
    std::uint8_t distLengths[32] = {};
    for (auto& l : distLengths) l = 5;
    TavBuildCode(distLengths, 32, TavCodeKind::Distance, codes.dist, TavDistTableBits, 1 << TavDistTableBits);
    return codes;
}
