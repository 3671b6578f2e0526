// Version-2 round trips: pictures through our encoder and back, random bytes
// against the plain reference decoding, and random whole files (references,
// patches, keep, layers, turns, mirrors, clipping) frame for frame against
// the reference composition.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "decode_helpers.h"
#include "frontend/decode.h"
#include "zam/zam_v2_coder.h"
#include "zam_v2_reference.h"
#include "zam_v2_writer.h"

namespace zamtest {
namespace {

// Noise, flat areas, or noise scattered over a flat area.
V2Picture RandomPicture(std::mt19937& random, int blocksWide, int blocksHigh) {
    // The whole picture starts at one random value from 0 to 3, which stays visible wherever the
    // style chosen next leaves a pixel alone.
    V2Picture p = ZamV2BlankPicture(blocksWide, blocksHigh, static_cast<std::uint8_t>(random() % 4));
    const int style = static_cast<int>(random() % 3);
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            if (style == 0) p.set(x, y, static_cast<std::uint8_t>(random() % 4));
            // Style 1 leaves the left third flat and stripes the rest, two rows in every five. Row
            // 5 gets 1 + 5 % 3 = 3, row 6 gets 1, and rows 7 to 9 keep the starting value.
            if (style == 1 && x >= p.width() / 3 && y % 5 < 2) p.set(x, y, static_cast<std::uint8_t>(1 + y % 3));
            if (style == 2 && random() % 16 == 0) p.set(x, y, static_cast<std::uint8_t>(random() % 4));
        }
    return p;
}

// Unpacks two bits a pixel, the leftmost pixel in the top bits. In a picture 8 wide, pixel (5, 1)
// is in byte 1 * 8 / 4 + 5 / 4 = 3, shifted right by 6 - 2 * 1 = 4. Widths are whole blocks of 8,
// so each row starts on a byte.
V2Picture DecodedPicture(const std::uint8_t* decoded, int blocksWide, int blocksHigh) {
    V2Picture p = ZamV2BlankPicture(blocksWide, blocksHigh);
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            p.set(x, y, static_cast<std::uint8_t>((decoded[y * p.width() / 4 + x / 4] >> (6 - 2 * (x % 4))) & 3));
    return p;
}

TEST(ZamV2RoundTrip, RandomPicturesDecodeBackExactly) {
    DecodeError error{};
    std::mt19937 random(21);
    // Holds the largest picture tried here: 16 x 16 blocks are 128 x 128 pixels, and at four
    // pixels a byte that is 4,096 bytes.
    static std::uint8_t decoded[4096];
    for (int trial = 0; trial < 3000; ++trial) {
        const int bw = 1 + static_cast<int>(random() % 16), bh = 1 + static_cast<int>(random() % 16);
        // The first half of the trials folds both sizes into 1 to 4 blocks (16 becomes 1, 7
        // becomes 4); the second half uses the full 1 to 16.
        const V2Picture picture = RandomPicture(random, trial < 1500 ? bw % 4 + 1 : bw, trial < 1500 ? bh % 4 + 1 : bh);
        const std::vector<std::uint8_t> coded = ZamV2EncodeImage(picture);
        ZamBitReader reader;
        ZamBitsStart(reader, coded.data(), coded.size(), 0);
        ASSERT_TRUE(ZamV2DecodeCoded(error, reader, picture.width(), picture.height(), decoded, sizeof decoded)) << trial;
        // The reader must end exactly at the end of the coded bytes, padding of the last byte
        // included. Comparing pixels alone would not notice bytes left over.
        EXPECT_EQ(reader.bitPos, coded.size() * 8) << trial;
        ASSERT_EQ(DecodedPicture(decoded, picture.blocksWide, picture.blocksHigh), picture) << trial;
    }
}

TEST(ZamV2RoundTrip, RandomBytesDecodeAsTheReferenceDecodes) {
    std::mt19937 random(22);
    static std::uint8_t decoded[4096];
    for (int trial = 0; trial < 2000; ++trial) {
        const int bw = 1 + static_cast<int>(random() % 6), bh = 1 + static_cast<int>(random() % 6);
        // Lengths run from 0 to 599 whatever the picture size, so the data may end early or go on
        // past the image.
        std::vector<std::uint8_t> coded(random() % 600);
        // Odd trials use even noise. Even trials AND two draws, which leaves each bit set one time
        // in four and so favours runs of zeros.
        for (auto& b : coded) b = static_cast<std::uint8_t>(trial % 2 ? random() : random() & random());
        const V2ImageDecoding expected = ZamV2ReferenceDecodeImage(coded, bw, bh);
        ZamBitReader reader;
        ZamBitsStart(reader, coded.data(), coded.size(), 0);
        // Cleared for each trial, so that the code checked after a failure cannot be one left by
        // an earlier trial.
        DecodeError error{};
        const bool ok = ZamV2DecodeCoded(error, reader, bw * 8, bh * 8, decoded, sizeof decoded);
        ASSERT_EQ(ok, !expected.pastEnd) << trial;
        if (!ok) {
            // Any bit string decodes: the only fault is data ending early.
            ASSERT_EQ(error.code, ZAM_ERROR_TRUNCATED) << trial;
            ASSERT_LE(error.offset, static_cast<long long>(coded.size())) << trial;
            continue;
        }
        // Data may follow the image here, so the position is compared with the bytes the reference
        // used, not with the length of the input.
        EXPECT_EQ(reader.bitPos / 8, expected.bytesUsed) << trial;
        ASSERT_EQ(DecodedPicture(decoded, bw, bh), expected.picture) << trial;
    }
}

V2Placement RandomPlacement(std::mt19937& random, int images, int layers) {
    V2Placement p;
    // Placements number entries from 1, so the range is 1 to images.
    p.image = 1 + static_cast<int>(random() % images);
    p.layer = static_cast<int>(random() % (layers + 1));  // sometimes a layer that is not drawn
    // Positions run from -30 to 49. With pictures of 8 to 32 pixels a side and frames of 8 to 64,
    // a placement can lie inside, be cut at an edge or miss the frame altogether.
    p.x = static_cast<int>(random() % 80) - 30;
    p.y = static_cast<int>(random() % 80) - 30;
    p.flipHorizontal = random() % 2;
    p.flipVertical = random() % 2;
    p.rotate = random() % 2;
    if (random() % 4 == 0) p.extra1 = static_cast<int>(random() % 256);
    return p;
}

V2File RandomFile(std::mt19937& random) {
    V2File f;
    f.width = 8 * (1 + static_cast<int>(random() % 8));
    f.height = 8 * (1 + static_cast<int>(random() % 8));
    f.layerCount = static_cast<int>(random() % 4);
    f.invertAll = static_cast<int>(random() % 3);
    f.perFrameDelays = random() % 2;
    if (random() % 10 == 0) f.coding = 0;  // definitions stay blank, patches still decode
    // Grows in step with f.entries: pictures[i] belongs to the entry numbered i + 1. Both branches
    // below must push to both vectors, or later references would start from the wrong picture.
    std::vector<V2Picture> pictures;  // the picture each entry shows
    const int entries = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < entries; ++i) {
        const bool keep = random() % 2;
        // The first entry has to be a definition: there is nothing earlier to refer to, and
        // random() % i would divide by zero.
        if (i == 0 || random() % 3 != 0) {
            const V2Picture picture =
                RandomPicture(random, 1 + static_cast<int>(random() % 4), 1 + static_cast<int>(random() % 4));
            V2Entry e = ZamV2Definition(picture, static_cast<V2Cover>(random() % 3), keep);
            e.coverValue = static_cast<int>(random() % 256);
            f.entries.push_back(e);
            pictures.push_back(picture);
            continue;
        }
        // A reference to an earlier entry that changes some of its blocks.
        const int target = static_cast<int>(random() % i);
        // A copy, because the writer below needs the target's picture both before and after the
        // change. The target may itself be a reference, so chains of references occur.
        V2Picture to = pictures[static_cast<std::size_t>(target)];
        const V2Picture overlay = RandomPicture(random, to.blocksWide, to.blocksHigh);
        const int bx = static_cast<int>(random() % to.blocksWide), by = static_cast<int>(random() % to.blocksHigh);
        // Copies the overlay from block (bx, by) rightwards and down. The draw in the inner
        // condition ends a row with a chance of one in eight before each pixel, so the changed
        // area has a ragged right edge and some rows stay as they were.
        for (int y = by * 8; y < to.height(); ++y)
            for (int x = bx * 8; x < to.width() && random() % 8 != 0; ++x) to.set(x, y, overlay.at(x, y));
        f.entries.push_back(ZamV2Becoming(target + 1, pictures[static_cast<std::size_t>(target)], to, keep));
        pictures.push_back(to);
    }
    const int frames = 1 + static_cast<int>(random() % 5);
    for (int k = 0; k < frames; ++k) {
        V2Frame frame;
        frame.invertFrame = random() % 2;
        // Half the frames keep the default background; the others take 0 to 5, which goes beyond
        // the pixel values 0 to 3.
        if (random() % 2) frame.background = static_cast<int>(random() % 6);
        const int placements = static_cast<int>(random() % 6);
        for (int j = 0; j < placements; ++j) frame.placements.push_back(RandomPlacement(random, entries, f.layerCount));
        frame.delay = static_cast<int>(random() % 256);
        f.frames.push_back(frame);
    }
    return f;
}

