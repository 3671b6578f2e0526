// Range-coded objects decoded through 2,000-byte windows as the stream machine
// serves them, for objects of the kinds sprites are made of. Throughput is
// counted in decoded bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "tav/tav_range.h"
#include "tav_range_encoder.h"

namespace {

std::vector<std::uint8_t> BenchObject(int kind, int w, int h) {
    std::mt19937 rng(static_cast<unsigned>(kind * 1000 + w));
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> b(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t v = 0;
            switch (kind) {
                case 0:  // cartoon: a disc on a background, a little dither
                    v = static_cast<std::uint8_t>(((x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < w * h / 8) ? 40 : 200);
                    if (byte(rng) < 6) v = static_cast<std::uint8_t>(byte(rng));
                    break;
                case 1:  // horizontal bands
                    v = static_cast<std::uint8_t>(y / 8 * 23);
                    break;
                default:  // noise
                    v = static_cast<std::uint8_t>(byte(rng));
                    break;
            }
            b[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = v;
        }
    return b;
}

void BenchRange(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0)), side = static_cast<int>(state.range(1));
    const std::vector<std::uint8_t> object = BenchObject(kind, side, side);
    const std::vector<std::uint8_t> coded = zamtest::TavRangeEncode(object);
    static std::uint8_t work2[34000], chunk[2048];
    std::vector<std::uint8_t> pixels(object.size());
    const int D = static_cast<int>(coded.size());
    static TavRangeDecoder decoder;
    TavRangeSetup(decoder, work2, sizeof work2);
    for (auto _ : state) {
        TavRangeReset(decoder);
        TavRangeResult result{};
        int served = 0;
        for (;;) {
            TavRangeDecode(decoder, chunk, served, pixels.data(), static_cast<int>(pixels.size()), &result);
            if (result.type == TavRangeYield) continue;
            if (result.type != TavRangeNeedData || result.offset >= D) break;
            served = std::min(result.length, D - result.offset);
            std::copy_n(coded.begin() + result.offset, served, chunk);
        }
        if (result.type != TavRangeDone || pixels != object) {
            state.SkipWithError("object did not decode");
            return;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * object.size()));
    state.counters["coded"] = static_cast<double>(coded.size());
}

}  // namespace

// Kinds: 0 cartoon, 1 bands, 2 noise (at most 128 x 128: noise hardly compresses).
BENCHMARK(BenchRange)->ArgNames({"kind", "side"})->ArgsProduct({{0, 1}, {32, 64, 128, 255}});
BENCHMARK(BenchRange)->ArgNames({"kind", "side"})->ArgsProduct({{2}, {32, 64, 128}});

BENCHMARK_MAIN();
