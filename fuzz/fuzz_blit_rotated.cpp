// The rotated blits, rows narrowed to the pixels that map inside the object,
// against the walk over the whole clip: the input gives the family and depth,
// a frame and object size, a placement (angle, scales, mirror, flip, clip)
// and the object's pixels; both forms draw over the same frame, which must
// come out equal byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "compose/tav_blit.h"
#include "compose/tav_geometry.h"
#include "compose/tav_placement.h"
#include "tav/tav_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size <= 18) return 0;
    const int family = data[0] % 7;  // packed 1, 2, 4, 8; keyed 4; depth 8 opaque and keyed
    const int depth = family < 4 ? 1 << family : family == 4 ? 4 : 8;
    const int perByte = 8 / depth;
    const int W = perByte * (1 + data[1] % (256 / perByte)), H = 1 + data[2];
    const int w = perByte * (1 + data[3] % (256 / perByte)), h = 1 + data[4];
    TavPlacement p{};
    p.x = static_cast<std::int8_t>(data[5]) * 2;
    p.y = static_cast<std::int8_t>(data[6]) * 2;
    p.mode = family == 6 ? TavPlaceKeyed : TavPlaceCopy;
    p.mirrorHorizontal = data[7] & 1;
    p.flipVertical = (data[7] >> 1) & 1;
    p.scaleModeX = (data[7] >> 2) % 3;
    p.scaleModeY = (data[7] >> 4) % 3;
    p.scaleX = data[8];
    p.scaleY = data[9];
    p.rotated = 1;
    p.angle = data[10] ? data[10] : 1;
    if (data[11] & 1) {
        p.clipped = 1;
        p.clipLeft = data[12], p.clipRight = data[13], p.clipTop = data[14], p.clipBottom = data[15];
    }
    const int srcRowBytes = w * depth / 8;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(srcRowBytes) * h);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = data[18 + i % (size - 18)];
    const TavObject o{w, h, pixels.data(), srcRowBytes * h, data[16], TavCodingRange};
    TavRect clip{};
    if (TavPlaceGeometry(W, H, &p, &clip, nullptr, &o) != 0) return 0;
    std::vector<std::uint8_t> fast(static_cast<std::size_t>(W * depth / 8) * H, data[17]);
    std::vector<std::uint8_t> whole(fast);
    if (family == 4) {
        TavBlit4Key(pixels.data(), fast.data(), W, H, &p, &o, &clip);
        TavBlit4KeyReference(pixels.data(), whole.data(), W, H, &p, &o, &clip);
    } else if (family >= 5) {
        TavBlit8(pixels.data(), fast.data(), W, H, &p, &o, &clip, 8);
        TavBlit8Reference(pixels.data(), whole.data(), W, H, &p, &o, &clip);
    } else {
        TavBlitPacked(pixels.data(), fast.data(), W, H, &p, &o, &clip, depth);
        TavBlitPackedReference(pixels.data(), whole.data(), W, H, &p, &o, &clip, depth);
    }
    if (std::memcmp(fast.data(), whole.data(), fast.size()) != 0) __builtin_trap();
    return 0;
}
