// Decoder objects: any number of them, on any number of threads or
// interleaved on one, each giving exactly what the same file gives alone.
#include <gtest/gtest.h>

#include <zamdecoder/zamdecoder.h>
#include <zamdecoder/zamdecoder.hpp>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "decode_helpers.h"
#include "frontend/decode.h"
#include "random_streams.h"

namespace zamtest {
namespace {

// One decoder object with the buffers of one open, as a caller would hold them.
struct Decoder {
    // The byte count is turned into max_align_t units so the storage has the strictest ordinary
    // alignment. The division rounds down and the extra unit makes up the remainder: with 16-byte
    // units, 100 bytes would take 6 + 1 = 7 units, or 112 bytes.
    Decoder() : storage(new std::max_align_t[zam_decoder_size() / sizeof(std::max_align_t) + 1]) {
        // The object lives inside storage, so it needs no release of its own, and d is valid for
        // as long as storage is.
        d = zam_decoder_init(storage.get(), zam_decoder_size());
    }
    std::unique_ptr<std::max_align_t[]> storage;
    zam_decoder* d = nullptr;
    std::vector<std::uint8_t> work1 = std::vector<std::uint8_t>(ZAM_WORK_BUFFER1_SIZE);
    std::vector<std::uint8_t> work2 = std::vector<std::uint8_t>(ZAM_WORK_BUFFER2_SIZE);
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(ZAM_FRAME_BUFFER_SIZE);
};

// Everything a decode gives: the summary, the palette and every frame, or
// where and why it failed.
struct Outcome {
    int header = 0, prepared = 0, frameCount = 0, width = 0, height = 0, bitsPerPixel = 0;
    int paletteKind = -1, failedFrame = -1, error = ZAM_OK;
    std::vector<std::uint8_t> palette;
    std::vector<std::vector<std::uint8_t>> frames;
    // The defaulted comparison takes in each field, so a field added here is compared by the tests
    // without further work.
    bool operator==(const Outcome&) const = default;
};

// Header, init and prepare; false when the stream fails before its frames.
bool Open(Decoder& dec, const std::vector<std::uint8_t>& file, Outcome& out) {
    // These three are passed because the call takes them, but they are not kept in the outcome, so
    // the comparisons say nothing about delays or play-once.
    int variableDelay = 0, playOnce = 0, delays[ZAM_DELAYS_CAPACITY];
    out.header = zam_read_header(dec.d, file.data(), file.size(), &out.frameCount, &out.width, &out.height,
                                 &variableDelay, delays, ZAM_DELAYS_CAPACITY, &out.bitsPerPixel, &playOnce);
    // The error is read straight after the failing call, before another call on the same object
    // can replace it.
    if (out.header != 1) {
        out.error = zam_last_error(dec.d);
        return false;
    }
    // A zero in the header stands for 256. It is replaced in the outcome itself, so zam_init and
    // the byte count in Frame both see the real size.
    if (out.width == 0) out.width = 256;
    if (out.height == 0) out.height = 256;
    zam_init(dec.d, dec.work1.data(), ZAM_WORK_BUFFER1_SIZE, dec.work2.data(), ZAM_WORK_BUFFER2_SIZE,
             out.width, out.height);
    // zam_prepare returns 0 while work remains, so it is called until it gives something else. The
    // call limit keeps a stream that never finishes from hanging the test; prepared is then still
    // 0, which the next check treats as a failure.
    for (long calls = 0; out.prepared == 0 && calls < ZAM_PREPARE_CALL_LIMIT; ++calls)
        out.prepared = zam_prepare(dec.d, file.data(), file.size());
    if (out.prepared != 1) {
        out.error = zam_last_error(dec.d);
        return false;
    }
    // The palette is copied into the outcome, so it can still be compared after the decoder has
    // opened another file or is gone.
    const std::uint8_t* palette = zam_get_palette(dec.d, &out.paletteKind);
    out.palette.assign(palette, palette + ZAM_PALETTE_BYTES);
    return true;
}

// Frame index into out; false when it fails.
bool Frame(Decoder& dec, const std::vector<std::uint8_t>& file, int index, Outcome& out) {
    // Clearing the buffer first makes a byte the decoder leaves untouched read as zero, not as
    // part of the frame before it, so the result does not depend on what the buffer held.
    std::fill(dec.frame.begin(), dec.frame.end(), 0);
    // A refused frame is not added to out.frames. When frames are taken in order from 0, the list
    // therefore holds exactly the frames before failedFrame.
    if (zam_decode_frame(dec.d, file.data(), file.size(), dec.frame.data(), dec.frame.size(), index) == 0) {
        out.failedFrame = index;
        out.error = zam_last_error(dec.d);
        return false;
    }
    // The multiplication comes before the division so that depths below 8 bits are not lost: 16 by
    // 8 pixels at 2 bits give 16 * 8 * 2 / 8 = 32 bytes. The min below keeps the end iterator
    // inside the buffer.
    const std::size_t bytes = static_cast<std::size_t>(out.width) * out.height * out.bitsPerPixel / 8;
    out.frames.emplace_back(dec.frame.begin(), dec.frame.begin() + std::min(bytes, dec.frame.size()));
    return true;
}

// The baseline for the other tests: a new decoder for each call, so no earlier file can influence
// the outcome. The loop has an empty body because Frame does its work in the condition, which also
// stops at the first refused frame.
Outcome DecodeAlone(const std::vector<std::uint8_t>& file) {
    Decoder dec;
    Outcome out;
    if (Open(dec, file, out))
        for (int i = 0; i < out.frameCount && Frame(dec, file, i, out); ++i) {
        }
    return out;
}

// The two lists run in parallel: names[i] labels files[i] in failure messages, so an entry must be
// added to both.
struct Corpus {
    std::vector<std::string> names;
    std::vector<std::vector<std::uint8_t>> files;
};

// Every sample and `perKind` random files of every kind.
Corpus EveryKind(unsigned perKind) {
    Corpus corpus;
    for (const auto& path : AllSampleFiles()) {
        corpus.names.push_back(path.filename().string());
        corpus.files.push_back(ReadFileBytes(path));
    }
    for (RandomKind kind : kEveryRandomKind)
        for (unsigned seed = 1; seed <= perKind; ++seed) {
            // The label carries the kind and the seed, which are all RandomStream needs to make a
            // failing file again.
            corpus.names.push_back(std::string(RandomKindName(kind)) + " seed " + std::to_string(seed));
            corpus.files.push_back(RandomStream(kind, seed));
        }
    return corpus;
}

// The comparison tests would also pass if nearly every file failed in the same way. This one makes
// sure that enough files decode to the end for both ZAM versions and for each TAV depth.
TEST(DecoderObjects, CorpusCoversEveryKindAndMostFilesDecode) {
    const Corpus corpus = EveryKind(50);
    // Both arrays are indexed directly, by bits per pixel and by detected kind, so nine slots are
    // needed to reach depth 8.
    int decodedByDepth[9] = {};
    int kinds[9] = {};
    for (const auto& file : corpus.files) {
        const Outcome out = DecodeAlone(file);
        if (out.header != 1 || out.failedFrame != -1 || out.prepared != 1) continue;
        ++kinds[zam_detect(file.data(), file.size())];
        if (zam_detect(file.data(), file.size()) == ZAM_KIND_TAV) ++decodedByDepth[out.bitsPerPixel];
    }
    EXPECT_GE(kinds[ZAM_KIND_ZAM_V1], 45);
    EXPECT_GE(kinds[ZAM_KIND_ZAM_V2], 45);
    for (int depth : {1, 2, 4, 8}) EXPECT_GE(decodedByDepth[depth], 45) << "depth " << depth;
}

// Outcomes are first collected one file at a time, then the same files are shared out among eight
// threads. Each thread writes just the slots of the files it took, so the results need no lock.
TEST(DecoderObjects, EveryKindOnEightThreadsAtOnce) {
    const Corpus corpus = EveryKind(200);
    std::vector<Outcome> alone;
    for (const auto& file : corpus.files) alone.push_back(DecodeAlone(file));

    constexpr int kThreads = 8;
    std::vector<Outcome> together(corpus.files.size());
    // The post-increment is one atomic step, so no two threads get the same index. At the end each
    // thread draws one index past the last file and stops.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Half the threads keep one decoder object for every file they take,
            // half use the thread's default object through the five operations.
            Decoder dec;
            // A null d marks a thread that uses the default object. Its work and frame buffers are
            // still the ones in dec.
            if (t % 2 == 1) dec.d = nullptr;
            for (std::size_t i; (i = next++) < corpus.files.size();) {
                if (dec.d != nullptr) {
                    Outcome out;
                    if (Open(dec, corpus.files[i], out))
                        for (int k = 0; k < out.frameCount && Frame(dec, corpus.files[i], k, out); ++k) {
                        }
                    together[i] = std::move(out);
                    continue;
                }
                // The five operations, with this thread's own buffers.
                const auto& file = corpus.files[i];
                // This path leaves prepared, palette and error at their initial values. The
                // comparison after the join relies on that to recognise these outcomes.
                Outcome out;
                int variableDelay = 0, playOnce = 0, delays[ZAM_DELAYS_CAPACITY];
                out.header = DecodeReadHeader(file.data(), file.size(), &out.frameCount, &out.width, &out.height,
                                              &variableDelay, delays, ZAM_DELAYS_CAPACITY, &out.bitsPerPixel,
                                              &playOnce);
                if (out.header == 1) {
                    const int w = out.width ? out.width : 256, h = out.height ? out.height : 256;
                    DecodeInit(dec.work1.data(), ZAM_WORK_BUFFER1_SIZE, dec.work2.data(), ZAM_WORK_BUFFER2_SIZE, w, h);
                    // Kept in a local and not in out.prepared, which has to stay 0 for the
                    // comparison below.
                    int prepared = 0;
                    for (long calls = 0; prepared == 0 && calls < ZAM_PREPARE_CALL_LIMIT; ++calls)
                        prepared = DecodePrepare(file.data(), file.size());
                    const std::size_t bytes = static_cast<std::size_t>(w) * h * out.bitsPerPixel / 8;
                    for (int k = 0; prepared == 1 && k < out.frameCount; ++k) {
                        std::fill(dec.frame.begin(), dec.frame.end(), 0);
                        if (DecodeFrame(file.data(), file.size(), dec.frame.data(), dec.frame.size(), k) == 0) {
                            out.failedFrame = k;
                            break;
                        }
                        out.frames.emplace_back(dec.frame.begin(), dec.frame.begin() + std::min(bytes, dec.frame.size()));
                    }
                }
                together[i] = std::move(out);
            }
        });
    // Every thread must have finished before together is read, since the slots themselves are not
    // synchronised.
    for (auto& thread : threads) thread.join();

