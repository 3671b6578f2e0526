// The TAV stream machine: a resumable reader that never touches memory of the
// stream itself. It asks its host for every byte through events, hands control
// back between units of work, decodes every object image into work buffer 1
// while it scans, indexes the frame chunks, and then composes frames on
// request.
//
// All state of one stream is a TavDecoderState (tav_decoder_state.h) that
// every operation receives. The host answers an event by returning from its
// handler and resumes the machine, on the same state, only after the call
// that sent the event has returned. A host that cannot serve a data request
// returns 0 from the handler; the run then fails. Whenever a run fails, the
// cause is in the state's error.
#pragma once

#include <cstdint>

#include "tav/tav_records.h"

struct TavDecoderState;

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

// The host's event handler; userArgument is what the host gave the start
// operation. For TavEventNeedData the result tells whether the bytes were put
// in place (0: they could not be, the run fails); the result of every other
// event is not looked at.
using TavHostCallback = int (*)(int event, void* userArgument, void* record);
using TavStepFunction = void (*)(TavDecoderState& tav, int token);
using TavRequestFrameFunction = void (*)(TavDecoderState& tav, int frameNumber,
                                         std::uint8_t* frameBuffer, int token);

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

// Takes over the frame geometry the host has set in the state (width, height,
// frame depth) and the work buffers. A work buffer 2 too small for the range
// model or the PNG window disables that coding: its objects fail.
void TavInit(TavDecoderState& tav, std::uint8_t* workBuffer1, int workBuffer1Size,
             std::uint8_t* workBuffer2, int workBuffer2Size);

// A full run: scans the stream, reports the header, decodes every object and
// indexes every frame chunk up to the end-of-stream chunk, then waits for
// frame requests. Returns after the first data request.
void TavStart(TavDecoderState& tav, void* userArgument, TavHostCallback host);

// A header-only run: ends by itself after TavEventHeader.
void TavStartHeader(TavDecoderState& tav, void* userArgument, TavHostCallback host);

// Advances the run; a token of another run does nothing.
void TavStep(TavDecoderState& tav, int token);

// Asks for frame frameNumber of a scanned stream; a token of another run
// does nothing.
void TavRequestFrame(TavDecoderState& tav, int frameNumber, std::uint8_t* frameBuffer, int token);

// What the scan left of each object: whether its image was decoded, so that
// callers after a complete scan can tell decoded objects from passed-over ones.
bool TavObjectDecoded(const TavDecoderState& tav, int index);

// The host the machine gives the PNG-style decoder for objects of coding 16
// (userArgument: the TavDecoderState).
int TavPngHost(int event, void* userArgument, void* record);
