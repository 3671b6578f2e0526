// The depth-8 blits against memcpy: an object of side n placed whole inside
// a 256 x 256 frame, drawn opaquely and with key transparency (about a
// quarter of its pixels equal the key), beside memcpy of the same rows.
// Throughput is of object pixels (one byte each).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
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

    BenchScene(int side, int mode) {
        std::mt19937 rng(static_cast<std::uint32_t>(side));
        pixels.resize(static_cast<std::size_t>(side) * side);
        for (auto& p : pixels) p = (rng() % 4 == 0) ? kKey : static_cast<std::uint8_t>(1 + rng() % 255);
        object = TavObject{side, side, pixels.data(), side * side, kKey, TavCodingRange};
        placement.x = (kFrame - side) / 2 + 1;  // off word alignment, as objects mostly are
        placement.y = (kFrame - side) / 2;
        placement.mode = mode;
        clip = {placement.x, placement.y, placement.x + side - 1, placement.y + side - 1};
    }
};

void BenchBlit8(benchmark::State& state, int mode) {
    const int side = static_cast<int>(state.range(0));
    BenchScene s(side, mode);
    for (auto _ : state) {
        TavBlit8(s.pixels.data(), s.frame.data(), kFrame, kFrame, &s.placement, &s.object, &s.clip, 8);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * side * side);
    state.SetBytesProcessed(state.iterations() * side * side);
}

void BM_Blit8Plain(benchmark::State& state) { BenchBlit8(state, TavPlaceCopy); }
void BM_Blit8Keyed(benchmark::State& state) { BenchBlit8(state, TavPlaceKeyed); }

void BM_MemcpyRows(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    BenchScene s(side, TavPlaceCopy);
    for (auto _ : state) {
        for (int v = 0; v < side; ++v) {
            std::memcpy(s.frame.data() + (s.placement.y + v) * kFrame + s.placement.x,
                        s.pixels.data() + v * side, static_cast<std::size_t>(side));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * side * side);
    state.SetBytesProcessed(state.iterations() * side * side);
}

}  // namespace

BENCHMARK(BM_Blit8Plain)->Arg(32)->Arg(128)->Arg(255);
BENCHMARK(BM_Blit8Keyed)->Arg(32)->Arg(128)->Arg(255);
BENCHMARK(BM_MemcpyRows)->Arg(32)->Arg(128)->Arg(255);

BENCHMARK_MAIN();
