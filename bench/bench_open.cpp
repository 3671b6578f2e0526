// Opening a large handset animation (255 x 255, 8 bits, 128 frames of
// sprites over a scaled background) as its users do: the animation core that
// zamtool, the C interface and the export library open through, and the
// viewer's document, which makes a bitmap image of every frame and reads the
// file itself. Each races memcpy of the 128 frames' bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "animation_core.h"
#include "bench_sprite_stream.h"
#include "zam_doc.h"

namespace {

constexpr int kSide = 255;
constexpr int kFrames = 128;
constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kSide) * kSide;

const std::vector<std::uint8_t>& Stream()
{
    return BenchSpriteStream();
}

// The stream as a file, removed when the program ends.
struct StreamFile {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("bench-open-" + std::to_string(::getpid()) + ".tav");
    StreamFile()
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(Stream().data()), static_cast<std::streamsize>(Stream().size()));
    }
    ~StreamFile() { std::filesystem::remove(path); }
};

const std::filesystem::path& StreamPath()
{
    static const StreamFile file;
    return file.path;
}

void BenchOpenCore(benchmark::State& state)
{
    for (auto _ : state) {
        AnimationCore animation;
        if (!animation.OpenMemory(Stream())) {
            state.SkipWithError(animation.Cause().c_str());
            return;
        }
        benchmark::DoNotOptimize(animation.Frames().back().data());
    }
}

void BenchOpenDocument(benchmark::State& state)
{
    const std::filesystem::path& path = StreamPath();
    for (auto _ : state) {
        CZAMMultiViewDoc document;
        if (!document.OnOpenDocument(path) || document.m_frames.size() != kFrames) {
            state.SkipWithError("open failed");
            return;
        }
        benchmark::DoNotOptimize(document.m_frames.back()->GetBits());
    }
}

// The frames' bytes moved once, from the frames of one buffer into those of
// another, as a decoder writing them would at memory speed.
void BenchFramesMemcpy(benchmark::State& state)
{
    static std::vector<std::uint8_t> source(kFrames * kFrameBytes, 1), target(kFrames * kFrameBytes);
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i)
            std::memcpy(target.data() + i * kFrameBytes, source.data() + i * kFrameBytes, kFrameBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BenchOpenCore)->Name("open/core/255x255x128/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BenchFramesMemcpy)->Name("open/core/255x255x128/memcpy")->Unit(benchmark::kMillisecond);
BENCHMARK(BenchOpenDocument)->Name("open/document/255x255x128/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BenchFramesMemcpy)->Name("open/document/255x255x128/memcpy")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
