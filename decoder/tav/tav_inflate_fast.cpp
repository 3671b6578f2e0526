// The inflater's fast loop: whole symbols without checks per bit.
//
// The bit buffer is refilled with a word load whenever a step begins, so it
// holds 56 bits or more: up to three literals, or a length and a distance
// with their extra bits (48), per step. A refill takes only whole
// bytes, but the word it loads puts the next byte's bits above the count as
// well; later refills OR the same bits over them. So every bit of the buffer
// is input in order, and the next step's entry is looked up as soon as a
// symbol is taken, while the copy of the one before runs.
#include "tav/tav_inflate_bits.h"

namespace {

// Input left for a step's refill, which loads a word.
constexpr std::ptrdiff_t TavFastInput = 8;
// Output room a step may need besides a back-reference's length: its word
// and block stores pass its end by 46 bytes at most, or write 48 bytes in
// all for a short one. Three literals fit in it too.
constexpr std::uint32_t TavFastSlack = 48;

// Words as little-endian numbers, whatever the machine's order.
inline std::uint64_t TavLittleEndian(std::uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_bswap64(v);
#else
    return v;
#endif
}

inline void TavCopyWord(std::uint8_t* dst, const std::uint8_t* src) {
    std::uint64_t w;
    std::memcpy(&w, src, 8);
    std::memcpy(dst, &w, 8);
}

// A back-reference into plain output with room for TavFastSlack - 2 bytes
// past its end; returns how far its stores reached.
inline std::uint8_t* TavCopyMatch(std::uint8_t* out, std::uint32_t length, std::uint32_t distance) {
    const std::uint8_t* src = out - distance;
    std::uint8_t* const end = out + length;
    if (distance >= 48 || distance == 8) {
        // Words, not blocks: a word load is more often inside one earlier
        // store still in flight, which can hand it over (at distance 8,
        // always the one just made). Most references are short: five words
        // without a test.
        TavCopyWord(out, src);
        TavCopyWord(out + 8, src + 8);
        TavCopyWord(out + 16, src + 16);
        TavCopyWord(out + 24, src + 24);
        TavCopyWord(out + 32, src + 32);
        out += 40;
        src += 40;
        while (out < end) {
            TavCopyWord(out, src);
            TavCopyWord(out + 8, src + 8);
            TavCopyWord(out + 16, src + 16);
            TavCopyWord(out + 24, src + 24);
            out += 32;
            src += 32;
        }
        return out;
    }
    if (distance >= 16) {
        // A pattern of 16 to 47 bytes: blocks loaded from before the output,
        // stored every `distance` bytes, so that no load waits for a store of
        // this copy.
        std::uint8_t a[16], b[16], c[16];
        std::memcpy(a, src, 16);
        std::memcpy(b, src + 16, 16);
        std::memcpy(c, out - 16, 16);
        std::uint8_t* o = out;
        do {
            std::memcpy(o, a, 16);
            if (distance > 32) std::memcpy(o + 16, b, 16);
            std::memcpy(o + distance - 16, c, 16);
            o += distance;
        } while (o < end);
        return o;
    }
    if (distance > 8) {
        // A pattern of 9 to 15 bytes: built in two words from bytes already
        // written, then stored every `distance` bytes.
        std::uint64_t first, last;
        std::memcpy(&first, src, 8);
        std::memcpy(&last, out - 8, 8);
        const unsigned over = 8 * (distance - 8);
        const std::uint64_t second =
            TavLittleEndian(TavLittleEndian(last) >> (64 - over) | TavLittleEndian(first) << over);
        std::uint8_t* o = out;
        do {
            std::memcpy(o, &first, 8);
            std::memcpy(o + 8, &second, 8);
            o += distance;
        } while (o < end);
        return o + 16 - distance;
    }
    if (distance == 1) {
        // A run of one byte, in blocks that may pass its end.
        std::uint8_t run[16];
        std::memset(run, *src, 16);
        std::uint8_t* o = out;
        do {
            std::memcpy(o, run, 16);
            std::memcpy(o + 16, run, 16);
            o += 32;
        } while (o < end);
        return o;
    }
    // A pattern of 2 to 7 bytes: its first word byte by byte, then words
    // loaded a whole number of patterns back, 8 bytes or more.
    static constexpr std::uint8_t span[8] = {0, 0, 8, 9, 8, 10, 12, 14};
    for (int i = 0; i < 8; ++i) out[i] = src[i];
    const std::uint8_t* from = out + 8 - span[distance];
    std::uint8_t* o = out + 8;
    while (o < end) {
        TavCopyWord(o, from);
        o += 8;
        from += 8;
    }
    return o;
}

// A back-reference in the ring, exactly (bytes past it are history still in
// use), its source and destination both clear of the seam.
inline void TavCopyRing(std::uint8_t* out, const std::uint8_t* src, std::uint32_t length, std::uint32_t distance) {
    std::uint8_t* const end = out + length;
    if (distance >= 8) {
        while (end - out >= 8) {
            TavCopyWord(out, src);
            out += 8;
            src += 8;
        }
        while (out < end) *out++ = *src++;
    } else if (distance == 1) {
        std::memset(out, *src, length);
    } else {
        while (out < end) *out++ = *src++;
    }
}

// The low n bits of v (n below 64): one bzhi where the caller knows the
// processor has it, which also reads n from the low byte of a wider word.
template <bool Bmi2>
[[gnu::always_inline]] inline std::uint64_t TavLowBits(std::uint64_t v, std::uint64_t n) {
#if defined(__x86_64__) && defined(__GNUC__)
    if constexpr (Bmi2) {
        std::uint64_t r;
        asm("bzhi %2, %1, %0" : "=r"(r) : "rm"(v), "r"(n));
        return r;
    }
#endif
    return v & TavMask(static_cast<unsigned>(n & 0xff));
}

template <bool Ring, bool Bmi2>
[[gnu::always_inline]] inline void TavFastLoop(TavInflater& s, std::uint32_t target) {
    if (s.inEnd - s.in < TavFastInput || s.distBits != TavDistTableBits) return;
    std::uint8_t* const base = s.out;
    std::uint8_t* out;
    std::uint8_t* outEnd;    // the loop runs while out is below it
    std::uint8_t* writeEnd;  // no store passes it
    if constexpr (Ring) {
        // Ring copies are exact: a reference fits if its length does.
        const std::uint32_t at = s.total & (TavInflateRingBytes - 1);
        if (at + 3 > TavInflateRingBytes) return;
        std::uint32_t stop = TavInflateRingBytes - 3;
        // A step may write three literals after the test, and may not pass
        // the target with them.
        const std::uint32_t wanted = target > s.total ? target - s.total : 0;
        if (wanted <= 2) return;
        if (wanted - 2 < stop - at) stop = at + wanted - 2;
        out = base + at;
        outEnd = base + stop;
        writeEnd = base + TavInflateRingBytes;
    } else {
        const std::uint32_t end = target < s.outSize ? target : s.outSize;
        if (end < TavFastSlack || s.total >= end - TavFastSlack) return;
        out = base + s.total;
        outEnd = base + (end - TavFastSlack);
        writeEnd = base + end;
    }
    if (out >= outEnd) return;
    std::uint8_t* const outStart = out;
    const std::uint32_t totalStart = s.total;
    const std::uint8_t* in = s.in;
    const std::uint8_t* const inLast = s.inEnd - TavFastInput;
    std::uint64_t bits = s.bitBuffer;
    unsigned count = static_cast<unsigned>(s.bitCount);
    // One pointer for both tables: the distance table lies TavDistTableOffset
    // entries after the literal one.
    const std::uint32_t* const lit = s.litTable;
    const std::uint64_t litMask = TavMask(s.litBits);
    constexpr unsigned distBits = TavDistTableBits;
    constexpr std::uint64_t distMask = TavMask(distBits);

    // Shifts by an entry's counts, which are below 64.
    const auto refill = [&] {
        bits |= TavLoad64(in) << (count & 63);
        in += 7 - ((count >> 3) & 7);
        count |= 56;
    };
    // Only the low byte of count is kept exact: taking a whole entry from it
    // takes its bits from that byte.
    const auto take = [&](std::uint32_t entry) {
        bits >>= entry & 63;
        count -= entry;
    };
    // A length or distance: the entry's base and its extra bits.
    // Its code bits, bits 8-11, are the low six bits of entry >> 8 (the
    // kind above them is 0).
    const auto valueOf = [](std::uint32_t entry, std::uint64_t from) {
        return TavEntryValue(entry) + static_cast<std::uint32_t>(TavLowBits<Bmi2>(from, entry) >> ((entry >> 8) & 63));
    };
    // The entry under a subtable link, its bits counted from the code's start.
    const auto follow = [&](std::uint32_t link, unsigned tableBits) {
        return lit[TavEntryValue(link) + ((bits >> tableBits) & TavMask(TavEntryCodeBits(link)))] +
               (tableBits << 8 | tableBits);
    };

    refill();
    std::uint32_t e = lit[bits & litMask];
    for (;;) {
        if (e & TavEntryLiteralFlag) {
            // 56 bits in hand: three literals and the next entry's index.
            take(e);
            *out++ = static_cast<std::uint8_t>(TavEntryValue(e));
            e = lit[bits & litMask];
            if (e & TavEntryLiteralFlag) {
                take(e);
                *out++ = static_cast<std::uint8_t>(TavEntryValue(e));
                e = lit[bits & litMask];
                if (e & TavEntryLiteralFlag) {
                    take(e);
                    *out++ = static_cast<std::uint8_t>(TavEntryValue(e));
                    e = lit[bits & litMask];
                }
            }
        } else if (!(e & TavEntryExceptionalFlag)) {
            // A length and its distance, 48 bits at most: decoded whole
            // before any is taken, so that a break leaves the buffer as it was.
            const std::uint32_t length = valueOf(e, bits);
            const std::uint64_t rest = bits >> (e & 63);
            std::uint32_t d = lit[TavDistTableOffset + (rest & distMask)];
            if (d & TavEntryExceptionalFlag) {
                if (TavEntryKind(d) != TavKindSub) break;
                d = lit[TavDistTableOffset + TavEntryValue(d) + ((rest >> distBits) & TavMask(TavEntryCodeBits(d)))] +
                    (distBits << 8 | distBits);
                if (d & TavEntryExceptionalFlag) break;
            }
            const std::uint32_t distance = valueOf(d, rest);
            const std::uint8_t* src = out - distance;
            if constexpr (Ring) {
                if (length > static_cast<std::uint32_t>(writeEnd - out) ||
                    distance > totalStart + static_cast<std::uint32_t>(out - outStart))
                    break;
                if (src < base) {
                    src += TavInflateRingBytes;
                    if (src + length > base + TavInflateRingBytes) break;
                }
            } else {
                // Room up to the end, which lies TavFastSlack past outEnd.
                if (length > static_cast<std::uint32_t>(outEnd - out) + 2 ||
                    distance > static_cast<std::uint32_t>(out - base))
                    break;
            }
            bits = rest >> (d & 63);
            count -= e + d;
            // Taken here, so that the entries need no register during the
            // copy (which the next one, looked up now, does).
            asm("" : "+r"(count));
            e = lit[bits & litMask];
            if constexpr (Ring)
                TavCopyRing(out, src, length, distance);
            else
                TavCopyMatch(out, length, distance);
            out += length;
        } else {
            // A longer code goes round again as its subtable entry; the end
            // of the block and bad symbols are the careful path's.
            if (TavEntryKind(e) != TavKindSub) break;
            e = follow(e, s.litBits);
            if (e & TavEntryExceptionalFlag) break;
        }
        if (in > inLast || out >= outEnd) break;
        refill();
    }

    count &= 0xff;
    s.in = in;
    s.bitCount = static_cast<int>(count);
    s.bitBuffer = bits & TavMask(count);
    s.total = totalStart + static_cast<std::uint32_t>(out - outStart);
    if constexpr (!Ring) {
        // Stores past a reference's end reach 46 bytes past it at most.
        const auto written = static_cast<std::uint32_t>(
            (writeEnd - out > std::ptrdiff_t{TavFastSlack - 2} ? out + (TavFastSlack - 2) : writeEnd) - base);
        if (written > s.dirtyEnd) s.dirtyEnd = written;
    }
}

// Where the processor has BMI2, the same loop compiled for it: its shifts
// by a count in a register and its masks of n low bits are one instruction
// each, which a loop of shifts and masks feels.
#if defined(__x86_64__) && defined(__GNUC__)
#define TAV_INFLATE_BMI2 1
[[gnu::target("bmi2")]] void TavFastLoopBmi2(TavInflater& s, std::uint32_t end) { TavFastLoop<false, true>(s, end); }
[[gnu::target("bmi2")]] void TavFastLoopRingBmi2(TavInflater& s, std::uint32_t target) {
    TavFastLoop<true, true>(s, target);
}
#endif

}  // namespace

void TavInflateFast(TavInflater& s, std::uint32_t end) {
#ifdef TAV_INFLATE_BMI2
    if (__builtin_cpu_supports("bmi2")) return TavFastLoopBmi2(s, end);
#endif
    TavFastLoop<false, false>(s, end);
}

void TavInflateFastRing(TavInflater& s, std::uint32_t target) {
#ifdef TAV_INFLATE_BMI2
    if (__builtin_cpu_supports("bmi2")) return TavFastLoopRingBmi2(s, target);
#endif
    TavFastLoop<true, false>(s, target);
}
