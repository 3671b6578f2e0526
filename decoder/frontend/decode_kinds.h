// The table of stream kinds: for each kind how it is recognised and named,
// how much frame buffer it needs, and its route through the five operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/decoder_object.h"

// The header summary's out-values; any pointer may be null.
struct DecodeHeaderOut {
    int* frameCount;
    int* width;
    int* height;
    int* variableDelay;
    int* delays;
    int delaysCapacity;
    int* bitsPerPixel;
    int* playOnce;
};

struct DecodeKindRoute {
    int kind;
    const char* name;
    // Whether the first bytes call for this kind.
    bool (*sniff)(const std::uint8_t* file, std::size_t fileSize);
    // 1 header read, 0 failure (the route sets the kind it found).
    int (*readHeader)(zam_decoder& d, const std::uint8_t* file, std::size_t fileSize,
                      const DecodeHeaderOut& out);
    // Binds the lent work buffers (the "ZAM" routes at first use, the TAV
    // host at zam_init).
    void (*init)(zam_decoder& d);
    // 1 ready, 0 call again, -1 failure.
    int (*prepare)(zam_decoder& d, const std::uint8_t* file, std::size_t fileSize);
    const std::uint8_t* (*palette)(zam_decoder& d, int* paletteKind);
    int (*frame)(zam_decoder& d, const std::uint8_t* file, std::size_t fileSize,
                 std::uint8_t* frameBuffer, std::size_t frameBufferSize, int index);
    std::size_t (*frameBytes)(int width, int height, int bitsPerPixel);
};

// The route that recognises the file, or null.
const DecodeKindRoute* DecodeSniff(const std::uint8_t* file, std::size_t fileSize);
// The route of a kind byte, or null (kind 0 has none).
const DecodeKindRoute* DecodeRouteOf(int kind);
// Every route, in sniffing order; the count through routeCount.
const DecodeKindRoute* DecodeRoutes(int* routeCount);
