// Whole-stream decoding, per frame, through decoder objects: for each sample
// (and the large stream of the open benchmarks), decode/<sample>/<w>x<h>
// reads the header, prepares the stream and decodes every frame, each
// iteration one frame in turn (the header and the preparation fall on the
// first frame of each round), beside memcpy of one frame's bytes: the frame
// buffer bytes a frame of that kind needs. compose/<sample>/<w>x<h> is the
// frames alone of a "TAV" stream, prepared once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <zamdecoder/zamdecoder.h>

#include "bench_sprite_stream.h"

namespace {

// Reads the regular files of the samples folder and one generated sprite stream into memory,
// probes each for kind, size and frame count, and registers its timed runs. A BenchStream carries
// the bytes and the probed facts; a BenchDecoder owns the memory a decoder works in. Start has to
// succeed before Frame is called, and both runs ask for frames in rising order from 0. Each run
// builds its own BenchDecoder ahead of the timed loop, so allocating the buffers is not measured.
struct BenchStream {
    std::string name;
    std::vector<std::uint8_t> file;
    int kind = ZAM_KIND_NONE;
    int frameCount = 0, width = 0, height = 0, bitsPerPixel = 0;
};

// A decoder object with the buffers the library names.
struct BenchDecoder {
    // Handed to zam_decoder_init as raw memory, so it has to live as long as the decoder is used;
    // the unique_ptr also keeps the struct from being copied.
    std::unique_ptr<std::max_align_t[]> storage;
    zam_decoder* decoder = nullptr;
    std::vector<std::uint8_t> work1 = std::vector<std::uint8_t>(ZAM_WORK_BUFFER1_SIZE);
    std::vector<std::uint8_t> work2 = std::vector<std::uint8_t>(ZAM_WORK_BUFFER2_SIZE);
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(ZAM_FRAME_BUFFER_SIZE);

    BenchDecoder()
    {
        // The division rounds down and the + 1 covers the remainder: 100 bytes in units of 16 give
        // 6 + 1 = 7 units, 112 bytes. An exact multiple gets one spare unit.
        const std::size_t units = zam_decoder_size() / sizeof(std::max_align_t) + 1;
        storage.reset(new std::max_align_t[units]);
        decoder = zam_decoder_init(storage.get(), units * sizeof(std::max_align_t));
    }

    // Header, buffers and preparation: false when the stream is refused.
    bool Start(const BenchStream& stream)
    {
        int frameCount = 0, width = 0, height = 0, variableDelay = 0, bits = 0, playOnce = 0;
        int delays[ZAM_DELAYS_CAPACITY];
        if (zam_read_header(decoder, stream.file.data(), stream.file.size(), &frameCount, &width, &height,
                            &variableDelay, delays, ZAM_DELAYS_CAPACITY, &bits, &playOnce) != 1)
            return false;
        // Takes the probed size, not the one just read into the locals, because BenchStreamOf has
        // already put 256 in place of a zero side.
        zam_init(decoder, work1.data(), ZAM_WORK_BUFFER1_SIZE, work2.data(), ZAM_WORK_BUFFER2_SIZE,
                 stream.width, stream.height);
        int prepared = 0;
        // Zero asks for another call with the same bytes; the loop ends on the first other value,
        // and only 1 counts as prepared.
        while (prepared == 0)
            prepared = zam_prepare(decoder, stream.file.data(), stream.file.size());
        return prepared == 1;
    }

