// The conversion library's writers on a large handset animation: 255 x 255,
// 8 bits, 128 frames of sprites moving over a cartoon background.
//
// export/png-frames races the raw writing of the same frames (one file a
// frame, as zamtool frames --raw writes them) and libpng with its defaults
// (the size anchor); the counters give bytes a frame. The animated formats
// are timed whole, with their size a frame.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <zamexport/export.h>

#include "bench_pictures.h"
#include "png_frames.h"
#include "test_animations.h"

namespace {

namespace fs = std::filesystem;

// Builds one animation in memory and has each benchmark write it to disk again and again, over the
// same files. Animation() makes it on first use and shares it unchanged; BenchFolder gives each
// group of outputs its own folder under one temporary folder named after the process. Sizes are
// read from disk after the timed loop and passed to ReportFrames. main deletes the whole folder
// once the benchmarks have run, so its path there has to match the one in BenchFolder.
constexpr int kSide = 255;
constexpr int kFrames = 128;

struct BenchAnimation {
    std::array<std::uint8_t, 768> palette = exporttest::TestPalette(8);
    std::vector<std::vector<std::uint8_t>> frames;
    zamexport::AnimationView view;

    BenchAnimation()
    {
        const std::vector<std::uint8_t> background = BenchCartoon(kSide, kSide);
        const std::vector<std::uint8_t> sprite = BenchCartoon(48, 40);
        for (int k = 0; k < kFrames; ++k) {
            // Each frame starts from a fresh copy of the background, so the sprites leave no
            // trail.
            std::vector<std::uint8_t> frame = background;
            for (int s = 0; s < 3; ++s) {
                // The remainders keep a sprite inside the picture: left is at most 206 and top at
                // most 214, so the last column and row touched are 253. For k = 60 and s = 1, left
                // is (240 + 60) % 207 = 93 and top is (180 + 70) % 215 = 35.
                const int left = (k * (3 + s) + 60 * s) % (kSide - 48), top = (k * (2 + s) + 70 * s) % (kSide - 40);
                // A sprite byte of 0 is skipped and lets the background show, which includes the
                // outlines BenchCartoon draws in 0. Where sprites overlap, the one with the higher
                // s wins.
                for (int y = 0; y < 40; ++y)
                    for (int x = 0; x < 48; ++x)
                        if (const std::uint8_t v = sprite[y * 48 + x])
                            frame[(top + y) * kSide + left + x] = v;
            }
            frames.push_back(std::move(frame));
        }
        view.width = view.height = kSide;
        view.bitsPerPixel = 8;
        view.palette = palette;
        view.colourCount = 256;
        // Runs after the last push_back, when frames no longer grows, and adds one view entry per
        // frame in playing order.
        for (const auto& frame : frames)
            view.frames.emplace_back(frame);
        view.durationsMs.assign(kFrames, 100);
    }
};

const BenchAnimation& Animation()
{
    // Built once, by whichever benchmark asks first, and const from then on, so all the writers
    // get the same pixels.
    static const BenchAnimation animation;
    return animation;
}

fs::path BenchFolder(const char* name)
{
    // The process number keeps two runs at the same time apart.
    const fs::path folder = fs::temp_directory_path() / ("bench-export-" + std::to_string(::getpid())) / name;
    // An existing folder is no error, which matters because the library may call a benchmark
    // function several times while it settles the iteration count.
    fs::create_directories(folder);
    return folder;
}

std::uintmax_t FolderBytes(const fs::path& folder)
{
    std::uintmax_t bytes = 0;
    // Counts whatever lies in the folder, so a folder measured this way must hold the frames of
    // one benchmark only.
    for (const auto& entry : fs::directory_iterator(folder))
        bytes += entry.file_size();
    return bytes;
}

void ReportFrames(benchmark::State& state, std::uintmax_t bytes)
{
    // The bytes are those of the one set left on disk, not a sum over iterations, so kFrames alone
    // is the divisor. Items do grow with the iterations: 10 of them make 1,280 frames.
    state.counters["bytes/frame"] = static_cast<double>(bytes) / kFrames;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}

void BM_PngFramesOurs(benchmark::State& state)
{
    const fs::path folder = BenchFolder("ours");
    for (auto _ : state) {
        const std::string failure =
            zamexport::ExportWritePngFrames(Animation().view, 1, folder, folder, static_cast<int>(state.range(0)));
        // A text that is not empty is the writer's failure message.
        if (!failure.empty())
            state.SkipWithError(failure.c_str());
    }
    ReportFrames(state, FolderBytes(folder));
}

void BM_PngFramesRaw(benchmark::State& state)
{
    const fs::path folder = BenchFolder("raw");
    for (auto _ : state) {
        for (int k = 0; k < kFrames; ++k) {
            // "wb" truncates, so a later iteration replaces the files instead of lengthening them.
            std::FILE* out = std::fopen((folder / zamexport::ExportFrameFileName(k)).c_str(), "wb");
            std::fwrite(Animation().frames[k].data(), 1, Animation().frames[k].size(), out);
            // Closing inside the loop counts the flush of the buffered bytes in the time.
            std::fclose(out);
        }
    }
    ReportFrames(state, FolderBytes(folder));
}

// Writes one complete PNG and leaves the file open for the caller to close. The palette has to be
// set before png_write_info, which writes it out, and png_write_end finishes the image data and
// adds the closing chunk.
void LibpngDefaults(std::FILE* out, const std::vector<std::uint8_t>& frame, const png_color* colours)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < kSide; ++y)
        png_write_row(png, frame.data() + static_cast<std::size_t>(y) * kSide);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

