// Version-2 image table and frame lists, parsed once per file. Everything the
// table and the lists say is checked here, so a file that names an image it
// does not have fails to open even when that image is never drawn.
#include "zam/zam_header.h"
#include "zam/zam_v2.h"

constinit thread_local ZamV2Image zamV2Images[ZamV2MaxImages]{};
constinit thread_local ZamV2FrameList zamV2FrameList{};
constinit thread_local ZamV2State zamV2State{};

namespace {

bool ZamV2ReadByte(ZamBitReader& reader, std::uint8_t& value) {
    std::uint32_t v = 0;
    if (!ZamBitsRead(reader, 8, v)) return false;
    value = static_cast<std::uint8_t>(v);
    return true;
}

bool ZamV2ReadWord(ZamBitReader& reader, std::uint32_t& value) {
    return ZamBitsRead(reader, 16, value);
}

bool ZamV2SkipBytes(ZamBitReader& reader, std::uint32_t count) {
    if (reader.bitPos / 8 + count > reader.fileSize) return false;
    reader.bitPos += static_cast<std::size_t>(count) * 8;
    return true;
}

bool ZamV2ParseReference(ZamBitReader& reader, int i, std::uint8_t second) {
    ZamV2Image& entry = zamV2Images[i];
    const int refNumber = second & 0x7F;
    if (refNumber == 0 || refNumber > i) return false;
    std::uint8_t third = 0;
    if (!ZamV2ReadByte(reader, third)) return false;
    const ZamV2Image& target = zamV2Images[refNumber - 1];
    entry.isReference = 1;
    entry.refNumber = static_cast<std::uint8_t>(refNumber);
    entry.hasPatches = static_cast<std::uint8_t>(third >> 7);
    entry.blocksWide = target.blocksWide;
    entry.blocksHigh = target.blocksHigh;
    entry.dataPos = target.dataPos;
    entry.cover = target.cover;
    entry.cacheOffset = target.cacheOffset;
    entry.sourceIndex = static_cast<std::uint8_t>(refNumber - 1);
    entry.patchCount = 0;
    if (!entry.hasPatches) return true;
    std::uint32_t patchCount = 0, length = 0;
    if (!ZamV2ReadWord(reader, patchCount) || !ZamV2ReadWord(reader, length)) return false;
    entry.patchCount = static_cast<std::uint16_t>(patchCount);
    entry.dataPos = reader.bitPos / 8;
    return ZamV2SkipBytes(reader, length);
}

bool ZamV2ParseDefinition(ZamBitReader& reader, int i, std::uint8_t second) {
    ZamV2Image& entry = zamV2Images[i];
    entry.isReference = 0;
    entry.refNumber = 0;
    entry.hasPatches = 0;
    entry.patchCount = 0;
    entry.sourceIndex = static_cast<std::uint8_t>(i);
    entry.cacheOffset = 0;
    switch ((second >> 4) & 7) {
        case 0: entry.cover = ZamV2CoverOutline; break;
        case 1: entry.cover = ZamV2CoverRectangle; break;
        case 2: {
            std::uint8_t value = 0;
            if (!ZamV2ReadByte(reader, value)) return false;
            entry.cover = value;
            break;
        }
        default: return false;  // no defined cover
    }
    if (!ZamV2ReadByte(reader, entry.blocksWide) || !ZamV2ReadByte(reader, entry.blocksHigh))
        return false;
    if (entry.blocksWide > ZamV2MaxBlocks || entry.blocksHigh > ZamV2MaxBlocks) return false;
    entry.dataPos = reader.bitPos / 8;
    std::uint32_t length = 0;
    return ZamV2ReadWord(reader, length) && ZamV2SkipBytes(reader, length);
}

bool ZamV2ParseImageTable(ZamBitReader& reader) {
    for (int i = 0; i < zamHeader.imageCount; ++i) {
        ZamV2Image& entry = zamV2Images[i];
        std::uint8_t first = 0, second = 0;
        if (!ZamV2ReadByte(reader, first)) return false;
        entry.keep = static_cast<std::uint8_t>(first >> 7);
        entry.cached = 0;
        if (!ZamV2ReadByte(reader, second)) return false;
        const bool parsed = (second & 0x80) ? ZamV2ParseReference(reader, i, second)
                                            : ZamV2ParseDefinition(reader, i, second);
        if (!parsed) return false;
    }
    return true;
}

bool ZamV2ReadPlacement(ZamBitReader& reader, ZamV2Placement& p) {
    std::uint8_t flags = 0, x = 0, y = 0;
    if (!ZamV2ReadByte(reader, p.image) || !ZamV2ReadByte(reader, p.layer) ||
        !ZamV2ReadByte(reader, flags) || !ZamV2ReadByte(reader, x) || !ZamV2ReadByte(reader, y))
        return false;
    p.x = (flags & 0x80) ? -x : x;
    p.y = (flags & 0x40) ? -y : y;
    p.flipHorizontal = (flags >> 5) & 1;
    p.flipVertical = (flags >> 4) & 1;
    p.rotate = (flags >> 3) & 1;
    p.extra1 = p.extra2 = 0;
    std::uint8_t extra = 0;
    // Extra values are kept as byte * 0.02, truncated.
    if (flags & 0x04) {
        if (!ZamV2ReadByte(reader, extra)) return false;
        p.extra1 = static_cast<std::uint8_t>(extra * 2 / 100);
    }
    if (flags & 0x02) {
        if (!ZamV2ReadByte(reader, extra)) return false;
        p.extra2 = static_cast<std::uint8_t>(extra * 2 / 100);
    }
    return true;
}

}  // namespace

