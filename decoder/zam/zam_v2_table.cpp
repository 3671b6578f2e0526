// Version-2 image table and frame lists, parsed once per file. Everything the
// table and the lists say is checked here, so a file that names an image it
// does not have fails to open even when that image is never drawn.
#include "zam/zam_state.h"
#include "zam/zam_v2.h"

namespace {

// On failure value keeps what it held.
bool ZamV2ReadByte(ZamDecoderState& zam, ZamBitReader& reader, std::uint8_t& value) {
    std::uint32_t v = 0;
    if (!ZamBitsTake(zam.error, reader, 8, v)) return false;
    value = static_cast<std::uint8_t>(v);
    return true;
}

bool ZamV2ReadWord(ZamDecoderState& zam, ZamBitReader& reader, std::uint32_t& value) {
    return ZamBitsTake(zam.error, reader, 16, value);
}

// Skips the count bytes of data that start at the reader; a skip past the
// end is reported at those data.
bool ZamV2SkipBytes(ZamDecoderState& zam, ZamBitReader& reader, std::uint32_t count) {
    // The sum may equal fileSize, since data can end with the file: 20 bytes from byte 100 fit a
    // file of 120 bytes, 21 do not. The reader must stand on a whole byte.
    if (reader.bitPos / 8 + count > reader.fileSize)
        return DecodeRaise(zam.error, ZAM_ERROR_TRUNCATED, ZamBitsByte(reader));
    reader.bitPos += static_cast<std::size_t>(count) * 8;
    return true;
}

// Copies size and cover from the target, so an entry's size is known without walking its chain.
// This works because the target stands earlier in the table and is already complete.
bool ZamV2ParseReference(ZamDecoderState& zam, ZamBitReader& reader, int i, std::uint8_t second) {
    ZamV2Image& entry = zam.v2Images[i];
    const int refNumber = second & 0x7F;
    // A reference names an earlier entry, 1-based.
    if (refNumber == 0 || refNumber > i)
        return DecodeRaise(zam.error, ZAM_ERROR_IMAGE_REFERENCE, ZamBitsByte(reader) - 1);
    std::uint8_t third = 0;
    if (!ZamV2ReadByte(zam, reader, third)) return false;
    const ZamV2Image& target = zam.v2Images[refNumber - 1];
    entry.isReference = 1;
    entry.refNumber = static_cast<std::uint8_t>(refNumber);
    entry.hasPatches = static_cast<std::uint8_t>(third >> 7);
    entry.blocksWide = target.blocksWide;
    entry.blocksHigh = target.blocksHigh;
    entry.dataPos = target.dataPos;
    entry.cover = target.cover;
    // Still 0 at this point, as definitions start with 0 and references copy it. The offset counts
    // only once cached is set.
    entry.cacheOffset = target.cacheOffset;
    entry.sourceIndex = static_cast<std::uint8_t>(refNumber - 1);
    entry.patchCount = 0;
    // Without patches the entry ends here: no patch count and no length follow in the file.
    if (!entry.hasPatches) return true;
    std::uint32_t patchCount = 0, length = 0;
    if (!ZamV2ReadWord(zam, reader, patchCount) || !ZamV2ReadWord(zam, reader, length))
        return false;
    entry.patchCount = static_cast<std::uint16_t>(patchCount);
    // Points past the count and length words, at the patches themselves. For a definition, dataPos
    // points at its length word instead.
    entry.dataPos = reader.bitPos / 8;
    return ZamV2SkipBytes(zam, reader, length);
}

// Reads the optional cover byte, the size and the length, then steps over the image data, which is
// decoded only when a frame needs it.
bool ZamV2ParseDefinition(ZamDecoderState& zam, ZamBitReader& reader, int i, std::uint8_t second) {
    ZamV2Image& entry = zam.v2Images[i];
    entry.isReference = 0;
    entry.refNumber = 0;
    entry.hasPatches = 0;
    entry.patchCount = 0;
    entry.sourceIndex = static_cast<std::uint8_t>(i);
    entry.cacheOffset = 0;
    // Bits 4 to 6 choose the cover and the low four bits are ignored: 0x15 gives 1, the rectangle.
    // Only choice 2 has a cover byte of its own, which is stored as read.
    switch ((second >> 4) & 7) {
        case 0: entry.cover = ZamV2CoverOutline; break;
        case 1: entry.cover = ZamV2CoverRectangle; break;
        case 2: {
            std::uint8_t value = 0;
            if (!ZamV2ReadByte(zam, reader, value)) return false;
            entry.cover = value;
            break;
        }
        default:  // no defined cover
            return DecodeRaise(zam.error, ZAM_ERROR_IMAGE_TABLE, ZamBitsByte(reader) - 1);
    }
    // Taken before the two reads, so an error in either dimension is reported at the width byte.
    const long long sizeAt = ZamBitsByte(reader);
    if (!ZamV2ReadByte(zam, reader, entry.blocksWide) ||
        !ZamV2ReadByte(zam, reader, entry.blocksHigh))
        return false;
    if (entry.blocksWide > ZamV2MaxBlocks || entry.blocksHigh > ZamV2MaxBlocks)
        return DecodeRaise(zam.error, ZAM_ERROR_IMAGE_SIZE, sizeAt);
    entry.dataPos = reader.bitPos / 8;
    std::uint32_t length = 0;
    return ZamV2ReadWord(zam, reader, length) && ZamV2SkipBytes(zam, reader, length);
}

// Entries have no fixed length, so each must be parsed to find the next one.
bool ZamV2ParseImageTable(ZamDecoderState& zam, ZamBitReader& reader) {
    for (int i = 0; i < zam.header.imageCount; ++i) {
        ZamV2Image& entry = zam.v2Images[i];
        std::uint8_t first = 0, second = 0;
        if (!ZamV2ReadByte(zam, reader, first)) return false;
        entry.keep = static_cast<std::uint8_t>(first >> 7);
        // Cleared for every entry, so that nothing is restored from what an earlier file left in
        // the cache.
        entry.cached = 0;
        if (!ZamV2ReadByte(zam, reader, second)) return false;
        const bool parsed = (second & 0x80) ? ZamV2ParseReference(zam, reader, i, second)
                                            : ZamV2ParseDefinition(zam, reader, i, second);
        if (!parsed) return false;
    }
    return true;
}

// Five bytes are fixed and up to two more follow, depending on flags. The layer is not checked
// here; a bad image number is reported at the first byte of the placement.
bool ZamV2ReadPlacement(ZamDecoderState& zam, ZamBitReader& reader, ZamV2Placement& p) {
    const long long at = ZamBitsByte(reader);
    std::uint8_t flags = 0, x = 0, y = 0;
    if (!ZamV2ReadByte(zam, reader, p.image) || !ZamV2ReadByte(zam, reader, p.layer) ||
        !ZamV2ReadByte(zam, reader, flags) || !ZamV2ReadByte(zam, reader, x) ||
        !ZamV2ReadByte(zam, reader, y))
        return false;
    if (p.image == 0 || p.image > zam.header.imageCount)
        return DecodeRaise(zam.error, ZAM_ERROR_PLACEMENT, at);
    // The offsets are a magnitude with a separate sign bit, not two's complement: byte 16 with
    // flag 0x80 gives -16, and the range is -255 to 255.
    p.x = (flags & 0x80) ? -x : x;
    p.y = (flags & 0x40) ? -y : y;
    p.flipHorizontal = (flags >> 5) & 1;
    p.flipVertical = (flags >> 4) & 1;
    p.rotate = (flags >> 3) & 1;
    p.extra1 = p.extra2 = 0;
    std::uint8_t extra = 0;
    // Extra values are kept as byte * 0.02, truncated.
    if (flags & 0x04) {
        if (!ZamV2ReadByte(zam, reader, extra)) return false;
        // In whole numbers, 49 gives 0, 50 gives 1 and 255 gives 5.
        p.extra1 = static_cast<std::uint8_t>(extra * 2 / 100);
    }
    if (flags & 0x02) {
        if (!ZamV2ReadByte(zam, reader, extra)) return false;
        p.extra2 = static_cast<std::uint8_t>(extra * 2 / 100);
    }
    return true;
}

}  // namespace

