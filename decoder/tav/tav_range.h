// Range-coded object images (coding 0): an adaptive range coder over an
// order-1 context model with an order-0 fallback and a uniform last resort,
// plus a side channel of run flags and run-length nibbles.
//
// Coded data of one object, offsets from its first data byte:
//   0  F, the number of run flags (2 bytes, big-endian)
//   2  M, the number of run-length nibbles (2 bytes)
//   4  ceil(F / 8) flag bytes, most significant bit first
//      ceil(M / 2) nibble bytes, high nibble first
//      the coded symbols: one byte skipped, then the code value
//
// The decoder is resumable. The stream machine calls TavRangeDecode again and
// again with the same result record: it serves every need-data result with the
// bytes asked for (at most 2,000 from the given offset, fewer at the end of the
// object's data) and passes their count as windowLength, hands back control on
// a yield and passes the same window again, and stops on done or failed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int TavRangeTableBytes = 260;  // c[0..256], the total c[257], 2 spare
constexpr int TavRangeContexts = 128;
constexpr int TavRangeModelBytes = TavRangeContexts * TavRangeTableBytes;  // 33,280
constexpr int TavRangeWindowBytes = 2000;
constexpr int TavRangeRefillAt = 1800;   // consumed bytes that call for a new window
constexpr int TavRangeBatchGroups = 50;  // groups decoded per call
constexpr int TavRangeMaxFlagBytes = 1000;
constexpr int TavRangeMaxNibbleBytes = 2000;
constexpr int TavRangeEscape = 256;      // symbol of the escape interval
constexpr int TavRangeEnd = 257;         // the end symbol (uniform target 0)

// Result types.
enum : int {
    TavRangeFailed = -1,
    TavRangeDone = 0,
    TavRangeNeedData = 1,
    TavRangeYield = 2,
};

struct TavRangeResult {
    int type;
    int offset;  // need data: from the first data byte of the object
    int length;  // need data: bytes wanted (2,000)
};

// Model modes.
enum : int {
    TavRangeModeUniform = -1,
    TavRangeModeOrder0 = 0,
    TavRangeModeOrder1 = 1,
};

struct TavRangeModel {
    std::uint8_t* contexts;  // 128 order-1 tables in work buffer 2; null when unavailable
    // Not aligned past max_align_t: callers place the decoder object, and
    // they promise no more than that.
    alignas(std::max_align_t) std::uint8_t order0[TavRangeTableBytes];
    int mode;
    int context;  // previous byte >> 1
};

enum class TavRangePhase : std::uint8_t {
    Start,
    HeaderAwaited,
    FreshWindow,
    Continuing,
};

struct TavRangeState {
    TavRangePhase phase;
    std::uint32_t code;
    std::uint32_t range;
    int outputCount;
    int flagCount;    // F
    int nibbleCount;  // M
    int flagByte;
    int flagBit;      // 0..7, from the most significant bit
    int nibbleByte;
    int nibbleLow;    // 0: the high half is next
    int windowOffset; // of the current window, from the first data byte
    int consumed;     // bytes read from the current window
    int groups;       // groups decoded in the current call
    std::uint8_t flags[TavRangeMaxFlagBytes];
    std::uint8_t nibbles[TavRangeMaxNibbleBytes];
};

// The instruction sets the table routines are written for (tav_range_tables.h).
enum class TavRangeTables : std::uint8_t {
    Plain,
    Sse2,
    Avx2,
};

// The decoder of one stream, kept in its decoder object.
struct TavRangeDecoder {
    TavRangeModel model;
    TavRangeState state;
    int fault;        // why the last decode failed (enum zam_error)
    int faultOffset;  // where, from the first data byte of the object
    TavRangeTables tables;  // the widest this processor runs; tests may pick a narrower one
};

// Places the 128 context tables at the start of work buffer 2 and picks the
// table routines. 0 when it holds at least 33,280 bytes; 1 otherwise, and
// every later decode fails.
int TavRangeSetup(TavRangeDecoder& d, std::uint8_t* workBuffer2, int workBuffer2Size);

// Whether this processor runs the given table routines.
bool TavRangeTablesAvailable(TavRangeTables tables);

// Starts a new object: the next decode asks for its first window; nothing is
// output yet.
void TavRangeReset(TavRangeDecoder& d);

// One step of the decoder; fills result and returns its type. window holds the
// windowLength bytes served for the last need-data result; pixels is the
// object's storage of pixelsSize bytes. Failed when the model is unavailable,
// when the flag and nibble bytes with the two starting code bytes do not fit
// the first window or their storage, when a batch would read past its window
// or take more run flags or nibbles than the header gives, and when the image
// would write past pixelsSize bytes; the cause is then in fault. After done or
// failed the phase is Start.
int TavRangeDecode(TavRangeDecoder& d, const std::uint8_t* window, int windowLength, std::uint8_t* pixels,
                   int pixelsSize, TavRangeResult* result);

// The slot of value v in the order-1 table of context k: the pair 2k, 2k + 1
// and the pair 254, 255 exchange places. The mapping is its own inverse.
constexpr int TavRangeSlot(int v, int k) {
    if ((v >> 1) == k) return 254 + (v & 1);
    if ((v >> 1) == 127) return 2 * k + (v & 1);
    return v;
}

// Adds one occurrence of the value in slot to a table: c[slot + 1..256] grow
// by 1, all counts halve once c[256] reaches 255, and c[257] = c[256] + 1.
// Through the given table routines, which the processor must run.
void TavRangeCount(TavRangeTables tables, std::uint8_t* table, int slot);

// The coder's two searches, apart so that tests can race them against plain
// division and bisection.

// Reciprocals of the totals a table or the uniform model can have (1..257):
// floor(2^32 / total) + 1. A range divided by a total is then a multiply and a
// shift, exact while range * total < 2^32; ranges stay at or below 65,536.
constexpr int TavRangeMaxTotal = 257;
constexpr std::array<std::uint64_t, TavRangeMaxTotal + 1> TavRangeReciprocals = [] {
    std::array<std::uint64_t, TavRangeMaxTotal + 1> m{};
    for (int d = 1; d <= TavRangeMaxTotal; ++d) m[d] = (std::uint64_t{1} << 32) / static_cast<unsigned>(d) + 1;
    return m;
}();

// range / total for range <= 65,536 and total in 1..257.
inline std::uint32_t TavRangeDivide(std::uint32_t range, std::uint32_t total) {
    return static_cast<std::uint32_t>((range * TavRangeReciprocals[total]) >> 32);
}

// The slot in [0, 256) whose interval [t[slot], t[slot + 1]) holds target, for
// a table of counts that never decrease (as counting keeps them), t[0] = 0
// and target < t[256]: the number of t[1..255] at or below target.
int TavRangeFind(TavRangeTables tables, const std::uint8_t* t, std::uint32_t target);
