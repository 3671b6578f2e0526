// The stream machine's state, shared by the scan (tav_stream.cpp) and the
// object codings it drives (tav_stream_codings.cpp).
#pragma once

#include <cstdint>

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

struct TavMachine {
    TavState state;
    TavState nextState;
    int position;
    int token;
    bool running;
    bool headerOnly;
    bool composing;
    bool headerSeen;
    bool failPending;  // set by a coding that cannot go on; the step fails the run
    TavHostCallback host;
    int userArgument;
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
    TavFrameGeometry* geometry;
    std::uint8_t* workBuffer1;
    int workBuffer1Size;
    std::uint8_t* workBuffer2;
    int workBuffer2Size;
    bool decoded[TavMaxObjects];
};

extern constinit thread_local TavMachine tavMachine;

// Fills the request for length bytes at the current position into dest,
// advances the position and waits for the data in state next.
void TavRequestData(std::uint8_t* dest, int length, TavState next);

// Sends an event to the host, if one is registered. The handler's result
// (1 when there is no host).
int TavSendEvent(int event, void* record);

// The common failing path: TavEventFailed, host dropped, state Start.
void TavFail();

// Sends TavEventYield with (TavStep, token).
void TavYield();

// The object is decoded: its size becomes its decoded byte count, the fill
// grows by it, and reading goes on after its data.
void TavFinishObject();

// The codings. Each Begin is called in state ObjectDataLength with the
// object's pixels set; each Continue in its own state. They leave the machine
// in the state to run next (or failed) and return false when the step must
// return to the host.
void TavCodingsSetup(std::uint8_t* workBuffer2, int workBuffer2Size);
// A run starts without shared deflate codes.
void TavDeflateReset();
bool TavRangeBegin();
bool TavRangeContinue();
bool TavDeflateBegin();
bool TavDeflateContinue();
bool TavTablesLoad();
bool TavPngBegin();
bool TavPngContinue();
