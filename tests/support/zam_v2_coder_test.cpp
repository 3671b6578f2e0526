// The adaptive run-length image code: hand-computed streams through the plain
// reference decoder, and the encoder checked against that decoder on
// thousands of pictures.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "zam_v2_reference.h"
#include "zam_v2_writer.h"

namespace zamtest {
namespace {

std::string BitsOf(const BitWriter& out) {
    std::string bits;
    for (std::size_t i = 0; i < out.bitCount(); ++i) bits += (out.bytes()[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return bits;
}

V2Picture Drawn(int blocksWide, int blocksHigh, const std::function<int(int, int)>& value) {
    V2Picture picture = ZamV2BlankPicture(blocksWide, blocksHigh);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) picture.set(x, y, std::uint8_t(value(x, y)));
    }
    return picture;
}

void ExpectRoundTrip(const V2Picture& picture, const std::string& what) {
    const std::vector<std::uint8_t> coded = ZamV2EncodeImage(picture);
    const V2ImageDecoding decoded = ZamV2ReferenceDecodeImage(coded, picture.blocksWide, picture.blocksHigh);
    ASSERT_EQ(decoded.picture, picture) << what;
    // The code ends exactly where the decoder stops reading: no bit is missing
    // and no byte is left over.
    ASSERT_FALSE(decoded.pastEnd) << what;
    ASSERT_EQ(decoded.bytesUsed, coded.size()) << what;
}

TEST(ZamV2Encoder, TwoZeroBytesAreAnAllZeroImageOfSevenCodeWordsAPlane) {
    const std::vector<std::uint8_t> coded = {0x00, 0x00};
    const V2ImageDecoding decoded = ZamV2ReferenceDecodeImage(coded, 1, 1);
    EXPECT_EQ(decoded.picture, ZamV2BlankPicture(1, 1));
    // Runs of 1, 2, 4, 8, 16, 32 and 64, the last only partly used: 7 bits a plane.
    EXPECT_EQ(decoded.codeWords[0], 7);
    EXPECT_EQ(decoded.codeWords[1], 7);
    EXPECT_EQ(decoded.bytesUsed, 2u);
    EXPECT_FALSE(decoded.pastEnd);

    EXPECT_EQ(ZamV2EncodeImage(ZamV2BlankPicture(1, 1)), coded);
    BitWriter plane;
    EXPECT_EQ(ZamV2EncodeBitPlane(plane, std::vector<std::uint8_t>(64, 0), 8, 8), 7);
    EXPECT_EQ(BitsOf(plane), "0000000");
}

TEST(ZamV2Encoder, SixteenFFBytesUseExactlyOneBitAPixel) {
    // Every code word is a lone 1 at parameter 0: a mispredicted pixel, which
    // inverts its context's prediction, so every context alternates 1, 0, 1...
    const std::vector<std::uint8_t> coded(16, 0xFF);
    std::size_t position = 0;
    const V2PlaneDecoding plane = ZamV2ReferenceDecodeBitPlane(coded, position, 8, 8);
    EXPECT_EQ(position, 64u);
    EXPECT_EQ(plane.codeWords, 64);
    // Row 0: contexts 0, 1, 1, 0, 0, 1, 1, 0 (only the left neighbour counts there).
    EXPECT_EQ(std::vector<std::uint8_t>(plane.bits.begin(), plane.bits.begin() + 8),
              (std::vector<std::uint8_t>{1, 1, 0, 0, 1, 1, 0, 0}));

    const V2ImageDecoding decoded = ZamV2ReferenceDecodeImage(coded, 1, 1);
    EXPECT_EQ(decoded.bytesUsed, 16u);
    EXPECT_FALSE(decoded.pastEnd);
    // The same decisions are forced on the encoder: it writes the same bits.
    EXPECT_EQ(ZamV2EncodeImage(decoded.picture), coded);
}

TEST(ZamV2Encoder, CodeWordsCarryPBitsOrStandForAFullRun) {
    // 8 x 1 plane 0 0 0 0 0 0 1 0: runs of 1 (k 0 -> 1), 2 (k -> 2), then at
    // k 2 a run of 3 ended by the mispredicted 1: code 1 + "11"; k drops to 1.
    // The last pixel has context 1 (left neighbour 1), still at k 0 and
    // predicted 0: a full run, code 0.
    BitWriter out;
    EXPECT_EQ(ZamV2EncodeBitPlane(out, {0, 0, 0, 0, 0, 0, 1, 0}, 8, 1), 4);
    EXPECT_EQ(BitsOf(out), "0" "0" "111" "0");

    std::size_t position = 0;
    const V2PlaneDecoding plane = ZamV2ReferenceDecodeBitPlane(out.bytes(), position, 8, 1);
    EXPECT_EQ(plane.bits, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(position, 6u);
}

TEST(ZamV2Encoder, GrayCodesOfTheFourValues) {
    // Values 0, 1, 2, 3 are Gray codes 00, 01, 11, 10 (plane 0 first).
    const V2Picture picture = Drawn(1, 1, [](int x, int) { return x % 4; });
    const std::vector<std::uint8_t> high = ZamV2GrayPlane(picture, 0);
    const std::vector<std::uint8_t> low = ZamV2GrayPlane(picture, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(high.begin(), high.begin() + 4), (std::vector<std::uint8_t>{0, 0, 1, 1}));
    EXPECT_EQ(std::vector<std::uint8_t>(low.begin(), low.begin() + 4), (std::vector<std::uint8_t>{0, 1, 1, 0}));
    ExpectRoundTrip(picture, "values 0..3");

    // A plane 1 of all ones under an all-zero plane 0 is an image of value 1.
    BitWriter out;
    ZamV2EncodeBitPlane(out, std::vector<std::uint8_t>(64, 0), 8, 8);
    ZamV2EncodeBitPlane(out, std::vector<std::uint8_t>(64, 1), 8, 8);
    EXPECT_EQ(ZamV2ReferenceDecodeImage(out.bytes(), 1, 1).picture, ZamV2BlankPicture(1, 1, 1));
}

TEST(ZamV2Encoder, PlanesFollowEachOtherWithoutAlignment) {
    // Plane 0 of all zeros takes 7 bits; plane 1 starts at bit 7, not bit 8.
    const V2Picture picture = ZamV2BlankPicture(1, 1, 1);
    const std::vector<std::uint8_t> coded = ZamV2EncodeImage(picture);
    std::size_t position = 0;
    ZamV2ReferenceDecodeBitPlane(coded, position, 8, 8);
    EXPECT_EQ(position, 7u);
    const V2PlaneDecoding low = ZamV2ReferenceDecodeBitPlane(coded, position, 8, 8);
    EXPECT_EQ(low.bits, std::vector<std::uint8_t>(64, 1));
    EXPECT_EQ(coded.size(), (position + 7) / 8);
}

TEST(ZamV2Encoder, TheThirtyThirdCodeWordDropsThePendingRuns) {
    // A 32 x 3 plane.
    // Row 0, all 1: two mispredictions at parameter 0 (contexts 0 and 1),
    // then in context 1 full runs of 1, 2, 4 and 8 and a run of 16 of which
    // 15 pixels are used: 7 code words, a run left pending at parameter 4.
    // Row 1, under all ones: contexts 2, 6 and 7 at parameter 0, every pixel
    // mispredicted: 32 code words "1". The 33rd, at x 25, first clears all
    // runs, the pending one included.
    // Row 2: (6, 2) is the first pixel of context 1 (parameter 4) again. Its
    // run is gone, so it reads a fresh code word, 1 0000, a misprediction: 0.
    // Had the run been kept, the pixel would have been predicted: 1.
    const std::vector<std::string> rows = {
        "11111111111111111111111111111111",
        "11011001100110011001100110011001",
        "11111100000000000000000000000000",
    };
    std::vector<std::uint8_t> bits;
    for (const std::string& row : rows) {
        for (char c : row) bits.push_back(c == '1' ? 1 : 0);
    }
    BitWriter out;
    ZamV2EncodeBitPlane(out, bits, 32, 3);
    const std::string code = BitsOf(out);
    EXPECT_EQ(code.substr(0, 39), "1100000" + std::string(32, '1'));
    // (0..5, 2): contexts 2, 7, 5, 3, 7, 5 give 0 1 1 1 0 0; then (6, 2).
    EXPECT_EQ(code.substr(39, 11), "011100" "10000");

    std::size_t position = 0;
    const V2PlaneDecoding plane = ZamV2ReferenceDecodeBitPlane(out.bytes(), position, 32, 3);
    EXPECT_EQ(plane.bits, bits);
    EXPECT_GE(plane.clearings, 1);
    EXPECT_EQ(position, out.bitCount());
}

TEST(ZamV2Encoder, LongPlanesClearTheirRunsEveryThirtyTwoCodeWords) {
    // Noise needs hundreds of code words a plane, with runs of several
    // parameter values pending when the limit strikes; the encoder must end
    // them there, or the pixels after the clearing come out wrong.
    std::mt19937 random(7);
    for (int trial = 0; trial < 50; ++trial) {
        const V2Picture picture = Drawn(4, 4, [&](int, int) { return int(random() % 4); });
        const std::vector<std::uint8_t> coded = ZamV2EncodeImage(picture);
        std::size_t position = 0;
        const V2PlaneDecoding high = ZamV2ReferenceDecodeBitPlane(coded, position, 32, 32);
        EXPECT_GT(high.codeWords, 32);
        EXPECT_EQ(high.clearings, (high.codeWords - 1) / 32);
        ExpectRoundTrip(picture, "noise " + std::to_string(trial));
    }
}

// Pictures of every character the samples and tests draw: noise, flat areas,
// stripes, sparse dots, gradients, blocks of flat colour.
V2Picture RandomPicture(std::mt19937& random, int kind, int blocksWide, int blocksHigh) {
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const int a = pick(4);
    const int b = pick(4);
    const int period = 1 + pick(12);
    const int density = 1 + pick(200);
    switch (kind) {
        case 0: return Drawn(blocksWide, blocksHigh, [&](int, int) { return pick(4); });
        case 1: return ZamV2BlankPicture(blocksWide, blocksHigh, std::uint8_t(a));
        case 2: return Drawn(blocksWide, blocksHigh, [&](int x, int) { return x / period % 2 ? a : b; });
        case 3: return Drawn(blocksWide, blocksHigh, [&](int, int y) { return y / period % 2 ? a : b; });
        case 4: return Drawn(blocksWide, blocksHigh, [&](int x, int y) { return (x + y) / period % 4; });
        case 5: return Drawn(blocksWide, blocksHigh, [&](int, int) { return pick(density) == 0 ? pick(4) : a; });
        case 6: return Drawn(blocksWide, blocksHigh, [&](int x, int y) { return (x * 4 / (blocksWide * 8) + y) % 4; });
        case 7: {
            std::vector<int> flat(std::size_t(blocksWide) * blocksHigh);
            for (int& value : flat) value = pick(4);
            return Drawn(blocksWide, blocksHigh,
                         [&](int x, int y) { return flat[std::size_t(y / 8) * blocksWide + x / 8]; });
        }
        default: {
            // Mostly flat with noisy patches: long runs that end at odd places.
            return Drawn(blocksWide, blocksHigh, [&](int x, int y) {
                return ((x / 8 + y / 8) % 3 == 0) ? pick(4) : ((x / 16) % 2 ? a : b);
            });
        }
    }
}

TEST(ZamV2Encoder, ThousandsOfRandomPicturesDecodeBackExactly) {
    std::mt19937 random(2026);
    int count = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const int kind = trial % 9;
        // Every size of the decodable images, and a few wider ones (the plane
        // rows hold up to 256 pixels).
        const int blocksWide = trial % 97 == 0 ? 32 : 1 + int(random() % 16);
        const int blocksHigh = 1 + int(random() % 16);
        const V2Picture picture = RandomPicture(random, kind, blocksWide, blocksHigh);
        ExpectRoundTrip(picture, "trial " + std::to_string(trial) + " kind " + std::to_string(kind) + " size " +
                                     std::to_string(blocksWide) + "x" + std::to_string(blocksHigh));
        if (HasFatalFailure()) return;
        ++count;
    }
    EXPECT_EQ(count, 4000);
}

TEST(ZamV2Encoder, AnyBitStringDecodesAndItsPictureEncodesBack) {
    // Random bytes are some picture; whatever it is, the encoder reproduces it.
    std::mt19937 random(99);
    for (int trial = 0; trial < 500; ++trial) {
        const int blocksWide = 1 + int(random() % 16);
        const int blocksHigh = 1 + int(random() % 16);
        std::vector<std::uint8_t> bytes(1 + random() % 600);
        for (std::uint8_t& byte : bytes) byte = std::uint8_t(random());
        const V2ImageDecoding decoded = ZamV2ReferenceDecodeImage(bytes, blocksWide, blocksHigh);
        ExpectRoundTrip(decoded.picture, "random bytes " + std::to_string(trial));
        if (HasFatalFailure()) return;
    }
}

TEST(ZamV2Encoder, FlatAreasCostFewBits) {
    // Runs grow: a flat 128 x 128 image must not take a bit per pixel.
    EXPECT_LT(ZamV2EncodeImage(ZamV2BlankPicture(16, 16, 2)).size(), 16u);
    const V2Picture stripes = Drawn(16, 16, [](int x, int) { return x / 32; });
    EXPECT_LT(ZamV2EncodeImage(stripes).size(), 256u);
}

TEST(ZamV2Encoder, EncoderRefusesWhatIsNoPicture) {
    V2Picture bad = ZamV2BlankPicture(1, 1);
    bad.pixels[5] = 4;
    EXPECT_THROW(ZamV2EncodeImage(bad), std::invalid_argument);
    bad.pixels.pop_back();
    EXPECT_THROW(ZamV2EncodeImage(bad), std::invalid_argument);
    BitWriter out;
    EXPECT_THROW(ZamV2EncodeBitPlane(out, std::vector<std::uint8_t>(10, 0), 8, 8), std::invalid_argument);
}

}  // namespace
}  // namespace zamtest
