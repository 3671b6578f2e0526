// The range decoder of coding 0 written plainly: the same decoder object, the
// same windows, results, refusals and causes as TavRangeDecode, with one
// division per quotient, a bisection per slot and a byte at a time per count.
#include "tav_range_reference.h"

#include <cstring>

#include <zamdecoder/zamdecoder.h>

namespace zamtest {

namespace {

// Working copies of code, range and position for one batch, written back to the state when the
// batch stops. The model and the output count are changed in place through d.
struct Coder {
    TavRangeDecoder& d;
    const std::uint8_t* window;
    int windowLength;
    int position;
    std::uint32_t code;
    std::uint32_t range;
    std::uint8_t* pixels;
    int pixelsSize;
};

// Byte lets the batch go on, End is the coded end of the object, and Failed means that Fault has
// already stored the cause.
enum { Byte, End, Failed };

int Fault(Coder& c, int cause) {
    c.d.fault = cause;
    c.d.faultOffset = c.d.state.windowOffset + c.position;
    return Failed;
}

// Eight halvings of 256 slots end on the last slot with t[slot] <= target. Slots of zero width
// share their start with the next one, so they are passed over as long as target < t[256].
int Bisect(const std::uint8_t* t, std::uint32_t target) {
    int lo = 0, hi = 256, mid = 128;
    do {
        if (target >= t[mid])
            lo = mid;
        else
            hi = mid;
        mid = (lo + hi) >> 1;
    } while (mid != lo);
    return lo;
}

// A byte value, TavRangeEnd, or -1 when the window runs out; mode tells where
// the symbol was found.
int Symbol(Coder& c, int& mode) {
    TavRangeModel& m = c.d.model;
    mode = m.mode;
    for (;;) {
        const std::uint8_t* t = mode == TavRangeModeOrder1 ? m.contexts + TavRangeTableBytes * m.context : m.order0;
        std::uint32_t total = mode == TavRangeModeUniform ? 257 : t[257];
        if (total == 0) total = 1;
        // Once the range is above 256 it is at least 257, the largest total, so the quotient r
        // below cannot be 0.
        while (c.range <= 256) {
            if (c.position >= c.windowLength) return -1;
            c.code = (c.code << 8) | c.window[c.position++];
            c.range <<= 8;
        }
        const std::uint32_t r = c.range / total;
        const std::uint32_t target = c.code / r;
        std::uint32_t low, high;
        int symbol;
        if (mode == TavRangeModeUniform) {
            // Target 0 ends the object and target n is the byte n - 1, so 66 gives 65. The
            // division's remainder can push a target past 256: range 1000 gives r = 3, and code
            // 999 then gives 333, hence the clamp.
            low = target >= 256 ? 256 : target;
            high = low + 1;
            symbol = target >= 256 ? 255 : target == 0 ? TavRangeEnd : static_cast<int>(target) - 1;
        } else if (target >= t[256]) {
            // A context that has counted nothing holds t[256] = 0 and t[257] = 1, so it escapes
            // for every target and leaves code and range unchanged.
            low = t[256];
            high = t[257];
            symbol = TavRangeEscape;
        } else {
            int slot;
            if (mode == TavRangeModeOrder1 && target >= t[255])
                slot = 255;
            else if (mode == TavRangeModeOrder1 && target >= t[254])
                slot = 254;
            else
                slot = Bisect(t, target);
            low = t[slot];
            high = t[slot + 1];
            symbol = mode == TavRangeModeOrder1 ? TavRangeSlot(slot, m.context) : slot;
        }
        // With the starting order 0 table, range 600 and code 550 give r = 100 and target 5, the
        // escape [5, 6): the range becomes 100 and the code 50.
        c.range = r * (high - low);
        c.code -= r * low;
        if (symbol != TavRangeEscape) return symbol;
        // After an escape the same symbol is looked up again in the next simpler mode, down to the
        // uniform one, which has no escape.
        --mode;
    }
}

int Step(Coder& c, int& value) {
    int mode = 0;
    value = Symbol(c, mode);
    if (value < 0) return Fault(c, ZAM_ERROR_RANGE_DATA);
    if (value == TavRangeEnd) return End;
    TavRangeState& s = c.d.state;
    if (s.outputCount >= c.pixelsSize) return Fault(c, ZAM_ERROR_RANGE_OUTPUT);
    c.pixels[s.outputCount++] = static_cast<std::uint8_t>(value);
    TavRangeModel& m = c.d.model;
    // Counting must come before the context moves on, since the byte belongs to the context it was
    // decoded in. That context learns every decoded byte, order 0 only those the context did not
    // hold.
    TavRangeCountReference(m.contexts + TavRangeTableBytes * m.context, TavRangeSlot(value, m.context));
    if (mode <= TavRangeModeOrder0) TavRangeCountReference(m.order0, value);
    m.mode = TavRangeModeOrder1;
    m.context = value >> 1;
    return Byte;
}

// Flags are read from the top bit of each byte down; -1 means that all flagCount of them are
// spent.
int NextFlag(TavRangeState& s) {
    if (s.flagByte * 8 + s.flagBit >= s.flagCount) return -1;
    const int flag = (s.flags[s.flagByte] >> (7 - s.flagBit)) & 1;
    if (++s.flagBit == 8) {
        s.flagBit = 0;
        ++s.flagByte;
    }
    return flag;
}

// The high nibble of each byte comes first, and nibbleByte moves on only after the low one.
int NextNibble(TavRangeState& s) {
    if (s.nibbleByte * 2 + s.nibbleLow >= s.nibbleCount) return -1;
    const std::uint8_t b = s.nibbles[s.nibbleByte];
    if (s.nibbleLow) {
        s.nibbleLow = 0;
        ++s.nibbleByte;
        return b & 0x0F;
    }
    s.nibbleLow = 1;
    return b >> 4;
}

// Decodes three symbols, and if they are equal goes on through the run. With flag 1 and nibble 2,
// a run of 20 is 3 decoded bytes, 16 copied ones, 1 more decoded repeat and then the differing
// byte that ends the group. Copied bytes use no coded data and are not counted in the model.
int Group(Coder& c) {
    int a = 0, b = 0, v = 0;
    int step = Step(c, a);
    if (step == Byte) step = Step(c, b);
    if (step == Byte) step = Step(c, v);
    if (step != Byte || a != b || b != v) return step;
    TavRangeState& s = c.d.state;
    const int flag = NextFlag(s);
    if (flag < 0) return Fault(c, ZAM_ERROR_RANGE_RUNS);
    int n = 0;
    if (flag == 1) {
        const int nibble = NextNibble(s);
        if (nibble < 0) return Fault(c, ZAM_ERROR_RANGE_RUNS);
        n = nibble * 8;
    }
    if (n > c.pixelsSize - s.outputCount) return Fault(c, ZAM_ERROR_RANGE_OUTPUT);
    for (int i = 0; i < n; ++i) c.pixels[s.outputCount++] = static_cast<std::uint8_t>(a);
    // The largest nibble, 15, leaves room for a longer run, so just one more symbol is read,
    // whatever its value, and the next group carries on.
    if (n == 120) return Step(c, v);
    do step = Step(c, v);
    while (step == Byte && v == a);
    return step;
}

// A finished or failed object puts the phase back to Start, so the next call asks for a new
// object's header.
int Finish(TavRangeDecoder& d, TavRangeResult* result, int type, int offset, int length) {
    *result = {type, offset, length};
    if (type == TavRangeFailed || type == TavRangeDone) d.state.phase = TavRangePhase::Start;
    return type;
}

int Refuse(TavRangeDecoder& d, TavRangeResult* result, int cause, int offset) {
    d.fault = cause;
    d.faultOffset = offset;
    return Finish(d, result, TavRangeFailed, 0, TavRangeWindowBytes);
}

// Reads the two counts, the flags and the nibbles, then resets model and state. With 10 flags and
// 3 nibbles, 2 bytes each, codeStart is 8 and the next window is asked for from offset 10. The
// size checks come before the copies into fixed storage.
int Header(TavRangeDecoder& d, const std::uint8_t* window, int windowLength, TavRangeResult* result) {
    TavRangeState& s = d.state;
    if (windowLength < 4) return Refuse(d, result, ZAM_ERROR_RANGE_DATA, windowLength);
    const int flagCount = (window[0] << 8) | window[1];
    const int nibbleCount = (window[2] << 8) | window[3];
    const int flagBytes = (flagCount + 7) >> 3;
    const int nibbleBytes = (nibbleCount + 1) >> 1;
    const int codeStart = 4 + flagBytes + nibbleBytes;
    if (flagBytes > TavRangeMaxFlagBytes || nibbleBytes > TavRangeMaxNibbleBytes)
        return Refuse(d, result, ZAM_ERROR_RANGE_RUNS, 0);
    if (codeStart + 2 > windowLength) return Refuse(d, result, ZAM_ERROR_RANGE_DATA, windowLength);
    s.flagCount = flagCount;
    s.nibbleCount = nibbleCount;
    std::memcpy(s.flags, window + 4, static_cast<std::size_t>(flagBytes));
    std::memcpy(s.nibbles, window + 4 + flagBytes, static_cast<std::size_t>(nibbleBytes));
    TavRangeModel& m = d.model;
    std::memset(m.contexts, 0, TavRangeModelBytes);
    for (int i = 0; i < TavRangeContexts; ++i) m.contexts[TavRangeTableBytes * i + 257] = 1;
    std::memset(m.order0, 0, sizeof m.order0);
    // Slot 255 starts with the interval [0, 5) and the escape with [5, 6); the other slots are
    // empty until counted.
    m.order0[256] = 5;
    m.order0[257] = 6;
    m.mode = TavRangeModeOrder1;
    m.context = 0;
    s.code = window[codeStart + 1];
    // A range of 256 makes the first Symbol call take in a byte before it divides.
    s.range = 256;
    s.outputCount = 0;
    s.flagByte = s.flagBit = 0;
    s.nibbleByte = s.nibbleLow = 0;
    s.consumed = 0;
    s.windowOffset = codeStart + 2;
    s.phase = TavRangePhase::FreshWindow;
    return Finish(d, result, TavRangeNeedData, s.windowOffset, TavRangeWindowBytes);
}

}  // namespace

int TavRangeDecodeReference(TavRangeDecoder& d, const std::uint8_t* window, int windowLength, std::uint8_t* pixels,
                            int pixelsSize, TavRangeResult* result) {
    TavRangeState& s = d.state;
    TavRangeResult unused{};
    if (result == nullptr) result = &unused;
    if (d.model.contexts == nullptr) return Refuse(d, result, ZAM_ERROR_RANGE_MODEL, 0);
    if (windowLength > TavRangeWindowBytes) windowLength = TavRangeWindowBytes;
    if (window == nullptr || windowLength < 0) windowLength = 0;
    switch (s.phase) {
        case TavRangePhase::Start:
            s.phase = TavRangePhase::HeaderAwaited;
            return Finish(d, result, TavRangeNeedData, 0, TavRangeWindowBytes);
        case TavRangePhase::HeaderAwaited:
            return Header(d, window, windowLength, result);
        case TavRangePhase::FreshWindow:
            s.consumed = 0;
            break;
        // Resumes at s.consumed, so the caller must pass the same window again after a yield.
        case TavRangePhase::Continuing:
            break;
    }
    Coder c{d, window, windowLength, s.consumed, s.code, s.range,
            pixels, pixels != nullptr && pixelsSize > 0 ? pixelsSize : 0};
    int step = Byte;
    for (s.groups = 0; s.groups < TavRangeBatchGroups && step == Byte; ++s.groups) step = Group(c);
    s.code = c.code;
    s.range = c.range;
    s.consumed = c.position;
    if (step == Failed) return Finish(d, result, TavRangeFailed, s.windowOffset, 0);
    if (step == End) return Finish(d, result, TavRangeDone, s.windowOffset, 0);
    // Data is asked for only here, between batches; a window that runs out inside a batch is a
    // fault. The new window starts at the first unread byte, so the unread tail is delivered
    // again.
    if (s.consumed < TavRangeRefillAt) {
        s.phase = TavRangePhase::Continuing;
        return Finish(d, result, TavRangeYield, s.windowOffset, 0);
    }
    s.windowOffset += s.consumed;
    s.consumed = 0;
    s.phase = TavRangePhase::FreshWindow;
    return Finish(d, result, TavRangeNeedData, s.windowOffset, TavRangeWindowBytes);
}

}  // namespace zamtest
