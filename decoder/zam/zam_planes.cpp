#include "zam/zam_planes.h"

#include <cstring>

void ZamPlaneClear(std::uint8_t* plane) { std::memset(plane, 0, ZamPlaneBytes); }

ZamClip ZamClipImage(int w, int h, int x, int y, int frameWidth, int frameHeight) {
    ZamClip clip{};
    clip.columnBegin = x < 0 ? -x : 0;
    clip.columnEnd = x + w < frameWidth ? w : frameWidth - x;
    clip.rowBegin = y < 0 ? -y : 0;
    clip.rowEnd = y + h < frameHeight ? h : frameHeight - y;
    return clip;
}

void ZamBuildMask(ZamPlanes& planes, int h, int w) {
    const std::uint8_t* blitPlane = planes.blitPlane;
    std::uint8_t* decodePlane = planes.decodePlane;
    for (int y = 0; y < h; ++y) {
        int first = w - 1, last = 0;
        bool any = false;
        for (int x = 0; x < w; ++x) {
            if (!ZamPlaneGet(blitPlane, x, y)) continue;
            if (!any) first = x;
            last = x;
            any = true;
        }
        if (!any) continue;
        for (int x = first; x <= last; ++x) ZamPlaneSet(decodePlane, x, y);
    }
    // A column without a set pixel gets no mask at all.
    for (int x = 0; x < w; ++x) {
        int top = h, bottom = -1;
        for (int y = 0; y < h; ++y) {
            if (!ZamPlaneGet(blitPlane, x, y)) continue;
            if (top == h) top = y;
            bottom = y;
        }
        for (int y = 0; y < h; ++y)
            if (y < top || y > bottom) ZamPlaneReset(decodePlane, x, y);
    }
}

namespace {

// The bits of byte-column c that lie in the clipped columns.
std::uint8_t ZamClipBits(const ZamClip& clip, int c) {
    std::uint8_t bits = 0xFF;
    const int first = c * 8;
    if (clip.columnBegin > first) bits &= static_cast<std::uint8_t>(0xFF >> (clip.columnBegin - first));
    if (clip.columnEnd < first + 8) bits &= static_cast<std::uint8_t>(0xFF << (first + 8 - clip.columnEnd));
    return bits;
}

// Calls blend(frameByte, imageBits, maskBits) for the one or two frame bytes
// that each clipped byte-column of a row lands on; the bits are already moved
// to the frame byte's bit positions and hold nothing outside the clip.
template <typename Blend>
void ZamBlitBytes(const std::uint8_t* blitPlane, const ZamClip& clip, int frameWidth, int x, int y,
                  std::uint8_t* out, const std::uint8_t* mask, Blend blend) {
    if (clip.columnBegin >= clip.columnEnd) return;
    const int rowBytes = frameWidth >> 3;
    for (int r = clip.rowBegin; r < clip.rowEnd; ++r) {
        std::uint8_t* row = out + (y + r) * rowBytes;
        for (int c = clip.columnBegin >> 3; c <= (clip.columnEnd - 1) >> 3; ++c) {
            const std::uint8_t keep = ZamClipBits(clip, c);
            const unsigned image = blitPlane[c * ZamPlaneRows + r] & keep;
            const unsigned masked = mask ? mask[c * ZamPlaneRows + r] & keep : 0u;
            if (!image && !masked) continue;
            const int target = x + c * 8;  // frame column of the byte's bit 7
            const int shift = target & 7;  // also right for negative targets
            const int byte = (target - shift) / 8;
            const unsigned wideImage = image << (8 - shift), wideMask = masked << (8 - shift);
            if ((wideImage | wideMask) >> 8)
                blend(row[byte], static_cast<std::uint8_t>(wideImage >> 8), static_cast<std::uint8_t>(wideMask >> 8));
            if ((wideImage | wideMask) & 0xFF)
                blend(row[byte + 1], static_cast<std::uint8_t>(wideImage), static_cast<std::uint8_t>(wideMask));
        }
    }
}

}  // namespace

void ZamBlitOr(const ZamPlanes& planes, const ZamClip& clip, int frameWidth, int x, int y,
               std::uint8_t* out) {
    ZamBlitBytes(planes.blitPlane, clip, frameWidth, x, y, out, nullptr,
                 [](std::uint8_t& target, std::uint8_t image, std::uint8_t) { target |= image; });
}

void ZamBlitMasked(const ZamPlanes& planes, const ZamClip& clip, int frameWidth, int x, int y,
                   std::uint8_t* out) {
    // Under the mask the image replaces the frame; elsewhere it is ORed in.
    ZamBlitBytes(planes.blitPlane, clip, frameWidth, x, y, out, planes.decodePlane,
                 [](std::uint8_t& target, std::uint8_t image, std::uint8_t mask) {
                     target = static_cast<std::uint8_t>((target & ~mask) | image);
                 });
}
