// Rendering one version-2 frame: background, then the placements layer by
// layer, each image rebuilt along its reference chain, turned, mirrored,
// clipped and copied in (replacing in layer 0, through a mask above it),
// then the frame's inversion.
#include <cstring>
#include <utility>

#include "zam/zam_header.h"
#include "zam/zam_planes.h"
#include "zam/zam_v2.h"
#include "zam/zam_v2_blit.h"
#include "zam/zam_v2_images.h"
#include "zam/zam_v2_transform.h"

namespace {

struct ZamV2File {
    const std::uint8_t* data;
    std::size_t size;
};

bool ZamV2RebuildDefinition(const ZamV2File& file, int d) {
    ZamV2Image& entry = zamV2Images[d];
    if (entry.cached) return ZamV2RestoreImage(entry.cacheOffset, entry.blocksWide, entry.blocksHigh);
    if (!ZamV2DecodeImage(file.data, file.size, d)) return false;
    // Without a known coding nothing was decoded, so nothing went into the cache.
    if (entry.keep && zamHeader.coding == 1) entry.cached = 1;
    return true;
}

bool ZamV2RebuildPatches(const ZamV2File& file, int j) {
    ZamV2Image& entry = zamV2Images[j];
    if (!entry.hasPatches) return true;
    if (entry.cached)
        return ZamV2RestorePatches(entry.cacheOffset, entry.patchCount, entry.blocksWide,
                                   entry.blocksHigh);
    if (!ZamV2ApplyPatches(file.data, file.size, j)) return false;
    if (entry.keep) entry.cached = 1;
    return true;
}

// Rebuilds entry e in decodePlane: its root definition, then the patches of
// every reference from the root's side up to e itself.
bool ZamV2RebuildImage(const ZamV2File& file, int e) {
    int chain[ZamV2MaxChain];
    int links = 0;
    int j = e;
    while (zamV2Images[j].isReference) {
        const int refNumber = zamV2Images[j].refNumber;
        if (refNumber == 0 || links == ZamV2MaxChain) return false;
        chain[links++] = j;
        j = refNumber - 1;
    }
    if (!ZamV2RebuildDefinition(file, j)) return false;
    while (links > 0)
        if (!ZamV2RebuildPatches(file, chain[--links])) return false;
    return true;
}

void ZamV2Mirror(const ZamV2Placement& p, int w, int h) {
    if (p.flipHorizontal && p.flipVertical)
        ZamFlipBoth2(w, h);
    else if (p.flipVertical)
        ZamFlipVertical2(w, h);
    else if (p.flipHorizontal)
        ZamFlipHorizontal2(w, h);
    else
        std::memcpy(blitPlane, decodePlane, ZamPlaneBytes);
}

bool ZamV2DrawPlacement(const ZamV2File& file, const ZamV2Placement& p, std::uint8_t* out) {
    const int frameWidth = zamHeader.widthBlocks * 8;
    const int frameHeight = zamHeader.heightBlocks * 8;
    ZamPlaneClear(decodePlane);
    ZamPlaneClear(blitPlane);
    const int e = p.image - 1;
    if (!ZamV2RebuildImage(file, e)) return false;
    const ZamV2Image& entry = zamV2Images[e];
    int w = entry.blocksWide * 8, h = entry.blocksHigh * 8;
    if (p.rotate) {
        ZamRotate2(w, h);
        std::memcpy(decodePlane, blitPlane, ZamPlaneBytes);
        std::swap(w, h);
    }
    ZamV2Mirror(p, w, h);
    const ZamClip clip = ZamClipImage(w, h, p.x, p.y, frameWidth, frameHeight);
    if (p.layer == 0) {
        ZamBlitReplace(clip, frameWidth, p.x, p.y, out);
        return true;
    }
    if (entry.cover == ZamV2CoverOutline) {
        ZamPlaneClear(decodePlane);
        ZamBuildMask2(h, w);
    } else {
        std::memset(decodePlane, 0xFF, ZamPlaneBytes);
    }
    ZamBlitMaskedCopy(clip, frameWidth, p.x, p.y, out);
    return true;
}

std::uint8_t ZamV2BackgroundFill(int background, bool& fills) {
    fills = background <= 3;
    return background <= 0 ? 0x00 : static_cast<std::uint8_t>(background * 0x55);
}

}  // namespace

bool ZamV2RenderFrame(const std::uint8_t* fileData, std::size_t fileSize, const ZamV2FrameList& list,
                      std::uint8_t* out) {
    const ZamV2File file{fileData, fileSize};
    if (!ZamV2CheckPlacements(list)) return false;
    const std::size_t frameBytes =
        static_cast<std::size_t>(zamHeader.widthBlocks) * zamHeader.heightBlocks * 16;
    bool fills = false;
    const std::uint8_t fill = ZamV2BackgroundFill(list.background, fills);
    if (fills) std::memset(out, fill, frameBytes);
    for (int layer = 0; layer < zamHeader.layerCount; ++layer)
        for (int i = 0; i < list.placementCount; ++i)
            if (list.placements[i].layer == layer && !ZamV2DrawPlacement(file, list.placements[i], out))
                return false;
    // Only the values 0 and 1 of invertAll count; any other never inverts.
    const bool invert = (list.invertFrame == 1 && zamHeader.invertAll == 0) ||
                        (list.invertFrame == 0 && zamHeader.invertAll == 1);
    if (invert)
        for (std::size_t i = 0; i < frameBytes; ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
    return true;
}

int ZamV2DecodeFrame(const std::uint8_t* file, std::size_t fileSize, std::uint8_t* out,
                     std::size_t outSize, int index) {
    if (out == nullptr || index < 0 || index >= zamHeader.frameCount) return 0;
    const std::size_t frameBytes =
        static_cast<std::size_t>(zamHeader.widthBlocks) * zamHeader.heightBlocks * 16;
    if (outSize < frameBytes) return 0;
    ZamBitReader reader;
    ZamBitsStart(reader, file, fileSize, zamV2State.frameStarts[index]);
    if (!ZamV2ReadFrameList(reader, zamV2FrameList)) return 0;
    return ZamV2RenderFrame(file, fileSize, zamV2FrameList, out) ? 1 : 0;
}
