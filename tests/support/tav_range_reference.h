// The range decoder's arithmetic written plainly, one division per quotient,
// a bisection per slot and a byte at a time per count: the references its
// fast forms are raced against.
#pragma once

#include <cstdint>

#include "tav/tav_range.h"

namespace zamtest {

inline std::uint32_t TavRangeDivideReference(std::uint32_t range, std::uint32_t total) { return range / total; }

// The slot whose interval [t[slot], t[slot + 1]) holds target < t[256].
inline int TavRangeFindReference(const std::uint8_t* t, std::uint32_t target) {
    int lo = 0, hi = 256;
    while (hi - lo > 1) {
        const int mid = (lo + hi) >> 1;
        if (target >= t[mid])
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// c[slot + 1..256] grow by 1, all halve once c[256] reaches 255, c[257] = c[256] + 1.
inline void TavRangeCountReference(std::uint8_t* t, int slot) {
    for (int i = slot + 1; i <= 256; ++i) ++t[i];
    if (t[256] >= 255)
        for (int i = 0; i <= 256; ++i) t[i] >>= 1;
    t[257] = static_cast<std::uint8_t>(t[256] + 1);
}

// TavRangeDecode in its plain form, on a decoder object of its own (with its
// own work buffer 2): every result, byte, count and cause the same.
int TavRangeDecodeReference(TavRangeDecoder& d, const std::uint8_t* window, int windowLength, std::uint8_t* pixels,
                            int pixelsSize, TavRangeResult* result);

}  // namespace zamtest
