// Composition of one version-1 frame: layers of turned, mirrored and clipped
// images, ORed in layer 0 and masked above it, then the frame's inversion.
#include <algorithm>
#include <cstring>

#include "zam/zam_state.h"
#include "zam/zam_v1.h"

namespace {

// Redraws image j from its definition on each call, so no earlier drawing is relied on. An entry
// whose dataPos equals its predecessor's adds no data and is passed over: with base 2, j = 5 and
// entries 3 and 4 at one position, the updates of 3 and 5 are applied, in that order, so later
// blocks overwrite earlier ones.
bool ZamV1RebuildImage(ZamDecoderState& zam, ZamBitReader& reader, int j) {
    if (!ZamV1DecodeBlocks(zam, reader, j, true)) return false;
    const ZamV1Image& entry = zam.v1Images[j];
    if (!entry.hasUpdate) return true;
    // Updates accumulate along the chain of references since the definition.
    for (int k = entry.baseIndex + 1; k <= j; ++k)
        if (zam.v1Images[k].dataPos != zam.v1Images[k - 1].dataPos &&
            !ZamV1ApplyUpdate(zam, reader, j, true, k))
            return false;
    return true;
}

// Quarter turn anticlockwise, limited to what fits the frame once turned.
// Pixels that would land below the plane's last row are dropped.
void ZamV1Rotate(ZamPlanes& planes, int& w, int& h, int frameWidth, int frameHeight) {
    // Source pixel (q, r) lands at column r, row w - 1 - q: in a 16 x 8 image the top-right pixel
    // (15, 0) goes to (0, 0), and the result is 8 wide and 16 high. Pixels are only ever set, so
    // blitPlane must be clear on entry.
    const int rows = std::min(h, frameWidth);
    const int columns = std::min(w, frameHeight);
    for (int r = 0; r < rows; ++r)
        for (int q = 0; q < columns; ++q)
            if (ZamPlaneGet(planes.decodePlane, q, r) && w - 1 - q < ZamPlaneRows)
                ZamPlaneSet(planes.blitPlane, r, w - 1 - q);
    std::memcpy(planes.decodePlane, planes.blitPlane, ZamPlaneBytes);
    ZamPlaneClear(planes.blitPlane);
    // Both sizes change in place for the caller, and the new height still needs the width that the
    // next line overwrites.
    const int oldWidth = w;
    w = rows;
    h = std::min(oldWidth, frameHeight);
}

// Swaps nibbles, then pairs, then single bits: 0xB0 becomes 0x0B, 0x0E and finally 0x0D.
std::uint8_t ZamReverseBits(std::uint8_t b) {
    b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// From decodePlane into blitPlane.
void ZamV1Flip(ZamPlanes& planes, const ZamPlacement& p, int w, int h) {
    const int columns = w / 8;
    if (!p.flipVertical && !p.flipHorizontal) {
        std::memcpy(planes.blitPlane, planes.decodePlane, ZamPlaneBytes);
        return;
    }
    for (int c = 0; c < columns; ++c) {
        // Mirroring sideways takes two steps: byte columns in reverse order, then the bits inside
        // each byte. At 24 pixels wide, column 0 reads column 2.
        const int sourceColumn = p.flipHorizontal ? columns - 1 - c : c;
        for (int y = 0; y < h; ++y) {
            const int sourceRow = p.flipVertical ? h - 1 - y : y;
            const std::uint8_t b = planes.decodePlane[sourceColumn * ZamPlaneRows + sourceRow];
            planes.blitPlane[c * ZamPlaneRows + y] = p.flipHorizontal ? ZamReverseBits(b) : b;
        }
    }
}

bool ZamV1DrawImage(ZamDecoderState& zam, ZamBitReader& reader, int j, int layer,
                    std::uint8_t* out) {
    ZamPlanes& planes = zam.planes;
    const int frameWidth = zam.header.widthBlocks * 8;
    const int frameHeight = zam.header.heightBlocks * 8;
    const ZamPlacement& p = zam.v1FrameList.placements[j];
    ZamPlaneClear(planes.decodePlane);
    ZamPlaneClear(planes.blitPlane);
    if (!ZamV1RebuildImage(zam, reader, j)) return false;
    int w = zam.v1Images[j].blocksWide * 8;
    int h = zam.v1Images[j].blocksHigh * 8;
    if (p.rotate) ZamV1Rotate(planes, w, h, frameWidth, frameHeight);
    ZamV1Flip(planes, p, w, h);
    // Clipping uses the size after the turn.
    const ZamClip clip = ZamClipImage(w, h, p.x, p.y, frameWidth, frameHeight);
    if (layer == 0) {
        ZamBlitOr(planes, clip, frameWidth, p.x, p.y, out);
    } else {
        // The image now sits in blitPlane, which frees decodePlane; its old pixels must go before
        // the mask is built.
        ZamPlaneClear(planes.decodePlane);
        ZamBuildMask(planes, h, w);
        ZamBlitMasked(planes, clip, frameWidth, p.x, p.y, out);
    }
    return true;
}

}  // namespace

bool ZamV1RenderFrame(ZamDecoderState& zam, ZamBitReader& reader, std::uint8_t* out) {
    const ZamHeader& header = zam.header;
    const ZamV1FrameList& list = zam.v1FrameList;
    const std::size_t frameBytes =
        static_cast<std::size_t>(header.widthBlocks) * header.heightBlocks * 8;
    // Layer 0 only ORs into the frame, so leftovers would show through.
    std::memset(out, 0, frameBytes);
    // Layers ascend so that higher ones cover lower ones; within a layer, table order decides.
    for (int layer = 0; layer < header.layerCount; ++layer)
        for (int j = 0; j < header.imageCount; ++j)
            if (list.present[j] && list.placements[j].layer == layer &&
                !ZamV1DrawImage(zam, reader, j, layer, out))
                return false;
    // Two inversions cancel: 1 + 1 = 2 leaves the frame as drawn.
    const int inversions = list.invertFrame + header.invertAll;
    if (inversions == 1)
        for (std::size_t i = 0; i < frameBytes; ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
    return true;
}
