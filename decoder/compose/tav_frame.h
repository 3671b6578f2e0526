// The frame composer of "TAV" streams: a frame chunk is a background colour
// and a short drawing program. TavFrameBegin clears the frame to the
// background; every TavFrameNextCommand then runs exactly one command, so the
// stream machine can hand control back to its host between commands.
//
// The composer draws by the stream depth of tavHeader into the frame buffer
// the machine hands over, with the frame geometry and work buffer 2 bound by
// TavFrameBind. It reads nothing outside the frame chunk (L + 3 bytes) and
// writes nothing outside the frame buffer (W x H x frameDepth / 8 bytes), the
// mask planes and the first W x H bytes of work buffer 2.
#pragma once

#include <cstdint>

#include "tav/tav_records.h"

struct TavPlacement;

struct TavFrameScript {
    std::int32_t commandCount;
    std::int32_t backgroundIndex;
    std::int32_t cursor;  // offset of the next command from the first one
    const std::uint8_t* commands;
    std::int32_t commandBytes;  // L - 2: the commands end there
};

// Results of TavFrameNextCommand besides W x H (one command done).
enum : std::int32_t {
    TavFrameComplete = 0,
    TavFrameBadObject = -2,   // a place-object command names index 128 or more
    TavFrameOverrun = -3,     // a command runs past the end of the frame chunk
};

// Binds the frame geometry and work buffer 2 (the translucency layer, used
// only when W x H fits in it). The stream machine does so in TavInit.
void TavFrameBind(TavFrameGeometry* geometry, std::uint8_t* workBuffer2, int workBuffer2Size);

// Installs the blit and mask-fill routines for the header's depth: 0, or -1
// when the depth is not 1, 2, 4 or 8.
std::int32_t TavSelectBlitters(const TavHeader* header);

// Reads the head of a frame chunk: L + 3, or -1 when byte 0 is not 6 or L is
// below 2 (script then keeps its previous contents).
std::int32_t TavParseFrameScript(const std::uint8_t* chunk, TavFrameScript* script);

// The 32-bit word that fills a frame of this depth with colour c.
std::uint32_t TavFillWord(int colour, int depth);

// Starts a frame: selects the routines, reads the chunk head and clears the
// frame buffer to the background (also when the chunk is not a frame chunk,
// with the previous background). L + 3, or -1 for a bad depth (nothing
// touched) or a chunk that is not a frame chunk.
std::int32_t TavFrameBegin(const std::uint8_t* frameChunk, std::uint8_t* frameBuffer);

// Runs the next command: 0 when the frame is complete, W x H after one
// command, TavFrameBadObject or TavFrameOverrun when the frame fails.
std::int32_t TavFrameNextCommand();

// Blends the count bytes of layer that differ from the object's key colour
// into the frame, as 3-3-2 RGB with weight alpha + 1 of 256.
void TavBlendTranslucent(const std::uint8_t* layer, std::uint8_t* frameBuffer,
                         const TavPlacement* placement, const TavObject* object, std::int32_t count);
