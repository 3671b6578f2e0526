// Composition of one version-1 frame: layers of turned, mirrored and clipped
// images, ORed in layer 0 and masked above it, then the frame's inversion.
#include <algorithm>
#include <cstring>

#include "zam/zam_header.h"
#include "zam/zam_planes.h"
#include "zam/zam_v1.h"

namespace {

bool ZamV1RebuildImage(ZamBitReader& reader, int j) {
    if (!ZamV1DecodeBlocks(reader, j, true)) return false;
    const ZamV1Image& entry = zamV1Images[j];
    if (!entry.hasUpdate) return true;
    // Updates accumulate along the chain of references since the definition.
    for (int k = entry.baseIndex + 1; k <= j; ++k)
        if (zamV1Images[k].dataPos != zamV1Images[k - 1].dataPos &&
            !ZamV1ApplyUpdate(reader, j, true, k))
            return false;
    return true;
}

// Quarter turn anticlockwise, limited to what fits the frame once turned.
// Pixels that would land below the plane's last row are dropped.
void ZamV1Rotate(int& w, int& h, int frameWidth, int frameHeight) {
    const int rows = std::min(h, frameWidth);
    const int columns = std::min(w, frameHeight);
    for (int r = 0; r < rows; ++r)
        for (int q = 0; q < columns; ++q)
            if (ZamPlaneGet(decodePlane, q, r) && w - 1 - q < ZamPlaneRows)
                ZamPlaneSet(blitPlane, r, w - 1 - q);
    std::memcpy(decodePlane, blitPlane, ZamPlaneBytes);
    ZamPlaneClear(blitPlane);
    const int oldWidth = w;
    w = rows;
    h = std::min(oldWidth, frameHeight);
}

std::uint8_t ZamReverseBits(std::uint8_t b) {
    b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// From decodePlane into blitPlane.
void ZamV1Flip(const ZamPlacement& p, int w, int h) {
    const int columns = w / 8;
    if (!p.flipVertical && !p.flipHorizontal) {
        std::memcpy(blitPlane, decodePlane, ZamPlaneBytes);
        return;
    }
    for (int c = 0; c < columns; ++c) {
        const int sourceColumn = p.flipHorizontal ? columns - 1 - c : c;
        for (int y = 0; y < h; ++y) {
            const int sourceRow = p.flipVertical ? h - 1 - y : y;
            const std::uint8_t b = decodePlane[sourceColumn * ZamPlaneRows + sourceRow];
            blitPlane[c * ZamPlaneRows + y] = p.flipHorizontal ? ZamReverseBits(b) : b;
        }
    }
}

bool ZamV1DrawImage(ZamBitReader& reader, int j, int layer, std::uint8_t* out) {
    const int frameWidth = zamHeader.widthBlocks * 8;
    const int frameHeight = zamHeader.heightBlocks * 8;
    const ZamPlacement& p = zamV1FrameList.placements[j];
    ZamPlaneClear(decodePlane);
    ZamPlaneClear(blitPlane);
    if (!ZamV1RebuildImage(reader, j)) return false;
    int w = zamV1Images[j].blocksWide * 8;
    int h = zamV1Images[j].blocksHigh * 8;
    if (p.rotate) ZamV1Rotate(w, h, frameWidth, frameHeight);
    ZamV1Flip(p, w, h);
    const ZamClip clip = ZamClipImage(w, h, p.x, p.y, frameWidth, frameHeight);
    if (layer == 0) {
        ZamBlitOr(clip, frameWidth, p.x, p.y, out);
    } else {
        ZamPlaneClear(decodePlane);
        ZamBuildMask(h, w);
        ZamBlitMasked(clip, frameWidth, p.x, p.y, out);
    }
    return true;
}

}  // namespace

bool ZamV1RenderFrame(ZamBitReader& reader, std::uint8_t* out) {
    const std::size_t frameBytes =
        static_cast<std::size_t>(zamHeader.widthBlocks) * zamHeader.heightBlocks * 8;
    std::memset(out, 0, frameBytes);
    for (int layer = 0; layer < zamHeader.layerCount; ++layer)
        for (int j = 0; j < zamHeader.imageCount; ++j)
            if (zamV1FrameList.present[j] && zamV1FrameList.placements[j].layer == layer &&
                !ZamV1DrawImage(reader, j, layer, out))
                return false;
    const int inversions = zamV1FrameList.invertFrame + zamHeader.invertAll;
    if (inversions == 1)
        for (std::size_t i = 0; i < frameBytes; ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
    return true;
}
