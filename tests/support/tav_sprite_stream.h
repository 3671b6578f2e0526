// A large handset animation as a "TAV" stream: 255 x 255 at depth 8, frames
// of a background object drawn twice its size with three keyed sprites moving
// over it. The open benchmarks and the tests of the open path share it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zamtest {

inline constexpr int kTavSpriteSide = 255;
inline constexpr int kTavSpriteBackgroundSide = 128;
inline constexpr int kTavSpriteWidth = 48;
inline constexpr int kTavSpriteHeight = 40;

// background: 128 x 128 bytes; sprites: 48 x 40 bytes each, colour 0 their
// key (transparent).
std::vector<std::uint8_t> TavSpriteStream(const std::vector<std::uint8_t>& background,
                                          const std::array<std::vector<std::uint8_t>, 3>& sprites,
                                          int frames = 128);

}  // namespace zamtest
