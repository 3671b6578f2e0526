// The vector commands at full load: every frame of a stream of thick-pen
// polylines (128 frames of 8 polylines of 125 vertices, pen width 255, round
// caps), decoded whole, beside memcpy of the same 128 frames.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "frontend/decode.h"
#include "tav_heavy_streams.h"

namespace {

// Measures decoding a whole vector stream against plain copies of as many frames. The stream is
// built on the first call of ThickStream, which BenchThickOurs makes before its timed loop, so
// building it is not measured. Each iteration then goes through the decoder's full sequence: read
// the header, initialise the work memory, prepare until done, and decode the frames in ascending
// order into one buffer.
const std::vector<std::uint8_t>& ThickStream() {
    static const std::vector<std::uint8_t> stream = zamtest::TavThickPolylineStream();
    return stream;
}

void BenchThickOurs(benchmark::State& state) {
    const std::vector<std::uint8_t>& file = ThickStream();
    static std::uint8_t work1[65536], work2[34000], frame[65536];
    int delays[256];
    for (auto _ : state) {
        int frameCount = 0, width = 0, height = 0, variableDelay = 0, bpp = 0, playOnce = 0;
        if (DecodeReadHeader(file.data(), file.size(), &frameCount, &width, &height, &variableDelay,
                             delays, 256, &bpp, &playOnce) != 1) {
            state.SkipWithError("header refused");
            return;
        }
        // Initialisation and preparation are repeated per iteration, so their cost counts along
        // with the frames.
        DecodeInit(work1, sizeof work1, work2, sizeof work2, 256, 256);
        // Preparation advances in steps: 0 means call again, and any other value ends the loop.
        while (DecodePrepare(file.data(), file.size()) == 0) {
        }
        for (int i = 0; i < frameCount; ++i) {
            if (DecodeFrame(file.data(), file.size(), frame, sizeof frame, i) == 0) {
                state.SkipWithError("frame failed");
                return;
            }
            benchmark::DoNotOptimize(frame[0]);
        }
    }
}

void BenchThickMemcpy(benchmark::State& state) {
    static std::uint8_t source[65536], frame[65536];
    for (auto _ : state) {
        for (int i = 0; i < 128; ++i) {
            // Changing one source byte per pass makes successive copies differ, and ClobberMemory
            // makes the compiler assume memory is observed, so the copies cannot be merged or
            // dropped.
            source[i] = static_cast<std::uint8_t>(i);
            std::memcpy(frame, source, sizeof frame);
            benchmark::DoNotOptimize(frame[0]);
            benchmark::ClobberMemory();
        }
    }
}

}  // namespace

BENCHMARK(BenchThickOurs)->Name("vector/thick-polylines/256/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BenchThickMemcpy)->Name("vector/thick-polylines/256/memcpy")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
