// One batch of groups of the range decoder, built over the table routines of
// one instruction set (tav_range_tables.h). tav_range.cpp builds it once per
// set; tests reach its pieces.
#pragma once

#include <cstdint>
#include <cstring>

#include <zamdecoder/zamdecoder.h>

#include "tav/tav_range.h"

namespace tavrange {

constexpr std::uint32_t UniformTotal = 257;

// The coder while a call runs: the decoder, the window, the code value, the
// range and where the output goes. Batch works on a copy of its own, so that
// what changes with every symbol stays in registers: stores of output bytes
// and counts could otherwise be stores to any of it.
struct Coder {
    TavRangeDecoder& d;
    const std::uint8_t* window;
    int windowLength;
    int position;  // next byte of the window
    std::uint32_t code;
    std::uint32_t range;
    std::uint8_t* pixels;
    int pixelsSize;
    int outputCount;
    int context;
    std::uint8_t* contexts;  // the model's tables
    std::uint8_t* order0;
};

// Shifts in the bytes that bring range above 256 before a division: none,
// one, or two when range is 1, without a branch on how many. The window must
// hold two more bytes. Range is never 0: every interval is at least one r
// wide and r = range / total is at least 1.
inline void Shift(const std::uint8_t* next, std::uint32_t& code, std::uint32_t& range, int& position) {
    const std::uint32_t n = static_cast<std::uint32_t>(range <= 256) + static_cast<std::uint32_t>(range <= 1);
    const std::uint32_t shift = 8 * n;
    const std::uint32_t bytes = static_cast<std::uint32_t>(next[0] << 8 | next[1]);
    code = code << shift | bytes >> (16 - shift);
    range <<= shift;
    position += static_cast<int>(n);
}

// Brings range above 256; near the window's end a byte at a time, so that
// running out happens at the same byte as always. False when it runs out.
inline bool Normalise(Coder& c) {
    if (c.position + 2 <= c.windowLength) {
        Shift(c.window + c.position, c.code, c.range, c.position);
        return true;
    }
    while (c.range <= 256) {
        if (c.position >= c.windowLength) return false;
        c.code = (c.code << 8) | c.window[c.position++];
        c.range <<= 8;
    }
    return true;
}

inline std::uint32_t Total(const std::uint8_t* t) {
    return t[257] == 0 ? 1 : t[257];  // never 0 from our own counting
}

// The uniform stage of 257 slots: target 0 is the end, 1..255 the bytes
// 0..254, and 256 or more byte 255. Leaves the symbol's interval in code and
// range.
inline int Uniform(std::uint32_t& code, std::uint32_t& range) {
    const std::uint32_t r = TavRangeDivide(range, UniformTotal);
    const std::uint32_t target = code / r;
    const std::uint32_t low = target >= 256 ? 256 : target;
    range = r;
    code -= r * low;
    return low == 0 ? TavRangeEnd : static_cast<int>(low) - 1;
}

// Takes the interval of slot out of code and range.
inline void Narrow(const std::uint8_t* t, int slot, std::uint32_t r, std::uint32_t& code, std::uint32_t& range) {
    range = r * static_cast<std::uint32_t>(t[slot + 1] - t[slot]);
    code -= r * t[slot];
}

// The order-0 stage and, when it escapes, the uniform one: a byte value,
// TavRangeEnd, or -1 when the window runs out. (Working out both stages and
// keeping one by masks, without the branch, measured slower.)
template <class Tables>
int Order0(Coder& c) {
    const std::uint8_t* t = c.order0;
    if (!Normalise(c)) return -1;
    const std::uint32_t r = TavRangeDivide(c.range, Total(t));
    const std::uint32_t escapeLow = r * t[256];
    if (c.code < escapeLow) {
        const int slot = Tables::Find(t, c.code / r);
        Narrow(t, slot, r, c.code, c.range);
        return slot;
    }
    c.code -= escapeLow;
    c.range = r * static_cast<std::uint32_t>(t[257] - t[256]);
    if (!Normalise(c)) return -1;
    return Uniform(c.code, c.range);
}

// Decodes one symbol through the escapes: a byte value, TavRangeEnd, or -1
// when the window runs out. fromOrder0 tells whether order 1 escaped.
template <class Tables>
int Symbol(Coder& c, bool& fromOrder0) {
    const std::uint8_t* t = c.contexts + TavRangeTableBytes * c.context;
    fromOrder0 = false;
    if (!Normalise(c)) return -1;
    const std::uint32_t r = TavRangeDivide(c.range, Total(t));
    // The target code / r is at or above c[256] exactly when code is at or
    // above r * c[256] (no product reaches 2^24): the escape is told by a
    // multiplication, and the division waits for the slot search.
    const std::uint32_t escapeLow = r * t[256];
    if (c.code < escapeLow) {
        // The context's own pair sits in slots 254 and 255: runs of a value
        // find it at once.
        const std::uint32_t target = c.code / r;
        const int slot = target >= t[255] ? 255 : target >= t[254] ? 254 : Tables::Find(t, target);
        Narrow(t, slot, r, c.code, c.range);
        return TavRangeSlot(slot, c.context);
    }
    c.code -= escapeLow;
    c.range = r * static_cast<std::uint32_t>(t[257] - t[256]);
    fromOrder0 = true;
    return Order0<Tables>(c);
}

// The outcome of decoding, outputting and learning one symbol.
enum : int {
    StepByte = 0,
    StepEnd = 1,
    StepFailed = 2,
};

// A failed step: the cause, at the window byte the coder had reached.
inline int Fault(Coder& c, int cause) {
    c.d.fault = cause;
    c.d.faultOffset = c.d.state.windowOffset + c.position;
    return StepFailed;
}

template <class Tables>
int Step(Coder& c, int& value) {
    bool fromOrder0 = false;
    value = Symbol<Tables>(c, fromOrder0);
    if (value < 0) return Fault(c, ZAM_ERROR_RANGE_DATA);
    if (value == TavRangeEnd) return StepEnd;
    if (c.outputCount >= c.pixelsSize) return Fault(c, ZAM_ERROR_RANGE_OUTPUT);
    c.pixels[c.outputCount++] = static_cast<std::uint8_t>(value);
    Tables::Count(c.contexts + TavRangeTableBytes * c.context, TavRangeSlot(value, c.context));
    if (fromOrder0) Tables::Count(c.order0, value);
    c.context = value >> 1;  // the mode is back at order 1, as it always is between symbols
    return StepByte;
}

// The next run flag (0 or 1), or -1 past the F flags of the header.
inline int NextFlag(TavRangeState& s) {
    if (s.flagByte * 8 + s.flagBit >= s.flagCount) return -1;
    const int flag = (s.flags[s.flagByte] >> (7 - s.flagBit)) & 1;
    if (++s.flagBit == 8) {
        s.flagBit = 0;
        ++s.flagByte;
    }
    return flag;
}

// The next run-length nibble, or -1 past the M nibbles of the header.
inline int NextNibble(TavRangeState& s) {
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

// One group: three symbols, and after three equal ones a run and the symbols
// that end it.
template <class Tables>
int Group(Coder& c) {
    int a = 0, b = 0, v = 0;
    int step = Step<Tables>(c, a);
    if (step != StepByte) return step;
    step = Step<Tables>(c, b);
    if (step != StepByte) return step;
    step = Step<Tables>(c, v);
    if (step != StepByte) return step;
    if (a != b || b != v) return StepByte;

    TavRangeState& s = c.d.state;
    const int flag = NextFlag(s);
    if (flag < 0) return Fault(c, ZAM_ERROR_RANGE_RUNS);
    int n = 0;
    if (flag == 1) {
        const int nibble = NextNibble(s);
        if (nibble < 0) return Fault(c, ZAM_ERROR_RANGE_RUNS);
        n = nibble * 8;
    }
    if (n > c.pixelsSize - c.outputCount) return Fault(c, ZAM_ERROR_RANGE_OUTPUT);
    std::memset(c.pixels + c.outputCount, a, static_cast<std::size_t>(n));
    c.outputCount += n;
    // A full run of 120 is followed by one symbol of any value; a shorter one
    // goes on while the symbols repeat it, and the first other one ends it.
    if (n == 120) return Step<Tables>(c, v);
    do {
        step = Step<Tables>(c, v);
    } while (step == StepByte && v == a);
    return step;
}

// Up to 50 groups from the decoder's state, which is brought up to date;
// the step that ended the batch.
template <class Tables>
int Batch(TavRangeDecoder& d, const std::uint8_t* window, int windowLength, std::uint8_t* pixels, int pixelsSize) {
    TavRangeState& s = d.state;
    Coder c{d, window, windowLength, s.consumed, s.code, s.range, pixels, pixelsSize, s.outputCount, d.model.context,
            d.model.contexts, d.model.order0};
    int step = StepByte;
    int groups = 0;
    while (groups < TavRangeBatchGroups && step == StepByte) {
        step = Group<Tables>(c);
        ++groups;
    }
    s.groups = groups;
    s.code = c.code;
    s.range = c.range;
    s.consumed = c.position;
    s.outputCount = c.outputCount;
    d.model.context = c.context;
    return step;
}

}  // namespace tavrange