void BM_PngFramesLibpng(benchmark::State& state)
{
    const fs::path folder = BenchFolder("libpng");
    png_color colours[256];
    // The palette is flat, three bytes a colour: entry 2 comes from bytes 6, 7 and 8.
    for (int i = 0; i < 256; ++i)
        colours[i] = {Animation().palette[3 * i], Animation().palette[3 * i + 1], Animation().palette[3 * i + 2]};
    for (auto _ : state) {
        for (int k = 0; k < kFrames; ++k) {
            std::FILE* out = std::fopen((folder / zamexport::ExportFrameFileName(k)).c_str(), "wb");
            LibpngDefaults(out, Animation().frames[k], colours);
            std::fclose(out);
        }
    }
    ReportFrames(state, FolderBytes(folder));
}

void BM_Animated(benchmark::State& state, zamexport::Format format)
{
    // The formats share this folder, so the size below is taken from the one file and not from
    // FolderBytes.
    const fs::path file = BenchFolder("animated") / zamexport::ExportOutputPath("x", format);
    for (auto _ : state) {
        const auto result = zamexport::ExportWrite(Animation().view, format, file, {1, true});
        if (result.status != zamexport::ExportResult::Status::Written)
            state.SkipWithError(result.error.c_str());
    }
    ReportFrames(state, fs::file_size(file));
}

// One thread, and the default (one a core, at most 8).
BENCHMARK(BM_PngFramesOurs)->Name("export/png-frames/255x255x128/ours")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall-clock time, as for ours, whose work may run on threads that the main thread's CPU time
// leaves out; the rows compare only on the same clock.
BENCHMARK(BM_PngFramesRaw)->Name("export/png-frames/255x255x128/raw")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngFramesLibpng)->Name("export/png-frames/255x255x128/libpng")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Animated, gif, zamexport::Format::Gif)
    ->Name("export/gif/255x255x128/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animated, apng, zamexport::Format::Apng)
    ->Name("export/apng/255x255x128/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animated, webp, zamexport::Format::Webp)
    ->Name("export/webp/255x255x128/ours")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                ("bench-export-" + std::to_string(::getpid())));
    return 0;
}
