// Version-1 ZAM parsing: the image table and the frame lists. Every frame
// decode parses the whole file again; nothing is kept between calls.
#include "zam/zam_v1.h"

#include <cstring>

#include "zam/zam_state.h"

namespace {

bool ZamV1ReadBits(ZamDecoderState& zam, ZamBitReader& reader, int count, std::uint32_t& value) {
    return ZamBitsTake(zam.error, reader, count, value);
}

// The stream gives no length for the block data, so the next table entry is found only by going
// through it: ZamV1DecodeBlocks has to leave the reader at its end. It gets just the index, so the
// entry is filled in first.
bool ZamV1ParseDefinition(ZamDecoderState& zam, ZamBitReader& reader, int i) {
    ZamV1Image& entry = zam.v1Images[i];
    const long long at = ZamBitsByte(reader);
    std::uint32_t wide = 0, high = 0;
    if (!ZamV1ReadBits(zam, reader, 5, wide) || !ZamV1ReadBits(zam, reader, 4, high)) return false;
    if (wide == 0 || high == 0) return DecodeRaise(zam.error, ZAM_ERROR_IMAGE_TABLE, at);
    // Block modes hold 128 bits.
    if (high > 12 || wide * high > ZamV1MaxBlocks)
        return DecodeRaise(zam.error, ZAM_ERROR_IMAGE_SIZE, at);
    entry.blocksWide = static_cast<std::uint8_t>(wide);
    entry.blocksHigh = static_cast<std::uint8_t>(high);
    entry.blockCount = static_cast<std::uint16_t>(wide * high);
    // Modes are ORed in below, so those of an earlier parse must be cleared. Block 10 lands in
    // byte 1, bit 5.
    std::memset(entry.blockModes, 0, sizeof entry.blockModes);
    for (int b = 0; b < entry.blockCount; ++b) {
        std::uint32_t mode = 0;
        if (!ZamV1ReadBits(zam, reader, 1, mode)) return false;
        entry.blockModes[b >> 3] |= static_cast<std::uint8_t>(mode << (7 - (b & 7)));
    }
    entry.dataPos = reader.bitPos;
    entry.baseIndex = static_cast<std::uint8_t>(i);
    entry.hasUpdate = 0;
    return ZamV1DecodeBlocks(zam, reader, i, false);
}

bool ZamV1ParseReference(ZamDecoderState& zam, ZamBitReader& reader, int i, int lastDefinition) {
    const long long at = ZamBitsByte(reader);
    std::uint32_t zeros = 0, flag = 0;
    if (!ZamV1ReadBits(zam, reader, 9, zeros)) return false;
    if (zeros != 0) return DecodeRaise(zam.error, ZAM_ERROR_IMAGE_TABLE, at);
    if (!ZamV1ReadBits(zam, reader, 1, flag)) return false;
    ZamV1Image& entry = zam.v1Images[i];
    // The entry just before may itself be a reference: with flag 0 after an updated image, this
    // one keeps that image's dataPos and hasUpdate. With flag 1 dataPos moves to the new update,
    // and the definition's own data is then reached through baseIndex.
    entry = zam.v1Images[i - 1];
    entry.baseIndex = static_cast<std::uint8_t>(lastDefinition);
    if (flag == 0) return true;
    entry.dataPos = reader.bitPos;
    entry.hasUpdate = 1;
    return ZamV1ApplyUpdate(zam, reader, i, false, i);
}

bool ZamV1ParseImageTable(ZamDecoderState& zam, ZamBitReader& reader) {
    int lastDefinition = 0;
    for (int i = 0; i < zam.header.imageCount; ++i) {
        // A reference starts with nine zero bits, but eight settle it: a definition starting so
        // would have width 0. ZamV1ParseReference checks the ninth. Past the file's end the peek
        // also sees zeros, so a cut table takes the reference path and, after the first entry,
        // fails on its first read.
        const bool reference = ZamBitsPeek(reader, 8) == 0;
        // The first entry has nothing to refer to.
        if (reference && i == 0)
            return DecodeRaise(zam.error, ZAM_ERROR_IMAGE_REFERENCE, ZamBitsByte(reader));
        if (!reference) {
            if (!ZamV1ParseDefinition(zam, reader, i)) return false;
            lastDefinition = i;
        } else if (!ZamV1ParseReference(zam, reader, i, lastDefinition)) {
            return false;
        }
    }
    return true;
}

// The sign is the bit above the magnitude, not two's complement: 0x85 with 7 magnitude bits is -5,
// and 0x80 is 0.
int ZamV1SignMagnitude(std::uint32_t value, int magnitudeBits) {
    const int magnitude = static_cast<int>(value & ((1u << magnitudeBits) - 1u));
    return (value >> magnitudeBits) & 1 ? -magnitude : magnitude;
}

bool ZamV1ParsePlacement(ZamDecoderState& zam, ZamBitReader& reader, ZamPlacement& p) {
    std::uint32_t v = 0;
    p.layer = 0;
    // Only a count of exactly 1 leaves out the layer bits; with 0 they are still read.
    if (zam.header.layerCount != 1) {
        if (!ZamV1ReadBits(zam, reader, 3, v)) return false;
        p.layer = static_cast<std::uint8_t>(v);
    }
    if (!ZamV1ReadBits(zam, reader, 8, v)) return false;
    p.x = ZamV1SignMagnitude(v, 7);
    if (!ZamV1ReadBits(zam, reader, 7, v)) return false;
    p.y = ZamV1SignMagnitude(v, 6);
    if (!ZamV1ReadBits(zam, reader, 1, v)) return false;
    p.flipVertical = static_cast<std::uint8_t>(v);
    if (!ZamV1ReadBits(zam, reader, 1, v)) return false;
    p.flipHorizontal = static_cast<std::uint8_t>(v);
    if (!ZamV1ReadBits(zam, reader, 1, v)) return false;
    p.rotate = static_cast<std::uint8_t>(v);
    if (!ZamV1ReadBits(zam, reader, 1, v)) return false;
    p.extra = static_cast<std::uint8_t>(v);
    return !p.extra || ZamV1ReadBits(zam, reader, 2, v);  // announced value, unused
}

bool ZamV1ParseFrameList(ZamDecoderState& zam, ZamBitReader& reader) {
    ZamV1FrameList& list = zam.v1FrameList;
    std::uint32_t v = 0;
    if (!ZamV1ReadBits(zam, reader, 1, v)) return false;
    list.invertFrame = static_cast<std::uint8_t>(v);
    for (int i = 0; i < zam.header.imageCount; ++i) {
        if (!ZamV1ReadBits(zam, reader, 1, v)) return false;
        list.present[i] = static_cast<std::uint8_t>(v);
    }
    // The presence flags of all images come before the first placement, hence two passes. An
    // absent image keeps the placement an earlier frame left, so present must be tested before
    // placements is used.
    for (int i = 0; i < zam.header.imageCount; ++i)
        if (list.present[i] && !ZamV1ParsePlacement(zam, reader, list.placements[i])) return false;
    return true;
}

}  // namespace

