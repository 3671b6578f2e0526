// The one header record shared by both ZAM versions, and the version-1 header reader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zam/zam_bitstream.h"

struct ZamHeader {
    std::uint8_t bitsPerPixel;  // also the front end's stream kind
    std::uint8_t coding;
    std::uint8_t frameCount;
    std::uint8_t imageCount;
    std::uint8_t reserved1;
    std::uint8_t reserved2;
    std::uint8_t widthBlocks;
    std::uint8_t heightBlocks;
    std::uint8_t invertAll;
    std::uint8_t updateNumberBits;
    std::uint8_t layerCount;
    std::uint8_t playOnce;
    std::uint8_t delay;
    std::uint32_t variableDelay;
    std::uint32_t delays[128];
};

struct ZamDecoderState;

// Version selector: the top five bits of byte 3.
enum class ZamVersion { Refused, V1, V2 };
ZamVersion ZamSelectVersion(std::uint8_t byte3);

// True when the file starts with the magic "ZAM".
bool ZamHasMagic(const std::uint8_t* file, std::size_t fileSize);

// Reads the 40-bit packed header into zam.header and leaves the reader at
// byte 8. Returns a pointer to byte 8, or null (with the cause in zam.error)
// when the header is refused or cut short.
const std::uint8_t* ZamV1ReadHeader(ZamDecoderState& zam, const std::uint8_t* file,
                                    std::size_t fileSize, ZamBitReader& reader);

// Reads the byte-aligned version-2 header into zam.header, bitsPerPixel
// included (the caller decides what a value other than 2 means). Returns a
// pointer to the first byte of the image table, or null (with the cause in
// zam.error) when the header is refused or cut short. Per-frame delays past
// the 128 of the table are skipped.
const std::uint8_t* ZamV2ReadHeader(ZamDecoderState& zam, const std::uint8_t* file,
                                    std::size_t fileSize);
