// The depth-8 blits against their pixel-by-pixel members: the input gives a
// frame and object size, a placement (scales, mirror, flip, key, clip), the
// vector level of the row gathers and the object's pixels; both forms draw
// over the same frame, which must come out equal byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "compose/tav_blit.h"
#include "compose/tav_geometry.h"
#include "compose/tav_placement.h"
#include "tav/tav_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size <= 16) return 0;
    // Frames up to 511 wide: wider than the column table.
    const int W = 1 + data[0] + ((data[9] & 2) ? 255 : 0), H = 1 + data[1], w = 1 + data[2],
              h = 1 + (data[3] & 63);
    const int gather = (data[9] >> 2) % 3;
    TavPlacement p{};
    p.x = static_cast<std::int8_t>(data[4]) * 2;
    p.y = static_cast<std::int8_t>(data[5]) * 2;
    p.mode = (data[6] & 1) ? TavPlaceKeyed : TavPlaceCopy;
    p.mirrorHorizontal = (data[6] >> 1) & 1;
    p.flipVertical = (data[6] >> 2) & 1;
    p.scaleModeX = (data[6] >> 3) % 3;
    p.scaleModeY = (data[6] >> 5) % 3;
    p.scaleX = data[7];
    p.scaleY = data[8];
    if (data[9] & 1) {
        p.clipped = 1;
        p.clipLeft = data[10], p.clipRight = data[11], p.clipTop = data[12], p.clipBottom = data[13];
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = data[16 + i % (size - 16)];
    const TavObject o{w, h, pixels.data(), w * h, data[14], TavCodingRange};
    TavRect clip{};
    if (TavPlaceGeometry(W, H, &p, &clip, nullptr, &o) != 0) return 0;
    std::vector<std::uint8_t> fast(static_cast<std::size_t>(W) * H, data[15]);
    std::vector<std::uint8_t> plain(fast);
    TavBlit8Gathering(gather, pixels.data(), fast.data(), W, H, &p, &o, &clip);
    TavBlit8Reference(pixels.data(), plain.data(), W, H, &p, &o, &clip);
    if (std::memcmp(fast.data(), plain.data(), fast.size()) != 0) __builtin_trap();
    return 0;
}