    int compared = 0;
    for (std::size_t i = 0; i < corpus.files.size(); ++i) {
        const Outcome& a = alone[i];
        const Outcome& b = together[i];
        // An object outcome that failed at its header has the same shape and also lands here,
        // where both sides should have no frames. If the two headers disagree, the full comparison
        // runs instead and reports the difference.
        if (b.prepared == 0 && b.palette.empty() && b.header == a.header) {
            // Decoded through the default object: frames and failure only.
            EXPECT_EQ(b.frames, a.frames) << corpus.names[i];
            EXPECT_EQ(b.failedFrame, a.failedFrame) << corpus.names[i];
        } else {
            EXPECT_EQ(b, a) << corpus.names[i];
        }
        ++compared;
    }
    EXPECT_EQ(compared, static_cast<int>(corpus.files.size()));
}

// Every file keeps its own live decoder while all the others work in between, so state shared by
// two objects would show up as a difference from the baseline.
TEST(DecoderObjects, InterleavedOnOneThreadGiveWhatEachGivesAlone) {
    const Corpus corpus = EveryKind(3);
    std::vector<Outcome> alone;
    for (const auto& file : corpus.files) alone.push_back(DecodeAlone(file));

    // Open every file at once, then decode frame k of each in turn.
    std::vector<std::unique_ptr<Decoder>> decoders;
    std::vector<Outcome> together(corpus.files.size());
    std::vector<bool> open(corpus.files.size());
    for (std::size_t i = 0; i < corpus.files.size(); ++i) {
        decoders.push_back(std::make_unique<Decoder>());
        open[i] = Open(*decoders[i], corpus.files[i], together[i]);
    }
    // Round k decodes frame k of each file that is still open. Shorter files drop out when k
    // reaches their frame count, and a file with a refused frame is closed, just as DecodeAlone
    // stops at its first failure.
    for (int k = 0; k < 256; ++k)
        for (std::size_t i = 0; i < corpus.files.size(); ++i)
            if (open[i] && k < together[i].frameCount)
                open[i] = Frame(*decoders[i], corpus.files[i], k, together[i]);
    for (std::size_t i = 0; i < corpus.files.size(); ++i) EXPECT_EQ(together[i], alone[i]) << corpus.names[i];
}

