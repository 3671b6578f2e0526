/*
 * Tests the version-1 header parser on its own, against hand-packed bits, against the test writer
 * and against headers it has to refuse. Each test builds the bytes, hands them to ReadV1 with a
 * fresh decoder state, and then looks at the fields or the error left in that state. The fields
 * follow the magic without byte alignment, so a wrong width for one of them shifts those behind
 * it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "zam/zam_header.h"
#include "zam/zam_state.h"
#include "zam_v1_writer.h"

namespace zamtest {
namespace {

// The magic takes offsets 0 to 2, so packed byte i ends up at file offset 3 + i. The error offsets
// expected below count from the start of the file.
std::vector<std::uint8_t> WithHeaderBytes(std::initializer_list<std::uint8_t> packed) {
    std::vector<std::uint8_t> file(packed);
    file.insert(file.begin(), {'Z', 'A', 'M'});
    return file;
}

// Reads the header into zam.header; the state is the caller's.
const std::uint8_t* ReadV1(ZamDecoderState& zam, const std::vector<std::uint8_t>& file) {
    // The bit reader is local and dropped on return; the tests need just the returned pointer,
    // which is null on refusal.
    ZamBitReader reader;
    return ZamV1ReadHeader(zam, file.data(), file.size(), reader);
}

TEST(ZamV1Header, FieldsInBitOrder) {
    // 00010 10101 01100 1000 1 00011 101 1 1001 011 1 111
    const auto file = WithHeaderBytes({0x15, 0x59, 0x11, 0xDC, 0xBF});
    ZamDecoderState zam{};
    const ZamHeader& zamHeader = zam.header;
    // Three magic bytes plus 40 bits make 8 bytes: the fields take 37 bits, and the last three
    // fill up the byte.
    ASSERT_EQ(ReadV1(zam, file), file.data() + 8);
    EXPECT_EQ(zamHeader.frameCount, 2);
    EXPECT_EQ(zamHeader.reserved1, 0x15);
    EXPECT_EQ(zamHeader.widthBlocks, 12);
    EXPECT_EQ(zamHeader.heightBlocks, 8);
    EXPECT_EQ(zamHeader.invertAll, 1);
    // The count is stored less one: field 00011 is 3 and means 4 images.
    EXPECT_EQ(zamHeader.imageCount, 4);
    EXPECT_EQ(zamHeader.updateNumberBits, 5);
    EXPECT_EQ(zamHeader.delay, 9);
    EXPECT_EQ(zamHeader.layerCount, 3);
    EXPECT_EQ(zamHeader.playOnce, 1);
}

TEST(ZamV1Header, WriterAgreesWithReader) {
    V1File f;
    // Width, height, update bits, delay and layer count are at the largest value their fields
    // hold, so a field cut by one bit would show.
    f.reserved1 = 21;
    f.widthBlocks = 31;
    f.heightBlocks = 15;
    f.invertAll = true;
    f.updateNumberBits = 7;
    f.delay = 15;
    f.layerCount = 7;
    // The header takes both counts from the sizes of these lists, so default elements will do. 20
    // is also the largest image count accepted.
    f.entries.resize(20);
    f.frames.resize(20);
    BitWriter out;
    ZamV1PutHeader(out, f);
    ZamDecoderState zam{};
    const ZamHeader& zamHeader = zam.header;
    ASSERT_NE(ReadV1(zam, out.bytes()), nullptr);
    EXPECT_EQ(zamHeader.frameCount, 20);
    EXPECT_EQ(zamHeader.imageCount, 20);
    EXPECT_EQ(zamHeader.reserved1, 21);
    EXPECT_EQ(zamHeader.widthBlocks, 31);
    EXPECT_EQ(zamHeader.heightBlocks, 15);
    EXPECT_EQ(zamHeader.updateNumberBits, 7);
    EXPECT_EQ(zamHeader.delay, 15);
    EXPECT_EQ(zamHeader.layerCount, 7);
    EXPECT_EQ(zamHeader.playOnce, 0);
}

TEST(ZamV1Header, Refusals) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        int cause;  // ZAM_OK: accepted
        // Byte in which the offending field begins, or -1 without an error. The height gives 4,
        // not 5, because the first of its four bits is the last bit of byte 4.
        long long offset;
    };
    // Base header: 1 frame, width 1, height 1, one image.
    //   00001 00000 00001 0001 0 00000 000 0 0001 001 0 000
    const Case cases[] = {
        {"plain", WithHeaderBytes({0x08, 0x02, 0x20, 0x00, 0x90}), ZAM_OK, -1},
        {"frame count 0", WithHeaderBytes({0x00, 0x02, 0x20, 0x00, 0x90}), ZAM_ERROR_FRAME_COUNT, 3},
        {"width 0", WithHeaderBytes({0x08, 0x00, 0x20, 0x00, 0x90}), ZAM_ERROR_FRAME_SIZE, 4},
        {"height 0", WithHeaderBytes({0x08, 0x02, 0x00, 0x00, 0x90}), ZAM_ERROR_FRAME_SIZE, 4},
        // image-count field 19 gives 20 images; 20 is refused
        {"image count 20", WithHeaderBytes({0x08, 0x02, 0x29, 0x80, 0x90}), ZAM_OK, -1},
        {"image count 21", WithHeaderBytes({0x08, 0x02, 0x2A, 0x00, 0x90}), ZAM_ERROR_IMAGE_COUNT, 5},
        // the delay field begins in byte 6 and would end in byte 7
        {"cut inside the header", WithHeaderBytes({0x08, 0x02, 0x20, 0x00}), ZAM_ERROR_TRUNCATED, 6},
        {"wrong magic", {'Z', 'A', 'N', 0x08, 0x02, 0x20, 0x00, 0x90}, ZAM_ERROR_UNKNOWN_FORMAT, 0},
    };
    for (const Case& c : cases) {
        ZamDecoderState zam{};
        // Accepted cases expect ZAM_OK with offset -1, so the error is put into its cleared state
        // before reading.
        DecodeClearError(zam.error);
        EXPECT_EQ(ReadV1(zam, c.file) != nullptr, c.cause == ZAM_OK) << c.what;
        EXPECT_EQ(zam.error.code, c.cause) << c.what;
        EXPECT_EQ(zam.error.offset, c.offset) << c.what;
    }
}

}  // namespace
}  // namespace zamtest
