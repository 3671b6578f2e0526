// The range decoder of coding 0: one batch of groups per call, resumable
// between windows of coded data.
#include "tav/tav_range.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <zamdecoder/zamdecoder.h>

namespace {

constexpr std::uint32_t TavRangeUniformTotal = 257;

// The coder while a call runs: the decoder, the window, the code value and
// the range.
struct TavRangeCoder {
    TavRangeDecoder& d;
    const std::uint8_t* window;
    int windowLength;
    int position;  // next byte of the window
    std::uint32_t code;
    std::uint32_t range;
};

// Decodes one symbol through the escapes: a byte value, TavRangeEnd, or -1
// when the window runs out. mode tells where the byte was found.
int TavRangeSymbol(TavRangeCoder& c, int& mode) {
    TavRangeModel& m = c.d.model;
    const std::uint8_t* context = m.contexts + TavRangeTableBytes * m.context;
    mode = m.mode;
    for (;;) {
        const std::uint8_t* t = mode == TavRangeModeOrder1 ? context : m.order0;
        std::uint32_t total = mode == TavRangeModeUniform ? TavRangeUniformTotal : t[257];
        if (total == 0) total = 1;  // never from our own counting
        while (c.range <= 256) {
            if (c.position >= c.windowLength) return -1;
            c.code = (c.code << 8) | c.window[c.position++];
            c.range <<= 8;
        }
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
                slot = TavRangeFind(t, target);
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

void TavRangeLearn(TavRangeModel& m, int value, int mode) {
    TavRangeCount(m.contexts + TavRangeTableBytes * m.context, TavRangeSlot(value, m.context));
    if (mode <= TavRangeModeOrder0) TavRangeCount(m.order0, value);
    m.mode = TavRangeModeOrder1;
    m.context = value >> 1;
}

// The outcome of decoding, outputting and learning one symbol.
enum : int {
    TavRangeStepByte = 0,
    TavRangeStepEnd = 1,
    TavRangeStepFailed = 2,
};

struct TavRangeOutput {
    std::uint8_t* pixels;
    int pixelsSize;
};

// A failed step: the cause, at the window byte the coder had reached.
int TavRangeFault(TavRangeCoder& c, int cause) {
    c.d.fault = cause;
    c.d.faultOffset = c.d.state.windowOffset + c.position;
    return TavRangeStepFailed;
}

int TavRangeStep(TavRangeCoder& c, const TavRangeOutput& out, int& value) {
    int mode = 0;
    value = TavRangeSymbol(c, mode);
    if (value < 0) return TavRangeFault(c, ZAM_ERROR_RANGE_DATA);
    if (value == TavRangeEnd) return TavRangeStepEnd;
    TavRangeState& s = c.d.state;
    if (s.outputCount >= out.pixelsSize) return TavRangeFault(c, ZAM_ERROR_RANGE_OUTPUT);
    out.pixels[s.outputCount++] = static_cast<std::uint8_t>(value);
    TavRangeLearn(c.d.model, value, mode);
    return TavRangeStepByte;
}

// The next run flag (0 or 1), or -1 past the F flags of the header.
int TavRangeNextFlag(TavRangeState& s) {
    if (s.flagByte * 8 + s.flagBit >= s.flagCount) return -1;
    const int flag = (s.flags[s.flagByte] >> (7 - s.flagBit)) & 1;
    if (++s.flagBit == 8) {
        s.flagBit = 0;
        ++s.flagByte;
    }
    return flag;
}

// The next run-length nibble, or -1 past the M nibbles of the header.
int TavRangeNextNibble(TavRangeState& s) {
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
int TavRangeGroup(TavRangeCoder& c, const TavRangeOutput& out) {
    int a = 0, b = 0, v = 0;
    int step = TavRangeStep(c, out, a);
    if (step != TavRangeStepByte) return step;
    step = TavRangeStep(c, out, b);
    if (step != TavRangeStepByte) return step;
    step = TavRangeStep(c, out, v);
    if (step != TavRangeStepByte) return step;
    if (a != b || b != v) return TavRangeStepByte;

    TavRangeState& s = c.d.state;
    const int flag = TavRangeNextFlag(s);
    if (flag < 0) return TavRangeFault(c, ZAM_ERROR_RANGE_RUNS);
    int n = 0;
    if (flag == 1) {
        const int nibble = TavRangeNextNibble(s);
        if (nibble < 0) return TavRangeFault(c, ZAM_ERROR_RANGE_RUNS);
        n = nibble * 8;
    }
    if (n > out.pixelsSize - s.outputCount) return TavRangeFault(c, ZAM_ERROR_RANGE_OUTPUT);
    std::memset(out.pixels + s.outputCount, a, static_cast<std::size_t>(n));
    s.outputCount += n;
    // A full run of 120 is followed by one symbol of any value; a shorter one
    // goes on while the symbols repeat it, and the first other one ends it.
    if (n == 120) return TavRangeStep(c, out, v);
    do {
        step = TavRangeStep(c, out, v);
    } while (step == TavRangeStepByte && v == a);
    return step;
}

int TavRangeFinish(TavRangeDecoder& d, TavRangeResult* result, int type, int offset, int length) {
    result->type = type;
    result->offset = offset;
    result->length = length;
    if (type == TavRangeFailed || type == TavRangeDone) d.state.phase = TavRangePhase::Start;
    return type;
}

// A failure found before any symbol: the cause at the window's offset.
int TavRangeRefuse(TavRangeDecoder& d, TavRangeResult* result, int cause, int offset) {
    d.fault = cause;
    d.faultOffset = offset;
    return TavRangeFinish(d, result, TavRangeFailed, 0, TavRangeWindowBytes);
}

int TavRangeRead16(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }

void TavRangeClearModel(TavRangeModel& m) {
    std::memset(m.contexts, 0, TavRangeModelBytes);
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
    if (windowLength < 4) return TavRangeRefuse(d, result, ZAM_ERROR_RANGE_DATA, windowLength);
    const int flagCount = TavRangeRead16(window);
    const int nibbleCount = TavRangeRead16(window + 2);
    const int flagBytes = (flagCount + 7) >> 3;
    const int nibbleBytes = (nibbleCount + 1) >> 1;
    const int codeStart = 4 + flagBytes + nibbleBytes;
    if (flagBytes > TavRangeMaxFlagBytes || nibbleBytes > TavRangeMaxNibbleBytes)
        return TavRangeRefuse(d, result, ZAM_ERROR_RANGE_RUNS, 0);
    if (codeStart + 2 > windowLength) return TavRangeRefuse(d, result, ZAM_ERROR_RANGE_DATA, windowLength);
    s.flagCount = flagCount;
    s.nibbleCount = nibbleCount;
    std::memcpy(s.flags, window + 4, static_cast<std::size_t>(flagBytes));
    std::memcpy(s.nibbles, window + 4 + flagBytes, static_cast<std::size_t>(nibbleBytes));
    TavRangeClearModel(d.model);
    s.code = window[codeStart + 1];  // the byte before it is never used
    s.range = 256;
    s.outputCount = 0;
    s.flagByte = s.flagBit = 0;
    s.nibbleByte = s.nibbleLow = 0;
    s.consumed = 0;
    s.windowOffset = codeStart + 2;
    s.phase = TavRangePhase::FreshWindow;
    return TavRangeFinish(d, result, TavRangeNeedData, s.windowOffset, TavRangeWindowBytes);
}

}  // namespace

int TavRangeFind(const std::uint8_t* t, std::uint32_t target) {
#if defined(__SSE2__)
    // Counted sixteen at a time, without a branch to mispredict: t[i] <= target
    // when t[i] minus target saturates to 0. t[0] is counted and taken off.
    const __m128i key = _mm_set1_epi8(static_cast<char>(target));
    const __m128i zero = _mm_setzero_si128();
    __m128i count = zero;
    for (int i = 0; i < 256; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        count = _mm_sub_epi8(count, _mm_cmpeq_epi8(_mm_subs_epu8(v, key), zero));
    }
    const __m128i sums = _mm_sad_epu8(count, zero);
    return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4) - 1;
#else
    int lo = 0;
    for (int step = 128; step > 0; step >>= 1) lo += target >= t[lo + step] ? step : 0;
    return lo;
#endif
}

void TavRangeCount(std::uint8_t* table, int slot) {
#if defined(__SSE2__)
    // Sixteen counts at a time, in the same sixteen-byte pieces TavRangeFind
    // reads, so that its loads are served straight from these stores. Bytes
    // compare as signed after flipping their top bit.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i above = _mm_set1_epi8(static_cast<char>(slot ^ 0x80));
    const __m128i one = _mm_set1_epi8(1);
    const __m128i sixteen = _mm_set1_epi8(16);
    // All sixteen pieces, without a loop exit to mispredict, but the last
    // alone for the context's own pair in slots 254 and 255, which runs hit.
    const int start = slot >= 240 ? 240 : 0;
    __m128i index = _mm_xor_si128(_mm_add_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                               _mm_set1_epi8(static_cast<char>(start))),
                                  flip);
    for (int i = start; i < 256; i += 16) {
        __m128i* p = reinterpret_cast<__m128i*>(table + i);
        const __m128i grow = _mm_and_si128(_mm_cmpgt_epi8(index, above), one);
        _mm_storeu_si128(p, _mm_add_epi8(_mm_loadu_si128(p), grow));
        index = _mm_add_epi8(index, sixteen);
    }
    ++table[256];
    if (table[256] >= 255) {
        const __m128i low7 = _mm_set1_epi8(0x7F);
        for (int i = 0; i < 256; i += 16) {
            __m128i* p = reinterpret_cast<__m128i*>(table + i);
            _mm_storeu_si128(p, _mm_and_si128(_mm_srli_epi16(_mm_loadu_si128(p), 1), low7));
        }
        table[256] >>= 1;
    }
#else
    // No count exceeds c[256] <= 254 before the addition, so adding 1 to every
    // byte of a word never carries into the next byte.
    int i = slot + 1;
    for (; i + 8 <= 257; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, table + i, sizeof word);
        word += 0x0101010101010101u;
        std::memcpy(table + i, &word, sizeof word);
    }
    for (; i <= 256; ++i) ++table[i];
    if (table[256] >= 255)
        for (i = 0; i <= 256; ++i) table[i] >>= 1;
#endif
    table[257] = static_cast<std::uint8_t>(table[256] + 1);
}

