// The LZW coder of GIF image data, with pixels that may take either of two
// values: a pixel that did not change since the previous frame shows the
// same whether it is written as its colour or as the transparent index, so
// the coder takes whichever extends the string it is matching. giflib's own
// coder knows one value a pixel only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zamexport {

// How an unchanged pixel chooses. No choice is best for every picture: the
// writer tries each and keeps the shortest.
enum class GifLzwPreference {
    Colour,       // where both extend the string, the pixel's colour
    Transparent,  // where both extend the string, the transparent index
    Longest,      // whichever the strings already coded match further, else the colour
    LongestKey,   // the same, else the transparent index
};

// Codes pixels (minCodeSize 2..8) as GIF image data without the code size
// byte or sub-block framing. keyable[i] set: pixel i may also be written as
// transparent (which must be a value below 1 << minCodeSize); keyable empty:
// every pixel as it is.
std::vector<std::uint8_t> GifLzwEncode(int minCodeSize, std::span<const std::uint8_t> pixels,
                                       std::span<const std::uint8_t> keyable, int transparent,
                                       GifLzwPreference preference);

}  // namespace zamexport
