// The inflater against zlib's inflate and libdeflate on the same streams:
// object-sized 8-bit pictures from 32 x 32 to 256 x 256, cartoon-like (long
// matches) and literal-heavy (noisy shading, few matches), compressed by
// zlib at levels 1, 6 and 9, zlib-wrapped and raw. Ours is fed in pieces of
// 1,024 bytes, as the stream machine feeds it; the anchors get the whole
// buffer. Names: inflate/<wrapper>-<picture>-l<level>/<side>/<impl>.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench_pictures.h"
#include "tav/tav_inflate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// Ours is fed as the stream machine feeds it.
constexpr std::size_t kPiece = 1024;

// Shading with noise in its low bits: mostly literals.
Bytes BenchLiteralHeavy(int side) {
    std::mt19937 rng(static_cast<std::uint32_t>(side * 7919));
    Bytes b(static_cast<std::size_t>(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            b[static_cast<std::size_t>(y) * side + x] = static_cast<std::uint8_t>((x + y) / 4 + rng() % 24);
    return b;
}

struct BenchCase {
    bool raw;
    Bytes picture;
    Bytes stream;
};

BenchCase BenchMake(bool raw, bool cartoon, int side, int level) {
    BenchCase c{raw, cartoon ? BenchCartoon(side, side) : BenchLiteralHeavy(side), {}};
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, raw ? -15 : 15, 8, Z_DEFAULT_STRATEGY);
    c.stream.resize(deflateBound(&z, c.picture.size()));
    z.next_in = c.picture.data();
    z.avail_in = static_cast<uInt>(c.picture.size());
    z.next_out = c.stream.data();
    z.avail_out = static_cast<uInt>(c.stream.size());
    deflate(&z, Z_FINISH);
    c.stream.resize(z.total_out);
    deflateEnd(&z);
    return c;
}

void BenchOurs(benchmark::State& state, const BenchCase& c) {
    Bytes out(c.picture.size());
    static TavInflater s;
    const auto inflate = [&] {
        TavInflaterStart(s, c.raw ? TavInflateVariant::Raw : TavInflateVariant::Zlib, out.data(),
                         static_cast<std::uint32_t>(out.size()));
        TavInflateStop stop = TavInflateStop::NeedInput;
        for (std::size_t at = 0; at < c.stream.size() && stop == TavInflateStop::NeedInput; at += kPiece) {
            const std::size_t n = c.stream.size() - at < kPiece ? c.stream.size() - at : kPiece;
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

void BenchZlib(benchmark::State& state, const BenchCase& c) {
    Bytes out(c.picture.size());
    z_stream z{};
    inflateInit2(&z, c.raw ? -15 : 15);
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

void BenchLibdeflate(benchmark::State& state, const BenchCase& c) {
    Bytes out(c.picture.size());
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        std::size_t n = 0;
        const libdeflate_result r =
            c.raw ? libdeflate_deflate_decompress(d, c.stream.data(), c.stream.size(), out.data(), out.size(), &n)
                  : libdeflate_zlib_decompress(d, c.stream.data(), c.stream.size(), out.data(), out.size(), &n);
        if (r != LIBDEFLATE_SUCCESS) {
            state.SkipWithError("libdeflate failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(d);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

}  // namespace

// Each case registers ours, zlib and libdeflate on one shared stream;
// scripts/bench interleaves their repetitions so that the three figures of a
// row are taken under the same machine load.
int main(int argc, char** argv) {
    struct Kind {
        bool raw, cartoon;
        int level;
    };
    std::vector<Kind> kinds;
    for (bool cartoon : {true, false})
        for (int level : {1, 6, 9}) kinds.push_back({false, cartoon, level});
    for (bool cartoon : {true, false}) kinds.push_back({true, cartoon, 6});
    for (const Kind& k : kinds)
        for (int side : {32, 64, 128, 256}) {
            const BenchCase c = BenchMake(k.raw, k.cartoon, side, k.level);
            const std::string name = std::string("inflate/") + (k.raw ? "raw-" : "zlib-") +
                                     (k.cartoon ? "cartoon" : "literal") + "-l" + std::to_string(k.level) + "/" +
                                     std::to_string(side) + "/";
            benchmark::RegisterBenchmark((name + "ours").c_str(), BenchOurs, c);
            benchmark::RegisterBenchmark((name + "zlib").c_str(), BenchZlib, c);
            benchmark::RegisterBenchmark((name + "libdeflate").c_str(), BenchLibdeflate, c);
        }
    // A tenth of a second per run unless told otherwise: 96 of them.
    std::vector<char*> args(argv, argv + argc);
    static char minTime[] = "--benchmark_min_time=0.1";
    args.insert(args.begin() + 1, minTime);
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
