// Frame start, command dispatch, object placement through masks, blits and
// translucency, and the whole-frame operations.
#include "compose/tav_frame.h"

#include <cstring>

#include "compose/tav_geometry.h"
#include "compose/tav_vector.h"

namespace {

// The first byte of a command. Codes 1 to 5, 17 and 18 draw only when the stream depth is 8, while
// 0, 19 and 20 are run at each depth. A code not listed here draws nothing and is stepped over by
// its length byte.
enum : std::uint8_t {
    TavCommandPlace = 0,
    TavCommandLine = 1,
    TavCommandEllipse = 2,
    TavCommandRectangle = 3,
    TavCommandPolygon = 4,
    TavCommandPolyline = 5,
    TavCommandHalfPlane = 17,
    TavCommandOutsideEllipse = 18,
    TavCommandOutsideRect = 19,
    TavCommandInvert = 20,
};

// Writes the fill word over count bytes: whole words, then its low bytes.
void TavFillBytes(std::uint8_t* out, long count, std::uint32_t word) {
    // With a count of 10, two words cover 8 bytes and the memset covers the last 2. This relies on
    // the word being one byte repeated four times, as TavFillWord builds it, which also makes byte
    // order irrelevant.
    const long words = count / 4;
    for (long i = 0; i < words; ++i) std::memcpy(out + 4 * i, &word, 4);
    std::memset(out + 4 * words, static_cast<int>(word & 0xFF), static_cast<std::size_t>(count % 4));
}

long TavFrameBytes(const TavFrameGeometry& g) {
    return static_cast<long>(g.frameDepth) * g.height * g.width / 8;
}

// The bytes a command other than a placement reads, counted from its code.
int TavCommandReach(const std::uint8_t* p) {
    // Each result is one more than the highest index TavRunVector or TavOutsideRect reads, so the
    // two must change together. A polygon of 3 points ends at p[12] and needs 7 + 2 * 3 = 13
    // bytes.
    switch (p[0]) {
        case TavCommandLine:
            return 9;
        case TavCommandEllipse:
            return 12;
        case TavCommandRectangle:
            return 10;
        case TavCommandPolygon:
            return 7 + 2 * p[2];
        case TavCommandPolyline:
            return 5 + 2 * p[2];
        case TavCommandHalfPlane:
        case TavCommandOutsideEllipse:
        case TavCommandOutsideRect:
            return 7;
        default:
            return 2;
    }
}

// Settles the geometry, blits, and at depths 1 and 2 merges through the mask planes. In the masked
// case the blit goes to plane A, and the frame changes only in TavMaskCombine.
void TavPlaceObject(TavComposer& c, const TavFrameScene& scene, const TavObject& object) {
    const TavFrameGeometry& g = *scene.geometry;
    TavPlacement& p = c.placement;
    const int W = g.width, H = g.height, depth = scene.depth;
    TavRect clip{}, bounds{};
    // This must come first: it moves the anchor of a rotated object inside c.placement, and the
    // edge marks, the blit and the merge all read the moved anchor.
    if (TavPlaceGeometry(W, H, &p, &clip, &bounds, &object) != 0) return;
    // The clip edges are inclusive, and a box wholly off the frame collapses onto its border. At
    // width 320 a box from 330 to 340 clamps to 319..319, gives a difference of 0 and is dropped
    // here.
    if (clip.right - clip.left <= 0 || clip.bottom - clip.top <= 0) return;

    std::uint8_t* destination = c.frameBuffer;
    const bool masked = (depth == 1 || depth == 2) && p.mode != TavPlaceCopy;
    if (masked) {
        if (g.maskA == nullptr || g.maskB == nullptr) return;
        if (p.mode == TavPlaceSilhouette || p.mode == TavPlaceOverlay) {
            // Padding included: the merge reads whole words.
            const auto planeBytes = static_cast<std::size_t>(TavMaskPlaneBytes(W, H, depth));
            // Pixels left by the previous object would be merged into the frame again without
            // this. Plane B needs it too, because the fill writes only the rows it finds part of
            // the shape in.
            std::memset(g.maskA, 0, planeBytes);
            std::memset(g.maskB, 0, planeBytes);
        }
        destination = g.maskA;
        if (depth == 1)
            TavMaskEdges1(object.pixels, g.maskB, W, H, &p, &object, depth, &clip, &bounds);
        else
            TavMaskEdges2(object.pixels, g.maskB, W, H, &p, &object, depth, &clip, &bounds);
    }

    const long pixels = static_cast<long>(W) * H;
    if (depth == 4 && p.mode == TavPlaceKeyed) {
        TavBlit4Key(object.pixels, destination, W, H, &p, &object, &clip);
    } else if (depth == 8 && p.translucent && p.mode == TavPlaceKeyed && scene.layer != nullptr &&
               pixels <= scene.layerSize) {
        // The layer starts out filled with the key colour, so whatever the blit leaves untouched
        // is skipped by TavBlendTranslucent and the frame shows through.
        std::memset(scene.layer, object.keyColour & 0xFF, static_cast<std::size_t>(pixels));
        c.blit(object.pixels, scene.layer, W, H, &p, &object, &clip, depth);
        TavBlendTranslucent(scene.layer, c.frameBuffer, &p, &object, static_cast<std::int32_t>(pixels));
    } else {
        // Also taken by a translucent object when there is no layer or it holds fewer than W x H
        // bytes; the blending step is then left out.
        c.blit(object.pixels, destination, W, H, &p, &object, &clip, depth);
    }

    if (masked) {
        // TavSelectBlitters sets maskFill for depths 1 and 2, the only depths that get here.
        const TavMaskPlanes planes{g.maskA, g.maskB, depth, c.maskFill};
        TavMaskCombine(planes, c.frameBuffer, W, H, &p, &object, &clip, &bounds);
    }
}

// Expects the caller to have checked TavCommandReach, since the operands are read without a test.
// Their order in the command is not the order of the drawing parameters: a line passes p[7] before
// p[6].
void TavRunVector(TavComposer& c, const TavFrameGeometry& g, const std::uint8_t* p) {
    std::uint8_t* f = c.frameBuffer;
    const int W = g.width, H = g.height;
    switch (p[0]) {
        case TavCommandLine:
            TavDrawLine(f, W, H, p[2], p[3], p[4], p[5], p[7], p[6], p[8]);
            break;
        case TavCommandEllipse:
            TavDrawEllipse(f, W, H, p[2], p[3], p[4], p[5], p[6], p[7], p[10], p[8], p[9], p[11]);
            break;
        case TavCommandRectangle:
            TavDrawRectangle(f, W, H, p[2], p[3], p[4], p[5], p[8], p[6], p[7], p[9]);
            break;
        case TavCommandPolygon: {
            // The points are two separate arrays of n bytes, not pairs. For n = 3 the first is at
            // 5..7, the second at 8..10, and the two closing operands are at 11 and 12.
            const int n = p[2];
            TavDrawPolygon(f, W, H, n, p + 5, p + 5 + n, p[4], p[3], p[5 + 2 * n], p[6 + 2 * n]);
            break;
        }
        case TavCommandPolyline: {
            const int n = p[2];
            TavDrawPolyline(f, W, H, n, p + 5, p + 5 + n, p[4], p[3]);
            break;
        }
        case TavCommandHalfPlane:
            TavFillHalfPlane(f, W, H, p[2], p[3], p[4], p[5], p[6]);
            break;
        case TavCommandOutsideEllipse:
            TavFillOutsideEllipse(f, W, H, p[2], p[3], p[4], p[5], p[6]);
            break;
        default:
            break;
    }
}

void TavOutsideRect(TavComposer& c, const TavFrameScene& scene, const std::uint8_t* p) {
    const TavFrameGeometry& g = *scene.geometry;
    // Operands are unsigned bytes, so only the upper side needs a limit: at width 128 a value of
    // 200 becomes 127.
    auto limit = [](int v, int size) { return v >= size ? size - 1 : v; };
    const TavRect rect{limit(p[2], g.width), limit(p[3], g.height), limit(p[4], g.width),
                       limit(p[5], g.height)};
    // An empty or reversed rectangle fills nothing, rather than treating the whole frame as
    // outside it.
    if (rect.left < rect.right && rect.top < rect.bottom)
        TavFillOutsideRect(c.frameBuffer, g.width, g.height, rect, p[6], scene.depth);
}

void TavInvert(TavComposer& c, const TavFrameGeometry& g) {
    const long count = static_cast<long>(g.height) * (g.frameDepth * g.width / 8);
    std::uint8_t* f = c.frameBuffer;
    long i = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint32_t word;
        // Going through memcpy puts no alignment demand on the frame buffer.
        std::memcpy(&word, f + i, 4);
        word = ~word;
        std::memcpy(f + i, &word, 4);
    }
    for (; i < count; ++i) f[i] = static_cast<std::uint8_t>(~f[i]);
}

