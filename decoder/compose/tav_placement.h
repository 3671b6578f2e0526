// The place-object record of a frame's drawing program and the inclusive
// rectangle the composer clips by.
//
// Command bytes, offsets from the command code (byte 0, code 0) and its length
// byte (byte 1):
//   2  object index
//   3  flags: 7 x negative, 6 y negative, 5 mirror horizontally, 4 flip
//      vertically, 3 spare, 2 translucent, 1 clipped, 0 rotated
//   4  modes: 7-6 scale mode x, 5-4 scale mode y, 3-0 placement mode
//   5  x magnitude, 6 y magnitude
// then, each only when announced and in this order: scale x, scale y, angle,
// the four clip edges (left, right, top, bottom), alpha.
#pragma once

#include <cstdint>

constexpr int TavPlacementFixedBytes = 7;
constexpr int TavPlacementMaxBytes = TavPlacementFixedBytes + 8;

// TavPlaceMode: how a placed object meets the frame.
enum : int {
    TavPlaceCopy = 0,
    TavPlaceSilhouette = 1,
    TavPlaceKeyed = 2,
    TavPlaceOverlay = 3,
};

struct TavPlacement {
    std::uint8_t objectIndex;
    std::uint8_t mirrorHorizontal;
    std::uint8_t flipVertical;
    std::uint8_t spareFlag;  // carried, never consulted
    std::uint8_t translucent;
    std::uint8_t rotated;
    std::uint8_t scaleModeX;  // 0..3
    std::uint8_t scaleModeY;
    std::uint8_t scaleX;  // 0 unless scaleModeX is non-zero
    std::uint8_t scaleY;
    std::uint8_t angle;  // 1/256 of a turn, clockwise on screen; 0 unless rotated
    std::uint8_t alpha;  // 255 unless translucent
    std::int32_t x;      // -255..255; the anchor once the geometry has run
    std::int32_t y;
    std::int32_t mode;   // TavPlaceMode, 0..15
    std::int32_t clipped;
    std::int32_t clipLeft;  // the private clip rectangle, inclusive; 0 unless clipped
    std::int32_t clipRight;
    std::int32_t clipTop;
    std::int32_t clipBottom;
};

// Every edge inclusive.
struct TavRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

// Fills placement from the command bytes, reading the optional bytes by the
// flags and modes alone (never by the length byte). Returns the length byte
// + 2, unreduced (256 for 254, 257 for 255): the command's cursor advance is
// the caller's. The caller makes sure TavPlacementRecordBytes bytes are there.
int TavParsePlacement(const std::uint8_t* command, TavPlacement* placement);

// The bytes TavParsePlacement reads from command (7 to 15), or -1 when they
// do not all lie within the available bytes. Reads only within them.
int TavPlacementRecordBytes(const std::uint8_t* command, int available);
