// Encoder of range-coded object images (coding 0 of "TAV" objects): turns the
// decoded bytes of an object (its packed rows at any depth) into the coded data
// that follows the object chunk's data length D.
//
// The encoder mirrors the decoder's model and its batches of 50 groups read
// through windows of 2,000 bytes. When a batch would run past its window, it
// spends extra bits on symbols just before it (coding them through the escapes
// where a cheaper interval exists) until an earlier batch ends at 1,800 bytes
// or more, so that the decoder asks for a fresh window in time. Any valid
// choice decodes to the same bytes; the padding only moves where windows start.
//
// What the format cannot hold throws std::length_error: more run flags or
// nibbles than the first window or the decoder's storage takes, coded data
// over 65,535 bytes, or a batch that fits no window however it is padded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zamtest {

struct TavRangeCoded {
    std::vector<std::uint8_t> data;      // the D coded data bytes
    int flagCount = 0;                   // F
    int nibbleCount = 0;                 // M
    int paddedSymbols = 0;               // symbols sent through the escapes on purpose
    std::vector<int> windowOffsets{};    // of every window the decoder will ask for after the first
    int overflowingWindows = 0;          // windows read past their end (only when not fitting)
};

// With fitWindows false nothing is padded, so the data may hold batches that
// read past their window: data that the decoder must refuse.
TavRangeCoded TavRangeEncodeDetailed(const std::uint8_t* bytes, std::size_t count,
                                     bool fitWindows = true);

// The coded data alone.
std::vector<std::uint8_t> TavRangeEncode(const std::vector<std::uint8_t>& bytes);

}  // namespace zamtest