int TavRangeSetup(TavRangeDecoder& d, std::uint8_t* workBuffer2, int workBuffer2Size) {
    const bool available = workBuffer2 != nullptr && workBuffer2Size >= TavRangeModelBytes;
    d.model.contexts = available ? workBuffer2 : nullptr;
    return available ? 0 : 1;
}

void TavRangeReset(TavRangeDecoder& d) {
    d.state.phase = TavRangePhase::Start;
    d.state.outputCount = 0;
    d.fault = ZAM_OK;
    d.faultOffset = 0;
}

int TavRangeDecode(TavRangeDecoder& d, const std::uint8_t* window, int windowLength, std::uint8_t* pixels,
                   int pixelsSize, TavRangeResult* result) {
    TavRangeState& s = d.state;
    TavRangeResult unused{};
    if (result == nullptr) result = &unused;
    if (d.model.contexts == nullptr) return TavRangeRefuse(d, result, ZAM_ERROR_RANGE_MODEL, 0);
    if (windowLength > TavRangeWindowBytes) windowLength = TavRangeWindowBytes;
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
        case TavRangePhase::Continuing:
            break;
    }

    TavRangeCoder c{d, window, windowLength, s.consumed, s.code, s.range};
    const TavRangeOutput out{pixels, pixels != nullptr && pixelsSize > 0 ? pixelsSize : 0};
    int step = TavRangeStepByte;
    for (s.groups = 0; s.groups < TavRangeBatchGroups && step == TavRangeStepByte; ++s.groups)
        step = TavRangeGroup(c, out);
    s.code = c.code;
    s.range = c.range;
    s.consumed = c.position;

    if (step == TavRangeStepFailed) return TavRangeFinish(d, result, TavRangeFailed, s.windowOffset, 0);
    if (step == TavRangeStepEnd) return TavRangeFinish(d, result, TavRangeDone, s.windowOffset, 0);
    if (s.consumed < TavRangeRefillAt) {
        s.phase = TavRangePhase::Continuing;
        return TavRangeFinish(d, result, TavRangeYield, s.windowOffset, 0);
    }
    s.windowOffset += s.consumed;
    s.consumed = 0;
    s.phase = TavRangePhase::FreshWindow;
    return TavRangeFinish(d, result, TavRangeNeedData, s.windowOffset, TavRangeWindowBytes);
}
