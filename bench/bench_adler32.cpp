// The Adler-32 against zlib's and libdeflate's on the same random bytes,
// 1 KiB to 64 KiB; ours through the run-time choice. Each form of ours is
// also timed on its own (adler32-form/<name>/<size>, outside the table).
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tav/tav_adler32.h"

namespace {

// Built once, on first use, from a fixed seed, so every case sums the same bytes. The 64 KiB here
// are the upper limit for the sizes registered in main.
const std::vector<std::uint8_t>& BenchBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::mt19937 rng(14);
        std::vector<std::uint8_t> b(64 * 1024);
        for (auto& v : b) v = static_cast<std::uint8_t>(rng());
        return b;
    }();
    return bytes;
}

void BenchSum(benchmark::State& state, std::size_t size, TavAdler32Function sum) {
    const std::uint8_t* data = BenchBytes().data();
    // Checks the result against zlib before timing, so a wrong sum is reported as an error and
    // gets no time. Both start from 1, the initial value of Adler-32.
    if (sum(1, data, size) != adler32(1, data, static_cast<uInt>(size))) {
        state.SkipWithError("wrong sum");
        return;
    }
    for (auto _ : state) {
        // Keeps the compiler from computing the sum once outside the loop; the next line keeps the
        // unused result from being dropped.
        benchmark::DoNotOptimize(data);
        benchmark::DoNotOptimize(sum(1, data, size));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Adapts zlib's types to TavAdler32Function, so that it runs through the same loop as the others.
std::uint32_t BenchZlib(std::uint32_t adler, const std::uint8_t* data, std::size_t length) {
    return static_cast<std::uint32_t>(adler32(adler, data, static_cast<uInt>(length)));
}

std::uint32_t BenchLibdeflate(std::uint32_t adler, const std::uint8_t* data, std::size_t length) {
    return libdeflate_adler32(adler, data, length);
}

void BenchRegister(const std::string& name, std::size_t size, TavAdler32Function sum) {
    // Size and function are captured by value, as the lambda runs long after this call has
    // returned.
    benchmark::RegisterBenchmark(name.c_str(), [size, sum](benchmark::State& s) { BenchSum(s, size, sum); });
}

}  // namespace

int main(int argc, char** argv) {
    const std::pair<const char*, std::size_t> sizes[] = {{"1k", 1024}, {"4k", 4096}, {"64k", 65536}};
    for (const auto& [label, size] : sizes) {
        const std::string tail = std::string("/") + label;
        BenchRegister("adler32/random" + tail + "/ours", size, TavAdler32);
        BenchRegister("adler32/random" + tail + "/zlib", size, BenchZlib);
        BenchRegister("adler32/random" + tail + "/libdeflate", size, BenchLibdeflate);
        for (const TavAdler32Variant& v : TavAdler32Variants())
            if (v.available) BenchRegister(std::string("adler32-form/") + v.name + tail, size, v.run);
    }
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv; whatever is left ends the program before
    // anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
