// Decoding tables of canonical Huffman codes (RFC 1951, 3.2.2), as the
// inflater uses them: a main table indexed by the next tableBits input bits
// (least significant first, so codes are stored bit-reversed), and for longer
// codes subtables indexed by the bits after those.
//
// An entry is one 32-bit word, laid out so that the fast loop takes a whole
// literal or a length with its extra bits in one step:
//   bits 0-7    bits to take for this entry: the code and its extra bits (a
//               subtable link: the main table's index bits)
//   bits 8-11   bits of the code alone (a subtable link: its index bits)
//   bits 12-15  kind, below: bit 15 marks a literal, bit 14 anything the
//               fast loop does not decode itself
//   bits 16-31  value: literal byte, length or distance base, code-length
//               symbol, or the subtable's offset
// A length or distance is then value + (bits & mask(bits 0-7)) >> (bits 8-11).
// Subtable entries count only the bits after the main table's (which their
// link takes).
//
// Everything here is constexpr, so that the fixed codes are tables of the
// program image built by the compiler.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "tav/tav_code_tables.h"

enum : std::uint32_t {
    TavKindBase = 0,     // a length or a distance
    TavKindSub = 4,      // link to a subtable
    TavKindEnd = 5,      // end of block
    TavKindBad = 6,      // literal/length 286, 287 or distance 30, 31
    TavKindNone = 7,     // no code has these bits (the incomplete distance forms)
    TavKindLiteral = 8,  // also the symbols of the code-length code
};
constexpr std::uint32_t TavEntryLiteralFlag = TavKindLiteral << 12;
constexpr std::uint32_t TavEntryExceptionalFlag = 4u << 12;

constexpr std::uint32_t TavEntry(std::uint32_t value, std::uint32_t kind, std::uint32_t codeBits,
                                 std::uint32_t bits) {
    return value << 16 | kind << 12 | codeBits << 8 | bits;
}
constexpr std::uint32_t TavEntryBits(std::uint32_t e) { return e & 0xff; }
constexpr std::uint32_t TavEntryCodeBits(std::uint32_t e) { return (e >> 8) & 0xf; }
constexpr std::uint32_t TavEntryExtra(std::uint32_t e) { return TavEntryBits(e) - TavEntryCodeBits(e); }
constexpr std::uint32_t TavEntryKind(std::uint32_t e) { return (e >> 12) & 0xf; }
constexpr std::uint32_t TavEntryValue(std::uint32_t e) { return e >> 16; }

enum class TavCodeKind : std::uint8_t { LitLen, Distance, CodeLength };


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

// The entry of a symbol, without its code's bits (bits 0-7 hold its extra
// bits alone).
constexpr std::uint32_t TavSymbolEntry(TavCodeKind kind, int symbol) {
    switch (kind) {
        case TavCodeKind::LitLen:
            if (symbol < 256) return TavEntry(symbol, TavKindLiteral, 0, 0);
            if (symbol == 256) return TavEntry(0, TavKindEnd, 0, 0);
            if (symbol <= 285)
                return TavEntry(tavLengthBase[symbol - 257], TavKindBase, 0, tavLengthExtra[symbol - 257]);
            return TavEntry(0, TavKindBad, 0, 0);
        case TavCodeKind::Distance:
            if (symbol < 30) return TavEntry(tavDistBase[symbol], TavKindBase, 0, tavDistExtra[symbol]);
            return TavEntry(0, TavKindBad, 0, 0);
        case TavCodeKind::CodeLength:
            break;
    }
    return TavEntry(symbol, TavKindLiteral, 0, 0);
}

// The entries of every symbol of each kind, looked up while building.
struct TavSymbolEntries {
    std::uint32_t of[3][288];
};

constexpr TavSymbolEntries TavMakeSymbolEntries() {
    TavSymbolEntries e{};
    for (int k = 0; k < 3; ++k)
        for (int symbol = 0; symbol < 288; ++symbol)
            e.of[k][symbol] = TavSymbolEntry(static_cast<TavCodeKind>(k), symbol);
    return e;
}
inline constexpr TavSymbolEntries tavSymbolEntries = TavMakeSymbolEntries();

