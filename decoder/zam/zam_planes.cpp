#include "zam/zam_planes.h"

#include <cstring>

constinit thread_local std::uint8_t decodePlane[ZamPlaneBytes]{};
constinit thread_local std::uint8_t blitPlane[ZamPlaneBytes]{};

void ZamPlaneClear(std::uint8_t* plane) { std::memset(plane, 0, ZamPlaneBytes); }

ZamClip ZamClipImage(int w, int h, int x, int y, int frameWidth, int frameHeight) {
    ZamClip clip{};
    clip.columnBegin = x < 0 ? -x : 0;
    clip.columnEnd = x + w < frameWidth ? w : frameWidth - x;
    clip.rowBegin = y < 0 ? -y : 0;
    clip.rowEnd = y + h < frameHeight ? h : frameHeight - y;
    return clip;
}

void ZamBuildMask(int h, int w) {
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

inline std::uint8_t& ZamFrameByte(std::uint8_t* out, int frameWidth, int x, int y) {
    return out[y * (frameWidth >> 3) + (x >> 3)];
}

}  // namespace

void ZamBlitOr(const ZamClip& clip, int frameWidth, int x, int y, std::uint8_t* out) {
    for (int r = clip.rowBegin; r < clip.rowEnd; ++r)
        for (int q = clip.columnBegin; q < clip.columnEnd; ++q)
            if (ZamPlaneGet(blitPlane, q, r))
                ZamFrameByte(out, frameWidth, x + q, y + r) |=
                    static_cast<std::uint8_t>(0x80 >> ((x + q) & 7));
}

void ZamBlitMasked(const ZamClip& clip, int frameWidth, int x, int y, std::uint8_t* out) {
    for (int r = clip.rowBegin; r < clip.rowEnd; ++r) {
        for (int q = clip.columnBegin; q < clip.columnEnd; ++q) {
            const bool pixel = ZamPlaneGet(blitPlane, q, r);
            const auto bit = static_cast<std::uint8_t>(0x80 >> ((x + q) & 7));
            std::uint8_t& target = ZamFrameByte(out, frameWidth, x + q, y + r);
            if (ZamPlaneGet(decodePlane, q, r))
                target = pixel ? static_cast<std::uint8_t>(target | bit)
                               : static_cast<std::uint8_t>(target & ~bit);
            else if (pixel)
                target |= bit;
        }
    }
}
