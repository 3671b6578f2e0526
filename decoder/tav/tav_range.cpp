// The range decoder of coding 0: one batch of groups per call, resumable
// between windows of coded data.
#include "tav/tav_range.h"

#include <cstring>

#include <zamdecoder/zamdecoder.h>

#include "tav/tav_range_batch.h"
#include "tav/tav_range_tables.h"

namespace {

// One entry per set of table routines, each compiled for its own instruction
// set with the whole batch inlined into it.
template <class Tables>
int TavRangeBatchOf(TavRangeDecoder& d, const std::uint8_t* window, int windowLength, std::uint8_t* pixels,
                    int pixelsSize) {
    return tavrange::Batch<Tables>(d, window, windowLength, pixels, pixelsSize);
}

#if defined(TAV_RANGE_X86)
[[gnu::target("sse2"), gnu::flatten]] int TavRangeBatchSse2(TavRangeDecoder& d, const std::uint8_t* window,
                                                            int windowLength, std::uint8_t* pixels, int pixelsSize) {
    return TavRangeBatchOf<TavRangeTablesSse2>(d, window, windowLength, pixels, pixelsSize);
}
// Needs both CPU features, which is why TavRangeTablesAvailable tests for both before setup can
// choose this entry.
[[gnu::target("avx2,popcnt"), gnu::flatten]] int TavRangeBatchAvx2(TavRangeDecoder& d, const std::uint8_t* window,
                                                                   int windowLength, std::uint8_t* pixels,
                                                                   int pixelsSize) {
    return TavRangeBatchOf<TavRangeTablesAvx2>(d, window, windowLength, pixels, pixelsSize);
}
#endif

int TavRangeBatch(TavRangeDecoder& d, const std::uint8_t* window, int windowLength, std::uint8_t* pixels,
                  int pixelsSize) {
    switch (d.tables) {
#if defined(TAV_RANGE_X86)
        case TavRangeTables::Sse2: return TavRangeBatchSse2(d, window, windowLength, pixels, pixelsSize);
        case TavRangeTables::Avx2: return TavRangeBatchAvx2(d, window, windowLength, pixels, pixelsSize);
#endif
        // Also takes the Sse2 and Avx2 values in builds where their cases are compiled out.
        default: return TavRangeBatchOf<TavRangeTablesPlain>(d, window, windowLength, pixels, pixelsSize);
    }
}

// Fills the result and returns its type, so callers can end with it. Failure and completion rewind
// the phase to Start, so the next decode call begins a new run; for the other types the phase the
// caller has set stays.
int TavRangeFinish(TavRangeDecoder& d, TavRangeResult* result, int type, int offset, int length) {
    result->type = type;
    result->offset = offset;
    result->length = length;
    if (type == TavRangeFailed || type == TavRangeDone) d.state.phase = TavRangePhase::Start;
    return type;
}

// A failure found before any symbol: the cause at the window's offset.
int TavRangeRefuse(TavRangeDecoder& d, TavRangeResult* result, int cause, int offset) {
    // The fault's offset is kept in the decoder only; the result itself carries offset 0.
    d.fault = cause;
    d.faultOffset = offset;
    return TavRangeFinish(d, result, TavRangeFailed, 0, TavRangeWindowBytes);
}

int TavRangeRead16(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }

// Runs for every header, so nothing learned in an earlier run carries over. The contexts buffer
// must hold TavRangeModelBytes, which setup has checked.
void TavRangeClearModel(TavRangeModel& m) {
    std::memset(m.contexts, 0, TavRangeModelBytes);
    // Read like the order-0 table below, a cleared table gives the escape [0, 1) and every byte an
    // empty interval.
    for (int i = 0; i < TavRangeContexts; ++i) m.contexts[TavRangeTableBytes * i + 257] = 1;
    // A fresh order-0 table gives byte 255 the interval [0, 5) and the escape [5, 6).
    std::memset(m.order0, 0, sizeof m.order0);
    m.order0[256] = 5;
    m.order0[257] = 6;
    m.mode = TavRangeModeOrder1;
    m.context = 0;
}

// The first window: the run channel, the model and the start of the coder.
int TavRangeHeader(TavRangeDecoder& d, const std::uint8_t* window, int windowLength, TavRangeResult* result) {
    TavRangeState& s = d.state;
    // When the window is too short, the fault offset is its length, the point where the data ran
    // out.
    if (windowLength < 4) return TavRangeRefuse(d, result, ZAM_ERROR_RANGE_DATA, windowLength);
    const int flagCount = TavRangeRead16(window);
    const int nibbleCount = TavRangeRead16(window + 2);
    const int flagBytes = (flagCount + 7) >> 3;
    const int nibbleBytes = (nibbleCount + 1) >> 1;
    // Two 16-bit counts, the packed flags and the packed nibbles precede the coder's bytes. With
    // 10 flags and 3 nibbles, each part takes 2 bytes, so codeStart is 8, the code is read from
    // byte 9 and the next window starts at 10.
    const int codeStart = 4 + flagBytes + nibbleBytes;
    // The counts come from the data and can reach 65535, that is 8192 flag bytes or 32768 nibble
    // bytes, so they are held to the limits before anything is copied.
    if (flagBytes > TavRangeMaxFlagBytes || nibbleBytes > TavRangeMaxNibbleBytes)
        return TavRangeRefuse(d, result, ZAM_ERROR_RANGE_RUNS, 0);
    // Also keeps both copies below inside the window. The state's counts are written only after
    // this last check.
    if (codeStart + 2 > windowLength) return TavRangeRefuse(d, result, ZAM_ERROR_RANGE_DATA, windowLength);
    s.flagCount = flagCount;
    s.nibbleCount = nibbleCount;
    std::memcpy(s.flags, window + 4, static_cast<std::size_t>(flagBytes));
    std::memcpy(s.nibbles, window + 4 + flagBytes, static_cast<std::size_t>(nibbleBytes));
    TavRangeClearModel(d.model);
    s.code = window[codeStart + 1];  // the byte before it is never used
    // One byte of code is loaded, so a range of 256 starts with code below range.
    s.range = 256;
    s.outputCount = 0;
    s.flagByte = s.flagBit = 0;
    s.nibbleByte = s.nibbleLow = 0;
    s.consumed = 0;
    // The header window began at offset 0, so this index is also the offset in the coded data. The
    // rest of this window is not decoded now but asked for again.
    s.windowOffset = codeStart + 2;
    s.phase = TavRangePhase::FreshWindow;
    return TavRangeFinish(d, result, TavRangeNeedData, s.windowOffset, TavRangeWindowBytes);
}

}  // namespace

