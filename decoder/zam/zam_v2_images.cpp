#include "zam/zam_v2_images.h"

#include <cstring>

#include "zam/zam_header.h"
#include "zam/zam_planes.h"
#include "zam/zam_v2.h"
#include "zam/zam_v2_coder.h"

namespace {

constexpr int ZamV2BlockBytes = 16;  // 8 x 8 pixels at two bits

// Copies a decoded image of blocksAcross x blocksDown blocks into decodePlane
// with its top-left block at block column `column`, block row `row`.
void ZamV2PlaceDecoded(const std::uint8_t* decoded, int blocksAcross, int blocksDown, int column,
                       int row) {
    const int rowBytes = blocksAcross * 2;
    for (int r = 0; r < blocksDown * 8; ++r)
        for (int c = 0; c < rowBytes; ++c)
            decodePlane[(2 * column + c) * ZamPlaneRows + 8 * row + r] = decoded[r * rowBytes + c];
}

// Claims count bytes of the cache. The fill offset moves on even when the
// claim fails, so an entry that once overflowed keeps failing.
bool ZamV2CacheClaim(std::uint32_t count, std::uint32_t& offset) {
    offset = zamV2State.cacheFill;
    if (offset >= ZamV2CacheLimit) return false;  // full already; never wraps
    zamV2State.cacheFill += count;
    return zamV2State.cacheFill < ZamV2CacheLimit && zamV2State.cacheFill <= zamV2State.cacheSize;
}

bool ZamV2CacheHolds(std::uint32_t offset, std::uint32_t count) {
    return zamV2State.cache != nullptr && offset <= zamV2State.cacheSize &&
           count <= zamV2State.cacheSize - offset;
}

}  // namespace

bool ZamV2PatchRectOf(int a, int b, int blocksWide, int blocksHigh, ZamV2PatchRect& rect) {
    if (blocksWide <= 0 || blocksHigh <= 0) return false;
    if (b < a || b >= blocksWide * blocksHigh || b % blocksWide < a % blocksWide) return false;
    rect.column = a % blocksWide;
    rect.row = a / blocksWide;
    rect.blocksAcross = b % blocksWide - rect.column + 1;
    rect.blocksDown = b / blocksWide - rect.row + 1;
    return true;
}

bool ZamV2DecodeImage(const std::uint8_t* file, std::size_t fileSize, int image) {
    ZamV2Image& entry = zamV2Images[image];
    if (zamHeader.bitsPerPixel != 2) return false;
    if (zamHeader.coding != 1) return true;  // no coding we know: the image stays clear
    const int A = entry.blocksWide, B = entry.blocksHigh;
    ZamBitReader reader;
    ZamBitsStart(reader, file, fileSize, entry.dataPos + 2);
    if (!ZamV2DecodeCoded(reader, 8 * A, 8 * B, zamV2State.work, zamV2State.workSize)) return false;
    const std::uint32_t bytes = static_cast<std::uint32_t>(ZamV2BlockBytes * A * B);
    if (entry.keep) {
        if (!ZamV2CacheClaim(bytes, entry.cacheOffset)) return false;
        if (bytes > 0) std::memcpy(zamV2State.cache + entry.cacheOffset, zamV2State.work, bytes);
    }
    ZamV2PlaceDecoded(zamV2State.work, A, B, 0, 0);
    return true;
}

bool ZamV2ApplyPatches(const std::uint8_t* file, std::size_t fileSize, int image) {
    ZamV2Image& entry = zamV2Images[image];
    const int A = entry.blocksWide, B = entry.blocksHigh;
    ZamBitReader reader;
    ZamBitsStart(reader, file, fileSize, entry.dataPos);
    if (entry.keep) entry.cacheOffset = zamV2State.cacheFill;
    for (int i = 0; i < entry.patchCount; ++i) {
        std::uint32_t a = 0, b = 0;
        if (!ZamBitsRead(reader, 8, a) || !ZamBitsRead(reader, 8, b)) return false;
        ZamV2PatchRect rect{};
        if (!ZamV2PatchRectOf(static_cast<int>(a), static_cast<int>(b), A, B, rect)) return false;
        if (!ZamV2DecodeCoded(reader, 8 * rect.blocksAcross, 8 * rect.blocksDown, zamV2State.work,
                              zamV2State.workSize))
            return false;
        if (entry.keep) {
            std::uint32_t at = 0;
            if (!ZamV2CacheClaim(2, at)) return false;
            zamV2State.cache[at] = static_cast<std::uint8_t>(a);
            zamV2State.cache[at + 1] = static_cast<std::uint8_t>(b);
            const std::uint32_t span = ZamV2BlockBytes * (b - a + 1);
            if (!ZamV2CacheClaim(span, at)) return false;
            // The span is longer than the patch unless it is one row of
            // blocks or the image's full width; the rest is kept zero.
            const std::uint32_t used =
                static_cast<std::uint32_t>(ZamV2BlockBytes * rect.blocksAcross * rect.blocksDown);
            std::memcpy(zamV2State.cache + at, zamV2State.work, used);
            std::memset(zamV2State.cache + at + used, 0, span - used);
        }
        ZamV2PlaceDecoded(zamV2State.work, rect.blocksAcross, rect.blocksDown, rect.column, rect.row);
    }
    return true;
}

bool ZamV2RestoreImage(std::uint32_t cacheOffset, int blocksWide, int blocksHigh) {
    const std::uint32_t bytes = static_cast<std::uint32_t>(ZamV2BlockBytes * blocksWide * blocksHigh);
    if (!ZamV2CacheHolds(cacheOffset, bytes)) return false;
    ZamV2PlaceDecoded(zamV2State.cache + cacheOffset, blocksWide, blocksHigh, 0, 0);
    return true;
}

bool ZamV2RestorePatches(std::uint32_t cacheOffset, int patchCount, int blocksWide,
                         int blocksHigh) {
    std::uint32_t at = cacheOffset;
    for (int i = 0; i < patchCount; ++i) {
        if (!ZamV2CacheHolds(at, 2)) return false;
        const int a = zamV2State.cache[at], b = zamV2State.cache[at + 1];
        ZamV2PatchRect rect{};
        if (!ZamV2PatchRectOf(a, b, blocksWide, blocksHigh, rect)) return false;
        const std::uint32_t span = static_cast<std::uint32_t>(ZamV2BlockBytes * (b - a + 1));
        if (!ZamV2CacheHolds(at + 2, span)) return false;
        ZamV2PlaceDecoded(zamV2State.cache + at + 2, rect.blocksAcross, rect.blocksDown, rect.column,
                          rect.row);
        at += 2 + span;
    }
    return true;
}
