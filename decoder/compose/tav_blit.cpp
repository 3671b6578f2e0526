// The three blit dispatchers: they narrow the clip rectangle to what may be
// touched and read, and hand over to the member of the placement's options.
#include "compose/tav_blit.h"

#include <algorithm>

#include "compose/tav_blit_gather.h"
#include "compose/tav_blit_members.h"
#include "compose/tav_geometry.h"
#include "compose/tav_placement.h"
#include "tav/tav_records.h"

namespace {

// Draws a placed object by turning its placement into an index and its geometry into arguments for
// one blit member. Each public dispatcher picks the member tables and passes them to a shared
// helper, which calls TavBlitPrepare and, only if that succeeds, the member at the index from
// TavBlitOptions. The reference dispatchers take the same path with other tables, so a comparison
// between the two exercises the members and not the clipping. No state is kept here between calls.
int TavBlitOptions(const TavPlacement& p) {
    int options = 0;
    if (p.angle != 0) options |= TavBlitOptRot;
    // One scaled axis is enough to select a scaling member; the other axis then runs with a factor
    // of 256, which is one to one.
    if (p.scaleModeX != 0 || p.scaleModeY != 0) options |= TavBlitOptScale;
    if (p.mirrorHorizontal) options |= TavBlitOptMirH;
    if (p.flipVertical) options |= TavBlitOptFlipV;
    return options;
}

// Fills args for a member; false when there is nothing to draw. The clip is
// kept inside the frame, and for unrotated placements narrowed to the pixels
// whose source column and row lie in the object: with u = (dx fx) >> 8 that
// is 0 <= dx <= (256 w - 1) / fx (fx is 256 when the axis is not scaled).
bool TavBlitPrepare(const std::uint8_t* pixels, std::uint8_t* destination, int W, int H,
                    const TavPlacement* placement, const TavObject* object, const TavRect* clip,
                    int depth, TavBlitArgs* args) {
    if (!pixels || !destination || !placement || !object || !clip) return false;
    const TavPlacement& p = *placement;
    const int w = object->width, h = object->height;
    // The upper limit also protects the members: the depth 8 gather keeps a row of samples in a
    // buffer of TavBlitMaxSide bytes.
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0 || w > TavBlitMaxSide || h > TavBlitMaxSide) return false;
    // At depth 4 a width of 101 is 404 bits and is refused, while 102 is 408 bits, or 51 bytes.
    // The members rely on this to step from row to row in whole bytes.
    if ((W * depth) % 8 != 0 || (w * depth) % 8 != 0) return false;
    const int srcRowBytes = w * depth / 8;
    // The sides are already limited, so this product is at most 256 * 256 at depth 8 and cannot
    // overflow.
    if (object->size < srcRowBytes * h) return false;

    // The rectangle's edges are inclusive, hence W - 1 and H - 1.
    int left = std::max(clip->left, 0), right = std::min(clip->right, W - 1);
    int top = std::max(clip->top, 0), bottom = std::min(clip->bottom, H - 1);
    const int fx = TavInverseScaleX(placement), fy = TavInverseScaleY(placement);
    // Must come before the narrowing, which divides by both factors.
    if (fx <= 0 || fy <= 0) return false;
    // With w = 10 and fx = 128 (doubled), the last dx is 2559 / 128 = 19, which reads column 19 *
    // 128 >> 8 = 9; without the - 1 it would be 20 and read column 10. Mirroring and flipping need
    // no other bounds, as they only reverse an index already in range. Under rotation a source
    // column depends on both X and Y, so no such rectangle applies.
    if (p.angle == 0) {
        left = std::max(left, p.x);
        right = std::min(right, p.x + (256 * w - 1) / fx);
        top = std::max(top, p.y);
        bottom = std::min(bottom, p.y + (256 * h - 1) / fy);
    }
    // Members may count on at least one row and one column: the column table, for instance,
    // repeats its last entry as padding.
    if (left > right || top > bottom) return false;

    *args = TavBlitArgs{pixels, destination, W * depth / 8, srcRowBytes, left, top, right, bottom,
                        p.x, p.y, w, h, fx, fy, TavCosQ14[p.angle], TavSinQ14[p.angle],
                        object->keyColour, depth, TavGatherBest()};
    // args is written only on this path, so a caller must not use it after false.
    return true;
}

}  // namespace

