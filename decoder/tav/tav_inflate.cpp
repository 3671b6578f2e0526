/*
 * Decompresses zlib-wrapped deflate data piece by piece, keeping all it needs to go on in a
 * TavInflater, so that a call that runs out of input can be followed by one with the next piece.
 * TavInflaterStart sets that state up, a feed hands over input, and TavInflaterRun steps through
 * the modes from zlib header over the blocks to the trailer. Compressed blocks go to
 * TavDecodeCodes, which leaves the bulk to TavFastLoop and takes the rest symbol by symbol.
 * TavLoadSharedCodes fills a set of codes that the type 2 blocks of TavInflateImage then use.
 */
#include "tav/tav_inflate.h"

#include <cstring>

#include <zamdecoder/zamdecoder.h>

#include "tav/tav_huffman.h"

namespace {

constinit const TavFixedCodes tavFixedCodes = TavMakeFixedCodes();

// The places in s.lengths that the code-length code's 3-bit lengths go to, in the order they
// arrive. A definition may stop early: with hclen 4 only symbols 16, 17, 18 and 0 get a length,
// and the rest keep the zeros set before.
constexpr std::uint8_t tavCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                 11, 4,  12, 3, 13, 2, 14, 1, 15};

// The low n bits set: 0 for n = 0, 0xff for n = 8. n must stay below 64, since a shift by the full
// width is undefined; the bit count never passes 63, which keeps its own mask within that.
constexpr std::uint64_t TavMask(unsigned n) { return (std::uint64_t{1} << n) - 1; }

// Reads 8 bytes from any address, p[0] as the lowest byte, so that earlier input always ends up in
// lower bits. The caller must make sure all 8 bytes are there, even if it will count fewer of
// them.
inline std::uint64_t TavLoad64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

// Takes whole bytes into the bit buffer while it has room for one more: a
// word at a time while the piece has one. Bits above the count stay zero
// (stored blocks take bytes from s.in past the buffer).
inline void TavPull(TavInflater& s) {
    // Eight bytes are loaded but only those that fit whole are counted. With 13 bits held, (63 -
    // 13) >> 3 = 6 bytes are taken, and 13 | 56 = 61 = 13 + 48 is the new count. The mask then
    // removes the part of the seventh byte that came along, as that byte is still to be read from
    // s.in.
    if (s.inEnd - s.in >= 8) {
        s.bitBuffer |= TavLoad64(s.in) << s.bitCount;
        s.in += (63 - s.bitCount) >> 3;
        s.bitCount |= 56;
        s.bitBuffer &= TavMask(static_cast<unsigned>(s.bitCount));
        return;
    }
    while (s.bitCount < 56 && s.in < s.inEnd) {
        s.bitBuffer |= static_cast<std::uint64_t>(*s.in++) << s.bitCount;
        s.bitCount += 8;
    }
}

// n may not exceed the bits held: the count would go negative and later shifts by it would be
// undefined.
inline void TavDrop(TavInflater& s, unsigned n) {
    s.bitBuffer >>= n;
    s.bitCount -= static_cast<int>(n);
}

// Pulls and tells whether n bits are there.
inline bool TavHave(TavInflater& s, int n) {
    // On false nothing has been taken, so the mode can return NeedInput and ask again for the same
    // field when more input is fed. A pull ends with 56 bits or more unless the input runs out,
    // well over the 32 bits that are the most asked for here.
    if (s.bitCount < n) TavPull(s);
    return s.bitCount >= n;
}

// Does not know how many bits are really held. Missing ones read as zeros, so a caller near the
// end of its input must compare the entry's bit count with its own before it trusts the entry.
inline std::uint32_t TavLookup(const std::uint32_t* table, unsigned tableBits, std::uint64_t bits) {
    std::uint32_t e = table[bits & TavMask(tableBits)];
    if (TavEntryKind(e) == TavKindSub)
        e = table[TavEntryValue(e) + ((bits >> tableBits) & TavMask(TavEntryExtra(e)))];
    return e;
}

// Returns Failed so that callers can record the fault and leave in one statement. The Failed mode
// is lasting: TavInflaterRun returns at once from then on, until TavInflaterStart is called.
TavInflateStop TavFault(TavInflater& s, int fault) {
    s.fault = fault;
    s.mode = TavInflateMode::Failed;
    return TavInflateStop::Failed;
}

inline void TavPut(TavInflater& s, std::uint8_t byte) {
    // total counts all bytes ever written and is never wrapped to the ring itself. Masking it
    // gives the place in the ring, which holds only while TavInflateRingBytes is a power of two.
    s.out[s.ring ? (s.total & (TavInflateRingBytes - 1)) : s.total] = byte;
    ++s.total;
}

// A back-reference one byte at a time, for the ring's seams.
void TavCopySlow(TavInflater& s, std::uint32_t length, std::uint32_t distance) {
    // Strictly forward and bytewise, because source and destination overlap when the distance is
    // shorter than the length: distance 3 and length 7 after "abc" must give "abcabca", reading
    // bytes this same copy wrote. The caller has checked that distance is at most total.
    if (!s.ring) {
        std::uint8_t* dst = s.out + s.total;
        const std::uint8_t* src = dst - distance;
        for (std::uint32_t i = 0; i < length; ++i) dst[i] = src[i];
        s.total += length;
        return;
    }
    constexpr std::uint32_t mask = TavInflateRingBytes - 1;
    for (std::uint32_t i = 0; i < length; ++i) {
        // Both places are masked for each byte, so source and destination may cross the ring's end
        // independently of each other.
        s.out[s.total & mask] = s.out[(s.total - distance) & mask];
        ++s.total;
    }
}

