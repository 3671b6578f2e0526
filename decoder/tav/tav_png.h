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
//
// All state of the decoder is a TavPngDecoder its caller keeps (the stream
// machine keeps one in the decoder object); every operation receives it.
#pragma once

#include <cstdint>

#include <zamdecoder/zamdecoder.h>

#include "tav/tav_inflate.h"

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

struct TavPngDecoder;

using TavPngStepFunction = void (*)(TavPngDecoder& png, int token);
// userArgument: what the host gave TavPngStart, passed back with every event.
using TavPngHostCallback = int (*)(int event, void* userArgument, void* record);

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

enum class TavPngState : std::uint8_t {
    Start,
    Signature,
    CrcCheck,
    NextChunk,
    Chunk,
    ImageDataFirst,
    ImageDataReady,
    Rows,
    FinalChecks,
    Drain,
    ImageCrc,
    Finished,
};

// What a checked chunk goes on to.
enum class TavPngChunkKind : std::uint8_t { Header, Palette, Transparency, Background, Text, End, Other };

// A piece of image data in one half of the input buffer.
enum class TavPngPiece : std::uint8_t { Empty, Prepared, Sent, Ready };

enum class TavPngLookAhead : std::uint8_t { None, Wanted, Sent, Ready };

struct TavPngDecoder {
    // Kept from image to image.
    int token;
    TavPngHostCallback host;
    void* userArgument;
    std::int32_t totalLength;
    std::uint8_t* window;  // the 32 KiB back-reference window; null: none
    zam_diagnostic_fn diagnostic;  // where the diagnostic lines go; null: nowhere
    void* diagnosticContext;
    TavInflater inflater;  // started anew on each image's data

    // Everything from here on is cleared when an image starts.
    TavPngState state;
    bool running;
    int position;
    int fault;        // why the image was refused (enum zam_error)
    int faultOffset;  // where, from the first byte of the PNG data
    std::uint64_t byteCount;
    std::uint32_t chunkLength;
    std::uint8_t chunkType[4];
    TavPngChunkKind chunkKind;
    std::uint32_t crc;

    // IHDR
    int width, height, bitDepth, colourType, compression, filter, interlace;
    bool paletteRead, transparencyRead, backgroundRead, imageDataStarted;
    int paletteBytes;
    int transparencyBytes;
    int background[3];

    // Image data input: pieces in the two halves, read in offset order.
    std::uint32_t chunkLeft;  // bytes of the IDAT chunk not yet requested
    TavPngPiece piece[2];
    int pieceLength[2];
    int pieceOffset[2];
    int queue[2];  // halves in offset order; queue[0] is being read
    int queued;
    bool reading;  // the inflater has the front piece
    TavPngLookAhead lookAhead;
    int lookAheadOffset;

    std::uint32_t consumed;  // inflater output taken into rows
    std::uint32_t blocksAtLastRow;
    std::uint32_t badLiterals;
    bool dictionaryReported, pastEndReported;
    int rowLength;
    int pixelBytes;  // byte distance of the filters
    int rowsDone;

    std::uint8_t input[TavPngInputBytes];
    std::uint8_t lookAheadBytes[TavPngLookAheadBytes];
    std::uint8_t palette[1024];  // the palette, and later each unpacked row
    std::uint8_t transparency[256];
    std::uint8_t rows[2][2048];
    int currentRow;
    char text[64];
};

// Makes the decoder as new (no host, window or diagnostics, no run), as
// zeroed storage would be; its buffers and tables are left as they are, for
// every image clears or fills them before it reads them.
void TavPngReset(TavPngDecoder& png);

// Records the window: 0 when size is at least TavPngWindowBytes; otherwise
// writes "Buffer allocated for LZ window is too small", leaves the decoder
// without a window (every image then ends with TavPngEventCancelled) and
// returns 1.
int TavPngSetWindow(TavPngDecoder& png, std::uint8_t* buffer, int size);

// Where the decoder's diagnostic lines go (none when callback is null).
void TavPngSetDiagnostics(TavPngDecoder& png, zam_diagnostic_fn callback, void* context);

// Starts decoding an image with a new host; a run in progress is cancelled
// (TavPngEventCancelled to its host). Asks the new host for the total length,
// then sends the first request.
void TavPngStart(TavPngDecoder& png, void* userArgument, TavPngHostCallback host);

// Goes on; a token of another run does nothing.
void TavPngStep(TavPngDecoder& png, int token);