namespace {

std::int32_t TavBlitPackedWith(const TavBlitMembers& m1, const TavBlitMembers& m2, const TavBlitMembers& m4,
                               const TavBlitMembers& m8, const std::uint8_t* pixels,
                               std::uint8_t* destination, std::int32_t W, std::int32_t H,
                               const TavPlacement* placement, const TavObject* object, const TavRect* clip,
                               std::int32_t depth) {
    const TavBlitMembers* family = depth == 1   ? &m1
                                   : depth == 2 ? &m2
                                   : depth == 4 ? &m4
                                   : depth == 8 ? &m8
                                                : nullptr;
    // Only an unsupported depth returns 1. Anything TavBlitPrepare refuses, such as null pixels or
    // an empty clip, draws nothing and still returns 0.
    if (!family) return 1;
    TavBlitArgs args;
    if (TavBlitPrepare(pixels, destination, W, H, placement, object, clip, depth, &args)) {
        (*family)[static_cast<std::size_t>(TavBlitOptions(*placement))](args);
    }
    return 0;
}

// The placement's mode is not looked at: choosing this routine is what makes the blit keyed.
std::int32_t TavBlit4KeyWith(const TavBlitMembers& members, const std::uint8_t* pixels,
                             std::uint8_t* destination, std::int32_t W, std::int32_t H,
                             const TavPlacement* placement, const TavObject* object, const TavRect* clip) {
    TavBlitArgs args;
    if (TavBlitPrepare(pixels, destination, W, H, placement, object, clip, 4, &args)) {
        members[static_cast<std::size_t>(TavBlitOptions(*placement))](args);
    }
    return 0;
}

}  // namespace

std::int32_t TavBlitPacked(const std::uint8_t* pixels, std::uint8_t* destination, std::int32_t W,
                           std::int32_t H, const TavPlacement* placement, const TavObject* object,
                           const TavRect* clip, std::int32_t depth) {
    // The depth 8 table passed here is the opaque one, so a keyed placement at depth 8 has to go
    // through TavBlit8 instead.
    return TavBlitPackedWith(tavBlit1Members, tavBlit2Members, tavBlit4Members, tavBlit8Members, pixels,
                             destination, W, H, placement, object, clip, depth);
}

std::int32_t TavBlitPackedReference(const std::uint8_t* pixels, std::uint8_t* destination, std::int32_t W,
                                    std::int32_t H, const TavPlacement* placement,
                                    const TavObject* object, const TavRect* clip, std::int32_t depth) {
    return TavBlitPackedWith(tavBlit1ReferenceMembers, tavBlit2ReferenceMembers, tavBlit4ReferenceMembers,
                             tavBlit8ReferenceMembers, pixels, destination, W, H, placement, object, clip,
                             depth);
}

std::int32_t TavBlit4Key(const std::uint8_t* pixels, std::uint8_t* destination, std::int32_t W,
                         std::int32_t H, const TavPlacement* placement, const TavObject* object,
                         const TavRect* clip) {
    return TavBlit4KeyWith(tavBlit4KeyMembers, pixels, destination, W, H, placement, object, clip);
}

std::int32_t TavBlit4KeyReference(const std::uint8_t* pixels, std::uint8_t* destination, std::int32_t W,
                                  std::int32_t H, const TavPlacement* placement, const TavObject* object,
                                  const TavRect* clip) {
    return TavBlit4KeyWith(tavBlit4KeyReferenceMembers, pixels, destination, W, H, placement, object, clip);
}

namespace {

std::int32_t TavBlit8With(const TavBlitMembers& opaque, const TavBlitMembers& keyed,
                          const std::uint8_t* pixels, std::uint8_t* destination, std::int32_t W,
                          std::int32_t H, const TavPlacement* placement, const TavObject* object,
                          const TavRect* clip, int gather = TavGatherPermute) {
    TavBlitArgs args;
    if (TavBlitPrepare(pixels, destination, W, H, placement, object, clip, 8, &args)) {
        // gather can only lower the level found for the CPU: asking for 2 where the best is 1
        // gives 1. This depends on the levels being numbered from plain loops upwards, and the
        // default of TavGatherPermute leaves the CPU's choice alone.
        args.gather = std::min(args.gather, gather);
        // Both families take the same index, so the mode changes the table and nothing else.
        const TavBlitMembers& family = placement->mode == TavPlaceKeyed ? keyed : opaque;
        family[static_cast<std::size_t>(TavBlitOptions(*placement))](args);
    }
    return 0;
}

}  // namespace

// The unused depth gives this function the signature of TavBlitRoutine, so a frame can install it
// or TavBlitPacked through one pointer type.
std::int32_t TavBlit8(const std::uint8_t* pixels, std::uint8_t* destination, std::int32_t W,
                      std::int32_t H, const TavPlacement* placement, const TavObject* object,
                      const TavRect* clip, std::int32_t /*depth*/) {
    return TavBlit8With(tavBlit8Members, tavBlit8KeyMembers, pixels, destination, W, H, placement,
                        object, clip);
}

std::int32_t TavBlit8Reference(const std::uint8_t* pixels, std::uint8_t* destination, std::int32_t W,
                               std::int32_t H, const TavPlacement* placement,
                               const TavObject* object, const TavRect* clip) {
    return TavBlit8With(tavBlit8ReferenceMembers, tavBlit8KeyReferenceMembers, pixels, destination,
                        W, H, placement, object, clip);
}

std::int32_t TavBlit8Gathering(std::int32_t gather, const std::uint8_t* pixels, std::uint8_t* destination,
                               std::int32_t W, std::int32_t H, const TavPlacement* placement,
                               const TavObject* object, const TavRect* clip) {
    return TavBlit8With(tavBlit8Members, tavBlit8KeyMembers, pixels, destination, W, H, placement, object,
                        clip, gather);
}
