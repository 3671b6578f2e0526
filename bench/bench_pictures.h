// Object-sized 8-bit pictures that compress like handset cartoons: a few
// outlined discs with gentle shading and some noise. The same seed for the
// same size, so every benchmark races on the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

inline std::vector<std::uint8_t> BenchCartoon(int w, int h) {
    std::mt19937 rng(static_cast<std::uint32_t>(w * 1000 + h));
    std::vector<std::uint8_t> b(static_cast<std::size_t>(w) * h, 0);
    for (int shape = 0; shape < 8; ++shape) {
        const int cx = static_cast<int>(rng() % w), cy = static_cast<int>(rng() % h);
        const int r = 4 + static_cast<int>(rng() % (w / 3 + 1));
        const auto colour = static_cast<std::uint8_t>(rng());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d < r * r) b[y * w + x] = d > (r - 2) * (r - 2) ? 0 : static_cast<std::uint8_t>(colour + (x + y) / 16);
            }
    }
    for (int i = 0; i < w * h / 40; ++i) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
    return b;
}