// ---- the fast loop ----

// Words as little-endian numbers, whatever the machine's order.
inline std::uint64_t TavLittleEndian(std::uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_bswap64(v);
#else
    return v;
#endif
}

// The whole block is loaded before any of it is stored, so the two ranges may touch or overlap,
// and neither address needs to be aligned.
inline void TavCopy16(std::uint8_t* dst, const std::uint8_t* src) {
    std::uint8_t block[16];
    std::memcpy(block, src, 16);
    std::memcpy(dst, block, 16);
}

inline void TavCopyWord(std::uint8_t* dst, const std::uint8_t* src) {
    std::uint64_t w;
    std::memcpy(&w, src, 8);
    std::memcpy(dst, &w, 8);
}

// While at least this much input is left, a step may refill twice; each
// refill gives 56 bits, enough for a length and a distance with their extra
// bits (48 at most).
constexpr std::ptrdiff_t TavFastInput = 16;
// Output room a fast step may need besides a back-reference's length: its
// word and block stores pass its end by 46 bytes at most, or write 48 bytes
// in all for a short one. Three literals fit in it too.
constexpr std::uint32_t TavFastSlack = 48;

// Decodes whole symbols while input and output have room; leaves anything
// unusual (end of block, bad symbols, references too far) to the careful path
// with nothing of it taken. Ring: exact copies (bytes past a reference are
// history still in use), and references whose source crosses the ring's seam
// are left to the careful path too.
template <bool Ring>
void TavFastLoop(TavInflater& s, std::uint32_t target) {
    // Also keeps the pointer inLast, formed below, from lying before the input.
    if (s.inEnd - s.in < TavFastInput) return;
    std::uint8_t* const base = s.out;
    std::uint8_t* out;
    std::uint8_t* outEnd;    // the loop runs while out is below it
    std::uint8_t* writeEnd;  // no store passes it
    if constexpr (Ring) {
        // Ring copies are exact: a reference fits if its length does.
        const std::uint32_t at = s.total & (TavInflateRingBytes - 1);
        // Without this test stop - at below would wrap to a huge number when at is within the last
        // two bytes of the ring, and the loop would write past its end. The careful path takes the
        // few symbols up to the seam.
        if (at + 3 > TavInflateRingBytes) return;
        std::uint32_t stop = TavInflateRingBytes - 3;
        const std::uint32_t wanted = target > s.total ? target - s.total : 0;
        if (wanted < stop - at) stop = at + wanted;
        out = base + at;
        outEnd = base + stop;
        writeEnd = base + TavInflateRingBytes;
    } else {
        const std::uint32_t end = target < s.outSize ? target : s.outSize;
        // The first half guards the subtraction in the second. With 100 bytes of output, symbols
        // are started here only at offsets below 52; the last 48 bytes are left to the careful
        // path, which writes exactly.
        if (end < TavFastSlack || s.total >= end - TavFastSlack) return;
        out = base + s.total;
        outEnd = base + (end - TavFastSlack);
        writeEnd = base + end;
    }
    std::uint8_t* const outStart = out;
    const std::uint32_t totalStart = s.total;
    const std::uint8_t* in = s.in;
    const std::uint8_t* const inLast = s.inEnd - TavFastInput;
    // State is held in locals while the loop runs and is written back after it, so s.in, s.total
    // and the bit buffer are out of date until then.
    std::uint64_t bits = s.bitBuffer;
    unsigned count = static_cast<unsigned>(s.bitCount);
    const std::uint32_t* const lit = s.litTable;
    const std::uint32_t* const dist = s.distTable;
    const unsigned litBits = s.litBits, distBits = s.distBits;
    std::uint8_t* dirty = out;  // how far words past a reference's end have written

    while (in <= inLast && out < outEnd) {
        // The refill of TavPull without its mask. The bits left above count belong to the byte at
        // in, so the next refill only ORs the same values over them. They are cleared once, when
        // the state is written back.
        bits |= TavLoad64(in) << count;
        in += (63 - count) >> 3;
        count |= 56;

        // Up to three literals per refill: 45 bits at most. The end is
        // checked after each, as between any two symbols.
        std::uint32_t e = TavLookup(lit, litBits, bits);
        if (TavEntryKind(e) == TavKindLiteral) {
            *out++ = static_cast<std::uint8_t>(TavEntryValue(e));
            bits >>= TavEntryBits(e);
            count -= TavEntryBits(e);
            // Going back to the loop's head tests both limits again, with the literal already
            // taken and the state consistent.
            if (out >= outEnd) continue;
            e = TavLookup(lit, litBits, bits);
            if (TavEntryKind(e) == TavKindLiteral) {
                *out++ = static_cast<std::uint8_t>(TavEntryValue(e));
                bits >>= TavEntryBits(e);
                count -= TavEntryBits(e);
                if (out >= outEnd) continue;
                e = TavLookup(lit, litBits, bits);
                if (TavEntryKind(e) == TavKindLiteral) {
                    *out++ = static_cast<std::uint8_t>(TavEntryValue(e));
                    bits >>= TavEntryBits(e);
                    count -= TavEntryBits(e);
                    continue;
                }
            }
            // e was looked up with at least 26 bits in hand, all of its code;
            // a refill adds bits above them and leaves it valid.
            if (count < 48) {
                bits |= TavLoad64(in) << count;
                in += (63 - count) >> 3;
                count |= 56;
            }
        }
        // Anything but a length ends the loop here with its bits still in the buffer, so that
        // TavDecodeCodes looks the same symbol up again and deals with it.
        if (TavEntryKind(e) != TavKindBase) break;
        unsigned used = TavEntryBits(e);
        const std::uint32_t length =
            TavEntryValue(e) + static_cast<std::uint32_t>((bits >> used) & TavMask(TavEntryExtra(e)));
        used += TavEntryExtra(e);
        const std::uint32_t d = TavLookup(dist, distBits, bits >> used);
        if (TavEntryKind(d) != TavKindBase) break;
        used += TavEntryBits(d);
        const std::uint32_t distance =
            TavEntryValue(d) + static_cast<std::uint32_t>((bits >> used) & TavMask(TavEntryExtra(d)));
        used += TavEntryExtra(d);

        const std::uint8_t* src;
        if constexpr (Ring) {
            if (length > static_cast<std::uint32_t>(writeEnd - out)) break;
        } else {
            // Checked before the reference is taken. The copies below may write up to 46 bytes
            // past its end, so a length of 10 needs 56 bytes of room up to writeEnd.
            if (length + (TavFastSlack - 2) > static_cast<std::uint32_t>(writeEnd - out)) break;
        }
        if constexpr (Ring) {
            // s.total stands still during the loop, so the bytes written so far are the total at
            // its start plus what has been put out since. The test refuses sources from before the
            // first byte of the stream.
            if (distance > totalStart + static_cast<std::uint32_t>(out - outStart)) break;
            src = out - distance;
            // The source lies before the ring's start, so it continues at the ring's far end.
            // Moved there it must fit in one piece, since the copies below run straight on and
            // would read past the buffer.
            if (src < base) {
                src += TavInflateRingBytes;
                if (src + length > base + TavInflateRingBytes) break;
            }
        } else {
            if (distance > static_cast<std::uint32_t>(out - base)) break;
            src = out - distance;
        }
        // The reference is taken only now. Each break above leaves its bits in place, and a new
        // test that may give up on a reference has to come before this line.
        bits >>= used;
        count -= used;

        std::uint8_t* const end = out + length;
        // The distance decides the copy. A load must not reach bytes that this copy has yet to
        // write, so blocks of 16 need a distance of at least 16 and words one of at least 8.
        // Shorter distances go bytewise, apart from 1, which is a fill.
        if (distance >= 8) {
            if constexpr (Ring) {
                // Words only while eight bytes are left, then single bytes. In the ring, the bytes
                // after the end are the oldest history, which later references may still read.
                while (end - out >= 8) {
                    std::uint64_t w;
                    std::memcpy(&w, src, 8);
                    std::memcpy(out, &w, 8);
                    out += 8;
                    src += 8;
                }
                while (out < end) *out++ = *src++;
            } else if (distance >= 16 && distance < 48) {
                // A pattern of 16 to 47 bytes: blocks loaded from before the
                // output, stored every `distance` bytes, so that no load
                // waits for a store of this copy.
                std::uint8_t a[16], b[16], c[16];
                // a and c are the first and last 16 bytes of the pattern and cover up to 32 bytes
                // between them; b fills the middle of longer ones. For distance 20 and length 50,
                // the passes start at 0, 20 and 40, each writing 0-15 and 4-19 of its stretch, and
                // the last store ends at 60, ten bytes past the reference.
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
                if (o > dirty) dirty = o;
                out = end;
            } else if (distance >= 48) {
                // Most references are short: three blocks of 16 without a test.
                TavCopy16(out, src);
                TavCopy16(out + 16, src + 16);
                TavCopy16(out + 32, src + 32);
                out += 48;
                src += 48;
                // Runs only for lengths over 48; shorter references already have out at or past
                // end.
                while (out < end) {
                    TavCopy16(out, src);
                    out += 16;
                    src += 16;
                }
                if (out > dirty) dirty = out;
                out = end;
            } else if (distance > 8) {
                // A pattern of 9 to 15 bytes: built in two words from bytes
                // already written, then stored every `distance` bytes, so
                // that no load waits for a store still in flight.
                std::uint64_t first, last;
                std::memcpy(&first, src, 8);
                std::memcpy(&last, out - 8, 8);
                // second is the pattern's bytes from the ninth on, followed by its start again.
                // For distance 10, over is 16: the top two bytes of last give pattern bytes 8 and
                // 9, and first moved up by two bytes gives 0 to 5 after them. Distance 8 must not
                // come here, as it would shift by 64.
                const unsigned over = 8 * (distance - 8);
                const std::uint64_t second = TavLittleEndian(
                    TavLittleEndian(last) >> (64 - over) | TavLittleEndian(first) << over);
                std::uint8_t* o = out;
                do {
                    std::memcpy(o, &first, 8);
                    std::memcpy(o + 8, &second, 8);
                    o += distance;
                } while (o < end);
                // o has already moved on, so the last store ended at o - distance + 16. For
                // distance 10 and length 25 the passes start at 0, 10 and 20, o ends at 30 and the
                // stores at 36.
                if (o + 16 - distance > dirty) dirty = o + 16 - distance;
                out = end;
            } else {
                // Distance 8 exactly: each word loaded is the one stored just before it, so the
                // stores must stay in this order. Five words go without a test, enough for lengths
                // up to 40.
                TavCopyWord(out, src);
                TavCopyWord(out + 8, src + 8);
                TavCopyWord(out + 16, src + 16);
                TavCopyWord(out + 24, src + 24);
                TavCopyWord(out + 32, src + 32);
                out += 40;
                src += 40;
                while (out < end) {
                    TavCopyWord(out, src);
                    out += 8;
                    src += 8;
                }
                if (out > dirty) dirty = out;
                out = end;
            }
        } else if (distance == 1) {
            if constexpr (Ring) {
                std::memset(out, *src, length);
            } else {
                // A run of one byte, in words that may pass its end.
                const std::uint64_t w = *src * 0x0101010101010101ull;
                std::uint8_t* o = out;
                do {
                    std::memcpy(o, &w, 8);
                    o += 8;
                } while (o < end);
                if (o > dirty) dirty = o;
            }
            out = end;
        } else {
            while (out < end) *out++ = *src++;
        }
    }

    // Gives the state back in the form the careful path expects, with no bits above the count. In
    // the ring, out may have come to stand just past the buffer; total is then a multiple of the
    // ring's size, and masking it leads back to the start.
    s.in = in;
    s.bitCount = static_cast<int>(count);
    s.bitBuffer = bits & TavMask(count);
    s.total = totalStart + static_cast<std::uint32_t>(out - outStart);
    if constexpr (!Ring) {
        // Keeps the furthest reach over all runs of the loop, since a later run may overshoot less
        // than an earlier one. The trailer clears what still lies beyond the decoded end.
        const auto dirtyEnd = static_cast<std::uint32_t>(dirty - base);
        if (dirtyEnd > s.dirtyEnd) s.dirtyEnd = dirtyEnd;
    }
}

