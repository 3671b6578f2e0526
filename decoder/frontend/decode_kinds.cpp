// The table of stream kinds and the routes of kinds 1 and 2. Kind 8 is routed
// through the host of the TAV stream machine (tav_host.cpp).
#include "frontend/decode_kinds.h"

#include <cstring>

#include "frontend/tav_host.h"
#include "zam/zam_header.h"
#include "zam/zam_state.h"
#include "zam/zam_v1.h"
#include "zam/zam_v2.h"

namespace {

// Maps the first bytes of a file, or a stored kind byte, to one row of function pointers through
// which that stream is then read. DecodeSniff and DecodeRouteOf pick the row, and its functions
// are handed the zam_decoder that holds the stream's state. Reading the header records the kind in
// front.kind and fills the caller's summary; init passes on the work buffers kept in front, and
// prepare and frame come after that. The two "ZAM" kinds share several functions and differ in
// sniffing, header reading and frame decoding, while the TAV functions forward to the TavHost
// operations.
template <typename T>
void DecodeStore(T* target, int value) {
    if (target != nullptr) *target = value;
}

bool DecodeSniffZam(const std::uint8_t* file, std::size_t fileSize, ZamVersion version) {
    // The size test must come first: it keeps memcmp and file[3] inside the file. A three-byte
    // file holding just the letters is therefore no match, since the fourth byte selects the
    // version.
    return fileSize >= 4 && std::memcmp(file, "ZAM", 3) == 0 && ZamSelectVersion(file[3]) == version;
}

bool DecodeSniffZamV1(const std::uint8_t* file, std::size_t fileSize) {
    return DecodeSniffZam(file, fileSize, ZamVersion::V1);
}

bool DecodeSniffZamV2(const std::uint8_t* file, std::size_t fileSize) {
    return DecodeSniffZam(file, fileSize, ZamVersion::V2);
}

// "TAV", then the version word: 0x0001 or 0x0002.
bool DecodeSniffTav(const std::uint8_t* file, std::size_t fileSize) {
    // Five bytes must be present before file[4] may be read. The version word is big-endian, so
    // the bytes 0, 2 after the letters match while 2, 0 do not.
    return fileSize >= 5 && std::memcmp(file, "TAV", 3) == 0 && file[3] == 0 &&
           (file[4] == 1 || file[4] == 2);
}

std::size_t DecodePackedFrameBytes(int width, int height, int bitsPerPixel) {
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0) return 0;
    // Widening the factors to size_t first avoids overflow of an int product. Adding 7 rounds a
    // partial byte up: 5 x 3 pixels at 1 bit are 15 bits, and (15 + 7) / 8 gives 2 bytes. The
    // rounding is over the whole frame, not per row.
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                static_cast<std::size_t>(bitsPerPixel) + 7) / 8;
}