// 3-3-2 channel expansion.
constexpr int kExpand3[8] = {0, 32, 64, 96, 128, 160, 192, 255};
// The steps are 64 here and 32 above, except that the last entry is 255, so full intensity stays
// at the top of the byte range.
constexpr int kExpand2[4] = {0, 64, 128, 255};

int TavLimit255(int v) { return v > 255 ? 255 : v; }

}  // namespace

std::int32_t TavSelectBlitters(TavComposer& c, int depth) {
    switch (depth) {
        case 1:
            c.blit = TavBlitPacked;
            c.maskFill = TavMaskFill1;
            return 0;
        case 2:
            c.blit = TavBlitPacked;
            c.maskFill = TavMaskFill2;
            return 0;
        case 4:
            c.blit = TavBlitPacked;
            // Objects at depths 4 and 8 do not pass through the mask planes, so there is no fill
            // routine to install.
            c.maskFill = nullptr;
            return 0;
        case 8:
            c.blit = TavBlit8;
            c.maskFill = nullptr;
            return 0;
        default:
            return -1;
    }
}

std::int32_t TavParseFrameScript(const std::uint8_t* chunk, TavFrameScript* script) {
    // The length is big-endian and counts the background and command-count bytes, hence the
    // minimum of 2. Bytes 1, 2 give 258, of which 256 are commands.
    const int length = (chunk[1] << 8) | chunk[2];
    if (chunk[0] != TavChunkFrame || length < 2) return -1;
    script->backgroundIndex = chunk[3];
    script->commandCount = chunk[4];
    script->commands = chunk + 5;
    script->commandBytes = length - 2;
    script->cursor = 0;
    return length + 3;
}

