/*
 * Builds small animations that come out the same for the same arguments, so that exporters can be
 * tested on repeatable pixels. MakeTestAnimation takes a palette for the depth and lays a
 * patterned background; a frame that is not a repeat gets a moving square and scattered noise over
 * a fresh copy of it, with pixels kept below the colour count. View then describes the fields as
 * they stand at the call, so a test that changes them afterwards asks for a new view.
 */
#include "test_animations.h"

#include <random>

namespace exporttest {

std::array<std::uint8_t, 768> TestPalette(int bits)
{
    std::array<std::uint8_t, 768> palette;
    // Entries the depth does not set stay white, entry 0 of the one- and two-bit palettes among
    // them.
    palette.fill(255);
    auto set = [&](int i, int r, int g, int b) {
        palette[3 * i] = static_cast<std::uint8_t>(r);
        palette[3 * i + 1] = static_cast<std::uint8_t>(g);
        palette[3 * i + 2] = static_cast<std::uint8_t>(b);
    };
    switch (bits) {
    case 1:
        set(1, 0, 0, 0);
        break;
    case 2:
        set(1, 192, 192, 192);
        set(2, 128, 128, 128);
        set(3, 0, 0, 0);
        break;
    case 4:
        for (int i = 0; i < 16; ++i)
            set(i, 255 - 17 * i, 255 - 17 * i, 255 - 17 * i);
        break;
    default: {
        // The index is split as rrrgggbb. Index 37 is 00100101, so red and green take R[1] = 36
        // and blue takes B[1] = 85.
        static const int R[] = {0, 36, 73, 109, 146, 182, 219, 255};
        static const int B[] = {0, 85, 170, 255};
        for (int i = 0; i < 256; ++i)
            set(i, R[i >> 5], R[(i >> 2) & 7], B[i & 3]);
    }
    }
    return palette;
}

zamexport::AnimationView TestAnimation::View() const
{
    zamexport::AnimationView view;
    view.width = width;
    view.height = height;
    view.bitsPerPixel = bits;
    view.palette = palette;
    view.colourCount = 1 << bits;
    for (const auto& frame : frames)
        view.frames.emplace_back(frame);
    view.durationsMs = durationsMs;
    view.loop = loop;
    return view;
}

TestAnimation MakeTestAnimation(int bits, int width, int height, std::vector<int> durationsMs, bool loop)
{
    TestAnimation animation;
    animation.width = width;
    animation.height = height;
    animation.bits = bits;
    animation.palette = TestPalette(bits);
    animation.durationsMs = std::move(durationsMs);
    animation.loop = loop;
    const int colours = 1 << bits;
    std::mt19937 random(static_cast<unsigned>(bits * 7919 + width));
    std::vector<std::uint8_t> background(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            background[y * width + x] = static_cast<std::uint8_t>((x / 4 + y / 3) % colours);
    const int count = static_cast<int>(animation.durationsMs.size());
    for (int k = 0; k < count; ++k) {
        if (k == 2 && count > 3) {  // a frame that repeats the one before
            animation.frames.push_back(animation.frames.back());
            continue;
        }
        std::vector<std::uint8_t> frame = background;
        const int size = std::max(2, std::min(width, height) / 3);
        // The square wraps round before it would leave the picture. The maximum of 1 avoids a
        // remainder by 0 when the square is as wide or as high as the picture.
        const int left = (k * 5) % std::max(1, width - size), top = (k * 3) % std::max(1, height - size);
        for (int y = top; y < top + size && y < height; ++y)
            for (int x = left; x < left + size && x < width; ++x)
                frame[y * width + x] = static_cast<std::uint8_t>((k + (x - left) / 2) % colours);
        // A 64x48 frame gets 3072 / 50 + 1 = 62 writes; the added 1 gives tiny frames noise too.
        for (int i = 0; i < width * height / 50 + 1; ++i)
            frame[random() % frame.size()] = static_cast<std::uint8_t>(random() % colours);
        animation.frames.push_back(std::move(frame));
    }
    return animation;
}

}  // namespace exporttest
