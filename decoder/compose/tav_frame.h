// The frame composer of "TAV" streams: a frame chunk is a background colour
// and a short drawing program. TavFrameBegin clears the frame to the
// background; every TavFrameNextCommand then runs exactly one command, so the
// stream machine can hand control back to its host between commands.
//
// The composer draws what it is given: the scene (frame geometry, stream
// depth, the object table and which objects hold decoded pixels, the
// translucency layer) into the frame buffer TavFrameBegin receives, keeping
// its own progress in a TavComposer. It reads nothing outside the frame chunk
// (L + 3 bytes) and writes nothing outside the frame buffer (W x H x
// frameDepth / 8 bytes), the mask planes and the first W x H bytes of the
// layer.
#pragma once

#include <cstdint>

#include "compose/tav_blit.h"
#include "compose/tav_mask.h"
#include "compose/tav_placement.h"
#include "tav/tav_records.h"

struct TavFrameScript {
    std::int32_t commandCount;
    std::int32_t backgroundIndex;
    std::int32_t cursor;  // offset of the next command from the first one
    const std::uint8_t* commands;
    std::int32_t commandBytes;  // L - 2: the commands end there
};

// What a frame is drawn with; the caller's, for the length of one call.
struct TavFrameScene {
    const TavFrameGeometry* geometry;
    int depth;                  // the stream depth: 1, 2, 4 or 8
    const TavObject* objects;   // TavMaxObjects entries
    const bool* decoded;        // which entries hold decoded pixels
    std::uint8_t* layer;        // the translucency layer (work buffer 2), used
    int layerSize;              // only when W x H fits in it
};

// The composer's own state: the frame being drawn and its routines.
struct TavComposer {
    TavFrameScript script;
    std::int32_t executed;
    std::uint8_t* frameBuffer;
    TavBlitRoutine blit;
    TavMaskFillRoutine maskFill;
    TavPlacement placement;
};

// Results of TavFrameNextCommand besides W x H (one command done).
enum : std::int32_t {
    TavFrameComplete = 0,
    TavFrameBadObject = -2,   // a place-object command names index 128 or more
    TavFrameOverrun = -3,     // a command runs past the end of the frame chunk
};

// Installs the blit and mask-fill routines for the stream depth: 0, or -1
// when the depth is not 1, 2, 4 or 8.
std::int32_t TavSelectBlitters(TavComposer& composer, int depth);

// Reads the head of a frame chunk: L + 3, or -1 when byte 0 is not 6 or L is
// below 2 (script then keeps its previous contents).
std::int32_t TavParseFrameScript(const std::uint8_t* chunk, TavFrameScript* script);

// The 32-bit word that fills a frame of this depth with colour c.
std::uint32_t TavFillWord(int colour, int depth);

// Starts a frame: selects the routines, reads the chunk head and clears the
// frame buffer to the background (also when the chunk is not a frame chunk,
// with the previous background). L + 3, or -1 for a bad depth (nothing
// touched) or a chunk that is not a frame chunk.
std::int32_t TavFrameBegin(TavComposer& composer, const TavFrameScene& scene,
                           const std::uint8_t* frameChunk, std::uint8_t* frameBuffer);

// Runs the next command: 0 when the frame is complete, W x H after one
// command, TavFrameBadObject or TavFrameOverrun when the frame fails (the
// script's cursor then points at the command; for TavFrameBadObject the
// placement holds its object index). The scene is the one the frame began
// with.
std::int32_t TavFrameNextCommand(TavComposer& composer, const TavFrameScene& scene);

// Blends the count bytes of layer that differ from the object's key colour
// into the frame, as 3-3-2 RGB with weight alpha + 1 of 256.
void TavBlendTranslucent(const std::uint8_t* layer, std::uint8_t* frameBuffer,
                         const TavPlacement* placement, const TavObject* object, std::int32_t count);