TEST(ZamV2RoundTrip, RandomFilesDecodeAsTheReferenceComposes) {
    std::mt19937 random(23);
    for (int trial = 0; trial < 1500; ++trial) {
        const V2File f = RandomFile(random);
        // Checks the generator first: a file the reference rejects stops the test here instead of
        // looking like a decoder error.
        ASSERT_TRUE(ZamV2ReferenceAccepted(f)) << trial;
        const auto expected = ZamV2ReferenceFrames(f);
        ASSERT_TRUE(expected.has_value()) << trial;
        const DecodedFile d = DecodeWhole(ZamV2Write(f));
        ASSERT_EQ(d.headerResult, 1) << trial;
        ASSERT_EQ(d.frameCount, static_cast<int>(f.frames.size())) << trial;
        // Each frame is given a delay, but the delays are compared only when the file is set to
        // have one per frame.
        if (f.perFrameDelays) {
            for (std::size_t k = 0; k < f.frames.size(); ++k) EXPECT_EQ(d.delays[k], f.frames[k].delay) << trial;
        }
        for (std::size_t k = 0; k < f.frames.size(); ++k) {
            const auto& want = (*expected)[k];
            ASSERT_TRUE(want.has_value()) << trial;
            // The frame count checked above is separate from the frames actually decoded, so this
            // guards the indexing below.
            ASSERT_LT(k, d.frames.size()) << trial;
            ASSERT_EQ(d.frames[k], *want) << "trial " << trial << " frame " << k;
        }
    }
}

