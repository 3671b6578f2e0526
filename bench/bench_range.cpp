// Range-coded objects decoded through 2,000-byte windows as the stream machine
// serves them, for objects of the kinds sprites are made of, raced against the
// inflater on the same pictures (zlib level 6, fed 1,024 bytes at a time).
// Throughput is counted in decoded bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tav/tav_inflate.h"
#include "tav/tav_range.h"
#include "tav_range_encoder.h"

namespace {

// Times two decoders on identical pictures. For a given kind and side, BenchRange and BenchInflate
// both call BenchObject, whose random generator is seeded from kind and width, so separate calls
// return the same bytes. Encoding and decoder setup that need no repeating come before the timed
// loop, while each iteration restarts a static decoder and runs it to the end of the object. Both
// report decoded bytes and the coded size, and turn a wrong result into a skipped benchmark. The
// main function only registers the pairs and runs them.
std::vector<std::uint8_t> BenchObject(int kind, int w, int h) {
    std::mt19937 rng(static_cast<unsigned>(kind * 1000 + w));
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> b(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t v = 0;
            switch (kind) {
                case 0:  // cartoon: a disc on a background, a little dither
                    // The test compares squared distances, so no root is needed: at 64 x 64 the
                    // limit is 64 * 64 / 8 = 512, a disc of radius about 22 pixels.
                    v = static_cast<std::uint8_t>(((x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < w * h / 8) ? 40 : 200);
                    // About 6 pixels in 256 are replaced, and only those draw a second random
                    // number.
                    if (byte(rng) < 6) v = static_cast<std::uint8_t>(byte(rng));
                    break;
                case 1:  // horizontal bands
                    // Bands are eight rows high and the cast wraps their values: row 96 gives 12 *
                    // 23 = 276, stored as 20.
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

void BenchRange(benchmark::State& state, int kind, int side) {
    const std::vector<std::uint8_t> object = BenchObject(kind, side, side);
    const std::vector<std::uint8_t> coded = zamtest::TavRangeEncode(object);
    // chunk has to hold the longest window the decoder requests, since the copy below is limited
    // by the request and the end of the data.
    static std::uint8_t work2[34000], chunk[2048];
    std::vector<std::uint8_t> pixels(object.size());
    const int D = static_cast<int>(coded.size());
    static TavRangeDecoder decoder;
    TavRangeSetup(decoder, work2, sizeof work2);
    for (auto _ : state) {
        TavRangeReset(decoder);
        TavRangeResult result{};
        // The first call offers no bytes, so the decoder starts by naming the window it wants.
        int served = 0;
        for (;;) {
            TavRangeDecode(decoder, chunk, served, pixels.data(), static_cast<int>(pixels.size()), &result);
            // After a yield the decoder is called again with the same chunk and served count, so
            // neither may change here.
            if (result.type == TavRangeYield) continue;
            // Completion, an error and a request at or past the end of the data all leave the
            // loop; the check after it tells them apart.
            if (result.type != TavRangeNeedData || result.offset >= D) break;
            // The last window may be short: with 4,500 coded bytes, a request for 2,000 at offset
            // 4,000 is served 500.
            served = std::min(result.length, D - result.offset);
            std::copy_n(coded.begin() + result.offset, served, chunk);
        }
        // This comparison is part of every timed iteration, whereas BenchInflate compares once
        // before its loop.
        if (result.type != TavRangeDone || pixels != object) {
            state.SkipWithError("object did not decode");
            return;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * object.size()));
    state.counters["coded"] = static_cast<double>(coded.size());
}

void BenchInflate(benchmark::State& state, int kind, int side) {
    const std::vector<std::uint8_t> object = BenchObject(kind, side, side);
    // compress2 takes the buffer's capacity in size and overwrites it with the length written, so
    // the resize below leaves exactly the bytes to feed.
    uLongf size = compressBound(object.size());
    std::vector<std::uint8_t> stream(size), out(object.size());
    compress2(stream.data(), &size, object.data(), object.size(), 6);
    stream.resize(size);
    static TavInflater s;
    const auto inflate = [&] {
        TavInflaterStart(s, TavInflateVariant::Zlib, out.data(), static_cast<std::uint32_t>(out.size()));
        TavInflateStop stop = TavInflateStop::NeedInput;
        // Stops at the end of the stream or as soon as the inflater wants something other than
        // input. A stream of 2,500 bytes is fed as 1,024, 1,024 and 452.
        for (std::size_t at = 0; at < stream.size() && stop == TavInflateStop::NeedInput; at += 1024) {
            const std::size_t n = std::min<std::size_t>(stream.size() - at, 1024);
            TavInflaterFeed(s, stream.data() + at, static_cast<int>(n));
            stop = TavInflaterRun(s, ~0u, static_cast<std::uint32_t>(out.size()));
        }
        return stop;
    };
    // One untimed run proves the stream and the decoder before any measurement.
    if (inflate() != TavInflateStop::Ended || out != object) {
        state.SkipWithError("object did not inflate");
        return;
    }
    for (auto _ : state) {
        inflate();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * object.size()));
    state.counters["coded"] = static_cast<double>(stream.size());
}

}  // namespace

// Noise stops at 128 x 128: it hardly compresses. Each case runs ours and the
// inflater one after the other, so that a row's figures share the machine's load.
int main(int argc, char** argv) {
    const struct {
        const char* name;
        int kind;
        int maxSide;
    } kinds[] = {{"cartoon", 0, 255}, {"bands", 1, 255}, {"noisy", 2, 128}};
    for (const auto& k : kinds)
        for (int side : {32, 64, 128, 255}) {
            // The noisy kind loses only side 255, which leaves 11 pictures and 22 registered
            // benchmarks.
            if (side > k.maxSide) continue;
            const std::string base = std::string("range/") + k.name + "/" + std::to_string(side) + "/";
            benchmark::RegisterBenchmark((base + "ours").c_str(), BenchRange, k.kind, side);
            benchmark::RegisterBenchmark((base + "inflate").c_str(), BenchInflate, k.kind, side);
        }
    // Initialize removes the flags it knows from argv, so whatever remains is reported and ends
    // the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
