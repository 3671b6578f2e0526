/*
 * Builds a complete animation stream in memory through one TavWriter: the header records, a
 * deflate-coded background as object 0, three range-coded sprites as objects 1 to 3, then the
 * frames and the end chunk. Each frame places the background first and the sprites after it.
 */
#include "tav_sprite_stream.h"

#include "tav_writer.h"

namespace zamtest {

std::vector<std::uint8_t> TavSpriteStream(const std::vector<std::uint8_t>& background,
                                          const std::array<std::vector<std::uint8_t>, 3>& sprites, int frames)
{
    constexpr int side = kTavSpriteSide;
    TavWriter w;
    w.Header(TavJoin({TavImageRecord(side, side, 8, 0), TavFramesRecord(frames), TavDelaysRecord(100)}));
    w.DeflateObject({.index = 0, .width = kTavSpriteBackgroundSide, .height = kTavSpriteBackgroundSide},
                    background);
    for (int s = 0; s < 3; ++s)
        w.RangeObject({.index = 1 + s, .width = kTavSpriteWidth, .height = kTavSpriteHeight, .keyColour = 0},
                      sprites[s]);
    for (int k = 0; k < frames; ++k) {
        // Twice the size: 128 columns reach column 254.
        std::vector<TavBytes> commands = {
            TavPlaceCommand({.object = 0, .scaleModeX = 2, .scaleX = 128, .scaleModeY = 2, .scaleY = 128})};
        for (int s = 0; s < 3; ++s)
            commands.push_back(TavPlaceCommand({.object = 1 + s,
                                                .x = (k * (3 + s) + 60 * s) % (side - kTavSpriteWidth),
                                                .y = (k * (2 + s) + 70 * s) % (side - kTavSpriteHeight),
                                                .mode = 2}));
        w.Frame(0, commands);
    }
    return w.End().Bytes();
}

}  // namespace zamtest
