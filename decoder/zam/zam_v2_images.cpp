#include "zam/zam_v2_images.h"

#include <cstring>

#include "zam/zam_state.h"
#include "zam/zam_v2_coder.h"

namespace {

constexpr int ZamV2BlockBytes = 16;  // 8 x 8 pixels at two bits

// Copies a decoded image of blocksAcross x blocksDown blocks into decodePlane
// with its top-left block at block column `column`, block row `row`.
void ZamV2PlaceDecoded(ZamPlanes& planes, const std::uint8_t* decoded, int blocksAcross,
                       int blocksDown, int column, int row) {
    const int rowBytes = blocksAcross * 2;
    for (int r = 0; r < blocksDown * 8; ++r)
        for (int c = 0; c < rowBytes; ++c)
            planes.decodePlane[(2 * column + c) * ZamPlaneRows + 8 * row + r] =
                decoded[r * rowBytes + c];
}

// Claims count bytes of the cache for the data at file offset `at`. The fill
// offset moves on even when the claim fails, so an entry that once overflowed
// keeps failing.
bool ZamV2CacheClaim(ZamDecoderState& zam, std::uint32_t count, std::uint32_t& offset,
                     std::size_t at) {
    ZamV2State& v2 = zam.v2;
    offset = v2.cacheFill;
    const auto fail = [&] {
        // The format's limit, or a work buffer 1 lent smaller than it.
        const bool full = v2.cacheFill >= ZamV2CacheLimit;
        const int code = full ? ZAM_ERROR_IMAGE_CACHE_FULL : ZAM_ERROR_WORK_BUFFER_SMALL;
        return DecodeRaise(zam.error, code, static_cast<long long>(at));
    };
    if (offset >= ZamV2CacheLimit) return fail();  // full already; never wraps
    v2.cacheFill += count;
    if (v2.cacheFill < ZamV2CacheLimit && v2.cacheFill <= v2.cacheSize) return true;
    return fail();
}

// The cache holds what the decoders put there; only a missing buffer fails.
bool ZamV2CacheHolds(ZamDecoderState& zam, std::uint32_t offset, std::uint32_t count) {
    const ZamV2State& v2 = zam.v2;
    if (v2.cache != nullptr && offset <= v2.cacheSize && count <= v2.cacheSize - offset)
        return true;
    return DecodeRaise(zam.error,
                       v2.cache == nullptr ? ZAM_ERROR_WORK_BUFFER_SMALL : ZAM_ERROR_INTERNAL);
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

bool ZamV2DecodeImage(ZamDecoderState& zam, const std::uint8_t* file, std::size_t fileSize,
                      int image) {
    ZamV2Image& entry = zam.v2Images[image];
    ZamV2State& v2 = zam.v2;
    if (zam.header.bitsPerPixel != 2) return DecodeRaise(zam.error, ZAM_ERROR_DEPTH);
    if (zam.header.coding != 1) return true;  // no coding we know: the image stays clear
    const int A = entry.blocksWide, B = entry.blocksHigh;
    ZamBitReader reader;
    ZamBitsStart(reader, file, fileSize, entry.dataPos + 2);
    if (!ZamV2DecodeCoded(zam.error, reader, 8 * A, 8 * B, v2.work, v2.workSize)) return false;
    const std::uint32_t bytes = static_cast<std::uint32_t>(ZamV2BlockBytes * A * B);
    if (entry.keep) {
        if (!ZamV2CacheClaim(zam, bytes, entry.cacheOffset, entry.dataPos)) return false;
        if (bytes > 0) std::memcpy(v2.cache + entry.cacheOffset, v2.work, bytes);
    }
    ZamV2PlaceDecoded(zam.planes, v2.work, A, B, 0, 0);
    return true;
}

bool ZamV2ApplyPatches(ZamDecoderState& zam, const std::uint8_t* file, std::size_t fileSize,
                       int image) {
    ZamV2Image& entry = zam.v2Images[image];
    ZamV2State& v2 = zam.v2;
    const int A = entry.blocksWide, B = entry.blocksHigh;
    ZamBitReader reader;
    ZamBitsStart(reader, file, fileSize, entry.dataPos);
    if (entry.keep) entry.cacheOffset = v2.cacheFill;
    for (int i = 0; i < entry.patchCount; ++i) {
        const std::size_t patchAt = reader.bitPos / 8;
        std::uint32_t a = 0, b = 0;
        if (!ZamBitsTake(zam.error, reader, 8, a) || !ZamBitsTake(zam.error, reader, 8, b))
            return false;
        ZamV2PatchRect rect{};
        if (!ZamV2PatchRectOf(static_cast<int>(a), static_cast<int>(b), A, B, rect))
            return DecodeRaise(zam.error, ZAM_ERROR_PATCH, static_cast<long long>(patchAt));
        if (!ZamV2DecodeCoded(zam.error, reader, 8 * rect.blocksAcross, 8 * rect.blocksDown,
                              v2.work, v2.workSize))
            return false;
        if (entry.keep) {
            std::uint32_t at = 0;
            if (!ZamV2CacheClaim(zam, 2, at, patchAt)) return false;
            v2.cache[at] = static_cast<std::uint8_t>(a);
            v2.cache[at + 1] = static_cast<std::uint8_t>(b);
            const std::uint32_t span = ZamV2BlockBytes * (b - a + 1);
            if (!ZamV2CacheClaim(zam, span, at, patchAt)) return false;
            // The span is longer than the patch unless it is one row of
            // blocks or the image's full width; the rest is kept zero.
            const std::uint32_t used =
                static_cast<std::uint32_t>(ZamV2BlockBytes * rect.blocksAcross * rect.blocksDown);
            std::memcpy(v2.cache + at, v2.work, used);
            std::memset(v2.cache + at + used, 0, span - used);
        }
        ZamV2PlaceDecoded(zam.planes, v2.work, rect.blocksAcross, rect.blocksDown, rect.column,
                          rect.row);
    }
    return true;
}

bool ZamV2RestoreImage(ZamDecoderState& zam, std::uint32_t cacheOffset, int blocksWide,
                       int blocksHigh) {
    const std::uint32_t bytes = static_cast<std::uint32_t>(ZamV2BlockBytes * blocksWide * blocksHigh);
    if (!ZamV2CacheHolds(zam, cacheOffset, bytes)) return false;
    ZamV2PlaceDecoded(zam.planes, zam.v2.cache + cacheOffset, blocksWide, blocksHigh, 0, 0);
    return true;
}

bool ZamV2RestorePatches(ZamDecoderState& zam, std::uint32_t cacheOffset, int patchCount,
                         int blocksWide, int blocksHigh) {
    const std::uint8_t* cache = zam.v2.cache;
    std::uint32_t at = cacheOffset;
    for (int i = 0; i < patchCount; ++i) {
        if (!ZamV2CacheHolds(zam, at, 2)) return false;
        const int a = cache[at], b = cache[at + 1];
        ZamV2PatchRect rect{};
        // Only patches that passed the same check were kept.
        if (!ZamV2PatchRectOf(a, b, blocksWide, blocksHigh, rect))
            return DecodeRaise(zam.error, ZAM_ERROR_INTERNAL);
        const std::uint32_t span = static_cast<std::uint32_t>(ZamV2BlockBytes * (b - a + 1));
        if (!ZamV2CacheHolds(zam, at + 2, span)) return false;
        ZamV2PlaceDecoded(zam.planes, cache + at + 2, rect.blocksAcross, rect.blocksDown,
                          rect.column, rect.row);
        at += 2 + span;
    }
    return true;
}