// A set that was not compiled in counts as unavailable, which keeps setup on the plain one.
bool TavRangeTablesAvailable(TavRangeTables tables) {
    switch (tables) {
        case TavRangeTables::Plain: return true;
#if defined(TAV_RANGE_X86)
        case TavRangeTables::Sse2: return __builtin_cpu_supports("sse2");
        case TavRangeTables::Avx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#endif
        default: return false;
    }
}

// Runs the named set without asking whether the CPU has it; the caller must have checked with
// TavRangeTablesAvailable.
int TavRangeFind(TavRangeTables tables, const std::uint8_t* t, std::uint32_t target) {
    switch (tables) {
#if defined(TAV_RANGE_X86)
        case TavRangeTables::Sse2: return TavRangeTablesSse2::Find(t, target);
        case TavRangeTables::Avx2: return TavRangeTablesAvx2::Find(t, target);
#endif
        default: return TavRangeTablesPlain::Find(t, target);
    }
}

// Changes the table in place, under the same condition on the CPU as TavRangeFind.
void TavRangeCount(TavRangeTables tables, std::uint8_t* table, int slot) {
    switch (tables) {
#if defined(TAV_RANGE_X86)
        case TavRangeTables::Sse2: return TavRangeTablesSse2::Count(table, slot);
        case TavRangeTables::Avx2: return TavRangeTablesAvx2::Count(table, slot);
#endif
        default: return TavRangeTablesPlain::Count(table, slot);
    }
}

