// Rendering one version-2 frame: background, then the placements layer by
// layer, each image rebuilt along its reference chain, turned, mirrored,
// clipped and copied in (replacing in layer 0, through a mask above it),
// then the frame's inversion.
#include <cstring>
#include <utility>

#include "zam/zam_state.h"
#include "zam/zam_v2.h"
#include "zam/zam_v2_blit.h"
#include "zam/zam_v2_images.h"
#include "zam/zam_v2_transform.h"

namespace {

// The file's bytes travel with their size because entries not yet in the cache are decoded from
// them while a frame is being drawn.
struct ZamV2File {
    const std::uint8_t* data;
    std::size_t size;
};

// Leaves definition d in decodePlane. cached is set only after a successful decode, so an entry
// that failed is decoded again next time instead of being restored from bytes that were not
// stored.
bool ZamV2RebuildDefinition(ZamDecoderState& zam, const ZamV2File& file, int d) {
    ZamV2Image& entry = zam.v2Images[d];
    if (entry.cached)
        return ZamV2RestoreImage(zam, entry.cacheOffset, entry.blocksWide, entry.blocksHigh);
    if (!ZamV2DecodeImage(zam, file.data, file.size, d)) return false;
    // Without a known coding nothing was decoded, so nothing went into the cache.
    if (entry.keep && zam.header.coding == 1) entry.cached = 1;
    return true;
}

// Draws over what decodePlane already holds, so the definition and the references nearer the root
// must be there first. A reference without patches looks just like its target and leaves the plane
// alone.
bool ZamV2RebuildPatches(ZamDecoderState& zam, const ZamV2File& file, int j) {
    ZamV2Image& entry = zam.v2Images[j];
    if (!entry.hasPatches) return true;
    if (entry.cached)
        return ZamV2RestorePatches(zam, entry.cacheOffset, entry.patchCount, entry.blocksWide,
                                   entry.blocksHigh);
    if (!ZamV2ApplyPatches(zam, file.data, file.size, j)) return false;
    if (entry.keep) entry.cached = 1;
    return true;
}

// Rebuilds entry e in decodePlane: its root definition, then the patches of
// every reference from the root's side up to e itself.
bool ZamV2RebuildImage(ZamDecoderState& zam, const ZamV2File& file, int e) {
    // Filled from e towards the root and emptied from the end, so the patches nearest the root go
    // first. If entry 5 has refNumber 3 and entry 2 has refNumber 1, the chain is 5, 2: definition
    // 0 is rebuilt, then the patches of 2, then those of 5.
    int chain[ZamV2MaxChain];
    int links = 0;
    int j = e;
    while (zam.v2Images[j].isReference) {
        const int refNumber = zam.v2Images[j].refNumber;
        // Number 0 would give index -1, and the links test comes before the write, so chain is not
        // overrun.
        if (refNumber == 0 || links == ZamV2MaxChain)
            return DecodeRaise(zam.error, ZAM_ERROR_IMAGE_REFERENCE);
        chain[links++] = j;
        j = refNumber - 1;
    }
    if (!ZamV2RebuildDefinition(zam, file, j)) return false;
    while (links > 0)
        if (!ZamV2RebuildPatches(zam, file, chain[--links])) return false;
    return true;
}

// The result lands in blitPlane in all four cases, hence the plain copy when nothing is mirrored:
// the caller overwrites decodePlane with the mask afterwards.
void ZamV2Mirror(ZamPlanes& planes, const ZamV2Placement& p, int w, int h) {
    if (p.flipHorizontal && p.flipVertical)
        ZamFlipBoth2(planes, w, h);
    else if (p.flipVertical)
        ZamFlipVertical2(planes, w, h);
    else if (p.flipHorizontal)
        ZamFlipHorizontal2(planes, w, h);
    else
        std::memcpy(planes.blitPlane, planes.decodePlane, ZamPlaneBytes);
}

// Needs p.image within 1 to imageCount, which ZamV2CheckPlacements makes sure of before the first
// placement is drawn.
bool ZamV2DrawPlacement(ZamDecoderState& zam, const ZamV2File& file, const ZamV2Placement& p,
                        std::uint8_t* out) {
    ZamPlanes& planes = zam.planes;
    const int frameWidth = zam.header.widthBlocks * 8;
    const int frameHeight = zam.header.heightBlocks * 8;
    // Nothing of the previous placement may remain: with a coding other than 1 the decoder leaves
    // decodePlane as it is, and the image is then blank.
    ZamPlaneClear(planes.decodePlane);
    ZamPlaneClear(planes.blitPlane);
    const int e = p.image - 1;
    if (!ZamV2RebuildImage(zam, file, e)) return false;
    const ZamV2Image& entry = zam.v2Images[e];
    int w = entry.blocksWide * 8, h = entry.blocksHigh * 8;
    // The turn writes to blitPlane but the mirrors read decodePlane, so the turned image is copied
    // back. Its sides change places too: 24 x 16 pixels become 16 x 24, and the mirrors and the
    // clip need the new size.
    if (p.rotate) {
        ZamRotate2(planes, w, h);
        std::memcpy(planes.decodePlane, planes.blitPlane, ZamPlaneBytes);
        std::swap(w, h);
    }
    ZamV2Mirror(planes, p, w, h);
    const ZamClip clip = ZamClipImage(w, h, p.x, p.y, frameWidth, frameHeight);
    if (p.layer == 0) {
        ZamBlitReplace(planes, clip, frameWidth, p.x, p.y, out);
        return true;
    }
    if (entry.cover == ZamV2CoverOutline) {
        ZamPlaneClear(planes.decodePlane);
        ZamBuildMask2(planes, h, w);
    } else {
        // Every cover other than the outline gets a mask of all ones.
        std::memset(planes.decodePlane, 0xFF, ZamPlaneBytes);
    }
    ZamBlitMaskedCopy(planes, clip, frameWidth, p.x, p.y, out);
    return true;
}

// Repeats the two-bit colour four times in a byte: 2 * 0x55 = 0xAA. No background (-1) fills with
// 0, while a value above 3 clears fills, and the caller's buffer keeps its contents.
std::uint8_t ZamV2BackgroundFill(int background, bool& fills) {
    fills = background <= 3;
    return background <= 0 ? 0x00 : static_cast<std::uint8_t>(background * 0x55);
}

// A block is 8 x 8 pixels of two bits, 16 bytes, so 20 x 15 blocks take 4800 bytes.
std::size_t ZamV2FrameBytes(const ZamHeader& header) {
    return static_cast<std::size_t>(header.widthBlocks) * header.heightBlocks * 16;
}

}  // namespace

