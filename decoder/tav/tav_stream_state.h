// The stream machine's state, shared by the scan (tav_stream.cpp) and the
// object codings it drives (tav_stream_codings.cpp).
#pragma once

#include <cstdint>

#include "tav/tav_inflate.h"
#include "tav/tav_png.h"
#include "tav/tav_records.h"
#include "tav/tav_stream.h"

enum class TavState : std::uint8_t {
    Start,
    AwaitData,
    StreamHeader,
    ChunkHeader,
    ChunkDispatch,
    SkipRest,
    ChunkSkipped,
    HeaderLength,
    HeaderRecords,
    ObjectRecord,
    ObjectDataLength,
    RangeImage,
    DeflateImage,
    PngImage,
    PngFinished,
    DeflateTables,
    EndOfStream,
    FrameStart,
    FrameCommands,
};

// The adapter between the PNG-style decoder and the stream machine: the
// decoder's requests go to the machine's host at the object's data start, its
// pauses become yields, and its rows are appended to the object's pixels.
struct TavPngAdapter {
    bool starting;  // until the new image asks for its length: a cancel is the old image's
    int outputOffset;
    int room;
    TavPngStepFunction resume;
    int token;
};

struct TavMachine {
    TavState state;
    TavState nextState;
    int position;
    int token;
    bool running;
    bool headerOnly;
    bool composing;
    bool headerSeen;
    bool failPending;  // set with a cause by a coding that cannot go on; the step fails the run
    TavHostCallback host;
    void* userArgument;
    std::uint8_t chunk[TavChunkBufferBytes];
    TavDataRequest request;
    TavResumeInfo resumeInfo;
    TavHeaderInfo headerInfo;
    TavFrameInfo frameInfo;
    int chunkLength;      // L of the chunk being read
    int skipRemainder;    // bytes of an unrecognised chunk still to pass over
    int recordBytes;      // N of a header chunk
    int lastRequestLength;
    // The header summary as first reported; later header chunks must agree.
    int firstWidth, firstHeight, firstDepth, firstFrameCount;
    int objectFill;
    int currentObject;
    int dataStart;
    int dataLength;
    int frameNumber;
    std::uint8_t* frameBuffer;
    std::uint8_t* workBuffer1;
    int workBuffer1Size;
    std::uint8_t* workBuffer2;
    int workBuffer2Size;
    bool decoded[TavMaxObjects];
    TavInflateJob inflateJob;
    TavPngAdapter pngAdapter;
};

// Fills the request for length bytes at the current position into dest,
// advances the position and waits for the data in state next.
void TavRequestData(TavDecoderState& tav, std::uint8_t* dest, int length, TavState next);

// Sends an event to the host, if one is registered. The handler's result
// (1 when there is no host).
int TavSendEvent(TavDecoderState& tav, int event, void* record);

// The common failing path: the cause is raised (unless one came first) with
// the file offset where it was found, then TavEventFailed, host dropped,
// state Start. Returns false, for a state to return.
bool TavFail(TavDecoderState& tav, int cause, long long offset);

// A coding that cannot go on from inside a callback: the cause is raised
// now, and the step fails the run when control comes back to it.
void TavFailLater(TavDecoderState& tav, int cause, long long offset);

// Sends TavEventYield with (TavStep, token).
void TavYield(TavDecoderState& tav);

// The object is decoded: its size becomes its decoded byte count, the fill
// grows by it, and reading goes on after its data.
void TavFinishObject(TavDecoderState& tav);

// The codings. Each Begin is called in state ObjectDataLength with the
// object's pixels set; each Continue in its own state. They leave the machine
// in the state to run next (or failed) and return false when the step must
// return to the host.
void TavCodingsSetup(TavDecoderState& tav);
// A run starts without shared deflate codes.
void TavDeflateReset(TavDecoderState& tav);
bool TavRangeBegin(TavDecoderState& tav);
bool TavRangeContinue(TavDecoderState& tav);
bool TavDeflateBegin(TavDecoderState& tav);
bool TavDeflateContinue(TavDecoderState& tav);
bool TavTablesLoad(TavDecoderState& tav);
bool TavPngBegin(TavDecoderState& tav);
bool TavPngContinue(TavDecoderState& tav);
