#include "zam/zam_v2_blit.h"

namespace {

// Pixel i (0..3) of a byte is not 0.
inline bool ZamPixelSet2(unsigned byte, int i) { return (byte >> (6 - 2 * i)) & 3u; }

// Bits of the pixels i with first <= i <= last of a byte, 0 <= first <= last <= 3.
inline unsigned ZamPixelSpan2(int first, int last) {
    return (0xFFu >> (2 * first)) & (0xFFu << (2 * (3 - last))) & 0xFFu;
}

}  // namespace

void ZamBuildMask2(ZamPlanes& planes, int h, int w) {
    const std::uint8_t* blitPlane = planes.blitPlane;
    std::uint8_t* decodePlane = planes.decodePlane;
    const int columns = w / 4;
    // Along each row: from the first non-zero pixel to the last.
    for (int y = 0; y < h; ++y) {
        int first = -1, last = -1;
        for (int c = 0; c < columns; ++c) {
            const unsigned b = blitPlane[c * ZamPlaneRows + y];
            if (b == 0) continue;
            for (int i = 0; i < 4; ++i)
                if (ZamPixelSet2(b, i)) {
                    if (first < 0) first = 4 * c + i;
                    last = 4 * c + i;
                }
        }
        if (first < 0) continue;
        for (int c = first / 4; c <= last / 4; ++c) {
            const int from = c == first / 4 ? first % 4 : 0, to = c == last / 4 ? last % 4 : 3;
            decodePlane[c * ZamPlaneRows + y] |= static_cast<std::uint8_t>(ZamPixelSpan2(from, to));
        }
    }
    // Along each column: nothing above its first non-zero pixel or below its
    // last, and nothing at all in a column without one.
    for (int c = 0; c < columns; ++c) {
        int top[4] = {h, h, h, h}, bottom[4] = {-1, -1, -1, -1};
        for (int y = 0; y < h; ++y) {
            const unsigned b = blitPlane[c * ZamPlaneRows + y];
            if (b == 0) continue;
            for (int i = 0; i < 4; ++i)
                if (ZamPixelSet2(b, i)) {
                    if (top[i] == h) top[i] = y;
                    bottom[i] = y;
                }
        }
        for (int y = 0; y < h; ++y) {
            unsigned inside = 0;
            for (int i = 0; i < 4; ++i)
                if (y >= top[i] && y <= bottom[i]) inside |= ZamPixelSpan2(i, i);
            decodePlane[c * ZamPlaneRows + y] &= static_cast<std::uint8_t>(inside);
        }
    }
}

namespace {

// The bits of byte-column c (pixels 4c..4c+3) that lie in the clipped columns.
std::uint8_t ZamClipBits2(const ZamClip& clip, int c) {
    unsigned bits = 0xFF;
    const int first = c * 4;
    if (clip.columnBegin > first) bits &= 0xFFu >> (2 * (clip.columnBegin - first));
    if (clip.columnEnd < first + 4) bits &= 0xFFu << (2 * (first + 4 - clip.columnEnd));
    return static_cast<std::uint8_t>(bits);
}

void ZamBlendByte(std::uint8_t& target, unsigned image, unsigned mask) {
    target = static_cast<std::uint8_t>((target & ~mask) | (image & mask));
}

// Copies the clipped image bytes of blitPlane into the frame where `mask`
// (a plane, or every bit when null) is set. Each source byte lands on one
// or two frame bytes; only bits inside the clip are ever touched.
void ZamBlitBytes2(const std::uint8_t* blitPlane, const ZamClip& clip, int frameWidth, int x,
                   int y, std::uint8_t* out, const std::uint8_t* mask) {
    if (clip.columnBegin >= clip.columnEnd || clip.rowBegin >= clip.rowEnd) return;
    const int rowBytes = frameWidth / 4;
    const int firstColumn = clip.columnBegin >> 2, lastColumn = (clip.columnEnd - 1) >> 2;
    for (int c = firstColumn; c <= lastColumn; ++c) {
        const unsigned keep = ZamClipBits2(clip, c);
        const int target = x + c * 4;  // frame column of the byte's first pixel
        const int shift = 2 * (target & 3);  // also right for negative targets
        const int byte = (target - (target & 3)) / 4;
        for (int r = clip.rowBegin; r < clip.rowEnd; ++r) {
            const unsigned bits = (mask ? mask[c * ZamPlaneRows + r] : 0xFFu) & keep;
            if (bits == 0) continue;
            const unsigned image = blitPlane[c * ZamPlaneRows + r];
            const unsigned wideImage = (image << 8) >> shift, wideMask = (bits << 8) >> shift;
            std::uint8_t* row = out + (y + r) * rowBytes;
            if (wideMask >> 8) ZamBlendByte(row[byte], wideImage >> 8, wideMask >> 8);
            if (wideMask & 0xFF) ZamBlendByte(row[byte + 1], wideImage & 0xFF, wideMask & 0xFF);
        }
    }
}

}  // namespace

void ZamBlitReplace(const ZamPlanes& planes, const ZamClip& clip, int frameWidth, int x, int y,
                    std::uint8_t* out) {
    ZamBlitBytes2(planes.blitPlane, clip, frameWidth, x, y, out, nullptr);
}

void ZamBlitMaskedCopy(const ZamPlanes& planes, const ZamClip& clip, int frameWidth, int x, int y,
                       std::uint8_t* out) {
    ZamBlitBytes2(planes.blitPlane, clip, frameWidth, x, y, out, planes.decodePlane);
}