// Only the pointers are stored, so both buffers must outlive their use by the decoder. A null
// buffer gets size 0, whatever size was passed.
void ZamV2UseWorkBuffers(ZamDecoderState& zam, std::uint8_t* cache, std::size_t cacheSize,
                         std::uint8_t* work, std::size_t workSize) {
    zam.v2.cache = cache;
    zam.v2.cacheSize = cache ? cacheSize : 0;
    zam.v2.work = work;
    zam.v2.workSize = work ? workSize : 0;
}

// Leaves the reader just after the list, which ZamV2Prepare relies on to find the next frame. On
// failure the list may be partly overwritten.
bool ZamV2ReadFrameList(ZamDecoderState& zam, ZamBitReader& reader, ZamV2FrameList& list) {
    std::uint8_t flags = 0, value = 0;
    if (!ZamV2ReadByte(zam, reader, flags)) return false;
    list.invertFrame = static_cast<std::uint8_t>(flags >> 7);
    // Stands for a frame without a background byte, which ZamV2BackgroundFill turns into a fill of
    // 0.
    list.background = -1;
    if (flags & 0x20) {
        if (!ZamV2ReadByte(zam, reader, value)) return false;
        list.background = value;
    }
    const long long countAt = ZamBitsByte(reader);
    if (!ZamV2ReadByte(zam, reader, value)) return false;
    // Tested before the loop writes to list.placements, which it indexes up to this count.
    if (value > ZamV2MaxPlacements) return DecodeRaise(zam.error, ZAM_ERROR_FRAME_LIST, countAt);
    list.placementCount = value;
    for (int i = 0; i < list.placementCount; ++i)
        if (!ZamV2ReadPlacement(zam, reader, list.placements[i])) return false;
    return true;
}

