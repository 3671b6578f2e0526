// Two inflaters over the same stream in lockstep, one with its fast loops
// and one decoding a symbol at a time: the same pieces, the same targets,
// and after every call the same stop, fault, output count, bytes and unread
// input. Shared by the differential test and its fuzz target.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tav/tav_inflate.h"

namespace zamtest {

struct InflateLockstep {
    TavInflater fast{}, plain{};
    std::vector<std::uint8_t> fastOut, plainOut;
};

// The pieces' sizes come from pieceSizes in turn (1 and up); Png reads the
// ring `take` bytes at a time. Returns -1 when the two agreed throughout,
// otherwise the step where they differed (1 << 30: in the final comparison
// of whole outputs). stop gets the last stop.
inline int InflateLockstepRun(InflateLockstep& l, TavInflateVariant variant, const std::uint8_t* stream,
                              std::size_t size, std::uint32_t room, const std::vector<std::size_t>& pieceSizes,
                              std::uint32_t take, TavInflateStop* stop = nullptr) {
    const bool ring = variant == TavInflateVariant::Png;
    const std::size_t bytes = ring ? TavInflateRingBytes : room;
    l.fastOut.assign(bytes, 0);
    l.plainOut.assign(bytes, 0);
    TavInflaterStart(l.fast, variant, l.fastOut.data(), static_cast<std::uint32_t>(bytes));
    TavInflaterStart(l.plain, variant, l.plainOut.data(), static_cast<std::uint32_t>(bytes));
    l.plain.plainOnly = true;
    std::vector<std::uint8_t> piece;
    std::size_t at = 0, next = 0;
    std::uint32_t taken = 0, produced = 0;
    TavInflateStop last = TavInflateStop::NeedInput;
    for (int step = 0;; ++step) {
        if (last == TavInflateStop::NeedInput) {
            if (at >= size) break;
            std::size_t n = pieceSizes.empty() ? size : pieceSizes[next++ % pieceSizes.size()];
            if (n == 0) n = 1;
            if (n > size - at) n = size - at;
            // A copy of exactly the piece, so that a read past it is caught.
            piece.assign(stream + at, stream + at + n);
            at += n;
            TavInflaterFeed(l.fast, piece.data(), static_cast<int>(n));
            TavInflaterFeed(l.plain, piece.data(), static_cast<int>(n));
        } else if (last == TavInflateStop::Reached) {
            taken = l.fast.total;
        } else {
            break;
        }
        const std::uint32_t target = ring ? taken + take : ~0u;
        const std::uint32_t hardEnd = ring ? ~0u : room;
        last = TavInflaterRun(l.fast, target, hardEnd);
        const TavInflateStop plainStop = TavInflaterRun(l.plain, target, hardEnd);
        if (last != plainStop || l.fast.fault != l.plain.fault || l.fast.total != l.plain.total ||
            TavInflaterUnread(l.fast) != TavInflaterUnread(l.plain) || l.fast.mode != l.plain.mode)
            return step;
        // The bytes of this step (the ring holds the last 32 KiB of them).
        const std::uint32_t fresh = l.fast.total - produced;
        for (std::uint32_t i = fresh > TavInflateRingBytes ? l.fast.total - TavInflateRingBytes : produced;
             i < l.fast.total; ++i) {
            const std::uint32_t k = ring ? i % TavInflateRingBytes : i;
            if (l.fastOut[k] != l.plainOut[k]) return step;
        }
        produced = l.fast.total;
    }
    if (stop) *stop = last;
    // The whole ring in the end; plain output that has ended is the same past
    // its decoded end too (zeros).
    if (ring || last == TavInflateStop::Ended) {
        if (l.fastOut != l.plainOut) return 1 << 30;
    } else if (std::memcmp(l.fastOut.data(), l.plainOut.data(), l.fast.total) != 0) {
        return 1 << 30;
    }
    return -1;
}

}  // namespace zamtest
