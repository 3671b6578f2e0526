// The blit routines: a placed object's pixels into a destination laid out
// like the frame (rows of W x depth / 8 bytes, leftmost pixel in the most
// significant bits), restricted to the clip rectangle.
//
// Every routine gives each destination pixel (X, Y) of the clip rectangle the
// object pixel that the placement's destination-to-source mapping picks
// (scaling, rotation, mirroring, flipping), and leaves it alone when the pixel
// maps outside the object or, for the keyed routines, when the object pixel
// equals keyColour. Nothing outside the clip rectangle changes, not even the
// other pixels of a shared byte. The placement is the one TavPlaceGeometry
// has seen (x and y are the anchor after rotation).
//
// Reads stay inside the object's w x h pixels and writes inside the frame's
// W x H pixels, whatever the placement and clip say. Nothing is drawn when a
// row's width times depth is not a whole number of bytes (frame or object),
// when the object is wider or higher than 256 pixels, or when its size is
// below height x width x depth / 8 bytes (or its pixels are null).
#pragma once

#include <cstdint>

struct TavPlacement;
struct TavObject;
struct TavRect;

// The installed blit routine of a frame (TavBlitPacked or TavBlit8).
using TavBlitRoutine = std::int32_t (*)(const std::uint8_t* pixels, std::uint8_t* destination,
                                        std::int32_t W, std::int32_t H,
                                        const TavPlacement* placement, const TavObject* object,
                                        const TavRect* clip, std::int32_t depth);

// Opaque blit at depths 1, 2 and 4 (and 8, opaque). Returns 0, or 1 when depth
// is not 1, 2, 4 or 8 (nothing drawn).
std::int32_t TavBlitPacked(const std::uint8_t* pixels, std::uint8_t* destination, std::int32_t W,
                           std::int32_t H, const TavPlacement* placement, const TavObject* object,
                           const TavRect* clip, std::int32_t depth);

// Keyed blit at depth 4: object nibbles equal to keyColour are transparent
// (a keyColour of 16 or more makes nothing transparent). Returns 0.
std::int32_t TavBlit4Key(const std::uint8_t* pixels, std::uint8_t* destination, std::int32_t W,
                         std::int32_t H, const TavPlacement* placement, const TavObject* object,
                         const TavRect* clip);

// Blit at depth 8: keyed when the placement's mode is 2, opaque otherwise.
// depth is not consulted. Returns 0.
std::int32_t TavBlit8(const std::uint8_t* pixels, std::uint8_t* destination, std::int32_t W,
                      std::int32_t H, const TavPlacement* placement, const TavObject* object,
                      const TavRect* clip, std::int32_t depth);

// The dispatchers with every member in its pixel-by-pixel form (rotated rows
// walk the whole clip): the references the faster rows are checked against
// in the tests.
std::int32_t TavBlitPackedReference(const std::uint8_t* pixels, std::uint8_t* destination, std::int32_t W,
                                    std::int32_t H, const TavPlacement* placement,
                                    const TavObject* object, const TavRect* clip, std::int32_t depth);
std::int32_t TavBlit4KeyReference(const std::uint8_t* pixels, std::uint8_t* destination, std::int32_t W,
                                  std::int32_t H, const TavPlacement* placement, const TavObject* object,
                                  const TavRect* clip);
std::int32_t TavBlit8Reference(const std::uint8_t* pixels, std::uint8_t* destination, std::int32_t W,
                               std::int32_t H, const TavPlacement* placement,
                               const TavObject* object, const TavRect* clip);
// TavBlit8 with its row gathers held to vector code no wider than `gather`
// (0 plain loops, 1 SSSE3 shuffles, 2 AVX-512 VBMI permutes; the CPU's own
// best where it has less): for the tests that race each against the reference.
std::int32_t TavBlit8Gathering(std::int32_t gather, const std::uint8_t* pixels, std::uint8_t* destination,
                               std::int32_t W, std::int32_t H, const TavPlacement* placement,
                               const TavObject* object, const TavRect* clip);