// Repeats the range test of ZamV2ReadPlacement because ZamV2RenderFrame takes its list as an
// argument and uses image - 1 as an index. There is no file position to report here.
bool ZamV2CheckPlacements(ZamDecoderState& zam, const ZamV2FrameList& list) {
    for (int i = 0; i < list.placementCount; ++i) {
        const int image = list.placements[i].image;
        if (image == 0 || image > zam.header.imageCount)
            return DecodeRaise(zam.error, ZAM_ERROR_PLACEMENT);
    }
    return true;
}

// Goes through the file in order: header, limits, image table, frame lists. Returns 1 or 0 and
// decodes no image; that is left to ZamV2DecodeFrame.
int ZamV2Prepare(ZamDecoderState& zam, const std::uint8_t* file, std::size_t fileSize) {
    const ZamHeader& header = zam.header;
    // Starts the cache afresh, in step with the cached flags that the table parser clears.
    zam.v2.cacheFill = 0;
    const std::uint8_t* table = ZamV2ReadHeader(zam, file, fileSize);
    if (table == nullptr) return 0;
    const std::size_t tableAt = static_cast<std::size_t>(table - file);
    // The depth, the counts: the last header bytes, just before the table.
    if (header.bitsPerPixel != 2) return DecodeRaise(zam.error, ZAM_ERROR_DEPTH, tableAt - 3);
    // Both counts are tested before the loops below use them to index frameStarts and v2Images.
    if (header.frameCount > ZamV2MaxFrames) return DecodeRaise(zam.error, ZAM_ERROR_FRAME_COUNT, 9);
    if (header.imageCount > ZamV2MaxImages)
        return DecodeRaise(zam.error, ZAM_ERROR_IMAGE_COUNT, tableAt - 1);
    ZamBitReader reader;
    ZamBitsStart(reader, file, fileSize, tableAt);
    if (!ZamV2ParseImageTable(zam, reader)) return 0;
    // The lists lie back to back without stored offsets, so each one is parsed to learn where the
    // next begins. Only the start is kept; v2FrameList is overwritten every time.
    for (int f = 0; f < header.frameCount; ++f) {
        zam.v2.frameStarts[f] = reader.bitPos / 8;
        if (!ZamV2ReadFrameList(zam, reader, zam.v2FrameList)) return 0;
    }
    return 1;
}
