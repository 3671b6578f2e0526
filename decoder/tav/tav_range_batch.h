// One batch of groups of the range decoder, built over the table routines of
// one instruction set (tav_range_tables.h). Only tav_range.cpp includes it,
// once per set.
#pragma once

#include <cstdint>
#include <cstring>

#include <zamdecoder/zamdecoder.h>

#include "tav/tav_range.h"

namespace tavrange {

constexpr std::uint32_t UniformTotal = 257;

// The coder while a call runs: the decoder, the window, the code value, the
// range and where the output goes.
struct Coder {
    TavRangeDecoder& d;
    const std::uint8_t* window;
    int windowLength;
    int position;  // next byte of the window
    std::uint32_t code;
    std::uint32_t range;
    std::uint8_t* pixels;
    int pixelsSize;
};

// Brings range above 256 before a division. With two bytes left in the window
// the bytes it needs (none, one, or two when range is 1) are shifted in at
// once, without a branch on how many; nearer the end they come one at a time
// so that running out happens at the same byte as always. Range is never 0:
// every interval is at least one r wide and r = range / total is at least 1.
// False when the window runs out.
inline bool Normalise(Coder& c) {
    if (c.position + 2 <= c.windowLength) {
        const std::uint32_t n = static_cast<std::uint32_t>(c.range <= 256) + static_cast<std::uint32_t>(c.range <= 1);
        const std::uint32_t shift = 8 * n;
        const std::uint32_t next = static_cast<std::uint32_t>(c.window[c.position] << 8 | c.window[c.position + 1]);
        c.code = c.code << shift | next >> (16 - shift);
        c.range <<= shift;
        c.position += static_cast<int>(n);
        return true;
    }
    while (c.range <= 256) {
        if (c.position >= c.windowLength) return false;
        c.code = (c.code << 8) | c.window[c.position++];
        c.range <<= 8;
    }
    return true;
}

// Decodes one symbol through the escapes: a byte value, TavRangeEnd, or -1
// when the window runs out. mode tells where the byte was found.
template <class Tables>
int Symbol(Coder& c, int& mode) {
    TavRangeModel& m = c.d.model;
    const std::uint8_t* context = m.contexts + TavRangeTableBytes * m.context;
    mode = m.mode;
    for (;;) {
        const std::uint8_t* t = mode == TavRangeModeOrder1 ? context : m.order0;
        std::uint32_t total = mode == TavRangeModeUniform ? UniformTotal : t[257];
        if (total == 0) total = 1;  // never from our own counting
        if (!Normalise(c)) return -1;
        const std::uint32_t r = TavRangeDivide(c.range, total);
        const std::uint32_t target = c.code / r;
        std::uint32_t low, high;
        int symbol;
        if (mode == TavRangeModeUniform) {
            if (target >= 256) {
                low = 256;
                symbol = 255;
            } else {
                low = target;
                symbol = target == 0 ? TavRangeEnd : static_cast<int>(target) - 1;
            }
            high = low + 1;
        } else if (target >= t[256]) {
            low = t[256];
            high = t[257];
            symbol = TavRangeEscape;
        } else {
            // The context's own pair sits in slots 254 and 255: runs of a
            // value find it at once.
            int slot;
            if (mode == TavRangeModeOrder1 && target >= t[255])
                slot = 255;
            else if (mode == TavRangeModeOrder1 && target >= t[254])
                slot = 254;
            else
                slot = Tables::Find(t, target);
            low = t[slot];
            high = t[slot + 1];
            symbol = mode == TavRangeModeOrder1 ? TavRangeSlot(slot, m.context) : slot;
        }
        c.range = r * (high - low);
        c.code -= r * low;
        if (symbol != TavRangeEscape) return symbol;
        --mode;
    }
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
    int mode = 0;
    value = Symbol<Tables>(c, mode);
    if (value < 0) return Fault(c, ZAM_ERROR_RANGE_DATA);
    if (value == TavRangeEnd) return StepEnd;
    TavRangeState& s = c.d.state;
    if (s.outputCount >= c.pixelsSize) return Fault(c, ZAM_ERROR_RANGE_OUTPUT);
    c.pixels[s.outputCount++] = static_cast<std::uint8_t>(value);
    TavRangeModel& m = c.d.model;
    Tables::Count(m.contexts + TavRangeTableBytes * m.context, TavRangeSlot(value, m.context));
    if (mode <= TavRangeModeOrder0) Tables::Count(m.order0, value);
    m.mode = TavRangeModeOrder1;
    m.context = value >> 1;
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
    if (n > c.pixelsSize - s.outputCount) return Fault(c, ZAM_ERROR_RANGE_OUTPUT);
    std::memset(c.pixels + s.outputCount, a, static_cast<std::size_t>(n));
    s.outputCount += n;
    // A full run of 120 is followed by one symbol of any value; a shorter one
    // goes on while the symbols repeat it, and the first other one ends it.
    if (n == 120) return Step<Tables>(c, v);
    do {
        step = Step<Tables>(c, v);
    } while (step == StepByte && v == a);
    return step;
}

// Up to 50 groups; the step that ended the batch.
template <class Tables>
int Batch(Coder& c) {
    TavRangeState& s = c.d.state;
    int step = StepByte;
    for (s.groups = 0; s.groups < TavRangeBatchGroups && step == StepByte; ++s.groups) step = Group<Tables>(c);
    return step;
}

}  // namespace tavrange
