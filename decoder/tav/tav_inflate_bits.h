// What the inflater's careful path and its fast loop share: the bit
// buffer's word loads, table lookups, and the fast loop itself.
#pragma once

#include <cstdint>
#include <cstring>

#include "tav/tav_huffman.h"
#include "tav/tav_inflate.h"

constexpr std::uint64_t TavMask(unsigned n) { return (std::uint64_t{1} << n) - 1; }

// Eight input bytes as a little-endian number, whatever the machine's order.
inline std::uint64_t TavLoad64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

// The entry of the code at the bottom of bits, through its subtable if it
// has one: then with the main table's bits counted in.
inline std::uint32_t TavLookup(const std::uint32_t* table, unsigned tableBits, std::uint64_t bits) {
    std::uint32_t e = table[bits & TavMask(tableBits)];
    if (TavEntryKind(e) == TavKindSub)
        e = table[TavEntryValue(e) + ((bits >> tableBits) & TavMask(TavEntryCodeBits(e)))] + (tableBits << 8 | tableBits);
    return e;
}

// Decodes whole literals and back-references while the piece and the output
// both have room, never past end (plain output) or target (the ring, which
// it also never lets a reference cross). Leaves anything unusual (end of
// block, bad symbols, references too far or too long for the room) to the
// careful path with nothing of it taken.
void TavInflateFast(TavInflater& s, std::uint32_t end);
void TavInflateFastRing(TavInflater& s, std::uint32_t target);
