// Damaged "ZAM" files through the C interface on a decoder object of our own:
// the last error names the cause, the operation, the frame and the byte.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include <zamdecoder/zamdecoder.h>

#include "zam_v1_writer.h"
#include "zam_v2_writer.h"

namespace zamtest {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kEveryFrame = -1;

// Header, init, prepare, then frame `index` (or every frame) into a frame
// buffer of frameBufferSize bytes; the last error of the first failure, or
// of the last success.
zam_error_info DecodeOnOwnDecoder(const Bytes& file, std::size_t frameBufferSize, int index) {
    std::vector<std::max_align_t> storage(zam_decoder_size() / sizeof(std::max_align_t) + 1);
    zam_decoder* d = zam_decoder_init(storage.data(), storage.size() * sizeof(std::max_align_t));
    EXPECT_NE(d, nullptr);
    static std::uint8_t work1[ZAM_WORK_BUFFER1_SIZE], work2[ZAM_WORK_BUFFER2_SIZE];
    std::vector<std::uint8_t> frame(frameBufferSize);
    int delays[ZAM_DELAYS_CAPACITY];
    int frameCount = 0, width = 0, height = 0, variableDelay = 0, bpp = 0, playOnce = 0;
    zam_error_info info{};
    const auto failed = [&] {
        zam_last_error_info(d, &info);
        return info;
    };
    if (zam_read_header(d, file.data(), file.size(), &frameCount, &width, &height, &variableDelay,
                        delays, ZAM_DELAYS_CAPACITY, &bpp, &playOnce) != 1)
        return failed();
    zam_init(d, work1, sizeof work1, work2, sizeof work2, width, height);
    int prepared = 0;
    while ((prepared = zam_prepare(d, file.data(), file.size())) == 0) {
    }
    if (prepared < 0) return failed();
    for (int i = index == kEveryFrame ? 0 : index; i < (index == kEveryFrame ? frameCount : index + 1); ++i)
        if (zam_decode_frame(d, file.data(), file.size(), frame.data(), frame.size(), i) == 0)
            return failed();
    return failed();  // ZAM_OK after the last success
}

Bytes Cut(Bytes file, std::size_t size) {
    file.resize(size);
    return file;
}

Bytes WithByte(Bytes file, std::size_t offset, std::uint8_t value) {
    file[offset] = value;
    return file;
}

// Two frames of a 16 x 8 frame, one raw-coded 8 x 8 image drawn in both.
V1File V1Base() {
    V1File f;
    f.widthBlocks = 2;
    V1Picture picture = ZamV1BlankPicture(1, 1);
    picture.set(3, 4);
    f.entries = {V1Entry{true, picture, {BlockCoding::Raw}}};
    f.frames = {{false, {{0, 0, 0, 0}}}, {false, {{0, 0, 8, 0}}}};
    return f;
}

// Two frames of 64 x 64: a kept 16 x 16 definition in frame 0, a reference
// to it with patches in frame 1.
V2File V2Base() {
    V2File f;
    V2Picture picture = ZamV2BlankPicture(2, 2, 1);
    picture.set(5, 5, 3);
    V2Picture patched = picture;
    patched.set(12, 12, 2);
    f.entries = {ZamV2Definition(picture, V2Cover::Rectangle, true), ZamV2Becoming(1, picture, patched)};
    f.frames = {V2Frame{false, false, {}, {V2Placement{1}}}, V2Frame{false, false, {}, {V2Placement{2}}}};
    return f;
}

// Where the table's entries end: frame 0's list starts here.
std::size_t V2EntriesEnd(const V2File& f, std::size_t entries) {
    Bytes prefix;
    ZamV2PutHeader(prefix, f);
    for (std::size_t i = 0; i < entries; ++i) ZamV2PutEntry(prefix, f.entries[i]);
    return prefix.size();
}

TEST(ZamErrors, DamagedFilesNameTheirCause) {
    const Bytes v1 = ZamV1Write(V1Base());
    const V2File v2File = V2Base();
    const Bytes v2 = ZamV2Write(v2File);

    V1File v1Reference = V1Base();
    v1Reference.entries[0] = V1Entry{false};

    V2File v2NoImage = V2Base();
    v2NoImage.frames[0].placements[0].image = 3;  // of two

    V2File v2LaterReference = V2Base();
    v2LaterReference.entries[0] = V2Entry{};
    v2LaterReference.entries[0].reference = true;
    v2LaterReference.entries[0].refNumber = 2;

    // Block 3 to block 0 is no rectangle; frame 0 does not draw it.
    V2File v2BadPatch = V2Base();
    v2BadPatch.entries[1].patches = {V2Patch{3, 0, {}, Bytes{0, 0}}};
    const std::size_t v2BadPatchAt = V2EntriesEnd(v2BadPatch, 1) + 7;

    const std::size_t v2DefinitionData = 18 + 6;  // after keep, cover, sizes and length

    struct Case {
        const char* what;
        Bytes file;
        std::size_t frameBufferSize;
        int index;
        int error, stage, frame;
        long long offset;
    };
    const Case cases[] = {
        // Version 1. The image-count field starts in byte 5 and ends in byte 6.
        {"v1 cut header", Cut(v1, 6), 16, kEveryFrame, ZAM_ERROR_TRUNCATED, ZAM_STAGE_HEADER, -1, 5},
        {"v1 version byte 168", WithByte(v1, 3, 168), 16, kEveryFrame, ZAM_ERROR_VERSION,
         ZAM_STAGE_HEADER, -1, -1},
        // The raw block starts at bit 74; its second 16 bits begin in byte 11.
        {"v1 cut body", Cut(v1, 12), 16, kEveryFrame, ZAM_ERROR_TRUNCATED, ZAM_STAGE_FRAME, 0, 11},
        {"v1 entry 0 a reference", ZamV1Write(v1Reference), 16, kEveryFrame,
         ZAM_ERROR_IMAGE_REFERENCE, ZAM_STAGE_FRAME, 0, 8},
        {"v1 frame buffer too small", v1, 15, kEveryFrame, ZAM_ERROR_FRAME_BUFFER_SMALL,
         ZAM_STAGE_FRAME, 0, -1},
        {"v1 sound", v1, 16, kEveryFrame, ZAM_OK, ZAM_STAGE_NONE, -1, -1},

        // Version 2. The bytes 6..12 are read together.
        {"v2 cut header", Cut(v2, 10), 1024, kEveryFrame, ZAM_ERROR_TRUNCATED, ZAM_STAGE_HEADER, -1, 6},
        {"v2 eight bits per pixel", WithByte(v2, 15, 8), 1024, kEveryFrame, ZAM_ERROR_DEPTH,
         ZAM_STAGE_HEADER, -1, 15},
        {"v2 cut body", Cut(v2, v2DefinitionData + 1), 1024, kEveryFrame, ZAM_ERROR_TRUNCATED,
         ZAM_STAGE_FRAME, 0, static_cast<long long>(v2DefinitionData)},
        {"v2 reference to a later image", ZamV2Write(v2LaterReference), 1024, kEveryFrame,
         ZAM_ERROR_IMAGE_REFERENCE, ZAM_STAGE_FRAME, 0, 19},
        // The placement follows the list's flag and count bytes.
        {"v2 placement of no image", ZamV2Write(v2NoImage), 1024, kEveryFrame, ZAM_ERROR_PLACEMENT,
         ZAM_STAGE_FRAME, 0, static_cast<long long>(V2EntriesEnd(v2NoImage, 2) + 2)},
        {"v2 patch outside its image", ZamV2Write(v2BadPatch), 1024, kEveryFrame, ZAM_ERROR_PATCH,
         ZAM_STAGE_FRAME, 1, static_cast<long long>(v2BadPatchAt)},
        {"v2 frame index past the end", v2, 1024, 2, ZAM_ERROR_FRAME_INDEX, ZAM_STAGE_FRAME, 2, -1},
        {"v2 frame buffer too small", v2, 1023, kEveryFrame, ZAM_ERROR_FRAME_BUFFER_SMALL,
         ZAM_STAGE_FRAME, 0, -1},
        {"v2 sound", v2, 1024, kEveryFrame, ZAM_OK, ZAM_STAGE_NONE, -1, -1},
    };
    for (const Case& c : cases) {
        const zam_error_info info = DecodeOnOwnDecoder(c.file, c.frameBufferSize, c.index);
        EXPECT_EQ(info.error, c.error) << c.what << ": " << zam_error_text(info.error);
        EXPECT_EQ(info.stage, c.stage) << c.what;
        EXPECT_EQ(info.frame, c.frame) << c.what;
        EXPECT_EQ(info.offset, c.offset) << c.what;
        EXPECT_EQ(info.object, -1) << c.what;
        EXPECT_STRNE(zam_error_text(info.error), "unknown error") << c.what;
    }
}

}  // namespace
}  // namespace zamtest
