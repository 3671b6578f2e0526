#include "zam/zam_v2_transform.h"

#include "zam/zam_planes.h"

namespace {

// blitPlane byte-column c, row r from decodePlane with the given mirrors.
void ZamFlip2(ZamPlanes& planes, int w, int h, bool horizontal, bool vertical) {
    const int columns = w / 4;
    for (int c = 0; c < columns; ++c) {
        const std::uint8_t* source = planes.decodePlane + (horizontal ? columns - 1 - c : c) * ZamPlaneRows;
        std::uint8_t* target = planes.blitPlane + c * ZamPlaneRows;
        for (int r = 0; r < h; ++r) {
            const std::uint8_t b = source[vertical ? h - 1 - r : r];
            target[r] = horizontal ? kZamPixelReversal[b] : b;
        }
    }
}

}  // namespace

void ZamRotate2(ZamPlanes& planes, int w, int h) {
    // Four source rows by one source byte give four whole destination bytes:
    // pixel i of source row 4g + j lands in destination byte-column g, row
    // w - 1 - (4s + i), as that byte's pixel j.
    for (int g = 0; g < h / 4; ++g)
        for (int s = 0; s < w / 4; ++s) {
            const std::uint8_t* source = planes.decodePlane + s * ZamPlaneRows + 4 * g;
            for (int i = 0; i < 4; ++i) {
                unsigned turned = 0;
                for (int j = 0; j < 4; ++j) turned |= ((source[j] >> (6 - 2 * i)) & 3u) << (6 - 2 * j);
                planes.blitPlane[g * ZamPlaneRows + w - 1 - (4 * s + i)] = static_cast<std::uint8_t>(turned);
            }
        }
}

void ZamFlipVertical2(ZamPlanes& planes, int w, int h) { ZamFlip2(planes, w, h, false, true); }
void ZamFlipHorizontal2(ZamPlanes& planes, int w, int h) { ZamFlip2(planes, w, h, true, false); }
void ZamFlipBoth2(ZamPlanes& planes, int w, int h) { ZamFlip2(planes, w, h, true, true); }