std::uint32_t TavFillWord(int colour, int depth) {
    switch (depth) {
        case 1:
            return colour == 0 ? 0u : 0xFFFFFFFFu;
        case 2:
            // Each byte holds four pixels of two bits, so colour 1 repeats 01 as 0x55 and colour 2
            // repeats 10 as 0xAA.
            return colour == 0 ? 0u : colour == 1 ? 0x55555555u : colour == 2 ? 0xAAAAAAAAu : 0xFFFFFFFFu;
        case 4:
            // Multiplying by 17 copies the colour into both halves of the byte: 3 becomes 0x33.
            return 0x01010101u * static_cast<std::uint32_t>((colour * 17) & 0xFF);
        default:
            return 0x01010101u * static_cast<std::uint32_t>(colour & 0xFF);
    }
}

std::int32_t TavFrameBegin(TavComposer& c, const TavFrameScene& scene, const std::uint8_t* frameChunk,
                           std::uint8_t* frameBuffer) {
    const TavFrameGeometry& g = *scene.geometry;
    if (TavSelectBlitters(c, scene.depth) < 0) return -1;
    const std::int32_t result = TavParseFrameScript(frameChunk, &c.script);
    TavFillBytes(frameBuffer, TavFrameBytes(g), TavFillWord(c.script.backgroundIndex, scene.depth));
    c.executed = 0;
    c.frameBuffer = frameBuffer;
    return result;
}

