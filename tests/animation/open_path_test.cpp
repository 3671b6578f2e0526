// The open path keeps one clear of the frame buffer and one write of each
// frame's indices and pixel rows. What it gives must still be what a plain
// decode gives, with the buffer cleared before every frame and the pixels
// read one by one: the buffer the frame observer sees, the core's indices and
// the document's images, for streams of every kind.
#include <gtest/gtest.h>

#include <zamdecoder/zamdecoder.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "animation_core.h"
#include "doc_test_support.h"
#include "image_indices.h"
#include "platform/message_sink.h"
#include "random_streams.h"
#include "tav_sprite_stream.h"
#include "zam_doc.h"

namespace {

using doctest_support::TempDir;
using doctest_support::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

// The reference result. Width and height already hold 256 where the header gave 0. Both vectors
// gain one entry a frame together, and end early at a frame that fails to decode.
struct PlainDecode {
    int width = 0, height = 0, bitsPerPixel = 0;
    std::vector<Bytes> buffers;  // the whole frame buffer after each frame
    std::vector<Bytes> indices;
};

// Rows of whole bytes, as every stream of the formats has them.
Bytes PlainIndices(const Bytes& buffer, int width, int height, int bits)
{
    // The pixel count runs on over the row ends, so this is right only while width times bits is a
    // multiple of 8. At 2 bits, pixel 5 starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4,
    // masked with 3.
    Bytes indices;
    for (long long at = 0; at < static_cast<long long>(width) * height; ++at) {
        const long long bit = at * bits;
        indices.push_back(static_cast<std::uint8_t>((buffer[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1)));
    }
    return indices;
}

PlainDecode DecodePlainly(const Bytes& file)
{
    // Elements of the most strictly aligned type give the decoder object its alignment; the extra
    // one makes up for the remainder the division drops.
    std::vector<std::max_align_t> storage(zam_decoder_size() / sizeof(std::max_align_t) + 1);
    zam_decoder* decoder = zam_decoder_init(storage.data(), storage.size() * sizeof(std::max_align_t));
    Bytes work1(ZAM_WORK_BUFFER1_SIZE), work2(ZAM_WORK_BUFFER2_SIZE);
    PlainDecode plain;
    int frameCount = 0, variableDelay = 0, playOnce = 0;
    int delays[ZAM_DELAYS_CAPACITY];
    EXPECT_EQ(zam_read_header(decoder, file.data(), file.size(), &frameCount, &plain.width, &plain.height,
                              &variableDelay, delays, ZAM_DELAYS_CAPACITY, &plain.bitsPerPixel, &playOnce),
              1);
    // A size of 0 in the header stands for 256. This has to come before zam_init and PlainIndices,
    // which both take the real size.
    plain.width = plain.width ? plain.width : 256;
    plain.height = plain.height ? plain.height : 256;
    zam_init(decoder, work1.data(), ZAM_WORK_BUFFER1_SIZE, work2.data(), ZAM_WORK_BUFFER2_SIZE, plain.width,
             plain.height);
    int prepared = 0;
    // 0 means that preparing needs another call; any other value ends the loop, and only 1 is
    // success.
    while (prepared == 0)
        prepared = zam_prepare(decoder, file.data(), file.size());
    EXPECT_EQ(prepared, 1);
    for (int i = 0; i < frameCount; ++i) {
        // A new zeroed buffer for every frame, so no pixel of an earlier frame can show through.
        // This is the clearing the open path is measured against.
        Bytes buffer(ZAM_FRAME_BUFFER_SIZE, 0);
        // An ASSERT cannot be used in a function that returns a value, so the failure is added by
        // hand and the frames decoded so far are still returned.
        if (zam_decode_frame(decoder, file.data(), file.size(), buffer.data(), buffer.size(), i) == 0) {
            ADD_FAILURE() << "frame " << i << " failed";
            break;
        }
        // The indices are read first, because the next line moves the buffer's contents away.
        plain.indices.push_back(PlainIndices(buffer, plain.width, plain.height, plain.bitsPerPixel));
        plain.buffers.push_back(std::move(buffer));
    }
    return plain;
}

void ExpectOpensAsPlainDecode(const Bytes& file, const TempDir& dir)
{
    const PlainDecode plain = DecodePlainly(file);
    // Without a frame the loops below would compare nothing and pass.
    ASSERT_FALSE(plain.indices.empty());

    AnimationCore animation;
    AnimationSettings settings;
    std::vector<Bytes> observed;
    settings.frameObserver = [&](int, const std::uint8_t* buffer, std::size_t size) {
        // Copied during the call, so each frame can be compared after the open has ended, whatever
        // the buffer holds by then.
        observed.emplace_back(buffer, buffer + size);
    };
    ASSERT_TRUE(animation.OpenMemory(file, settings)) << animation.Cause();
    ASSERT_EQ(animation.Frames().size(), plain.indices.size());
    for (std::size_t i = 0; i < plain.indices.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        ASSERT_EQ(observed[i], plain.buffers[i]);
        // The core's frames are copied into Bytes so that the two sides have one type to compare.
        ASSERT_EQ(Bytes(animation.Frames()[i].begin(), animation.Frames()[i].end()), plain.indices[i]);
    }

    // The same file name is written again for each stream; the caller's folder is shared by its
    // whole run.
    WriteBytes(dir / "stream", file);
    CZAMMultiViewDoc document;
    RecordingMessageSink sink;
    // Declared after the sink it is given, so it ends before the sink does.
    ScopedMessageSink scope(sink);
    ASSERT_TRUE(document.OnOpenDocument(dir / "stream"));
    ASSERT_EQ(document.m_frames.size(), plain.indices.size());
    for (std::size_t i = 0; i < plain.indices.size(); ++i)
        ASSERT_EQ(ImageIndices(*document.m_frames[i]), plain.indices[i]) << "frame " << i;
}

TEST(OpenPath, GivesWhatAPlainDecodeGivesForEveryKind)
{
    TempDir dir;
    for (const zamtest::RandomKind kind : zamtest::kEveryRandomKind)
        for (unsigned seed = 1; seed <= 16; ++seed) {
            // Names the stream in any failure below, so that one kind and seed can be run again
            // alone.
            SCOPED_TRACE(testing::Message() << zamtest::RandomKindName(kind) << " seed " << seed);
            ExpectOpensAsPlainDecode(zamtest::RandomStream(kind, seed), dir);
        }
}

TEST(OpenPath, GivesWhatAPlainDecodeGivesForALargeStream)
{
    TempDir dir;
    // A fixed seed, so that a failing picture comes back on the next run.
    std::mt19937 rng(7);
    // Each fill covers up to 8 bytes and the next starts 1 to 8 bytes on, so runs overlap but
    // leave no gap. The end of a fill is cut to the picture's size.
    const auto picture = [&](int w, int h) {
        Bytes bytes(static_cast<std::size_t>(w) * h);
        // Runs of a colour, a quarter of them the sprites' key.
        for (std::size_t i = 0; i < bytes.size(); i += 1 + rng() % 8)
            std::fill(bytes.begin() + i, bytes.begin() + std::min(bytes.size(), i + 8),
                      static_cast<std::uint8_t>(rng() % 4 ? rng() : 0));
        return bytes;
    };
    const int side = zamtest::kTavSpriteBackgroundSide, w = zamtest::kTavSpriteWidth, h = zamtest::kTavSpriteHeight;
    ExpectOpensAsPlainDecode(zamtest::TavSpriteStream(picture(side, side), {picture(w, h), picture(w, h), picture(w, h)}), dir);
}

}  // namespace
