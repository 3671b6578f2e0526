// The PNG-style decoder against libpng and libspng on the same files:
// cartoon-like pictures from 32 x 32 to 256 x 256 written by libpng at zlib
// level 6, palette at 1, 2, 4 and 8 bits, 8-bit greyscale (filters of
// libpng's choice, all Up, all Paeth) and 8-bit RGB. Ours and libpng give one
// byte per sample; libspng gives PNG's own layout (packed samples below 8
// bits), its fastest form. Ours runs with a host serving its requests from
// memory and without diagnostics. Throughput is of decoded samples.
// Names: png/<case>/<side>/<impl>.
#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_pictures.h"
#include "tav/tav_png.h"
#include "tav_png_host.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Crosses eight kinds of picture with four sides and three decoders, and registers each
// combination before main starts. A run makes its samples, has libpng write them to a PNG in
// memory, decodes that once and compares the result with the expected bytes, and only then times
// the same decode. The decoders are reached through one closure in BenchPng, which picks one by
// the enum value. No step touches the disk.
struct BenchCase {
    const char* name;
    int colourType, depth, channels, filters;
};

// The channels column has to agree with the colour type, since row lengths are computed from it
// and not from the file.
constexpr BenchCase BenchCases[] = {
    {"palette1", PNG_COLOR_TYPE_PALETTE, 1, 1, PNG_ALL_FILTERS},
    {"palette2", PNG_COLOR_TYPE_PALETTE, 2, 1, PNG_ALL_FILTERS},
    {"palette4", PNG_COLOR_TYPE_PALETTE, 4, 1, PNG_ALL_FILTERS},
    {"palette8", PNG_COLOR_TYPE_PALETTE, 8, 1, PNG_ALL_FILTERS},
    {"grey8", PNG_COLOR_TYPE_GRAY, 8, 1, PNG_ALL_FILTERS},
    {"grey8up", PNG_COLOR_TYPE_GRAY, 8, 1, PNG_FILTER_UP},
    {"grey8paeth", PNG_COLOR_TYPE_GRAY, 8, 1, PNG_FILTER_PAETH},
    {"rgb8", PNG_COLOR_TYPE_RGB, 8, 3, PNG_ALL_FILTERS},
};

// One byte per sample, each below 2^depth.
Bytes BenchSamples(const BenchCase& c, int side) {
    const Bytes cartoon = BenchCartoon(side, side);
    Bytes out;
    for (const std::uint8_t v : cartoon) {
        if (c.channels == 3) {
            // Three different bytes from one value, the last wrapping at 256: 100 gives 100, 155
            // and 700 - 512 = 188.
            out.insert(out.end(), {v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v * 7)});
        } else {
            // Keeps the top bits, so the result fits the depth: 200 at depth 2 is 200 >> 6 = 3. At
            // depth 8 the shift is 0.
            out.push_back(static_cast<std::uint8_t>(v >> (8 - c.depth)));
        }
    }
    return out;
}

// The samples packed as PNG rows are, the leftmost in the high bits.
Bytes BenchPack(const Bytes& samples, int perRow, int depth) {
    if (depth == 8) return samples;
    // Rounds up to whole bytes, as PNG starts each row on a new byte: 32 samples at depth 1 take
    // 39 / 8 = 4 bytes.
    const int rowBytes = (perRow * depth + 7) / 8;
    Bytes out(samples.size() / perRow * rowBytes, 0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t y = i / perRow, x = i % perRow;
        // At depth 2, sample 5 of a row starts at bit 10: byte 1, shifted left by 8 - 2 - 2 = 4.
        // The |= needs the buffer zeroed and each sample below 2^depth, or bits would spill into a
        // neighbour.
        out[y * rowBytes + x * depth / 8] |= static_cast<std::uint8_t>(samples[i] << (8 - depth - x * depth % 8));
    }
    return out;
}