int ZamV1DecodeFrame(ZamDecoderState& zam, const std::uint8_t* file, std::size_t fileSize,
                     std::uint8_t* out, std::size_t outSize, int frameIndex) {
    if (out == nullptr) return DecodeRaise(zam.error, ZAM_ERROR_ARGUMENT);
    ZamBitReader reader;
    if (ZamV1ReadHeader(zam, file, fileSize, reader) == nullptr) return 0;
    // A block is 8 x 8 pixels at one bit each, so 8 bytes: 4 x 4 blocks need 128.
    const std::size_t frameBytes =
        static_cast<std::size_t>(zam.header.widthBlocks) * zam.header.heightBlocks * 8;
    if (outSize < frameBytes) return DecodeRaise(zam.error, ZAM_ERROR_FRAME_BUFFER_SMALL);
    if (!ZamV1ParseImageTable(zam, reader)) return 0;
    for (int f = 0; f < zam.header.frameCount; ++f) {
        if (!ZamV1ParseFrameList(zam, reader)) return 0;
        // Lists before the wanted frame are parsed just to get past them. Those after it are
        // parsed too, so a cut there returns 0 although out is already drawn. A frameIndex outside
        // the file draws nothing but still returns the count.
        if (f != frameIndex) continue;
        ZamBitReader render = reader;  // rendering reads elsewhere in the stream
        // Must run before the next pass, which overwrites v1FrameList.
        if (!ZamV1RenderFrame(zam, render, out)) return 0;
    }
    return zam.header.frameCount;
}
