// The front end as host of the TAV stream machine: it starts the machine's
// runs, serves every data request from the caller's file in memory and
// resumes the machine until the event each operation waits for. Its record
// (TavHostState) lives in the stream's TavDecoderState, which the machine
// hands back with every event.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tav/tav_decoder_state.h"

// The host's event handler, handed to the machine with every start (the
// user argument is the TavDecoderState). Data requests that reach outside
// the file are not served (result 0), which fails the run.
int DecodeHostEvent(int event, void* userArgument, void* record);

// Step 1 of every DecodeReadHeader: forgets the previous stream's run.
void TavHostReset(TavDecoderState& tav);

// Kind 8 of DecodeReadHeader: runs the header-only run and fills the summary.
// 1 on success, 0 on failure.
int TavHostReadHeader(TavDecoderState& tav, const std::uint8_t* file, std::size_t fileSize,
                      int* frameCount, int* width, int* height, int* variableDelay, int* delays,
                      int delaysCapacity, int* bitsPerPixel, int* playOnce);

// DecodeInit, for every kind: the frame size and depth, and the buffers for
// the machine.
void TavHostInit(TavDecoderState& tav, std::uint8_t* workBuffer1, int workBuffer1Size,
                 std::uint8_t* workBuffer2, int workBuffer2Size, int width, int height, int kind);

// Kind 8 of DecodePrepare: 1 ready, 0 call again, -1 failure.
int TavHostPrepare(TavDecoderState& tav, const std::uint8_t* file, std::size_t fileSize);

// Kind 8 of DecodeGetPalette: the stream's palette kind and its table.
const std::uint8_t* TavHostGetPalette(TavDecoderState& tav, int* paletteKind);

// Kind 8 of DecodeFrame: non-zero when the frame was composed. The frame
// buffer must hold width x height bytes whatever the depth.
int TavHostDecodeFrame(TavDecoderState& tav, const std::uint8_t* file, std::size_t fileSize,
                       std::uint8_t* frameBuffer, std::size_t frameBufferSize, int index);

// zam_get_object: the object record of index once the scan is over.
int TavHostGetObject(const TavDecoderState& tav, int index, zam_object* object);
