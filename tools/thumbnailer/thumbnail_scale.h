// The picture of a thumbnail: a frame of palette indices turned into RGBA and
// fitted into a square, enlarged by a whole factor with nearest neighbour or,
// when the frame is larger than the square, reduced by area averaging.
#pragma once

#include <cstdint>
#include <vector>

struct ThumbnailImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows top first, 4 bytes a pixel, alpha 255
};

// indices: width x height bytes; palette: 256 red, green, blue triples.
ThumbnailImage ThumbnailScale(const std::uint8_t* indices, int width, int height,
                              const std::uint8_t* palette, int size);
