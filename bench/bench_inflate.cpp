// The inflater against zlib's inflate and libdeflate on the same zlib
// streams: object-sized cartoon-like 8-bit pictures from 32 x 32 to
// 256 x 256, compressed by zlib at levels 1, 6 and 9. Ours is fed in pieces
// of 1,024 bytes, as the stream machine feeds it. Throughput is of output.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "bench_pictures.h"
#include "tav/tav_inflate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct BenchCase {
    Bytes picture;
    Bytes stream;
};

BenchCase BenchMake(int side, int level) {
    BenchCase c{BenchCartoon(side, side), {}};
    uLongf size = compressBound(c.picture.size());
    c.stream.resize(size);
    compress2(c.stream.data(), &size, c.picture.data(), c.picture.size(), level);
    c.stream.resize(size);
    return c;
}

void BenchOurs(benchmark::State& state) {
    const BenchCase c = BenchMake(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Bytes out(c.picture.size());
    static TavInflater s;
    const auto inflate = [&] {
        TavInflaterStart(s, TavInflateVariant::Zlib, out.data(), static_cast<std::uint32_t>(out.size()));
        TavInflateStop stop = TavInflateStop::NeedInput;
        for (std::size_t at = 0; at < c.stream.size() && stop == TavInflateStop::NeedInput; at += 1024) {
            const std::size_t n = c.stream.size() - at < 1024 ? c.stream.size() - at : 1024;
            TavInflaterFeed(s, c.stream.data() + at, static_cast<int>(n));
            stop = TavInflaterRun(s, ~0u, static_cast<std::uint32_t>(out.size()));
        }
        return stop;
    };
    if (inflate() != TavInflateStop::Ended || out != c.picture) {
        state.SkipWithError("wrong output");
        return;
    }
    for (auto _ : state) {
        inflate();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

void BenchZlib(benchmark::State& state) {
    const BenchCase c = BenchMake(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Bytes out(c.picture.size());
    z_stream z{};
    inflateInit(&z);
    for (auto _ : state) {
        inflateReset(&z);
        z.next_in = const_cast<Bytef*>(c.stream.data());
        z.avail_in = static_cast<uInt>(c.stream.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) {
            state.SkipWithError("zlib failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    inflateEnd(&z);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

void BenchLibdeflate(benchmark::State& state) {
    const BenchCase c = BenchMake(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Bytes out(c.picture.size());
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        std::size_t n = 0;
        if (libdeflate_zlib_decompress(d, c.stream.data(), c.stream.size(), out.data(), out.size(), &n) !=
            LIBDEFLATE_SUCCESS) {
            state.SkipWithError("libdeflate failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(d);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

}  // namespace

// Each case runs ours, zlib and libdeflate one after the other, so that the
// three figures of a row are taken under the same machine load.
int main(int argc, char** argv) {
    for (int side : {32, 64, 128, 256})
        for (int level : {1, 6, 9})
            for (const auto& [name, fn] : {std::pair{"BenchOurs", &BenchOurs}, std::pair{"BenchZlib", &BenchZlib},
                                           std::pair{"BenchLibdeflate", &BenchLibdeflate}})
                benchmark::RegisterBenchmark(name, fn)->Args({side, level})->ArgNames({"side", "level"});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
