// Decoding every frame of each sample, the way the viewer's document does on open.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/decode.h"

namespace {

std::vector<std::uint8_t> BenchReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BenchDecodeAll(benchmark::State& state, std::vector<std::uint8_t> file) {
    static std::uint8_t work1[65536], work2[34000], frame[65536];
    int delays[256];
    int frames = 0;
    for (auto _ : state) {
        int frameCount = 0, width = 0, height = 0, variableDelay = 0, bpp = 0, playOnce = 0;
        if (DecodeReadHeader(file.data(), file.size(), &frameCount, &width, &height,
                             &variableDelay, delays, 256, &bpp, &playOnce) != 1) {
            state.SkipWithError("header refused");
            return;
        }
        DecodeInit(work1, sizeof work1, work2, sizeof work2, width ? width : 256,
                   height ? height : 256);
        while (DecodePrepare(file.data(), file.size()) == 0) {
        }
        int paletteKind = 0;
        DecodeGetPalette(&paletteKind);
        for (int i = 0; i < frameCount; ++i) {
            if (DecodeFrame(file.data(), file.size(), frame, sizeof frame, i) == 0) {
                state.SkipWithError("frame failed");
                return;
            }
            benchmark::DoNotOptimize(frame[0]);
        }
        frames += frameCount;
    }
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

// The frames alone of a TAV stream: scanned once, then every frame composed
// again and again from its drawing program.
void BenchComposeFrames(benchmark::State& state, std::vector<std::uint8_t> file) {
    static std::uint8_t work1[65536], work2[34000], frame[65536];
    int delays[256];
    int frameCount = 0, width = 0, height = 0, variableDelay = 0, bpp = 0, playOnce = 0;
    if (DecodeReadHeader(file.data(), file.size(), &frameCount, &width, &height, &variableDelay,
                         delays, 256, &bpp, &playOnce) != 1 || frameCount == 0) {
        state.SkipWithError("no frames");
        return;
    }
    DecodeInit(work1, sizeof work1, work2, sizeof work2, width ? width : 256, height ? height : 256);
    int prepared = 0;
    while ((prepared = DecodePrepare(file.data(), file.size())) == 0) {
    }
    if (prepared < 0) {
        state.SkipWithError("scan failed");
        return;
    }
    std::int64_t frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < frameCount; ++i) {
            if (DecodeFrame(file.data(), file.size(), frame, sizeof frame, i) == 0) {
                state.SkipWithError("frame failed");
                return;
            }
            benchmark::DoNotOptimize(frame[0]);
        }
        frames += frameCount;
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> samples;
    for (const auto& entry : std::filesystem::directory_iterator(ZAM_SAMPLES_DIR))
        if (entry.is_regular_file()) samples.push_back(entry.path());
    std::sort(samples.begin(), samples.end());
    for (const auto& path : samples)
        benchmark::RegisterBenchmark(("decode_all/" + path.filename().string()).c_str(),
                                     BenchDecodeAll, BenchReadFile(path));
    for (const auto& path : samples)
        if (path.extension() == ".tav")
            benchmark::RegisterBenchmark(("compose_frames/" + path.filename().string()).c_str(),
                                         BenchComposeFrames, BenchReadFile(path));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
