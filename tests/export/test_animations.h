// Animations for the conversion tests, made directly as the converters see
// them: synthetic frames at every depth with the viewer's default palettes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <zamexport/animation_view.h>

namespace exporttest {

// The viewer's default palette for a depth: black and white, four greys,
// 16gray.pal's ramp, the 3-3-2 colour cube.
std::array<std::uint8_t, 768> TestPalette(int bits);

struct TestAnimation {
    int width = 0;
    int height = 0;
    int bits = 8;
    std::array<std::uint8_t, 768> palette{};
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<int> durationsMs;
    bool loop = true;

    zamexport::AnimationView View() const;
};

// Frames of shapes that move over a still background, one frame repeating
// the one before it, and a patch of noise, using every colour of the depth.
TestAnimation MakeTestAnimation(int bits, int width, int height, std::vector<int> durationsMs,
                                bool loop);

}  // namespace exporttest
