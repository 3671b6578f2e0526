// The format writers, each onto an open stream. They return "" when the
// animation was written, else why not.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>

#include <zamexport/animation_view.h>

#include "timeline.h"

namespace zamexport {

std::string ExportWriteGif(const AnimationView& view, const Timeline& timeline, int zoom,
                           std::FILE* out);
std::string ExportWriteApng(const AnimationView& view, const Timeline& timeline, int zoom,
                            std::FILE* out);
std::string ExportWriteWebp(const AnimationView& view, const Timeline& timeline, int zoom,
                            std::FILE* out);

// One indexed still picture for libpng: row(y, out) gives its width indices.
struct PngImage {
    int width = 0;
    int height = 0;
    int bits = 8;
    std::span<const std::uint8_t> palette;  // red, green, blue
    int colourCount = 0;
    std::function<void(int y, std::uint8_t* indices)> row;
};
std::string ExportWritePngImage(const PngImage& image, std::FILE* out);

// The view's frame k as a still picture, zoomed.
PngImage ExportFrameImage(const AnimationView& view, int frame, int zoom);

}  // namespace zamexport