std::int32_t TavFrameNextCommand(TavComposer& c, const TavFrameScene& scene) {
    TavFrameScript& s = c.script;
    // The command count ends the frame, not the byte count, so bytes after the last command are
    // ignored.
    if (c.executed >= s.commandCount) return TavFrameComplete;
    const TavFrameGeometry& g = *scene.geometry;
    const std::int32_t done = g.width * g.height;
    const int available = s.commandBytes - s.cursor;
    const std::uint8_t* p = s.commands + s.cursor;
    // The length byte counts what follows the two-byte head. It is read only once two bytes are
    // known to be there.
    if (available < 2 || p[1] + 2 > available) return TavFrameOverrun;
    const int code = p[0];

    if (code == TavCommandPlace) {
        if (TavPlacementRecordBytes(p, available) < 0) return TavFrameOverrun;
        TavParsePlacement(p, &c.placement);
        if (c.placement.objectIndex >= TavMaxObjects) return TavFrameBadObject;
        s.cursor += (p[1] + 2) & 0xFF;
        const TavObject& object = scene.objects[c.placement.objectIndex];
        // Empty entries and objects whose coding was passed over draw nothing.
        if (object.width > 0 && object.height > 0 && scene.decoded[c.placement.objectIndex])
            TavPlaceObject(c, scene, object);
        // Counted even when nothing was drawn, otherwise the frame would not reach its command
        // count.
        ++c.executed;
        return done;
    }

    const bool vector = (code >= TavCommandLine && code <= TavCommandPolyline) ||
                        code == TavCommandHalfPlane || code == TavCommandOutsideEllipse;
    if ((vector && scene.depth == 8) || code == TavCommandOutsideRect) {
        // The declared length may be shorter than what the command reads, so the check above does
        // not cover the operands.
        if (TavCommandReach(p) > available) return TavFrameOverrun;
        if (vector)
            TavRunVector(c, g, p);
        else
            TavOutsideRect(c, scene, p);
    } else if (code == TavCommandInvert) {
        TavInvert(c, g);
    }
    // Stepping by the declared length passes over unknown codes, vector commands at other depths
    // and surplus operand bytes.
    s.cursor += p[1] + 2;
    ++c.executed;
    return done;
}

void TavBlendTranslucent(const std::uint8_t* layer, std::uint8_t* frameBuffer,
                         const TavPlacement* placement, const TavObject* object, std::int32_t count) {
    // The weights add up to 256, which the shift by 8 takes out again. Alpha 127 gives 128 and
    // 128; alpha 255 gives 256 and 0, the layer alone.
    const int a = placement->alpha + 1, b = 256 - a;
    const auto key = static_cast<std::uint8_t>(object->keyColour);
    for (std::int32_t i = 0; i < count; ++i) {
        const int s = layer[i];
        if (s == key) continue;
        const int f = frameBuffer[i];
        // The added 16 is half a step of a 3-bit channel, so the cut to three bits rounds to
        // nearest; blue adds 32 for its step of 64. Red 0 under red 7 at alpha 127 gives 127 + 16
        // = 143, which keeps 128, or level 4. The limit stops 255 + 16 from leaving the byte.
        const int r = TavLimit255(((kExpand3[f >> 5] * b + kExpand3[s >> 5] * a) >> 8) + 16);
        const int gr = TavLimit255(((kExpand3[(f >> 2) & 7] * b + kExpand3[(s >> 2) & 7] * a) >> 8) + 16);
        const int bl = TavLimit255(((kExpand2[f & 3] * b + kExpand2[s & 3] * a) >> 8) + 32);
        frameBuffer[i] = static_cast<std::uint8_t>((r & 0xE0) | ((gr >> 3) & 0x1C) | (bl >> 6));
    }
}
