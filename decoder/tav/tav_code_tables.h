// The decoding tables of one set of Huffman codes, as the inflater builds and
// reads them (their entries are described in tav_huffman.h).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int TavLitTableBits = 11;
constexpr int TavDistTableBits = 8;
constexpr int TavCodeLengthTableBits = 7;
// The largest tables any valid set of code lengths needs (288 symbols at 11
// bits, 32 at 8, lengths up to 15); a builder refuses to pass them anyway.
constexpr int TavLitTableEntries = 2342;
constexpr int TavDistTableEntries = 402;
constexpr int TavCodeLengthTableEntries = 128;

struct TavCodeTables {
    std::uint32_t lit[TavLitTableEntries];
    std::uint32_t dist[TavDistTableEntries];
    int litBits;
    int distBits;
};
// The inflater's fast loop reaches a set's distance table from its literal
// one.
constexpr int TavDistTableOffset = TavLitTableEntries;
static_assert(offsetof(TavCodeTables, dist) == offsetof(TavCodeTables, lit) + TavDistTableOffset * sizeof(std::uint32_t));