// The first call shows that the storage is good. Each later call then changes one thing: a byte
// too few, an address one byte off alignment, or no storage at all.
TEST(DecoderObjects, InitNeedsAlignedStorageOfTheSize) {
    alignas(std::max_align_t) static unsigned char storage[1 << 20];
    ASSERT_LE(zam_decoder_size(), sizeof storage);
    EXPECT_NE(zam_decoder_init(storage, zam_decoder_size()), nullptr);
    EXPECT_EQ(zam_decoder_init(storage, zam_decoder_size() - 1), nullptr);
    EXPECT_EQ(zam_decoder_init(storage + 1, zam_decoder_size()), nullptr);
    EXPECT_EQ(zam_decoder_init(nullptr, zam_decoder_size()), nullptr);
}

// A file's colours must not depend on what was opened before it.
TEST(DecoderObjects, PaletteDoesNotCarryOverFromThePreviousFile) {
    const auto four = ReadFileBytes(std::filesystem::path(ZAM_SAMPLES_DIR) / "objects-4bpp.tav");
    const auto eight = ReadFileBytes(std::filesystem::path(ZAM_SAMPLES_DIR) / "objects-8bpp.tav");
    Decoder dec;
    // The first and third opens read the same file with the 8-bit one between them, so a colour
    // left behind by that file would make the two palettes differ.
    Outcome first, afterEight, scratch;
    ASSERT_TRUE(Open(dec, four, first));
    ASSERT_TRUE(Open(dec, eight, scratch));
    ASSERT_TRUE(Open(dec, four, afterEight));
    EXPECT_EQ(afterEight.palette, first.palette);

    // The same order of files through the thread's default object, which must also agree with the
    // separate decoder object.
    int kind = 0;
    DecodeWhole(four);
    const std::vector<std::uint8_t> defaultFirst(DecodeGetPalette(&kind), DecodeGetPalette(&kind) + 768);
    DecodeWhole(eight);
    DecodeWhole(four);
    const std::vector<std::uint8_t> defaultAfter(DecodeGetPalette(&kind), DecodeGetPalette(&kind) + 768);
    EXPECT_EQ(defaultAfter, defaultFirst);
    EXPECT_EQ(defaultFirst, first.palette);
}