Bytes BenchWritePng(const BenchCase& c, const Bytes& samples, int side) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands over the file in pieces; the callback finds the vector again through the io
    // pointer and appends to it.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_compression_level(png, 6);
    // Set explicitly because libpng by itself leaves palette rows unfiltered.
    png_set_filter(png, 0, c.filters);
    png_set_IHDR(png, info, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side), c.depth, c.colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    // The colours do not affect the comparison, because the decoders return palette indices, not
    // colours.
    for (int i = 0; i < 256; ++i)
        colours[i] = {static_cast<png_byte>(i), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 7)};
    // PNG allows at most 2^depth entries: 4 at depth 2.
    if (c.colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, colours, 1 << c.depth);
    png_write_info(png, info);
    // Lets png_write_row take one byte per sample and pack it itself, so the samples go in as they
    // are and a row's stride is simply its sample count.
    png_set_packing(png);
    const std::size_t stride = static_cast<std::size_t>(side) * c.channels;
    for (int y = 0; y < side; ++y) png_write_row(png, samples.data() + y * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The host is made anew for each decode, while the decoder and its window are reused. Any final
// event other than done counts as failure.
bool BenchOursDecode(TavPngDecoder& png, const Bytes& file, std::uint8_t* out, std::size_t room) {
    TavPngMemoryHost host;
    host.data = file.data();
    host.served = file.size();
    host.rows = out;
    host.rowRoom = room;
    return TavPngRunFromMemory(png, host) == TavPngEventDone;
}

bool BenchLibpngDecode(const Bytes& file, std::uint8_t* out, int side, std::size_t stride) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    struct Source {
        const Bytes* data;
        std::size_t at;
    } source{&file, 0};
    // libpng reports errors by jumping back here, also from the read callback, so this has to
    // stand before the first read call. png and info are not changed after it and are still valid
    // for the clean-up.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, [](png_structp p, png_bytep o, png_size_t n) {
        auto* s = static_cast<Source*>(png_get_io_ptr(p));
        // png_error does not return, so the copy below never runs past the end of the file.
        if (s->at + n > s->data->size()) png_error(p, "truncated");
        std::memcpy(o, s->data->data() + s->at, n);
        s->at += n;
    });
    png_read_info(png, info);
    // Spreads samples below 8 bits to a byte each without scaling them, so depth 1 gives 0 and 1.
    // It has to be asked for before png_read_update_info, which puts it into effect.
    png_set_packing(png);
    png_read_update_info(png, info);
    for (int y = 0; y < side; ++y) png_read_row(png, out + y * stride, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool BenchSpngDecode(const Bytes& file, std::uint8_t* out, std::size_t size) {
    // Created and freed within each decode, just as the libpng path does with its structs, so both
    // pay for their set-up in the timing.
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    const int r = spng_decode_image(ctx, out, size, SPNG_FMT_PNG, 0);
    spng_ctx_free(ctx);
    return r == 0;
}

enum BenchDecoder { Ours, Libpng, Spng };

void BenchPng(benchmark::State& state, const BenchCase& c, int side, BenchDecoder which) {
    const Bytes samples = BenchSamples(c, side);
    const Bytes file = BenchWritePng(c, samples, side);
    const int perRow = side * c.channels;
    // libspng's rows stay packed, so its output is compared with the samples packed the same way.
    const Bytes expected = which == Spng ? BenchPack(samples, perRow, c.depth) : samples;
    // The window and the decoder are static and shared by all runs, so these benchmarks must not
    // run on several threads.
    static std::uint8_t window[TavPngWindowBytes];
    static TavPngDecoder png;  // no diagnostics
    TavPngSetWindow(png, window, sizeof window);
    Bytes out(expected.size());
    const auto decode = [&] {
        switch (which) {
            case Ours:
                return BenchOursDecode(png, file, out.data(), out.size());
            case Libpng:
                return BenchLibpngDecode(file, out.data(), side, static_cast<std::size_t>(perRow));
            case Spng:
                return BenchSpngDecode(file, out.data(), out.size());
        }
        // Reached only by a value that is none of the enumerators.
        return false;
    };
    // Checked once, before the timing; the loop below ignores the results of its decodes.
    if (!decode() || out != expected) {
        state.SkipWithError("wrong output");
        return;
    }
    for (auto _ : state) {
        decode();
        benchmark::DoNotOptimize(out.data());
    }
    // Counts samples and not output bytes, so the decoders share one scale: palette1 at side 32 is
    // 1,024 samples for each, though libspng writes only 128 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * samples.size()));
}

int BenchRegister() {
    const std::pair<const char*, BenchDecoder> impls[] = {{"ours", Ours}, {"libpng", Libpng}, {"libspng", Spng}};
    for (const BenchCase& c : BenchCases)
        for (int side : {32, 64, 128, 256})
            for (const auto& [impl, which] : impls) {
                const std::string name = std::string("png/") + c.name + "/" + std::to_string(side) + "/" + impl;
                // The reference to c stays valid because BenchCases has static storage; side and
                // which are loop variables and have to be copied.
                benchmark::RegisterBenchmark(name.c_str(), [&c, side, which = which](benchmark::State& s) {
                    BenchPng(s, c, side, which);
                });
            }
    return 0;
}

// Exists for its initialiser, which registers the benchmarks before main looks for them; the value
// itself is of no use.
const int BenchRegistered = BenchRegister();

}  // namespace

BENCHMARK_MAIN();