bool IsVersionTwo(const std::vector<std::uint8_t>& file) {
    // The version is the top five bits of byte 3: 0xE8 to 0xEF give 29. Files too short to have
    // that byte get -1, which matches none.
    const int v = file.size() > 3 ? file[3] >> 3 : -1;
    return file.size() > 3 && file[0] == 'Z' && (v == 0 || v == 29 || v == 30);
}

TEST(ZamV2RoundTrip, SamplesCutShortFailCleanly) {
    int samples = 0;
    for (const auto& path : SampleFiles()) {
        const auto file = ReadFileBytes(path);
        if (!IsVersionTwo(file)) continue;
        ++samples;
        const DecodedFile whole = DecodeWhole(file);
        ASSERT_EQ(whole.failedFrame, -1) << path;
        ASSERT_EQ(static_cast<int>(whole.frames.size()), whole.frameCount) << path;
        // Every proper prefix, the empty one included, must fail in the header or at a frame. A
        // sample with unused bytes at its end would therefore not pass.
        for (std::size_t n = 0; n < file.size(); ++n) {
            const DecodedFile d = DecodeWhole(std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<long>(n)));
            EXPECT_TRUE(d.headerResult == 0 || d.failedFrame >= 0) << path << " cut to " << n;
        }
    }
    // Without this the test would pass having checked nothing if no sample were of this version.
    EXPECT_GT(samples, 0);
}

TEST(ZamV2RoundTrip, DamagedFilesNeverWritePastTheFrame) {
    // Random files with random bytes changed: whatever they decode to, no
    // frame writes past its width x height x 2 bits (sanitizers watch the rest).
    std::mt19937 random(24);
    // The frame buffer has room for 256 x 256 pixels at four a byte, 16,384 bytes, plus 64 guard
    // bytes.
    static std::uint8_t work1[65536], work2[34000], frame[16384 + 64];
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<std::uint8_t> file = ZamV2Write(RandomFile(random));
        const int damage = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < damage; ++i) file[random() % file.size()] = static_cast<std::uint8_t>(random());
        int n = 0, w = 0, h = 0, v = 0, bpp = 0, once = 0, delays[256];
        // A header refused because of the damage is an accepted outcome. Once it is accepted, the
        // size it gives goes to DecodeInit, and DecodePrepare must then succeed.
        if (DecodeReadHeader(file.data(), file.size(), &n, &w, &h, &v, delays, 256, &bpp, &once) != 1) continue;
        ASSERT_EQ(bpp, 2);
        DecodeInit(work1, sizeof work1, work2, sizeof work2, w, h);
        ASSERT_EQ(DecodePrepare(file.data(), file.size()), 1);
        const std::size_t bytes = static_cast<std::size_t>(w) * h / 4;
        // Damage can change the frame count, so at most 20 frames are tried; the generator itself
        // makes no more than 5.
        for (int k = 0; k < n && k < 20; ++k) {
            // Refilled before each frame, guard included. An 8 x 8 frame takes 16 bytes, so bytes
            // 16 to 79 must still hold 0xA5 afterwards.
            std::memset(frame, 0xA5, bytes + 64);
            if (DecodeFrame(file.data(), file.size(), frame, bytes, k) == 0) break;
            for (std::size_t i = bytes; i < bytes + 64; ++i) ASSERT_EQ(frame[i], 0xA5) << trial;
        }
    }
}

}  // namespace
}  // namespace zamtest