TEST(DecoderObjects, DetectTellsEveryKindByContent) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        int kind;
    };
    // The ZAM cases sit on the edges of the top five bits of byte 3: 167 >> 3 is 20 and still
    // version 1, while 168 >> 3 is 21 and no kind at all. Text that merely begins with TAV is not
    // accepted, nor is a bare three-byte magic.
    const Case cases[] = {
        {{'Z', 'A', 'M', 8, 0}, ZAM_KIND_ZAM_V1},      {{'Z', 'A', 'M', 167, 0}, ZAM_KIND_ZAM_V1},
        {{'Z', 'A', 'M', 7, 0}, ZAM_KIND_ZAM_V2},      {{'Z', 'A', 'M', 232, 0}, ZAM_KIND_ZAM_V2},
        {{'Z', 'A', 'M', 168, 0}, ZAM_KIND_NONE},      {{'T', 'A', 'V', 0, 1}, ZAM_KIND_TAV},
        {{'T', 'A', 'V', 0, 2}, ZAM_KIND_TAV},         {{'T', 'A', 'V', 'E', 'R', 'N'}, ZAM_KIND_NONE},
        {{'T', 'A', 'V', 0, 3}, ZAM_KIND_NONE},        {{'Z', 'A', 'M'}, ZAM_KIND_NONE},
        {{'G', 'I', 'F', '8', '9', 'a'}, ZAM_KIND_NONE},
    };
    for (const Case& c : cases) EXPECT_EQ(zam_detect(c.bytes.data(), c.bytes.size()), c.kind);
    EXPECT_STREQ(zam_kind_name(ZAM_KIND_TAV), "tav");
    EXPECT_STREQ(zam_kind_name(ZAM_KIND_NONE), "");
    // At 16 by 8 the TAV size is one byte for each pixel, 128, although the depth passed is 1.
    // Version 2 is packed: 16 * 8 * 2 / 8 = 32.
    EXPECT_EQ(zam_frame_buffer_bytes(ZAM_KIND_TAV, 16, 8, 1), 128u);
    EXPECT_EQ(zam_frame_buffer_bytes(ZAM_KIND_ZAM_V2, 16, 8, 2), 32u);
}

