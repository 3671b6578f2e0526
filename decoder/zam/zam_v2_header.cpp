// The version-2 header: whole bytes, with an optional delay byte per frame.
#include "zam/zam_header.h"

#include "zam/zam_state.h"

namespace {

// A width or height byte in pixels; the low three bits are dropped and a
// result of 0 stands for 256 pixels.
std::uint8_t ZamV2BlocksOf(std::uint8_t pixels) {
    const int blocks = pixels >> 3;
    return static_cast<std::uint8_t>(blocks == 0 ? 32 : blocks);
}

}  // namespace

const std::uint8_t* ZamV2ReadHeader(ZamDecoderState& zam, const std::uint8_t* file,
                                    std::size_t fileSize) {
    constexpr std::size_t fixedBytes = 18;  // header length without per-frame delays
    if (!ZamHasMagic(file, fileSize)) {
        DecodeRaise(zam.error, ZAM_ERROR_UNKNOWN_FORMAT, 0);
        return nullptr;
    }
    // A cut header is reported at the first of the bytes read together.
    if (fileSize < 13) {
        DecodeRaise(zam.error, ZAM_ERROR_TRUNCATED, 6);
        return nullptr;
    }
    ZamHeader& h = zam.header;
    h.widthBlocks = ZamV2BlocksOf(file[6]);
    h.heightBlocks = ZamV2BlocksOf(file[7]);
    h.invertAll = file[8];
    h.frameCount = file[9];
    if (h.frameCount == 0) {
        DecodeRaise(zam.error, ZAM_ERROR_FRAME_COUNT, 9);
        return nullptr;
    }
    h.reserved1 = file[10];
    h.reserved2 = file[11];
    h.delay = file[12];
    std::size_t n = 0;
    if (h.delay & 0x80) {
        h.variableDelay = 1;
        n = h.frameCount;
    } else {
        h.variableDelay = 0;
        h.delays[0] = h.delay;
    }
    if (fileSize < fixedBytes + n) {
        DecodeRaise(zam.error, ZAM_ERROR_TRUNCATED, 13);
        return nullptr;
    }
    constexpr std::size_t delayEntries = sizeof h.delays / sizeof h.delays[0];
    for (std::size_t i = 0; i < n && i < delayEntries; ++i) h.delays[i] = file[13 + i];
    const std::uint8_t* p = file + 13 + n;
    h.layerCount = p[0];
    h.playOnce = static_cast<std::uint8_t>(p[1] >> 7);
    h.bitsPerPixel = p[2];
    h.coding = p[3];
    h.imageCount = p[4];
    return p + 5;
}