int TavRangeSetup(TavRangeDecoder& d, std::uint8_t* workBuffer2, int workBuffer2Size) {
    d.tables = TavRangeTables::Plain;
    // Later entries win: a CPU with both sets ends up with Avx2, one with neither stays on Plain.
    for (TavRangeTables t : {TavRangeTables::Sse2, TavRangeTables::Avx2})
        if (TavRangeTablesAvailable(t)) d.tables = t;
    // The buffer is borrowed for the model and must outlive the decoding. If it is null or too
    // small, 1 is returned and each decode call is refused with ZAM_ERROR_RANGE_MODEL.
    const bool available = workBuffer2 != nullptr && workBuffer2Size >= TavRangeModelBytes;
    d.model.contexts = available ? workBuffer2 : nullptr;
    return available ? 0 : 1;
}

// The model is left as it is, because the next header clears it; the chosen tables and the buffer
// stay in use.
void TavRangeReset(TavRangeDecoder& d) {
    d.state.phase = TavRangePhase::Start;
    d.state.outputCount = 0;
    d.fault = ZAM_OK;
    d.faultOffset = 0;
}

// Each call does one step and tells the caller what to do next. The first only asks for the window
// at offset 0, the second reads the header from it, and later ones decode one batch each. After
// TavRangeNeedData the caller brings the window at the given offset; after TavRangeYield it calls
// again with the same window.
int TavRangeDecode(TavRangeDecoder& d, const std::uint8_t* window, int windowLength, std::uint8_t* pixels,
                   int pixelsSize, TavRangeResult* result) {
    TavRangeState& s = d.state;
    TavRangeResult unused{};
    if (result == nullptr) result = &unused;
    if (d.model.contexts == nullptr) return TavRangeRefuse(d, result, ZAM_ERROR_RANGE_MODEL, 0);
    if (windowLength > TavRangeWindowBytes) windowLength = TavRangeWindowBytes;
    // A missing window counts as empty, which the header refuses as too short.
    if (window == nullptr || windowLength < 0) windowLength = 0;
    switch (s.phase) {
        case TavRangePhase::Start:
            s.phase = TavRangePhase::HeaderAwaited;
            return TavRangeFinish(d, result, TavRangeNeedData, 0, TavRangeWindowBytes);
        case TavRangePhase::HeaderAwaited:
            return TavRangeHeader(d, window, windowLength, result);
        case TavRangePhase::FreshWindow:
            s.consumed = 0;
            break;
        // The window is the one from the last call, so s.consumed must keep its place in it.
        case TavRangePhase::Continuing:
            break;
    }

    const int room = pixels != nullptr && pixelsSize > 0 ? pixelsSize : 0;
    const int step = TavRangeBatch(d, window, windowLength, pixels, room);

    if (step == tavrange::StepFailed) return TavRangeFinish(d, result, TavRangeFailed, s.windowOffset, 0);
    if (step == tavrange::StepEnd) return TavRangeFinish(d, result, TavRangeDone, s.windowOffset, 0);
    // Below the threshold the window still serves another batch, so no new data is requested.
    if (s.consumed < TavRangeRefillAt) {
        s.phase = TavRangePhase::Continuing;
        return TavRangeFinish(d, result, TavRangeYield, s.windowOffset, 0);
    }
    // The offset is that of the window's first byte. From 10 with 3000 bytes consumed it moves to
    // 3010, so the unread tail comes again at the front of the next window. Adding before
    // s.consumed is cleared is what keeps the place.
    s.windowOffset += s.consumed;
    s.consumed = 0;
    s.phase = TavRangePhase::FreshWindow;
    return TavRangeFinish(d, result, TavRangeNeedData, s.windowOffset, TavRangeWindowBytes);
}
