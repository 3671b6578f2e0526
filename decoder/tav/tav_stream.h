// The TAV stream machine: a resumable reader that never touches memory of the
// stream itself. It asks its host for every byte through events, hands control
// back between units of work, decodes every object image into work buffer 1
// while it scans, indexes the frame chunks, and then composes frames on
// request.
//
// The host answers an event by returning from its handler and resumes the
// machine only after the call that sent the event has returned. A host that
// cannot serve a data request returns 0 from the handler; the run then fails.
#pragma once

#include <cstdint>

#include "tav/tav_records.h"

enum : int {
    TavEventCancelled = 0,
    TavEventNeedData = 2,
    TavEventFailed = 3,
    TavEventHeader = 4,
    TavEventReady = 5,
    TavEventYield = 6,
    TavEventFrameDone = 7,
};

// Sizes the machine works in.
constexpr int TavChunkBufferBytes = 2048;
constexpr int TavSkipPieceBytes = 2048;
constexpr int TavDeflatePieceBytes = 1024;
constexpr int TavStreamHeaderBytes = 7;
constexpr int TavChunkHeaderBytes = 3;

// Chunk types.
enum : std::uint8_t {
    TavChunkObject = 4,
    TavChunkFrame = 6,
    TavChunkHeader = 7,
    TavChunkEnd = 8,
    TavChunkTables = 11,
};

// The host's event handler. For TavEventNeedData the result tells whether
// the bytes were put in place (0: they could not be, the run fails); the
// result of every other event is not looked at.
using TavHostCallback = int (*)(int event, int userArgument, void* record);
using TavStepFunction = void (*)(int token);
using TavRequestFrameFunction = void (*)(int frameNumber, std::uint8_t* frameBuffer, int token);

struct TavDataRequest {
    std::uint8_t* dest;
    int offset;  // from the first byte of the stream
    int length;
    TavStepFunction resume;  // null: a copy order only, the same call goes on
    int token;
};

// Sent with TavEventYield (step set) and TavEventReady (requestFrame set).
struct TavResumeInfo {
    TavStepFunction step;
    TavRequestFrameFunction requestFrame;
    int token;
};

struct TavFrameInfo {
    int frameBytes;
    std::uint8_t* frameBuffer;
    int delay;  // milliseconds, as stored
    int isLast;
};

// Takes over the geometry and the work buffers. A work buffer 2 too small for
// the range model or the PNG window disables that coding: its objects fail.
void TavInit(TavFrameGeometry* geometry, std::uint8_t* workBuffer1, int workBuffer1Size,
             std::uint8_t* workBuffer2, int workBuffer2Size);

// A full run: scans the stream, reports the header, decodes every object and
// indexes every frame chunk up to the end-of-stream chunk, then waits for
// frame requests. Returns after the first data request.
void TavStart(int userArgument, TavHostCallback host);

// A header-only run: ends by itself after TavEventHeader.
void TavStartHeader(int userArgument, TavHostCallback host);

// Advances the run; a token of another run does nothing.
void TavStep(int token);

// Asks for frame frameNumber of a scanned stream; a token of another run
// does nothing.
void TavRequestFrame(int frameNumber, std::uint8_t* frameBuffer, int token);

// What the scan left of each object: whether its image was decoded, so that
// callers after a complete scan can tell decoded objects from passed-over ones.
bool TavObjectDecoded(int index);

// The host the machine gives the PNG-style decoder for objects of coding 16.
int TavPngHost(int event, int userArgument, void* record);

// Whether the PNG-style decoder writes its diagnostics (on by default).
void TavSetDiagnostics(bool enabled);

// The current run token (4 for the first run of a thread).
int TavCurrentToken();
