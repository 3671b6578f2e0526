// Depth-8 rows drawn through a column table: the source column of every
// destination column of the clip, worked out once a blit and read by every
// row. A source row is gathered once for all the destination rows that read
// it, by byte shuffles or permutes where the CPU has them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compose/tav_blit_members.h"

// The vector code a gather may use, narrowest first.
enum : int {
    TavGatherPlain = 0,    // a loop over the columns
    TavGatherShuffle = 1,  // SSSE3: 16 columns from 16 or 32 bytes
    TavGatherPermute = 2,  // AVX-512 VBMI: 64 columns from up to 256 bytes
};

// The widest this CPU runs (TavGatherPlain off x86), found once.
int TavGatherBest();

// A key that no depth-8 pixel equals: every pixel opaque.
constexpr unsigned TavGatherOpaque = 256;

struct TavColumnTable {
    int count = 0;
    int level = TavGatherPlain;
    bool straight = false;  // source column = first + i
    int first = 0;
    int srcRowBytes = 0;
    // Padded with the last column up to a whole block of 64; not filled
    // when straight.
    std::int16_t column[TavBlitMaxSide];
    // Shuffle: per block of 16 columns its least column, or -1 when the
    // block is gathered column by column; whether the columns span 32
    // bytes rather than 16 (then two loads, each with its shuffle, 0x80 for
    // the columns of the other load).
    std::int16_t base16[TavBlitMaxSide / 16];
    bool wide[TavBlitMaxSide / 16];
    alignas(16) std::uint8_t shuffle[TavBlitMaxSide];
    alignas(16) std::uint8_t shuffleHigh[TavBlitMaxSide];
    // Permute: per block of 64 columns its least column, the bytes of each
    // of the four 64-byte windows from there that lie in the row and are
    // read, the columns stored, and each column's offset from the base.
    std::int16_t base64[TavBlitMaxSide / 64];
    std::uint64_t loadMask[TavBlitMaxSide / 64][4];
    std::uint64_t storeMask[TavBlitMaxSide / 64];
    alignas(64) std::uint8_t offset[TavBlitMaxSide];
};

// The table of the clip's columns: u = ((X - x) fx) >> 8, mirrored to
// w - 1 - u, for gathers up to `level` (capped at TavGatherBest).
void TavMakeColumns(const TavBlitArgs& a, int fx, bool mirror, int level, TavColumnTable& t);

// The destination rows of a blit and the source rows they read.
struct TavGatherRowSteps {
    const std::uint8_t* pixels;
    int srcRowBytes;
    int h;
    bool flip;  // source row v read as h - 1 - v
    int acc;    // destination row i reads source row (acc + i fy) >> 8
    int fy;
    int count;
    std::uint8_t* dst;  // the clip's left column in its top row
    std::ptrdiff_t rowBytes;
    unsigned key;  // pixels equal to it stay transparent
};

// The rows drawn through the table.
void TavGatherBlit(const TavColumnTable& t, const TavGatherRowSteps& steps);

// A keyed run of depth-8 pixels: out[i] = run[i] where run[i] != key.
void TavBlit8KeyRun(const std::uint8_t* run, std::uint8_t* out, int count, unsigned key);
