// The PNG-style decoder: a small, resumable PNG decoder for object images of
// coding 16. It accepts PNG datastreams of at most 256 x 256 pixels without
// interlacing, keeps its 32 KiB back-reference window in work buffer 2, asks
// its host for every byte in small pieces, checks every chunk CRC, pauses
// after every image row and hands out its results as data blocks: first the
// descriptive text blocks, then one block per row with one byte per sample.
//
// The host answers each event by returning from its handler, and calls the
// resume function it was given only after the call that sent the event has
// returned.
#pragma once

#include <cstdint>

// Events sent to the host.
enum : int {
    TavPngEventBlock = 0,        // TavPngBlock: a descriptive text block or one image row
    TavPngEventText = 1,         // TavPngBlock: the data of a tEXt chunk
    TavPngEventHeader = 2,       // TavPngHeader: IHDR accepted
    TavPngEventTotalLength = 3,  // std::int32_t*: store the PNG data's length there
    TavPngEventNeedData = 4,     // TavPngRequest: copy the bytes (handler result 0: they cannot be)
    TavPngEventPause = 5,        // TavPngResume: call it to go on
    TavPngEventDone = 6,         // no record: the image is complete
    TavPngEventCancelled = 7,    // no record: a new start, or no window to decode with
    TavPngEventFailed = 8,       // no record: the image is refused
};

constexpr int TavPngMaxWidth = 256;
constexpr int TavPngMaxHeight = 256;
constexpr int TavPngWindowBytes = 32768;
constexpr int TavPngInputBytes = 2048;      // the input buffer; two halves for image data
constexpr int TavPngHalfBytes = 1024;
constexpr int TavPngLookAheadBytes = 1036;  // CRC, next chunk's length and type, 1,024 data bytes
constexpr int TavPngSignatureRequestBytes = 16;

using TavPngStepFunction = void (*)(int token);
using TavPngHostCallback = int (*)(int event, int userArgument, void* record);

struct TavPngBlock {
    const std::uint8_t* data;
    int length;
    // For TavPngEventBlock: the image row this block holds, or -1 for a
    // descriptive text block (so that a host can tell rows apart without
    // looking at their bytes).
    int row;
};

struct TavPngHeader {
    std::int32_t width, height, bitDepth, colourType, compression, filter, interlace;
};

struct TavPngRequest {
    std::uint8_t* dest;
    int offset;  // from the first byte of the PNG data
    int length;
    TavPngStepFunction resume;  // null: a copy order only, the same call goes on
    int token;
};

struct TavPngResume {
    TavPngStepFunction resume;
    int token;
};

// Records the window: 0 when size is at least TavPngWindowBytes; otherwise
// writes "Buffer allocated for LZ window is too small", leaves the decoder
// without a window (every image then ends with TavPngEventCancelled) and
// returns 1.
int TavPngSetWindow(std::uint8_t* buffer, int size);

// Starts decoding an image with a new host; a run in progress is cancelled
// (TavPngEventCancelled to its host). Asks the new host for the total length,
// then sends the first request.
void TavPngStart(int userArgument, TavPngHostCallback host);

// Goes on; a token of another run does nothing.
void TavPngStep(int token);

// The current run token (4 for the first run of a thread).
int TavPngCurrentToken();

// Every diagnostic line of the decoder passes through one function. By
// default it writes the line to standard error; a null sink silences the
// decoder. The setting holds for every thread.
using TavPngDiagnosticSink = void (*)(const char* line);
void TavPngSetDiagnostics(TavPngDiagnosticSink sink);
void TavPngWriteStandardError(const char* line);
