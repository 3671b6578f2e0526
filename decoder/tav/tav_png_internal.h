// What the parts of the PNG-style decoder share: its chunks and state switch
// (tav_png.cpp), its image data and rows (tav_png_rows.cpp) and its talk with
// the host (tav_png_io.cpp). Every function works on the decoder it is given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tav/tav_inflate.h"
#include "tav/tav_png.h"

// ---- the host, diagnostics and refusals ----

// Running CRC-32 of the PNG specification, kept complemented as it starts.
std::uint32_t TavCrcUpdate(std::uint32_t crc, const std::uint8_t* p, std::size_t n);
std::uint32_t TavBig32(const std::uint8_t* p);

// One diagnostic line, to the decoder's callback when it has one.
[[gnu::format(printf, 2, 3)]] void TavPngSay(TavPngDecoder& d, const char* format, ...);

// Sends an event to the host: its result, 0 when there is none.
int TavPngSend(TavPngDecoder& d, int event, void* record);

// Ends the run without a word to the host.
void TavPngStop(TavPngDecoder& d);

// Keeps the cause of a refusal (the first one) where the decoder stands;
// false, for a reader to return.
bool TavPngCause(TavPngDecoder& d, int cause);

// Refusal: the cause is kept (unless one came first), the summary written,
// then the host hears of it (event 8) and the run is over.
void TavPngFail(TavPngDecoder& d, int cause, const char* summary = nullptr);

// Sends a request for length bytes at offset; false when the host could not
// serve it (the run is then over).
bool TavPngRequestAt(TavPngDecoder& d, std::uint8_t* dest, int offset, int length, bool resume);
// The same at the current position, which moves on; next is the state to
// run once the bytes are there.
bool TavPngRequestNext(TavPngDecoder& d, std::uint8_t* dest, int length, TavPngState next);

// ---- chunks ----

// Samples a pixel of the colour type has.
int TavPngChannels(int colourType);

// Hands a block to the host: image row `row`, or a descriptive block (-1).
void TavPngEmit(TavPngDecoder& d, const void* data, int length, int row = -1);

// ---- image data and rows ----

enum class TavPngFeed : std::uint8_t { Fed, Wait, Exhausted, Stopped };

// The first piece of the first IDAT chunk is in the input buffer.
void TavPngBeginImageData(TavPngDecoder& d);
// Marks every piece the host has now served as in place.
void TavPngTakeServed(TavPngDecoder& d);
// Sends every prepared refill and a wanted look-ahead, the last with resume.
bool TavPngSendPending(TavPngDecoder& d, bool& sent);
// Gives the inflater its next piece once the one it had is used up.
TavPngFeed TavPngNextPiece(TavPngDecoder& d);
// One row per call; false: the step returns.
bool TavPngRow(TavPngDecoder& d);
// After the last row the stream must end where the rows do.
bool TavPngFinalChecks(TavPngDecoder& d);
// Passes over the rest of the image data up to the chunk after it.
bool TavPngDrain(TavPngDecoder& d);
