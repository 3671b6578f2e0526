// The PNG-style decoder against libpng and libspng on the same files:
// cartoon-like 8-bit greyscale and palette pictures from 32 x 32 to
// 256 x 256 written by libpng at zlib levels 1, 6 and 9, each decoded to one
// byte per sample. Ours runs with a host serving its requests from memory
// and without diagnostics. Throughput is of decoded samples.
#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bench_pictures.h"
#include "tav/tav_png.h"
#include "tav_png_host.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BenchWritePng(const Bytes& pixels, int side, int level, bool palette) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side), 8,
                 palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {static_cast<png_byte>(i), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 7)};
    if (palette) png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < side; ++y) png_write_row(png, pixels.data() + static_cast<std::size_t>(y) * side);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool BenchOursDecode(TavPngDecoder& png, const Bytes& file, std::uint8_t* out, std::size_t room) {
    TavPngMemoryHost host;
    host.data = file.data();
    host.served = file.size();
    host.rows = out;
    host.rowRoom = room;
    return TavPngRunFromMemory(png, host) == TavPngEventDone;
}

bool BenchLibpngDecode(const Bytes& file, std::uint8_t* out, int side) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    struct Source {
        const Bytes* data;
        std::size_t at;
    } source{&file, 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, [](png_structp p, png_bytep o, png_size_t n) {
        auto* s = static_cast<Source*>(png_get_io_ptr(p));
        if (s->at + n > s->data->size()) png_error(p, "truncated");
        std::memcpy(o, s->data->data() + s->at, n);
        s->at += n;
    });
    png_read_info(png, info);
    for (int y = 0; y < side; ++y) png_read_row(png, out + static_cast<std::size_t>(y) * side, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool BenchSpngDecode(const Bytes& file, std::uint8_t* out, std::size_t size) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    const int r = spng_decode_image(ctx, out, size, SPNG_FMT_PNG, 0);
    spng_ctx_free(ctx);
    return r == 0;
}

enum BenchDecoder { Ours, Libpng, Spng };

void BenchPng(benchmark::State& state, BenchDecoder which) {
    const int side = static_cast<int>(state.range(0)), level = static_cast<int>(state.range(1));
    const bool palette = state.range(2) != 0;
    const Bytes pixels = BenchCartoon(side, side);
    const Bytes file = BenchWritePng(pixels, side, level, palette);
    static std::uint8_t window[TavPngWindowBytes];
    static TavPngDecoder png;  // no diagnostics
    TavPngSetWindow(png, window, sizeof window);
    Bytes out(pixels.size());
    const auto decode = [&] {
        switch (which) {
            case Ours:
                return BenchOursDecode(png, file, out.data(), out.size());
            case Libpng:
                return BenchLibpngDecode(file, out.data(), side);
            case Spng:
                return BenchSpngDecode(file, out.data(), out.size());
        }
        return false;
    };
    if (!decode() || out != pixels) {
        state.SkipWithError("wrong output");
        return;
    }
    for (auto _ : state) {
        decode();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

void BenchSizes(benchmark::internal::Benchmark* b) {
    for (int side : {32, 64, 128, 256})
        for (int level : {1, 6, 9})
            for (int palette : {0, 1}) b->Args({side, level, palette});
    b->ArgNames({"side", "level", "palette"});
}

}  // namespace

BENCHMARK_CAPTURE(BenchPng, ours, Ours)->Apply(BenchSizes);
BENCHMARK_CAPTURE(BenchPng, libpng, Libpng)->Apply(BenchSizes);
BENCHMARK_CAPTURE(BenchPng, libspng, Spng)->Apply(BenchSizes);
BENCHMARK_MAIN();
