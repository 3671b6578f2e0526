// Run-length code words of version-1 blocks: the facsimile white table and the
// format's own black table, looked up 12 bits at a time.
#pragma once

#include <cstdint>

enum : int { ZamColourWhite = 0, ZamColourBlack = 1 };

// Decodes the code word that starts the 12 bits `next12` (first bit in bit 11)
// for the colour. On success sets run (1..64) and codeLength (2..12). Fails for
// a pattern no code word starts and for the white zero-run word.
bool ZamRunLookup(std::uint32_t next12, int colour, int& run, int& codeLength);

// The code word of a run, for writers and tests: the bits right-aligned.
struct ZamRunCode {
    std::uint16_t bits;
    std::uint8_t length;
};
// White runs 0..64 (0 is the word that makes decoding fail), black runs 1..64.
ZamRunCode ZamRunCodeOf(int run, int colour);