// ---- one symbol at a time ----

TavInflateStop TavDecodeCodes(TavInflater& s, std::uint32_t target, std::uint32_t hardEnd) {
    for (;;) {
        if (s.total >= target) return TavInflateStop::Reached;
        // The fast loop may pass a soft target but never a hard end; the
        // ring's only hard end is the final check's, which allows nothing.
        if (!s.ring)
            TavFastLoop<false>(s, target < hardEnd ? target : hardEnd);
        else if (hardEnd == ~0u)
            TavFastLoop<true>(s, target);
        if (s.total >= target) return TavInflateStop::Reached;

        TavPull(s);
        const std::uint32_t e = TavLookup(s.litTable, s.litBits, s.bitBuffer);
        const unsigned n = TavEntryBits(e);
        // Bits not yet there read as zeros, so the entry means something only if the buffer holds
        // all the bits it asks for. With 6 bits held and an entry of 9, nothing is taken and the
        // lookup is made afresh after the next feed.
        if (static_cast<int>(n) > s.bitCount) return TavInflateStop::NeedInput;
        switch (TavEntryKind(e)) {
            case TavKindLiteral:
                // Fullness is tested only by symbols that write. Output that is exactly full can
                // therefore still read its end-of-block symbol and go on to the trailer.
                if (s.total >= hardEnd) return TavInflateStop::Full;
                TavDrop(s, n);
                TavPut(s, static_cast<std::uint8_t>(TavEntryValue(e)));
                break;
            case TavKindEnd:
                TavDrop(s, n);
                s.mode = s.finalBlock ? TavInflateMode::Trailer : TavInflateMode::BlockHeader;
                return TavInflateStop::Ended;  // of the block; the caller goes on
            case TavKindBase: {
                unsigned used = n + TavEntryExtra(e);
                if (static_cast<int>(used) > s.bitCount) return TavInflateStop::NeedInput;
                const std::uint32_t length =
                    TavEntryValue(e) + static_cast<std::uint32_t>((s.bitBuffer >> n) & TavMask(TavEntryExtra(e)));
                const std::uint32_t d = TavLookup(s.distTable, s.distBits, s.bitBuffer >> used);
                const unsigned dn = TavEntryBits(d);
                if (static_cast<int>(used + dn) > s.bitCount) return TavInflateStop::NeedInput;
                if (TavEntryKind(d) != TavKindBase) return TavFault(s, ZAM_ERROR_DISTANCE_SYMBOL);
                const unsigned all = used + dn + TavEntryExtra(d);
                if (static_cast<int>(all) > s.bitCount) return TavInflateStop::NeedInput;
                const std::uint32_t distance =
                    TavEntryValue(d) +
                    static_cast<std::uint32_t>((s.bitBuffer >> (used + dn)) & TavMask(TavEntryExtra(d)));
                // total also counts bytes the ring has since overwritten, so this refuses just
                // those references that reach before the first byte of the stream.
                if (distance > s.total) return TavFault(s, ZAM_ERROR_DISTANCE_TOO_FAR);
                // Written as a subtraction because total + length could overflow when hardEnd is
                // near the top of the range. It relies on total not being past hardEnd.
                if (hardEnd - s.total < length) return TavInflateStop::Full;
                TavDrop(s, all);
                TavCopySlow(s, length, distance);
                break;
            }
            case TavKindBad:
                if (!s.tolerant) return TavFault(s, ZAM_ERROR_LITERAL);
                // Tolerated in PNG data: the symbol gives a zero byte.
                if (s.total >= hardEnd) return TavInflateStop::Full;
                TavDrop(s, n);
                ++s.badLiterals;
                TavPut(s, 0);
                break;
            default:
                return TavFault(s, ZAM_ERROR_CODE_LENGTHS);
        }
    }
}