inline constexpr auto tavReversedBytes = [] {
    struct {
        std::uint8_t of[256];
    } r{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            if (b & (1 << i)) r.of[b] |= static_cast<std::uint8_t>(0x80 >> i);
    return r;
}();

// A code of len bits (up to 16) with its bits in reverse order.
constexpr std::uint32_t TavReverse(std::uint32_t code, int len) {
    return static_cast<std::uint32_t>(tavReversedBytes.of[code & 0xff] << 8 | tavReversedBytes.of[(code >> 8) & 0xff]) >>
           (16 - len);
}

// The bit-reversed canonical code after `reversed` among codes of len bits:
// the highest zero bit (in code order, the lowest) becomes one and the bits
// after it zeros. A longer code continues from it with zeros appended.
constexpr std::uint32_t TavNextReversed(std::uint32_t reversed, int len) {
    const std::uint32_t zeros = reversed ^ ((1u << len) - 1);
    if (zeros == 0) return 0;  // the last code of all
    const std::uint32_t bit = 1u << (std::bit_width(zeros) - 1);
    return (reversed & (bit - 1)) | bit;
}

// Builds the table of count code lengths (0 to 15; higher bits are not
// looked at) into table (capacity entries). tableBits gives the main table's
// widest index and returns the one built: literal/length codes whose longest
// code is shorter get a main table of that many bits, which small blocks fill
// much sooner. Distance tables keep their width, which the fast loop then
// knows without a register.
// 0: built; -2: over-subscribed, or incomplete other than a distance code of
// a single one-bit code or of no code at all (those two decode as zlib does:
// the unused bits find TavKindNone); -3: the table would pass its capacity.
constexpr int TavBuildCode(const std::uint8_t* lengths, int count, TavCodeKind kind, std::uint32_t* table,
                           int& tableBits, int capacity) {
    if (count > 288) return -3;
    // The symbols in four parts, counted and sorted side by side, so that
    // neighbours of equal length do not wait on each other.
    const int quarter = count / 4;
    const int partStart[4] = {0, quarter, 2 * quarter, 3 * quarter};
    int counts4[4][16] = {};
    for (int i = 0; i < quarter; ++i)
        for (int p = 0; p < 4; ++p) ++counts4[p][lengths[partStart[p] + i] & 15];
    for (int i = 4 * quarter; i < count; ++i) ++counts4[3][lengths[i] & 15];
    int counts[16] = {};
    for (int len = 0; len < 16; ++len)
        counts[len] = counts4[0][len] + counts4[1][len] + counts4[2][len] + counts4[3][len];
    const int codes = count - counts[0];
    if (kind == TavCodeKind::LitLen && codes > 0) {
        int longest = 15;
        while (counts[longest] == 0) --longest;
        if (longest < tableBits) tableBits = longest;
    }
    const int mainSize = 1 << tableBits;
    if (mainSize > capacity) return -3;
    if (codes == 0) {
        if (kind != TavCodeKind::Distance) return -2;
        for (int i = 0; i < mainSize; ++i) table[i] = TavEntry(0, TavKindNone, 1, 1);
        return 0;
    }
    int left = 1;
    for (int len = 1; len <= 15; ++len) {
        left = (left << 1) - counts[len];
        if (left < 0) return -2;
    }
    const bool incomplete = left > 0;
    if (incomplete && (kind != TavCodeKind::Distance || codes != 1 || counts[1] != 1)) return -2;

    // Symbols by length, then by value; unused ones go after the codes, so
    // that the sort needs no test per symbol.
    int offsets[4][16] = {};
    offsets[0][0] = codes;
    for (int len = 1; len < 15; ++len) offsets[0][len + 1] = offsets[0][len] + counts[len];
    for (int p = 1; p < 4; ++p)
        for (int len = 0; len < 16; ++len) offsets[p][len] = offsets[p - 1][len] + counts4[p - 1][len];
    std::uint16_t sorted[288];
    for (int i = 0; i < quarter; ++i)
        for (int p = 0; p < 4; ++p) {
            const int symbol = partStart[p] + i;
            sorted[offsets[p][lengths[symbol] & 15]++] = static_cast<std::uint16_t>(symbol);
        }
    for (int i = 4 * quarter; i < count; ++i) sorted[offsets[3][lengths[i] & 15]++] = static_cast<std::uint16_t>(i);

    const std::uint32_t* const entries = tavSymbolEntries.of[static_cast<int>(kind)];
    int shortest = 1;
    while (counts[shortest] == 0) ++shortest;
    // The main table grows from the shortest code's size by doubling, so
    // that each short code is written once and copied in bulk.
    int filledBits = shortest < tableBits ? shortest : tableBits;
    int tableEnd = 1 << filledBits;
    if (incomplete)
        for (int i = 0; i < tableEnd; ++i) table[i] = TavEntry(0, TavKindNone, 1, 1);
    const auto grow = [&](int bits) {
        for (; filledBits < bits; ++filledBits, tableEnd <<= 1) {
            if (std::is_constant_evaluated())
                for (int i = 0; i < tableEnd; ++i) table[tableEnd + i] = table[i];
            else
                std::memcpy(table + tableEnd, table, static_cast<std::size_t>(tableEnd) * sizeof *table);
        }
    };

    // Codes counted in code order and each reversed on its own, so that no
    // store waits on the one before.
    std::uint32_t code = 0;
    int k = 0;
    int len = shortest;
    for (; len <= tableBits; ++len, code <<= 1) {
        if (counts[len] == 0) continue;
        grow(len);
        const auto bits = static_cast<std::uint32_t>(len << 8 | len);
        for (const int end = k + counts[len]; k < end; ++k, ++code)
            table[TavReverse(code, len)] = entries[sorted[k]] + bits;
    }
    grow(tableBits);
    if (k == codes) return 0;
    std::uint32_t reversed = TavReverse(code, len);  // the next code, bit-reversed

    // Longer codes: a subtable under each main-table prefix they share.
    int remaining[16] = {};
    for (int l = 0; l < 16; ++l) remaining[l] = counts[l];
    int next = mainSize;         // first free entry after the main table
    std::uint32_t prefix = ~0u;  // main-table index of the subtable being filled
    int subOffset = 0, subBits = 0;
    const std::uint32_t lowMask = static_cast<std::uint32_t>(mainSize - 1);
    for (; len <= 15; ++len) {
        for (; remaining[len] > 0; ++k) {
            const int rest = len - tableBits;
            const std::uint32_t entry = entries[sorted[k]] + static_cast<std::uint32_t>(rest << 8 | rest);
            const std::uint32_t low = reversed & lowMask;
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
            for (std::uint32_t i = reversed >> tableBits; i < (1u << subBits); i += 1u << rest)
                table[subOffset + static_cast<int>(i)] = entry;
            --remaining[len];
            reversed = TavNextReversed(reversed, len);
        }
    }
    return 0;
}

// The fixed codes of RFC 1951, 3.2.6, laid out as any other set (the fast
// loop finds the distance table at the same place after the literal one).
constexpr TavCodeTables TavMakeFixedCodes() {
    TavCodeTables codes{};
    std::uint8_t lengths[288] = {};
    for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    codes.litBits = TavLitTableBits;
    TavBuildCode(lengths, 288, TavCodeKind::LitLen, codes.lit, codes.litBits, TavLitTableEntries);
    std::uint8_t distLengths[32] = {};
    for (auto& l : distLengths) l = 5;
    codes.distBits = TavDistTableBits;
    TavBuildCode(distLengths, 32, TavCodeKind::Distance, codes.dist, codes.distBits, TavDistTableEntries);
    return codes;
}
