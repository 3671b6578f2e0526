#include "tav/tav_inflate.h"

#include <cstring>

#include <zamdecoder/zamdecoder.h>

#include "tav/tav_huffman.h"
#include "tav/tav_inflate_bits.h"

namespace {

constinit const TavCodeTables tavFixedCodes = TavMakeFixedCodes();

constexpr std::uint8_t tavCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                 11, 4,  12, 3, 13, 2, 14, 1, 15};

// Takes whole bytes into the bit buffer while it has room for one more: a
// word at a time while the piece has one. Bits above the count stay zero
// (stored blocks take bytes from s.in past the buffer).
inline void TavPull(TavInflater& s) {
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

inline void TavDrop(TavInflater& s, unsigned n) {
    s.bitBuffer >>= n;
    s.bitCount -= static_cast<int>(n);
}

// Pulls and tells whether n bits are there.
inline bool TavHave(TavInflater& s, int n) {
    if (s.bitCount < n) TavPull(s);
    return s.bitCount >= n;
}

TavInflateStop TavFault(TavInflater& s, int fault) {
    s.fault = fault;
    s.mode = TavInflateMode::Failed;
    return TavInflateStop::Failed;
}

inline void TavPut(TavInflater& s, std::uint8_t byte) {
    s.out[s.ring ? (s.total & (TavInflateRingBytes - 1)) : s.total] = byte;
    ++s.total;
}

// A back-reference one byte at a time, for the ring's seams.
void TavCopySlow(TavInflater& s, std::uint32_t length, std::uint32_t distance) {
    if (!s.ring) {
        std::uint8_t* dst = s.out + s.total;
        const std::uint8_t* src = dst - distance;
        for (std::uint32_t i = 0; i < length; ++i) dst[i] = src[i];
        s.total += length;
        return;
    }
    constexpr std::uint32_t mask = TavInflateRingBytes - 1;
    for (std::uint32_t i = 0; i < length; ++i) {
        s.out[s.total & mask] = s.out[(s.total - distance) & mask];
        ++s.total;
    }
}

// ---- one symbol at a time ----

TavInflateStop TavDecodeCodes(TavInflater& s, std::uint32_t target, std::uint32_t hardEnd) {
    for (;;) {
        if (s.total >= target) return TavInflateStop::Reached;
        // The fast loop may pass a soft target but never a hard end; the
        // ring's only hard end is the final check's, which allows nothing.
        if (!s.plainOnly && s.inEnd - s.in >= 8) {
            if (!s.ring)
                TavInflateFast(s, target < hardEnd ? target : hardEnd);
            else if (hardEnd == ~0u)
                TavInflateFastRing(s, target);
        }
        if (s.total >= target) return TavInflateStop::Reached;

        TavPull(s);
        const std::uint32_t e = TavLookup(s.litTable, s.litBits, s.bitBuffer);
        const unsigned n = TavEntryCodeBits(e);
        if (static_cast<int>(n) > s.bitCount) return TavInflateStop::NeedInput;
        switch (TavEntryKind(e)) {
            case TavKindLiteral:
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
                const unsigned dn = TavEntryCodeBits(d);
                if (static_cast<int>(used + dn) > s.bitCount) return TavInflateStop::NeedInput;
                if (TavEntryKind(d) != TavKindBase) return TavFault(s, ZAM_ERROR_DISTANCE_SYMBOL);
                const unsigned all = used + dn + TavEntryExtra(d);
                if (static_cast<int>(all) > s.bitCount) return TavInflateStop::NeedInput;
                const std::uint32_t distance =
                    TavEntryValue(d) +
                    static_cast<std::uint32_t>((s.bitBuffer >> (used + dn)) & TavMask(TavEntryExtra(d)));
                if (distance > s.total) return TavFault(s, ZAM_ERROR_DISTANCE_TOO_FAR);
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
            const int times = static_cast<int>((bits >> n) & TavMask(extra)) + (symbol == 18 ? 11 : 3);
            std::uint8_t value = 0;
            if (symbol == 16) {
                if (index == 0) good = false;
                else value = lengths[index - 1];
            }
            if (times > all - index) good = false;
            if (!good) break;
            bits >>= n + extra;
            count -= n + extra;
            // Words that may pass the repeat: later lengths overwrite them.
            const std::uint64_t word = value * 0x0101010101010101ull;
            for (int i = 0; i < times; i += 8) std::memcpy(lengths + index + i, &word, 8);
            index += times;
        }
        if (!good) break;
    }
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
                s.hlit = static_cast<int>(s.bitBuffer & 31) + 257;
                s.hdist = static_cast<int>((s.bitBuffer >> 5) & 31) + 1;
                s.hclen = static_cast<int>((s.bitBuffer >> 10) & 15) + 4;
                TavDrop(s, 14);
                if (s.hlit > 286 || s.hdist > 30) return TavFault(s, ZAM_ERROR_CODE_LENGTHS);
                std::memset(s.lengths, 0, sizeof s.lengths);
                s.index = 0;
                s.mode = TavInflateMode::DynamicCodeLengthCode;
                break;
            case TavInflateMode::DynamicCodeLengthCode: {
                while (s.index < s.hclen) {
                    if (!TavHave(s, 3)) return TavInflateStop::NeedInput;
                    s.lengths[tavCodeLengthOrder[s.index++]] = static_cast<std::uint8_t>(s.bitBuffer & 7);
                    TavDrop(s, 3);
                }
                int bits = TavCodeLengthTableBits;
                const int built = TavBuildCode(s.lengths, 19, TavCodeKind::CodeLength, s.codeLengthTable, bits,
                                               TavCodeLengthTableEntries);
                if (built != 0)
                    return TavFault(s, built == -3 ? ZAM_ERROR_CODE_STORAGE : ZAM_ERROR_CODE_LENGTHS);
                std::memset(s.lengths, 0, sizeof s.lengths);
                s.index = 0;
                s.mode = TavInflateMode::DynamicLengths;
                break;
            }
            case TavInflateMode::DynamicLengths: {
                const int all = s.hlit + s.hdist;
                if (!s.plainOnly && !TavReadLengthsFast(s, all)) return TavFault(s, ZAM_ERROR_CODE_LENGTHS);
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
                if (s.lengths[256] == 0) return TavFault(s, ZAM_ERROR_CODE_LENGTHS);
                tables.litBits = TavLitTableBits;
                tables.distBits = TavDistTableBits;
                int built = TavBuildCode(s.lengths, s.hlit, TavCodeKind::LitLen, tables.lit, tables.litBits,
                                         TavLitTableEntries);
                if (built == 0)
                    built = TavBuildCode(s.lengths + s.hlit, s.hdist, TavCodeKind::Distance, tables.dist,
                                         tables.distBits, TavDistTableEntries);
                if (built != 0)
                    return TavFault(s, built == -3 ? ZAM_ERROR_CODE_STORAGE : ZAM_ERROR_CODE_LENGTHS);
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
    s.raw = variant == TavInflateVariant::Raw;
    s.ownCodes = variant != TavInflateVariant::Coding1;
    s.tolerant = pngData;
    s.started = true;
    s.plainOnly = false;
    s.presetDictionary = false;
    s.mode = s.raw ? TavInflateMode::BlockHeader : TavInflateMode::ZlibHeader;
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

TavInflateStop TavInflaterRun(TavInflater& s, std::uint32_t target, std::uint32_t hardEnd) {
    if (!s.ring && hardEnd > s.outSize) hardEnd = s.outSize;
    for (;;) {
        switch (s.mode) {
            case TavInflateMode::ZlibHeader: {
                if (!TavHave(s, 16)) return TavInflateStop::NeedInput;
                const std::uint32_t cmf = s.bitBuffer & 0xff, flg = (s.bitBuffer >> 8) & 0xff;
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
                if ((len ^ 0xffff) != nlen) return TavFault(s, ZAM_ERROR_STORED_LENGTH);
                TavDrop(s, 32);
                s.storedLeft = len;
                s.mode = TavInflateMode::Stored;
                break;
            }
            case TavInflateMode::Stored: {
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
                    if (n > avail) n = avail;
                    if (n > target - s.total) n = target - s.total;
                    if (n > hardEnd - s.total) n = hardEnd - s.total;
                    if (s.ring) {
                        const std::uint32_t at = s.total & (TavInflateRingBytes - 1);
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
                const TavInflateStop stop = TavReadDefinition(s, s.blockCodes);
                if (stop != TavInflateStop::Ended) return stop;
                break;
            }
            case TavInflateMode::Codes: {
                const TavInflateStop stop = TavDecodeCodes(s, target, hardEnd);
                if (stop != TavInflateStop::Ended) return stop;
                break;
            }
            case TavInflateMode::Trailer: {
                if (s.ring) {
                    // PNG data: the Adler-32 is not checked; what follows is the caller's.
                    s.mode = TavInflateMode::Ended;
                    return TavInflateStop::Ended;
                }
                TavDrop(s, static_cast<unsigned>(s.bitCount & 7));
                if (!s.raw) {
                    if (!TavHave(s, 32)) return TavInflateStop::NeedInput;
                    const auto v = static_cast<std::uint32_t>(s.bitBuffer);
                    const std::uint32_t stored = (v & 0xff) << 24 | (v & 0xff00) << 8 | (v >> 8 & 0xff00) | v >> 24;
                    TavDrop(s, 32);
                    if (stored != TavAdler32(1, s.out, s.total)) return TavFault(s, ZAM_ERROR_ADLER);
                }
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

int TavLoadSharedCodes(TavDeflateState& d, const std::uint8_t* payload, int length) {
    TavInflater& s = d.inflater;
    d.sharedCodesValid = false;
    TavInflaterStart(s, TavInflateVariant::Coding1, nullptr, 0);
    if (length < 0 || (payload == nullptr && length > 0)) {
        s.fault = ZAM_ERROR_ARGUMENT;
        return TavInflateFailed;
    }
    TavInflaterFeed(s, payload, length);
    s.mode = TavInflateMode::DynamicCounts;
    const TavInflateStop stop = TavReadDefinition(s, d.sharedCodes);
    s.started = false;
    if (stop == TavInflateStop::NeedInput) {
        s.fault = ZAM_ERROR_DEFLATE_TRUNCATED;
        return TavInflateFailed;
    }
    if (stop != TavInflateStop::Ended) return TavInflateFailed;
    d.sharedCodesValid = true;
    return TavInflateComplete;
}

int TavInflateImage(TavDeflateState& d, TavInflateJob* job) {
    TavInflater& s = d.inflater;
    if (job == nullptr || job->inputLength < 0 || (job->input == nullptr && job->inputLength > 0)) {
        s.fault = ZAM_ERROR_ARGUMENT;
        return TavInflateFailed;
    }
    if (!job->continuing) {
        if (job->output == nullptr && job->outputRoom > 0) {
            s.fault = ZAM_ERROR_ARGUMENT;
            return TavInflateFailed;
        }
        TavInflaterStart(s, TavInflateVariant::Coding1, job->output, job->outputRoom > 0 ? static_cast<std::uint32_t>(job->outputRoom) : 0);
    } else if (!s.started || s.mode == TavInflateMode::Failed || s.mode == TavInflateMode::Ended) {
        s.fault = ZAM_ERROR_INTERNAL;
        return TavInflateFailed;
    }
    s.sharedCodes = d.sharedCodesValid ? &d.sharedCodes : nullptr;
    TavInflaterFeed(s, job->input, job->inputLength);
    const TavInflateStop stop = TavInflaterRun(s, ~0u, s.outSize);
    switch (stop) {
        case TavInflateStop::Ended:
            s.started = false;
            return TavInflateComplete;
        case TavInflateStop::NeedInput:
            return TavInflateMoreInput;
        case TavInflateStop::Full:
            TavFault(s, ZAM_ERROR_OUTPUT_FULL);
            s.started = false;
            return TavInflateFailed;
        default:
            s.started = false;
            return TavInflateFailed;
    }
}