// The code lengths while the piece holds whole words: a refill gives 56 bits
// or more, enough for four symbols of at most 14 bits with their repeat
// counts. Stops with the rest to the careful loop; false on a bad repeat.
bool TavReadLengthsFast(TavInflater& s, int all) {
    const std::uint8_t* in = s.in;
    const std::uint8_t* const inEnd = s.inEnd;
    std::uint64_t bits = s.bitBuffer;
    unsigned count = static_cast<unsigned>(s.bitCount);
    int index = s.index;
    std::uint8_t* const lengths = s.lengths;
    bool good = true;
    while (index < all && inEnd - in >= 8) {
        bits |= TavLoad64(in) << count;
        in += (63 - count) >> 3;
        count |= 56;
        for (int k = 0; k < 4 && index < all; ++k) {
            // One lookup is enough: the lengths of this code are 3-bit numbers, so none of its
            // codes is longer than the 7 bits of the table, and there are no subtables.
            const std::uint32_t e = s.codeLengthTable[bits & TavMask(TavCodeLengthTableBits)];
            const unsigned n = TavEntryBits(e);
            const int symbol = static_cast<int>(TavEntryValue(e));
            if (symbol < 16) {
                bits >>= n;
                count -= n;
                lengths[index++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            const unsigned extra = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
            // Symbol 16 repeats the last length 3 to 6 times, 17 gives 3 to 10 zeros and 18 gives
            // 11 to 138. Symbol 18 with extra bits of value 5 thus stands for 16 zeros.
            const int times = static_cast<int>((bits >> n) & TavMask(extra)) + (symbol == 18 ? 11 : 3);
            std::uint8_t value = 0;
            if (symbol == 16) {
                if (index == 0) good = false;
                else value = lengths[index - 1];
            }
            // Checked before the memset, which would otherwise write past the lengths that the
            // counts announced.
            if (times > all - index) good = false;
            if (!good) break;
            bits >>= n + extra;
            count -= n + extra;
            std::memset(lengths + index, value, static_cast<std::size_t>(times));
            index += times;
        }
        if (!good) break;
    }
    // Written back on failure too; the caller then turns false into a fault.
    s.in = in;
    s.bitCount = static_cast<int>(count);
    s.bitBuffer = bits & TavMask(count);
    s.index = index;
    return good;
}

// Reads a dynamic block's code definition (or a tables chunk's) into lit and
// dist; resumable at every field.
TavInflateStop TavReadDefinition(TavInflater& s, TavCodeTables& tables) {
    for (;;) {
        switch (s.mode) {
            case TavInflateMode::DynamicCounts:
                if (!TavHave(s, 14)) return TavInflateStop::NeedInput;
                // hlit can come out as high as 288 and hdist as 32, although only 286 and 30
                // symbols have a meaning. Once the larger counts are refused, at most 316 lengths
                // are stored into s.lengths.
                s.hlit = static_cast<int>(s.bitBuffer & 31) + 257;
                s.hdist = static_cast<int>((s.bitBuffer >> 5) & 31) + 1;
                s.hclen = static_cast<int>((s.bitBuffer >> 10) & 15) + 4;
                TavDrop(s, 14);
                if (s.hlit > 286 || s.hdist > 30) return TavFault(s, ZAM_ERROR_CODE_LENGTHS);
                // Symbols that the definition leaves out must have length 0, and s.lengths may
                // still hold those of the block before.
                std::memset(s.lengths, 0, sizeof s.lengths);
                s.index = 0;
                s.mode = TavInflateMode::DynamicCodeLengthCode;
                break;
            case TavInflateMode::DynamicCodeLengthCode: {
                // s.index lives in the state, so a return for input in the middle resumes at the
                // same length.
                while (s.index < s.hclen) {
                    if (!TavHave(s, 3)) return TavInflateStop::NeedInput;
                    s.lengths[tavCodeLengthOrder[s.index++]] = static_cast<std::uint8_t>(s.bitBuffer & 7);
                    TavDrop(s, 3);
                }
                // TavBuildCode narrows only literal/length tables, so this comes back unchanged
                // and the lookups may use the constant width as their mask.
                int bits = TavCodeLengthTableBits;
                const int built = TavBuildCode(s.lengths, 19, TavCodeKind::CodeLength, s.codeLengthTable, bits,
                                               TavCodeLengthTableEntries);
                if (built != 0)
                    return TavFault(s, built == -3 ? ZAM_ERROR_CODE_STORAGE : ZAM_ERROR_CODE_LENGTHS);
                // The array held the lengths of the code-length code until here. From now on it
                // takes those of the two real sets, and s.index counts from the start again.
                std::memset(s.lengths, 0, sizeof s.lengths);
                s.index = 0;
                s.mode = TavInflateMode::DynamicLengths;
                break;
            }
            case TavInflateMode::DynamicLengths: {
                const int all = s.hlit + s.hdist;
                // Does nothing when fewer than 8 input bytes are left; the loop below then
                // finishes the lengths with its own checks for missing bits. Both keep their place
                // in s.index, so a resumed call may pass through here again.
                if (!TavReadLengthsFast(s, all)) return TavFault(s, ZAM_ERROR_CODE_LENGTHS);
                while (s.index < all) {
                    TavPull(s);
                    const std::uint32_t e = s.codeLengthTable[s.bitBuffer & TavMask(TavCodeLengthTableBits)];
                    const int n = static_cast<int>(TavEntryBits(e));
                    if (n > s.bitCount) return TavInflateStop::NeedInput;
                    const int symbol = static_cast<int>(TavEntryValue(e));
                    if (symbol < 16) {
                        TavDrop(s, static_cast<unsigned>(n));
                        s.lengths[s.index++] = static_cast<std::uint8_t>(symbol);
                        continue;
                    }
                    // One sequence over both sets: a repeat may cross from the
                    // literal/length lengths into the distance lengths.
                    const int extra = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
                    if (n + extra > s.bitCount) return TavInflateStop::NeedInput;
                    const int times = static_cast<int>((s.bitBuffer >> n) & TavMask(static_cast<unsigned>(extra))) +
                                      (symbol == 16 ? 3 : symbol == 17 ? 3 : 11);
                    std::uint8_t value = 0;
                    if (symbol == 16) {
                        if (s.index == 0) return TavFault(s, ZAM_ERROR_CODE_LENGTHS);
                        value = s.lengths[s.index - 1];
                    }
                    if (times > all - s.index) return TavFault(s, ZAM_ERROR_CODE_LENGTHS);
                    TavDrop(s, static_cast<unsigned>(n + extra));
                    std::memset(s.lengths + s.index, value, static_cast<std::size_t>(times));
                    s.index += times;
                }
                // Without a code for symbol 256 the block could never end.
                if (s.lengths[256] == 0) return TavFault(s, ZAM_ERROR_CODE_LENGTHS);
                // The widths go in as upper limits and may come back smaller. Left at the value of
                // an earlier block, litBits would hold the new table to that block's width.
                tables.litBits = TavLitTableBits;
                tables.distBits = TavDistTableBits;
                int built = TavBuildCode(s.lengths, s.hlit, TavCodeKind::LitLen, tables.lit, tables.litBits,
                                         TavLitTableEntries);
                if (built == 0)
                    built = TavBuildCode(s.lengths + s.hlit, s.hdist, TavCodeKind::Distance, tables.dist,
                                         tables.distBits, TavDistTableEntries);
                if (built != 0)
                    return TavFault(s, built == -3 ? ZAM_ERROR_CODE_STORAGE : ZAM_ERROR_CODE_LENGTHS);
                // Set only after both tables are built, so the inflater is never pointed at a
                // half-built set. Both pointers lead into tables, which must outlive the decoding
                // of the block.
                s.litTable = tables.lit;
                s.distTable = tables.dist;
                s.litBits = static_cast<unsigned>(tables.litBits);
                s.distBits = static_cast<unsigned>(tables.distBits);
                s.mode = TavInflateMode::Codes;
                return TavInflateStop::Ended;
            }
            default:
                return TavFault(s, ZAM_ERROR_CODE_LENGTHS);
        }
    }
}

}  // namespace

// Sets up for a new stream; input is fed separately. The Png variant treats out as a ring of
// TavInflateRingBytes and ignores outSize, while the others write one flat buffer of outSize
// bytes. Coding1 is the variant whose type 2 blocks carry no codes of their own; its caller has to
// set sharedCodes after this call, which clears it.
void TavInflaterStart(TavInflater& s, TavInflateVariant variant, std::uint8_t* out, std::uint32_t outSize) {
    const bool pngData = variant == TavInflateVariant::Png;
    s.bitBuffer = 0;
    s.bitCount = 0;
    s.in = s.inEnd = nullptr;
    s.out = out;
    s.outSize = pngData ? TavInflateRingBytes : outSize;
    s.total = 0;
    s.dirtyEnd = 0;
    s.ring = pngData;
    s.ownCodes = variant != TavInflateVariant::Coding1;
    s.tolerant = pngData;
    s.started = true;
    s.presetDictionary = false;
    s.mode = TavInflateMode::ZlibHeader;
    s.fault = ZAM_OK;
    s.finalBlock = false;
    s.blockType = 0;
    s.blocks = 0;
    s.storedLeft = 0;
    s.badLiterals = 0;
    s.litTable = nullptr;
    s.distTable = nullptr;
    s.litBits = s.distBits = 0;
    s.hlit = s.hdist = s.hclen = s.index = 0;
    s.sharedCodes = nullptr;
}

// Each mode either finishes its part, sets the next mode and goes round again, or returns with its
// state kept for the next call. target is a soft stop that reports Reached; hardEnd is the limit
// that reports Full.
TavInflateStop TavInflaterRun(TavInflater& s, std::uint32_t target, std::uint32_t hardEnd) {
    // Keeps writes within a flat buffer whatever the caller asks for. A ring has no such end, as
    // its outSize is only the size it wraps at.
    if (!s.ring && hardEnd > s.outSize) hardEnd = s.outSize;
    for (;;) {
        switch (s.mode) {
            case TavInflateMode::ZlibHeader: {
                if (!TavHave(s, 16)) return TavInflateStop::NeedInput;
                const std::uint32_t cmf = s.bitBuffer & 0xff, flg = (s.bitBuffer >> 8) & 0xff;
                // For the common header 0x78 0x9C the low four bits of the first byte are 8, for
                // deflate, and 0x78 * 256 + 0x9C = 30876 = 31 * 996 passes the check. Its upper
                // four bits are 7, the largest window allowed.
                if ((cmf & 15) != 8) return TavFault(s, ZAM_ERROR_ZLIB_METHOD);
                if ((cmf * 256 + flg) % 31 != 0) return TavFault(s, ZAM_ERROR_ZLIB_CHECK);
                if ((cmf >> 4) > 7) return TavFault(s, ZAM_ERROR_ZLIB_WINDOW);
                s.presetDictionary = (flg & 0x20) != 0;
                TavDrop(s, 16);
                s.mode = TavInflateMode::BlockHeader;
                break;
            }
            case TavInflateMode::BlockHeader: {
                if (!TavHave(s, 3)) return TavInflateStop::NeedInput;
                s.finalBlock = (s.bitBuffer & 1) != 0;
                s.blockType = static_cast<std::uint8_t>((s.bitBuffer >> 1) & 3);
                TavDrop(s, 3);
                ++s.blocks;
                switch (s.blockType) {
                    case 0:
                        // A stored block's lengths begin at the next whole byte. Input is taken in
                        // whole bytes, so the count modulo 8 is what remains of the current one:
                        // of 45 bits held, 5 are dropped.
                        TavDrop(s, static_cast<unsigned>(s.bitCount & 7));
                        s.mode = TavInflateMode::StoredHeader;
                        break;
                    case 1:
                        s.litTable = tavFixedCodes.lit;
                        s.distTable = tavFixedCodes.dist;
                        s.litBits = static_cast<unsigned>(tavFixedCodes.litBits);
                        s.distBits = static_cast<unsigned>(tavFixedCodes.distBits);
                        s.mode = TavInflateMode::Codes;
                        break;
                    case 2:
                        if (s.ownCodes) {
                            s.mode = TavInflateMode::DynamicCounts;
                        } else {
                            // A block that needs the shared codes before any were loaded cannot be
                            // decoded.
                            if (s.sharedCodes == nullptr) return TavFault(s, ZAM_ERROR_NO_SHARED_CODES);
                            s.litTable = s.sharedCodes->lit;
                            s.distTable = s.sharedCodes->dist;
                            s.litBits = static_cast<unsigned>(s.sharedCodes->litBits);
                            s.distBits = static_cast<unsigned>(s.sharedCodes->distBits);
                            s.mode = TavInflateMode::Codes;
                        }
                        break;
                    default:
                        return TavFault(s, ZAM_ERROR_BLOCK_TYPE);
                }
                break;
            }
            case TavInflateMode::StoredHeader: {
                if (!TavHave(s, 32)) return TavInflateStop::NeedInput;
                const std::uint32_t len = s.bitBuffer & 0xffff, nlen = (s.bitBuffer >> 16) & 0xffff;
                // The second number must be the first with all bits inverted: a length of 5 comes
                // with 0xFFFA. This catches a reader that has lost its place before it copies
                // anything.
                if ((len ^ 0xffff) != nlen) return TavFault(s, ZAM_ERROR_STORED_LENGTH);
                TavDrop(s, 32);
                s.storedLeft = len;
                s.mode = TavInflateMode::Stored;
                break;
            }
            case TavInflateMode::Stored: {
                // A stored block of length 0 skips the loop, so neither limit is looked at for it.
                while (s.storedLeft > 0) {
                    if (s.total >= target) return TavInflateStop::Reached;
                    if (s.total >= hardEnd) return TavInflateStop::Full;
                    // Whole bytes still in the bit buffer come first.
                    if (s.bitCount >= 8) {
                        TavPut(s, static_cast<std::uint8_t>(s.bitBuffer));
                        TavDrop(s, 8);
                        --s.storedLeft;
                        continue;
                    }
                    if (s.in == s.inEnd) return TavInflateStop::NeedInput;
                    std::uint32_t n = s.storedLeft;
                    const auto avail = static_cast<std::uint32_t>(s.inEnd - s.in);
                    // The tests above leave each of these limits at 1 or more, so n is never 0
                    // here and each round makes progress.
                    if (n > avail) n = avail;
                    if (n > target - s.total) n = target - s.total;
                    if (n > hardEnd - s.total) n = hardEnd - s.total;
                    if (s.ring) {
                        const std::uint32_t at = s.total & (TavInflateRingBytes - 1);
                        // Splits the copy at the ring's end: with 10 bytes left up to it and n =
                        // 25, 10 go there and 15 to the start.
                        const std::uint32_t first = n < TavInflateRingBytes - at ? n : TavInflateRingBytes - at;
                        std::memcpy(s.out + at, s.in, first);
                        std::memcpy(s.out, s.in + first, n - first);
                    } else {
                        std::memcpy(s.out + s.total, s.in, n);
                    }
                    s.in += n;
                    s.total += n;
                    s.storedLeft -= n;
                }
                s.mode = s.finalBlock ? TavInflateMode::Trailer : TavInflateMode::BlockHeader;
                break;
            }
            case TavInflateMode::DynamicCounts:
            case TavInflateMode::DynamicCodeLengthCode:
            case TavInflateMode::DynamicLengths: {
                // A block's own codes go into blockCodes, apart from the set that sharedCodes
                // points to.
                const TavInflateStop stop = TavReadDefinition(s, s.blockCodes);
                if (stop != TavInflateStop::Ended) return stop;
                break;
            }
            case TavInflateMode::Codes: {
                const TavInflateStop stop = TavDecodeCodes(s, target, hardEnd);
                // Ended means only that the block is over; TavDecodeCodes has already set the mode
                // for what follows it.
                if (stop != TavInflateStop::Ended) return stop;
                break;
            }
            case TavInflateMode::Trailer: {
                if (s.ring) {
                    // PNG data: the Adler-32 is not checked; what follows is the caller's.
                    s.mode = TavInflateMode::Ended;
                    return TavInflateStop::Ended;
                }
                // Harmless when this mode is entered again after waiting for input: the first pass
                // left a multiple of 8 bits and only whole bytes are added, so nothing more is
                // dropped.
                TavDrop(s, static_cast<unsigned>(s.bitCount & 7));
                if (!TavHave(s, 32)) return TavInflateStop::NeedInput;
                const auto v = static_cast<std::uint32_t>(s.bitBuffer);
                // The checksum is stored with its highest byte first, while the buffer has the
                // first byte lowest. Bytes 11 22 33 44 (hex) arrive as 0x44332211 and are turned
                // into 0x11223344.
                const std::uint32_t stored = (v & 0xff) << 24 | (v & 0xff00) << 8 | (v >> 8 & 0xff00) | v >> 24;
                TavDrop(s, 32);
                // Computed over the whole output in one go, starting from 1, which is why a flat
                // buffer must still hold everything decoded since the start.
                if (stored != TavAdler32(1, s.out, s.total)) return TavFault(s, ZAM_ERROR_ADLER);
                // Word copies may have run past the decoded end: zeros there.
                if (s.dirtyEnd > s.total) std::memset(s.out + s.total, 0, s.dirtyEnd - s.total);
                s.mode = TavInflateMode::Ended;
                return TavInflateStop::Ended;
            }
            case TavInflateMode::Ended:
                return TavInflateStop::Ended;
            case TavInflateMode::Failed:
                return TavInflateStop::Failed;
        }
    }
}

void TavClearSharedCodes(TavDeflateState& d) { d.sharedCodesValid = false; }

// Reads a set of codes from a payload that starts directly with the counts, with no zlib or block
// header. The payload has to be complete, since there is no way to continue it. It borrows the
// inflater of the images, so an image still waiting for input is lost.
int TavLoadSharedCodes(TavDeflateState& d, const std::uint8_t* payload, int length) {
    TavInflater& s = d.inflater;
    // Cleared first because building overwrites the old tables: after a failure there is no usable
    // set, not the previous one.
    d.sharedCodesValid = false;
    TavInflaterStart(s, TavInflateVariant::Coding1, nullptr, 0);
    if (length < 0 || (payload == nullptr && length > 0)) {
        s.fault = ZAM_ERROR_ARGUMENT;
        return TavInflateFailed;
    }
    TavInflaterFeed(s, payload, length);
    s.mode = TavInflateMode::DynamicCounts;
    const TavInflateStop stop = TavReadDefinition(s, d.sharedCodes);
    // Makes a later continuing call to TavInflateImage fail instead of running on from this
    // definition.
    s.started = false;
    if (stop == TavInflateStop::NeedInput) {
        s.fault = ZAM_ERROR_DEFLATE_TRUNCATED;
        return TavInflateFailed;
    }
    // TavReadDefinition has already recorded the fault.
    if (stop != TavInflateStop::Ended) return TavInflateFailed;
    d.sharedCodesValid = true;
    return TavInflateComplete;
}

// Decodes an image from one or more pieces of input. The first call starts the inflater with the
// job's output; continuing ones keep that output and only bring input, for as long as the result
// is TavInflateMoreInput.
int TavInflateImage(TavDeflateState& d, TavInflateJob* job) {
    TavInflater& s = d.inflater;
    if (job == nullptr || job->inputLength < 0 || (job->input == nullptr && job->inputLength > 0)) {
        s.fault = ZAM_ERROR_ARGUMENT;
        return TavInflateFailed;
    }
    if (!job->continuing) {
        // No output at all is accepted when its room is 0 or less, which then counts as 0: the
        // first byte to be written ends the run as Full.
        if (job->output == nullptr && job->outputRoom > 0) {
            s.fault = ZAM_ERROR_ARGUMENT;
            return TavInflateFailed;
        }
        TavInflaterStart(s, TavInflateVariant::Coding1, job->output, job->outputRoom > 0 ? static_cast<std::uint32_t>(job->outputRoom) : 0);
    } else if (!s.started || s.mode == TavInflateMode::Failed || s.mode == TavInflateMode::Ended) {
        s.fault = ZAM_ERROR_INTERNAL;
        return TavInflateFailed;
    }
    // Set on every call, as TavInflaterStart leaves it null, and only to a set that was loaded
    // completely.
    s.sharedCodes = d.sharedCodesValid ? &d.sharedCodes : nullptr;
    TavInflaterFeed(s, job->input, job->inputLength);
    // With target at its highest value the run has no soft stop and goes on until the image ends,
    // fails, fills its output or needs input.
    const TavInflateStop stop = TavInflaterRun(s, ~0u, s.outSize);
    switch (stop) {
        case TavInflateStop::Ended:
            s.started = false;
            return TavInflateComplete;
        case TavInflateStop::NeedInput:
            return TavInflateMoreInput;
        case TavInflateStop::Full:
            // The stream holds more than the caller's room. A larger buffer cannot be handed in
            // midway, so this ends the image as a fault.
            TavFault(s, ZAM_ERROR_OUTPUT_FULL);
            s.started = false;
            return TavInflateFailed;
        // The inflater has set the fault itself; clearing started bars any continuation.
        default:
            s.started = false;
            return TavInflateFailed;
    }
}