    bool Frame(const BenchStream& stream, int index)
    {
        // Here anything but zero is success, unlike the exact 1 that Start demands.
        return zam_decode_frame(decoder, stream.file.data(), stream.file.size(), frame.data(), frame.size(),
                                index) != 0;
    }
};

BenchStream BenchStreamOf(std::string name, std::vector<std::uint8_t> file)
{
    BenchStream stream{std::move(name), std::move(file)};
    stream.kind = zam_detect(stream.file.data(), stream.file.size());
    BenchDecoder probe;
    int variableDelay = 0, playOnce = 0;
    int delays[ZAM_DELAYS_CAPACITY];
    // The result is not tested here: a stream refused at this point is refused again in Start, and
    // the run then reports it.
    zam_read_header(probe.decoder, stream.file.data(), stream.file.size(), &stream.frameCount, &stream.width,
                    &stream.height, &variableDelay, delays, ZAM_DELAYS_CAPACITY, &stream.bitsPerPixel, &playOnce);
    // The substitute side goes into zam_init, the benchmark's name and the memcpy size alike, so
    // the three agree.
    stream.width = stream.width ? stream.width : 256;
    stream.height = stream.height ? stream.height : 256;
    return stream;
}

std::vector<std::uint8_t> BenchReadFile(const std::filesystem::path& path)
{
    // Binary mode and stream buffer iterators keep every byte, white space included; a file that
    // cannot be opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BenchDecodeOurs(benchmark::State& state, const BenchStream& stream)
{
    BenchDecoder d;
    int next = 0;
    for (auto _ : state) {
        // The && calls Start only when next is 0, so one decoder object is started anew each round
        // and its buffers are reused.
        if (next == 0 && !d.Start(stream)) {
            // SkipWithError does not leave the loop by itself, hence the return.
            state.SkipWithError("stream refused");
            return;
        }
        if (!d.Frame(stream, next)) {
            state.SkipWithError("frame failed");
            return;
        }
        benchmark::DoNotOptimize(d.frame.data());
        // With 3 frames next runs 0, 1, 2, 0, and the return to 0 brings the next Start.
        next = (next + 1) % stream.frameCount;
    }
}

void BenchComposeOurs(benchmark::State& state, const BenchStream& stream)
{
    BenchDecoder d;
    if (!d.Start(stream)) {
        state.SkipWithError("stream refused");
        return;
    }
    int next = 0;
    for (auto _ : state) {
        if (!d.Frame(stream, next)) {
            state.SkipWithError("frame failed");
            return;
        }
        benchmark::DoNotOptimize(d.frame.data());
        // Goes back to frame 0 without another Start, so the decoder has to accept frame 0 after
        // the last one; a refusal would end the run as "frame failed".
        next = (next + 1) % stream.frameCount;
    }
}

void BenchFrameMemcpy(benchmark::State& state, std::size_t bytes)
{
    // Filling both buffers touches their pages before the timing begins.
    std::vector<std::uint8_t> source(bytes, 1), target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        // Together with ClobberMemory this makes the copied bytes count as used, so the compiler
        // cannot drop the memcpy.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}

void BenchRegister(const char* area, const BenchStream& stream,
                   void (*ours)(benchmark::State&, const BenchStream&))
{
    const std::string prefix = std::string(area) + "/" + stream.name + "/" + std::to_string(stream.width) + "x" +
                               std::to_string(stream.height) + "/";
    // The library keeps its own copy of the stream with the registered function.
    benchmark::RegisterBenchmark((prefix + "ours").c_str(), ours, stream);
    benchmark::RegisterBenchmark((prefix + "memcpy").c_str(), BenchFrameMemcpy,
                                 zam_frame_buffer_bytes(stream.kind, stream.width, stream.height, stream.bitsPerPixel));
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> samples;
    for (const auto& entry : std::filesystem::directory_iterator(ZAM_SAMPLES_DIR))
        if (entry.is_regular_file())
            samples.push_back(entry.path());
    // A directory iterator promises no order; sorting keeps the benchmarks in the same order from
    // run to run.
    std::sort(samples.begin(), samples.end());
    std::vector<BenchStream> streams;
    for (const auto& path : samples)
        streams.push_back(BenchStreamOf(path.filename().string(), BenchReadFile(path)));
    streams.push_back(BenchStreamOf("sprites.tav", BenchSpriteStream()));

    for (const BenchStream& stream : streams)
        BenchRegister("decode", stream, BenchDecodeOurs);
    for (const BenchStream& stream : streams)
        if (stream.kind == ZAM_KIND_TAV)
            BenchRegister("compose", stream, BenchComposeOurs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
