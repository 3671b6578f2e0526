// The large stream of the open and decode benchmarks: 255 x 255, 8 bits,
// 128 frames of cartoon sprites over a cartoon background drawn twice its size.
#pragma once

#include <cstdint>
#include <vector>

#include "bench_pictures.h"
#include "tav_sprite_stream.h"

inline const std::vector<std::uint8_t>& BenchSpriteStream()
{
    static const std::vector<std::uint8_t> stream = [] {
        const std::vector<std::uint8_t> sprite = BenchCartoon(zamtest::kTavSpriteWidth, zamtest::kTavSpriteHeight);
        return zamtest::TavSpriteStream(BenchCartoon(zamtest::kTavSpriteBackgroundSide, zamtest::kTavSpriteBackgroundSide),
                                        {sprite, sprite, sprite});
    }();
    return stream;
}
