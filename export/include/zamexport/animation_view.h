// The animation as the converters see it: a plain, borrowed view of frames
// that someone else owns (a zam_animation, a test's own pictures).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct zam_animation;

namespace zamexport {

struct AnimationView {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 8;  // 1, 2, 4 or 8: the depth of still PNGs and APNGs
    // 256 entries of red, green, blue; the first colourCount reach a frame.
    std::span<const std::uint8_t> palette;
    int colourCount = 256;
    // width x height palette indices each, one byte a pixel, rows top first.
    std::vector<std::span<const std::uint8_t>> frames;
    // How long each frame shows, in ms; 0: the viewer never leaves it.
    std::vector<int> durationsMs;
    bool loop = true;  // false: plays once and ends showing frame 0
};

// Empty when the view can be converted, else what is wrong with it.
std::string ExportCheckView(const AnimationView& view);

// The view of an opened animation (its decoded frames); it borrows from the
// animation, which must outlive it.
AnimationView ExportViewOf(const zam_animation* animation);

}  // namespace zamexport
