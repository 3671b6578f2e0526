// The five front-end operations on the calling thread's default decoder
// object, as the document and the tests have always called them. Programs
// that keep several streams open use the decoder objects of the C interface
// (zamdecoder/zamdecoder.h), which these forward to.
//
// Every operation that reads the file takes its length right after the pointer;
// no read ever passes fileSize.
#pragma once

#include <cstddef>
#include <cstdint>

#include <zamdecoder/zamdecoder.h>

// Stream kinds, kept by the front end in one byte.
enum : std::uint8_t {
    DecodeKindNone = 0,
    DecodeKindZamV1 = 1,
    DecodeKindZamV2 = 2,
    DecodeKindTav = 8,
};

// Palette kinds answered by DecodeGetPalette.
enum : int {
    DecodePaletteNone = 0,
    DecodePaletteStream = 1,
    DecodePaletteGreyRamp = 2,
    DecodePaletteNotTaken = 3,
};

// Recognises the stream and fills the header summary. Returns 1 on success,
// 0 otherwise (out-values already written stay written). delays has room for
// delaysCapacity entries; entries past it are never written.
int DecodeReadHeader(const std::uint8_t* file, std::size_t fileSize, int* frameCount, int* width,
                     int* height, int* variableDelay, int* delays, int delaysCapacity,
                     int* bitsPerPixel, int* playOnce);

// Lends the two work buffers and gives the frame size. Always returns 1.
int DecodeInit(std::uint8_t* workBuffer1, int workBuffer1Size, std::uint8_t* workBuffer2,
               int workBuffer2Size, int width, int height);

// 1 ready to decode frames, 0 call again, -1 failure.
int DecodePrepare(const std::uint8_t* file, std::size_t fileSize);

// The 768-byte palette table (red, green, blue), or null before any
// DecodeReadHeader (paletteKind is then left alone).
const std::uint8_t* DecodeGetPalette(int* paletteKind);

// Decodes frame index into frameBuffer. Non-zero on success, 0 on failure,
// also when the frame does not fit frameBufferSize.
int DecodeFrame(const std::uint8_t* file, std::size_t fileSize, std::uint8_t* frameBuffer,
                std::size_t frameBufferSize, int index);

// After DecodePrepare has returned 1 for a "TAV" stream: the object record
// of index, read-only. decoded is 1 when the scan decoded its image; pixels
// (then size bytes, width x height x depth / 8) lie in work buffer 1 and are
// valid while that buffer is. Returns 1 when a record of the stream defined
// index, 0 otherwise (also for other kinds of stream).
struct DecodeObject {
    int width;
    int height;
    int coding;
    int keyColour;
    int decoded;
    const std::uint8_t* pixels;
    int size;
};
int DecodeGetObject(int index, DecodeObject* object);

// The last failure of the default decoder object.
const zam_error_info& DecodeLastError();

// Where the default decoder object's PNG-style diagnostic lines go (none by
// default). The setting holds for the calling thread.
using DecodeDiagnosticFunction = zam_diagnostic_fn;
void DecodeSetDiagnostics(DecodeDiagnosticFunction callback, void* context);
// The same with lines written to standard error (1) or dropped (0).
void DecodeSetDiagnostics(int toStandardError);