// The composer draws a byte a pixel before it packs the rows.
std::size_t DecodeTavFrameBytes(int width, int height, int /*bitsPerPixel*/) {
    if (width <= 0 || height <= 0) return 0;
    // A 160 x 120 frame needs 19200 bytes at whatever depth, where the packed size at 2 bits would
    // be 4800.
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

int DecodeReadZamV1(zam_decoder& d, const std::uint8_t* file, std::size_t fileSize,
                    const DecodeHeaderOut& out) {
    // A reference to the record that the header reader fills, so the values stored further down
    // are the ones just parsed.
    const ZamHeader& header = d.zam.header;
    d.front.kind = ZAM_KIND_ZAM_V1;
    d.zam.header.bitsPerPixel = ZAM_KIND_ZAM_V1;
    ZamBitReader reader;
    if (ZamV1ReadHeader(d.zam, file, fileSize, reader) == nullptr) return 0;
    DecodeStore(out.frameCount, header.frameCount);
    DecodeStore(out.width, header.widthBlocks * 8);
    DecodeStore(out.height, header.heightBlocks * 8);
    DecodeStore(out.variableDelay, 0);
    // One delay serves the whole stream, so a single entry is written, and only when the caller
    // has room for it.
    if (out.delays != nullptr && out.delaysCapacity > 0) out.delays[0] = header.delay;
    DecodeStore(out.bitsPerPixel, 1);
    DecodeStore(out.playOnce, header.playOnce);
    return 1;
}

int DecodeReadZamV2(zam_decoder& d, const std::uint8_t* file, std::size_t fileSize,
                    const DecodeHeaderOut& out) {
    const ZamHeader& header = d.zam.header;
    d.front.kind = ZAM_KIND_ZAM_V2;
    d.zam.header.bitsPerPixel = ZAM_KIND_ZAM_V2;
    const std::uint8_t* table = ZamV2ReadHeader(d.zam, file, fileSize);
    if (table == nullptr) return 0;
    // The kind is what the file declares; only two bits per pixel has a picture.
    d.front.kind = header.bitsPerPixel;
    if (d.front.kind != ZAM_KIND_ZAM_V2) {
        // Clearing the kind leaves DecodeRouteOf without a row for this stream, so a refused depth
        // cannot reach the version 2 frame decoder.
        d.front.kind = ZAM_KIND_NONE;
        // The depth byte is the third before the image table.
        return DecodeRaise(d.zam.error, ZAM_ERROR_DEPTH, table - file - 3);
    }
    DecodeStore(out.frameCount, header.frameCount);
    DecodeStore(out.width, header.widthBlocks * 8);
    DecodeStore(out.height, header.heightBlocks * 8);
    DecodeStore(out.variableDelay, static_cast<int>(header.variableDelay));
    constexpr int tableEntries = sizeof header.delays / sizeof header.delays[0];
    // Three limits bound the copy: the delays the stream has, the size of the header's table and
    // the caller's capacity. With 10 frames of variable delay, a large enough table and a capacity
    // of 4, four entries are written; with a fixed delay, one.
    int count = header.variableDelay ? header.frameCount : 1;
    if (count > tableEntries) count = tableEntries;
    if (out.delays != nullptr)
        for (int i = 0; i < count && i < out.delaysCapacity; ++i)
            out.delays[i] = static_cast<int>(header.delays[i]);
    DecodeStore(out.bitsPerPixel, header.bitsPerPixel);
    DecodeStore(out.playOnce, header.playOnce);
    return 1;
}

// Version 2 keeps its image cache in work buffer 1 and decodes in work
// buffer 2; buffers lent anew invalidate what was parsed and cached.
void DecodeInitZam(zam_decoder& d) {
    // Sizes of zero or less go on as 0, because casting a negative int to size_t would turn it
    // into a huge length.
    ZamV2UseWorkBuffers(d.zam, d.front.workBuffer1,
                        d.front.workBuffer1Size > 0 ? static_cast<std::size_t>(d.front.workBuffer1Size) : 0,
                        d.front.workBuffer2,
                        d.front.workBuffer2Size > 0 ? static_cast<std::size_t>(d.front.workBuffer2Size) : 0);
}

int DecodePrepareZam(zam_decoder&, const std::uint8_t*, std::size_t) {
    return 1;  // version 2 parses its tables at the first frame
}

const std::uint8_t* DecodePaletteZam(zam_decoder& d, int* paletteKind) {
    if (paletteKind != nullptr) *paletteKind = ZAM_PALETTE_NONE;
    return d.zamPalette;
}

int DecodeFrameZamV1(zam_decoder& d, const std::uint8_t* file, std::size_t fileSize,
                     std::uint8_t* frameBuffer, std::size_t frameBufferSize, int index) {
    return ZamV1DecodeFrame(d.zam, file, fileSize, frameBuffer, frameBufferSize, index);
}

int DecodeFrameZamV2(zam_decoder& d, const std::uint8_t* file, std::size_t fileSize,
                     std::uint8_t* frameBuffer, std::size_t frameBufferSize, int index) {
    // The tables are parsed at the first frame request and ready records that. A failed parse
    // leaves ready false, so the next request parses again instead of decoding from incomplete
    // tables.
    if (!d.front.ready) {
        if (ZamV2Prepare(d.zam, file, fileSize) == 0) return 0;
        d.front.ready = true;
    }
    return ZamV2DecodeFrame(d.zam, file, fileSize, frameBuffer, frameBufferSize, index);
}

int DecodeReadTav(zam_decoder& d, const std::uint8_t* file, std::size_t fileSize,
                  const DecodeHeaderOut& out) {
    d.front.kind = ZAM_KIND_TAV;
    return TavHostReadHeader(file, fileSize, out.frameCount, out.width, out.height,
                             out.variableDelay, out.delays, out.delaysCapacity, out.bitsPerPixel,
                             out.playOnce);
}

void DecodeInitTav(zam_decoder& d) {
    TavHostInit(d.front.workBuffer1, d.front.workBuffer1Size, d.front.workBuffer2,
                d.front.workBuffer2Size, d.front.frameWidth, d.front.frameHeight, d.front.kind);
}

int DecodePrepareTav(zam_decoder&, const std::uint8_t* file, std::size_t fileSize) {
    return TavHostPrepare(file, fileSize);
}

const std::uint8_t* DecodePaletteTav(zam_decoder&, int* paletteKind) {
    return TavHostGetPalette(paletteKind);
}

int DecodeFrameTav(zam_decoder&, const std::uint8_t* file, std::size_t fileSize,
                   std::uint8_t* frameBuffer, std::size_t frameBufferSize, int index) {
    return TavHostDecodeFrame(file, fileSize, frameBuffer, frameBufferSize, index);
}

// Each row lists its functions in the field order of DecodeKindRoute. The sniffers ask for
// different letters or different versions, so at most one row matches a file.
constexpr DecodeKindRoute kRoutes[] = {
    {ZAM_KIND_ZAM_V1, "zam1", DecodeSniffZamV1, DecodeReadZamV1, DecodeInitZam, DecodePrepareZam,
     DecodePaletteZam, DecodeFrameZamV1, DecodePackedFrameBytes},
    {ZAM_KIND_ZAM_V2, "zam2", DecodeSniffZamV2, DecodeReadZamV2, DecodeInitZam, DecodePrepareZam,
     DecodePaletteZam, DecodeFrameZamV2, DecodePackedFrameBytes},
    {ZAM_KIND_TAV, "tav", DecodeSniffTav, DecodeReadTav, DecodeInitTav, DecodePrepareTav,
     DecodePaletteTav, DecodeFrameTav, DecodeTavFrameBytes},
};

}  // namespace

const DecodeKindRoute* DecodeSniff(const std::uint8_t* file, std::size_t fileSize) {
    // The sniffers read through the pointer once the size allows it, so null has to be stopped
    // here.
    if (file == nullptr) return nullptr;
    for (const DecodeKindRoute& route : kRoutes)
        if (route.sniff(file, fileSize)) return &route;
    return nullptr;
}

const DecodeKindRoute* DecodeRouteOf(int kind) {
    for (const DecodeKindRoute& route : kRoutes)
        if (route.kind == kind) return &route;
    return nullptr;
}

const DecodeKindRoute* DecodeRoutes(int* routeCount) {
    // The table has no end marker; a caller walking it needs this count as its bound.
    if (routeCount != nullptr) *routeCount = static_cast<int>(sizeof kRoutes / sizeof kRoutes[0]);
    return kRoutes;
}
