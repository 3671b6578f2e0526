// Unrotated, unscaled opaque copies. At depths 1, 2 and 4 destination byte j
// of a row holds the source bits that start 8j - xBits bits into the object's
// row (xBits = x x depth): with s = xBits mod 8 that is one source byte when
// s = 0 and the join of two neighbours otherwise. The first and last bytes are
// merged under masks of the clip edges, so pixels beside the clip keep their
// values; the bytes between are stored whole. A mirrored row is read as the
// reversed row: byte k is source byte (row bytes - 1 - k) with its pixels
// reversed.
#include <array>
#include <cstring>

#include "compose/tav_blit_members.h"

namespace {

// Byte b with its 8 / depth pixels in reverse order, each pixel's bits kept.
constexpr std::array<std::uint8_t, 256> TavBlitMakeReversal(int depth) {
    std::array<std::uint8_t, 256> table{};
    const int mask = (1 << depth) - 1;
    for (int b = 0; b < 256; ++b) {
        int r = 0;
        for (int p = 0; p < 8; p += depth) r |= ((b >> p) & mask) << (8 - depth - p);
        table[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(r);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> tavReverse1 = TavBlitMakeReversal(1);
constexpr std::array<std::uint8_t, 256> tavReverse2 = TavBlitMakeReversal(2);
constexpr std::array<std::uint8_t, 256> tavReverse4 = TavBlitMakeReversal(4);

static_assert(tavReverse1[0x01] == 0x80 && tavReverse2[0x1B] == 0xE4 && tavReverse4[0x12] == 0x21);

template <bool MirH>
struct TavRowReader {
    const std::uint8_t* row;
    int bytes;
    const std::uint8_t* reverse;  // the depth's reversal table when mirrored

    unsigned At(int k) const {
        if constexpr (MirH) {
            return reverse[row[bytes - 1 - k]];
        } else {
            return row[k];
        }
    }
    // Bytes outside the row read as 0; their bits are masked off anyway.
    unsigned AtChecked(int k) const { return k >= 0 && k < bytes ? At(k) : 0u; }
};

template <bool FlipV, bool MirH>
void TavBlitPackedCopy(const TavBlitArgs& a) {
    const std::uint8_t* reverse = nullptr;
    if constexpr (MirH) {
        reverse = a.depth == 1 ? tavReverse1.data() : a.depth == 2 ? tavReverse2.data() : tavReverse4.data();
    }
    const int leftBit = a.left * a.depth;
    const int rightBit = a.right * a.depth + a.depth - 1;
    const int xBits = a.x * a.depth;
    const int q = xBits >> 3;  // floor, also for negative positions
    const int s = xBits & 7;
    const int jFirst = leftBit >> 3, jLast = rightBit >> 3;
    const unsigned maskFirst = 0xFFu >> (leftBit & 7);
    const unsigned maskLast = (0xFF00u >> ((rightBit & 7) + 1)) & 0xFFu;

    for (int Y = a.top; Y <= a.bottom; ++Y) {
        int v = Y - a.y;
        if constexpr (FlipV) v = a.h - 1 - v;
        const TavRowReader<MirH> src{a.pixels + v * a.srcRowBytes, a.srcRowBytes, reverse};
        std::uint8_t* dst = a.destination + Y * a.rowBytes;

        auto joinChecked = [&](int j) -> unsigned {
            if (s == 0) return src.AtChecked(j - q);
            return ((src.AtChecked(j - q - 1) << (8 - s)) | (src.AtChecked(j - q) >> s)) & 0xFFu;
        };
        auto merge = [&](int j, unsigned mask) {
            dst[j] = static_cast<std::uint8_t>((dst[j] & ~mask) | (joinChecked(j) & mask));
        };

        if (jFirst == jLast) {
            merge(jFirst, maskFirst & maskLast);
            continue;
        }
        merge(jFirst, maskFirst);
        // Every source bit of the bytes between the ends lies inside the row.
        if (s == 0) {
            if (!MirH) {
                std::memcpy(dst + jFirst + 1, src.row + (jFirst + 1 - q),
                            static_cast<std::size_t>(jLast - jFirst - 1));
            } else {
                for (int j = jFirst + 1; j < jLast; ++j) dst[j] = static_cast<std::uint8_t>(src.At(j - q));
            }
        } else {
            unsigned carry = src.At(jFirst - q);  // byte k - 1 for the next j
            for (int j = jFirst + 1; j < jLast; ++j) {
                const unsigned next = src.At(j - q);
                dst[j] = static_cast<std::uint8_t>((carry << (8 - s)) | (next >> s));
                carry = next;
            }
        }
        merge(jLast, maskLast);
    }
}

template <bool FlipV>
void TavBlit8Copy(const TavBlitArgs& a) {
    const std::size_t count = static_cast<std::size_t>(a.right - a.left + 1);
    const int u = a.left - a.x;
    for (int Y = a.top; Y <= a.bottom; ++Y) {
        int v = Y - a.y;
        if constexpr (FlipV) v = a.h - 1 - v;
        std::memcpy(a.destination + Y * a.rowBytes + a.left, a.pixels + v * a.srcRowBytes + u, count);
    }
}

}  // namespace

void TavBlitPackedPlain(const TavBlitArgs& args) { TavBlitPackedCopy<false, false>(args); }
void TavBlitPackedFlipV(const TavBlitArgs& args) { TavBlitPackedCopy<true, false>(args); }
void TavBlitPackedMirH(const TavBlitArgs& args) { TavBlitPackedCopy<false, true>(args); }
void TavBlitPackedMirHFlipV(const TavBlitArgs& args) { TavBlitPackedCopy<true, true>(args); }
void TavBlit8Plain(const TavBlitArgs& args) { TavBlit8Copy<false>(args); }
void TavBlit8FlipV(const TavBlitArgs& args) { TavBlit8Copy<true>(args); }