void ZamV2UseWorkBuffers(std::uint8_t* cache, std::size_t cacheSize, std::uint8_t* work,
                         std::size_t workSize) {
    zamV2State.cache = cache;
    zamV2State.cacheSize = cache ? cacheSize : 0;
    zamV2State.work = work;
    zamV2State.workSize = work ? workSize : 0;
}

bool ZamV2ReadFrameList(ZamBitReader& reader, ZamV2FrameList& list) {
    std::uint8_t flags = 0, value = 0;
    if (!ZamV2ReadByte(reader, flags)) return false;
    list.invertFrame = static_cast<std::uint8_t>(flags >> 7);
    list.background = -1;
    if (flags & 0x20) {
        if (!ZamV2ReadByte(reader, value)) return false;
        list.background = value;
    }
    if (!ZamV2ReadByte(reader, value) || value > ZamV2MaxPlacements) return false;
    list.placementCount = value;
    for (int i = 0; i < list.placementCount; ++i)
        if (!ZamV2ReadPlacement(reader, list.placements[i])) return false;
    return true;
}

bool ZamV2CheckPlacements(const ZamV2FrameList& list) {
    for (int i = 0; i < list.placementCount; ++i) {
        const int image = list.placements[i].image;
        if (image == 0 || image > zamHeader.imageCount) return false;
    }
    return true;
}

int ZamV2Prepare(const std::uint8_t* file, std::size_t fileSize) {
    zamV2State.cacheFill = 0;
    const std::uint8_t* table = ZamV2ReadHeader(file, fileSize);
    if (table == nullptr) return 0;
    if (zamHeader.bitsPerPixel != 2) return 0;
    if (zamHeader.frameCount > ZamV2MaxFrames || zamHeader.imageCount > ZamV2MaxImages) return 0;
    ZamBitReader reader;
    ZamBitsStart(reader, file, fileSize, static_cast<std::size_t>(table - file));
    if (!ZamV2ParseImageTable(reader)) return 0;
    for (int f = 0; f < zamHeader.frameCount; ++f) {
        zamV2State.frameStarts[f] = reader.bitPos / 8;
        if (!ZamV2ReadFrameList(reader, zamV2FrameList) || !ZamV2CheckPlacements(zamV2FrameList))
            return 0;
    }
    return 1;
}