bool ZamV2RenderFrame(ZamDecoderState& zam, const std::uint8_t* fileData, std::size_t fileSize,
                      const ZamV2FrameList& list, std::uint8_t* out) {
    const ZamV2File file{fileData, fileSize};
    const ZamHeader& header = zam.header;
    // Checked before out is touched; a failure further down can leave a partly drawn frame.
    if (!ZamV2CheckPlacements(zam, list)) return false;
    const std::size_t frameBytes = ZamV2FrameBytes(header);
    bool fills = false;
    const std::uint8_t fill = ZamV2BackgroundFill(list.background, fills);
    if (fills) std::memset(out, fill, frameBytes);
    // Within a layer the order of the list decides what ends on top. A placement whose layer is
    // layerCount or more is not drawn.
    for (int layer = 0; layer < header.layerCount; ++layer)
        for (int i = 0; i < list.placementCount; ++i)
            if (list.placements[i].layer == layer &&
                !ZamV2DrawPlacement(zam, file, list.placements[i], out))
                return false;
    // Only the values 0 and 1 of invertAll count; any other never inverts.
    const bool invert = (list.invertFrame == 1 && header.invertAll == 0) ||
                        (list.invertFrame == 0 && header.invertAll == 1);
    // Pixel value v becomes 3 - v over the whole frame, background included. When both flags are 1
    // they cancel out.
    if (invert)
        for (std::size_t i = 0; i < frameBytes; ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
    return true;
}

// Needs a successful ZamV2Prepare on the same file, which fills the image table and frameStarts.
// The frame's list is read again into the shared zam.v2FrameList, so one state cannot serve two
// calls at once. Returns 1 or 0, with the cause in zam.error.
int ZamV2DecodeFrame(ZamDecoderState& zam, const std::uint8_t* file, std::size_t fileSize,
                     std::uint8_t* out, std::size_t outSize, int index) {
    if (out == nullptr) return DecodeRaise(zam.error, ZAM_ERROR_ARGUMENT);
    if (index < 0 || index >= zam.header.frameCount || index >= ZamV2MaxFrames)
        return DecodeRaise(zam.error, ZAM_ERROR_FRAME_INDEX);
    if (outSize < ZamV2FrameBytes(zam.header))
        return DecodeRaise(zam.error, ZAM_ERROR_FRAME_BUFFER_SMALL);
    ZamBitReader reader;
    ZamBitsStart(reader, file, fileSize, zam.v2.frameStarts[index]);
    if (!ZamV2ReadFrameList(zam, reader, zam.v2FrameList)) return 0;
    return ZamV2RenderFrame(zam, file, fileSize, zam.v2FrameList, out) ? 1 : 0;
}
