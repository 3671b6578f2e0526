// The depth-8 blits against memcpy of the same destination rows, in a 256 x 256
// frame: an object of side n placed whole, drawn opaquely and with key
// transparency (about a quarter of its pixels equal the key); scaled 1:1, 2x
// (n = 128 fills the frame) and 0.5x (n = 256 fills a quarter); turned by
// 30 degrees and by a quarter turn about its centre, with the whole frame as
// the clip (the memcpy anchor copies the object's n rows). The "-shuffle"
// cases hold the scaled rows' gathers to SSSE3, what CPUs without AVX-512
// VBMI run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "compose/tav_blit.h"
#include "compose/tav_placement.h"
#include "tav/tav_records.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kFrame = 256;
constexpr int kKey = 0;

struct BenchScene {
    Bytes pixels;
    Bytes frame = Bytes(kFrame * kFrame, 0x55);
    TavObject object{};
    TavPlacement placement{};
    TavRect clip{};
    int outSide;  // the side of the drawn square

    // inverse: the Q8 inverse scale (0 when not scaled).
    // angle: 1/256 of a turn.
    BenchScene(int side, int mode, int inverse, int angle = 0) {
        std::mt19937 rng(static_cast<std::uint32_t>(side));
        pixels.resize(static_cast<std::size_t>(side) * side);
        for (auto& p : pixels) p = (rng() % 4 == 0) ? kKey : static_cast<std::uint8_t>(1 + rng() % 255);
        object = TavObject{side, side, pixels.data(), side * side, kKey, TavCodingRange};
        outSide = inverse ? side * 256 / inverse : side;
        if (outSide > kFrame) outSide = kFrame;
        placement.mode = mode;
        if (inverse) {
            placement.scaleModeX = placement.scaleModeY = 2;
            placement.scaleX = placement.scaleY = static_cast<std::uint8_t>(inverse == 256 ? 0 : inverse);
            if (inverse == 256) placement.scaleModeX = placement.scaleModeY = 1;  // 65536 / 0: 1:1
            if (inverse == 512) placement.scaleModeX = placement.scaleModeY = 1, placement.scaleX = placement.scaleY = 128;
        }
        // Off word alignment, as objects mostly are, unless the frame is filled.
        placement.x = outSide < kFrame ? (kFrame - outSide) / 2 + 1 : 0;
        placement.y = (kFrame - outSide) / 2;
        clip = {placement.x, placement.y, placement.x + outSide - 1, placement.y + outSide - 1};
        if (angle != 0) {
            // The anchor is the object's origin after the turn, about the frame's centre.
            const double turn = 2.0 * 3.14159265358979323846 * angle / 256.0;
            const double c = std::cos(turn), s = std::sin(turn), half = side / 2.0;
            placement.rotated = 1;
            placement.angle = static_cast<std::uint8_t>(angle);
            placement.x = static_cast<int>(std::lround(kFrame / 2.0 - (c * half - s * half)));
            placement.y = static_cast<int>(std::lround(kFrame / 2.0 - (s * half + c * half)));
            clip = {0, 0, kFrame - 1, kFrame - 1};
        }
    }
};

// gather: the widest vector code of the row gathers (2: the CPU's best).
void BenchOurs(benchmark::State& state, int side, int mode, int inverse, int angle, int gather) {
    BenchScene s(side, mode, inverse, angle);
    for (auto _ : state) {
        TavBlit8Gathering(gather, s.pixels.data(), s.frame.data(), kFrame, kFrame, &s.placement, &s.object,
                          &s.clip);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * s.outSide * s.outSide);
}

// memcpy of the rows the blit writes, from a source of the same size.
void BenchMemcpy(benchmark::State& state, int side, int mode, int inverse, int angle, int /*gather*/) {
    BenchScene s(side, mode, inverse, angle);
    const Bytes source(static_cast<std::size_t>(s.outSide) * s.outSide, 0x33);
    for (auto _ : state) {
        for (int v = 0; v < s.outSide; ++v)
            std::memcpy(s.frame.data() + (s.clip.top + v) * kFrame + s.clip.left,
                        source.data() + v * s.outSide, static_cast<std::size_t>(s.outSide));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * s.outSide * s.outSide);
}

void Register(const std::string& name, int side, int mode, int inverse, int angle = 0, int gather = 2) {
    const std::string base = "blit/" + name + "/" + std::to_string(side) + "/";
    benchmark::RegisterBenchmark((base + "ours").c_str(), BenchOurs, side, mode, inverse, angle, gather);
    benchmark::RegisterBenchmark((base + "memcpy").c_str(), BenchMemcpy, side, mode, inverse, angle, gather);
}

}  // namespace

int main(int argc, char** argv) {
    for (int side : {32, 128, 255}) {
        Register("plain", side, TavPlaceCopy, 0);
        Register("keyed", side, TavPlaceKeyed, 0);
    }
    Register("scaled-1x", 128, TavPlaceCopy, 256);
    Register("scaled-2x", 128, TavPlaceCopy, 128);
    Register("scaled-half", 256, TavPlaceCopy, 512);
    Register("scaled-2x-keyed", 128, TavPlaceKeyed, 128);
    Register("scaled-half-keyed", 256, TavPlaceKeyed, 512);
    Register("scaled-2x-shuffle", 128, TavPlaceCopy, 128, 0, 1);
    Register("scaled-half-shuffle", 256, TavPlaceCopy, 512, 0, 1);
    Register("rotated-30", 32, TavPlaceCopy, 0, 21);  // 21/256 of a turn: 29.5 degrees
    Register("rotated-90", 128, TavPlaceCopy, 0, 64);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
