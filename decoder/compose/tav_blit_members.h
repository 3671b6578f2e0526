// The member routines behind the blit dispatchers, one per combination of
// options, and the arguments the dispatchers prepare for them.
#pragma once

#include <array>
#include <cstdint>

// Objects are at most this many pixels wide and high (their records give
// the sizes in bytes).
constexpr int TavBlitMaxSide = 256;

// The clip rectangle here is already narrowed to the frame and, for objects
// that are not rotated, to the pixels that map inside the object, so members
// only test the source range when rotated. Never empty when a member runs.
struct TavBlitArgs {
    const std::uint8_t* pixels;
    std::uint8_t* destination;
    std::int32_t rowBytes;     // frame row: W x depth / 8
    std::int32_t srcRowBytes;  // object row: w x depth / 8
    std::int32_t left, top, right, bottom;
    std::int32_t x, y;  // the anchor
    std::int32_t w, h;
    std::int32_t fx, fy;  // inverse scale factors, Q8 (256 when not scaled)
    std::int32_t C, S;    // Q14 cosine and sine of the angle
    std::int32_t keyColour;
    std::int32_t depth;
    std::int32_t gather;  // the widest vector code the row gathers may use
};

using TavBlitMember = void (*)(const TavBlitArgs& args);
using TavBlitMembers = std::array<TavBlitMember, 16>;

// Option bits of a member index.
enum : int {
    TavBlitOptFlipV = 1,
    TavBlitOptMirH = 2,
    TavBlitOptScale = 4,
    TavBlitOptRot = 8,
};

// The byte copies shared by depths 1, 2 and 4, and the row copies of depth 8
// (neither rotated nor scaled).
void TavBlitPackedPlain(const TavBlitArgs& args);
void TavBlitPackedFlipV(const TavBlitArgs& args);
void TavBlitPackedMirH(const TavBlitArgs& args);
void TavBlitPackedMirHFlipV(const TavBlitArgs& args);
void TavBlit8Plain(const TavBlitArgs& args);
void TavBlit8FlipV(const TavBlitArgs& args);

// The members of each family by their option bits. At depths 1, 2 and 4 the
// entries without rotation or scaling are the packed byte copies.
extern const TavBlitMembers tavBlit1Members;
extern const TavBlitMembers tavBlit2Members;
extern const TavBlitMembers tavBlit4Members;
extern const TavBlitMembers tavBlit4KeyMembers;
extern const TavBlitMembers tavBlit8Members;
extern const TavBlitMembers tavBlit8KeyMembers;
// Every member in its pixel-by-pixel form (rotated rows walk the whole clip),
// for the tests that hold the faster rows of the members above to it.
extern const TavBlitMembers tavBlit1ReferenceMembers;
extern const TavBlitMembers tavBlit2ReferenceMembers;
extern const TavBlitMembers tavBlit4ReferenceMembers;
extern const TavBlitMembers tavBlit4KeyReferenceMembers;
extern const TavBlitMembers tavBlit8ReferenceMembers;
extern const TavBlitMembers tavBlit8KeyReferenceMembers;
