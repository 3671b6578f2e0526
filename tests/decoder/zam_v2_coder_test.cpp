// The adaptive run-length code on hand-worked bit strings: runs growing from
// zero bits, all-one bits, the clearing after 32 code words, Gray codes, byte
// alignment; and any bytes at all decoding without fault.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "zam/zam_v2_coder.h"
#include "zam_v2_bytes.h"

namespace zamtest {
namespace {

// Bytes of a string of '0' and '1', padded with 0 bits.
Bytes BitsOf(const std::string& bits) {
    Bytes out((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') out[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    return out;
}

// A decoded 8-pixel-wide image as rows of digits 0..3.
std::string Row(const std::uint8_t* decoded, int y, int w = 8) {
    std::string row;
    for (int x = 0; x < w; ++x)
        row += static_cast<char>('0' + ((decoded[y * (w / 4) + x / 4] >> (6 - 2 * (x % 4))) & 3));
    return row;
}

// The rows expected when the pixels set in `plane` take `value`, the others 0.
std::string Scaled(const char* plane, int value) {
    std::string row(plane);
    for (char& c : row) c = c == '1' ? static_cast<char>('0' + value) : '0';
    return row;
}

TEST(ZamV2Coder, ZeroBitsAreRunsOfGrowingLength) {
    DecodeError error{};
    // Seven code words of one 0 bit per plane: runs of 1, 2, 4, ... 64.
    const Bytes coded = kV2ZeroImage;
    ZamBitReader reader;
    ZamBitsStart(reader, coded.data(), coded.size(), 0);
    std::uint8_t decoded[16] = {};
    ASSERT_TRUE(ZamV2DecodeBitPlane(error, reader, 0, 8, 8, decoded));
    EXPECT_EQ(reader.bitPos, 7u);
    ASSERT_TRUE(ZamV2DecodeBitPlane(error, reader, 1, 8, 8, decoded));
    EXPECT_EQ(reader.bitPos, 14u);
    for (std::uint8_t b : decoded) EXPECT_EQ(b, 0);

    // A 128 x 128 plane takes 15 code words (1 + 2 + ... + 8192 = 16383 and one more).
    const Bytes big{0, 0, 0, 0};
    static std::uint8_t image[4096];
    ZamBitsStart(reader, big.data(), big.size(), 0);
    ASSERT_TRUE(ZamV2DecodeCoded(error, reader, 128, 128, image, sizeof image));
    EXPECT_EQ(reader.bitPos, 32u);  // 30 bits, then the byte boundary
}

TEST(ZamV2Coder, SixteenBytesOfOnesUseExactlyTheirBits) {
    DecodeError error{};
    const Bytes coded(16, 0xFF);
    std::uint8_t decoded[16];
    ZamBitReader reader;
    ZamBitsStart(reader, coded.data(), coded.size(), 0);
    ASSERT_TRUE(ZamV2DecodeCoded(error, reader, 8, 8, decoded, sizeof decoded));
    EXPECT_EQ(reader.bitPos, 128u);
    // Both planes alike: Gray code 11, value 2.
    for (int y = 0; y < 8; ++y) EXPECT_EQ(Row(decoded, y), Scaled(kAllOnesPlane[y], 2)) << y;

    ZamBitsStart(reader, coded.data(), coded.size() - 1, 0);
    EXPECT_FALSE(ZamV2DecodeCoded(error, reader, 8, 8, decoded, sizeof decoded));
    EXPECT_EQ(error.code, ZAM_ERROR_TRUNCATED);
    EXPECT_EQ(error.offset, 15);  // the code word that is cut off begins at the cut
}

TEST(ZamV2Coder, GrayCodesDecodeToValues) {
    DecodeError error{};
    // Plane 0 carries the high bit of the Gray code, plane 1 the low one;
    // seven 0 bits are an all-zero plane, 64 ones the plane above.
    const std::string zeros(7, '0'), ones(64, '1');
    struct Case {
        std::string bits;
        int value;  // of the pixels set in the all-ones plane
    };
    for (const Case& c : {Case{zeros + zeros, 0}, Case{zeros + ones, 1}, Case{ones + ones, 2}, Case{ones + zeros, 3}}) {
        const Bytes coded = BitsOf(c.bits);
        std::uint8_t decoded[16];
        ZamBitReader reader;
        ZamBitsStart(reader, coded.data(), coded.size(), 0);
        ASSERT_TRUE(ZamV2DecodeCoded(error, reader, 8, 8, decoded, sizeof decoded)) << c.value;
        EXPECT_EQ(reader.bitPos, coded.size() * 8) << c.value;
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(Row(decoded, y), c.value == 0 ? "00000000" : Scaled(kAllOnesPlane[y], c.value)) << c.value;
    }
}

TEST(ZamV2Coder, ThirtyTwoCodeWordsClearPendingRuns) {
    DecodeError error{};
    // "1000" then ones. Pixel (6, 0) has context 0 with k = 2 and reads 111:
    // a run of 3 that ends short. Its three predicted pixels are (6, 0),
    // (4, 2) and (0, 4); the closing misprediction is still pending when
    // the 33rd code word is due at pixel (4, 4), which clears it. So pixel
    // (7, 4), context 0 again, reads a new word 111 and is predicted (1),
    // where the pending run would have given a mispredicted 0 and read
    // nothing: 63 bits in all, not 62.
    const Bytes coded = BitsOf("1000" + std::string(100, '1'));
    const char* const expected[8] = {
        "10101011", "11100101", "11001110", "00111100", "10110101", "01000111", "10110011", "10000110",
    };
    std::uint8_t decoded[16] = {};
    ZamBitReader reader;
    ZamBitsStart(reader, coded.data(), coded.size(), 0);
    ASSERT_TRUE(ZamV2DecodeBitPlane(error, reader, 0, 8, 8, decoded));
    EXPECT_EQ(reader.bitPos, 63u);
    for (int y = 0; y < 8; ++y) EXPECT_EQ(Row(decoded, y), Scaled(expected[y], 2)) << y;
}

TEST(ZamV2Coder, PlaneOneFillsTheLowBits) {
    DecodeError error{};
    const Bytes coded(8, 0xFF);
    std::uint8_t decoded[16] = {};
    ZamBitReader reader;
    ZamBitsStart(reader, coded.data(), coded.size(), 0);
    ASSERT_TRUE(ZamV2DecodeBitPlane(error, reader, 1, 8, 8, decoded));
    for (int y = 0; y < 8; ++y) EXPECT_EQ(Row(decoded, y), Scaled(kAllOnesPlane[y], 1)) << y;
}

TEST(ZamV2Coder, AnyBytesDecodeWithinTheirBounds) {
    DecodeError error{};
    // Every bit string is some picture: random data decodes when there is
    // enough of it, fails cleanly when it ends early, and never writes past
    // the image (the guard bytes after it stay).
    std::mt19937 random(4);
    for (int trial = 0; trial < 2000; ++trial) {
        const int w = 8 * (1 + static_cast<int>(random() % 16)), h = 8 * (1 + static_cast<int>(random() % 16));
        Bytes coded(random() % 2000);
        const int density = static_cast<int>(random() % 4);  // runs of zeros, ones, or noise
        for (auto& b : coded)
            b = density == 0 ? static_cast<std::uint8_t>(random() & random() & random())
                : density == 1 ? static_cast<std::uint8_t>(random() | random())
                               : static_cast<std::uint8_t>(random());
        static std::uint8_t decoded[4096 + 64];
        std::fill(std::begin(decoded), std::end(decoded), 0xA5);
        ZamBitReader reader;
        ZamBitsStart(reader, coded.data(), coded.size(), 0);
        const std::size_t bytes = static_cast<std::size_t>(w) * h / 4;
        if (ZamV2DecodeCoded(error, reader, w, h, decoded, bytes)) {
            EXPECT_LE(reader.bitPos, coded.size() * 8);
        }
        for (std::size_t i = bytes; i < sizeof decoded; ++i) ASSERT_EQ(decoded[i], 0xA5) << trial;
    }
}

TEST(ZamV2Coder, ImageLargerThanItsBufferFails) {
    DecodeError error{};
    std::uint8_t decoded[15];
    ZamBitReader reader;
    ZamBitsStart(reader, kV2ZeroImage.data(), kV2ZeroImage.size(), 0);
    EXPECT_FALSE(ZamV2DecodeCoded(error, reader, 8, 8, decoded, sizeof decoded));
    EXPECT_EQ(error.code, ZAM_ERROR_WORK_BUFFER_SMALL);
}

}  // namespace
}  // namespace zamtest