TEST(DecoderObjects, FailuresCarryTheirStageAndCause) {
    Decoder dec;
    const std::vector<std::uint8_t> junk = {'G', 'I', 'F', '8', '9', 'a'};
    Outcome out;
    EXPECT_FALSE(Open(dec, junk, out));
    zam_error_info info{};
    EXPECT_EQ(zam_last_error_info(dec.d, &info), ZAM_ERROR_UNKNOWN_FORMAT);
    EXPECT_EQ(info.stage, ZAM_STAGE_HEADER);
    EXPECT_STRNE(zam_error_text(info.error), "unknown error");

    // Version 1 composes nothing for an index past its frames, as its format has it; version 2 refuses.
    const auto walk = ReadFileBytes(std::filesystem::path(ZAM_SAMPLES_DIR) / "greys.zam");
    Outcome ok;
    ASSERT_TRUE(Open(dec, walk, ok));
    // The same object has just failed on junk, so this also shows that a successful open leaves no
    // old error behind.
    EXPECT_EQ(zam_last_error(dec.d), ZAM_OK);
    EXPECT_FALSE(Frame(dec, walk, ok.frameCount + 5, ok));
    EXPECT_EQ(zam_last_error_info(dec.d, &info), info.error);
    EXPECT_NE(info.error, ZAM_OK);
    EXPECT_EQ(info.stage, ZAM_STAGE_FRAME);
    // The index reported is the one asked for, not the last frame the file has.
    EXPECT_EQ(info.frame, ok.frameCount + 5);
}

// The C++ wrapper gives what the C interface gives.
TEST(DecoderObjects, WrapperDecodesEverySampleAsTheCInterface) {
    for (const auto& path : AllSampleFiles()) {
        const auto file = ReadFileBytes(path);
        const Outcome alone = DecodeAlone(file);
        zam::Decoder decoder;
        zam::Header header;
        ASSERT_TRUE(decoder.Open(file, header)) << path;
        EXPECT_EQ(header.frameCount, alone.frameCount);
        EXPECT_EQ(header.bitsPerPixel, alone.bitsPerPixel);
        std::vector<std::uint8_t> frame(ZAM_FRAME_BUFFER_SIZE);
        for (int i = 0; i < header.frameCount; ++i) {
            std::fill(frame.begin(), frame.end(), 0);
            ASSERT_TRUE(decoder.DecodeFrame(i, frame)) << path;
            // The length comes from the baseline frame, so the picture bytes are compared and the
            // rest of the full-size buffer is ignored.
            EXPECT_TRUE(std::equal(alone.frames[i].begin(), alone.frames[i].end(), frame.begin())) << path;
        }
        // A one-byte span must be refused because of its size, even though frame 0 has just
        // decoded into the full buffer.
        EXPECT_FALSE(decoder.DecodeFrame(0, std::span<std::uint8_t>(frame).first(1)));
        EXPECT_EQ(decoder.LastError().error, ZAM_ERROR_FRAME_BUFFER_SMALL) << path;
    }
}

}  // namespace
}  // namespace zamtest
