// Broken TAV streams decoded through the C interface on a decoder object in
// storage of our own: each failure leaves its cause, with the operation,
// frame, object and file offset where it was found.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <zamdecoder/zamdecoder.h>

#include "tav_deflate_writer.h"
#include "tav_range_encoder.h"
#include "tav_writer.h"

namespace zamtest {
namespace {

// Header, init, prepare, then the frames (all, or the one named), as the
// document does; the last error after the first operation that fails.
zam_error_info DecodeObjectInStorage(const TavBytes& file, int onlyFrame = -1) {
    // An array of max_align_t gives the decoder storage with the strictest ordinary alignment. The
    // division rounds down, so one more element makes sure the decoder's size is covered.
    std::vector<std::max_align_t> storage(zam_decoder_size() / sizeof(std::max_align_t) + 1);
    zam_decoder* d = zam_decoder_init(storage.data(), storage.size() * sizeof(std::max_align_t));
    // Static, so these buffers take no stack space and are reused by each call. They are not
    // cleared between cases.
    static std::uint8_t work1[ZAM_WORK_BUFFER1_SIZE], work2[ZAM_WORK_BUFFER2_SIZE], frame[ZAM_FRAME_BUFFER_SIZE];
    zam_error_info info{};
    int frames = 0, width = 0, height = 0, variableDelay = 0, depth = 0, playOnce = 0, delays[ZAM_DELAYS_CAPACITY];
    // If the header fails, everything below is skipped and the error it left is the one returned.
    if (zam_read_header(d, file.data(), file.size(), &frames, &width, &height, &variableDelay, delays,
                        ZAM_DELAYS_CAPACITY, &depth, &playOnce) == 1) {
        zam_init(d, work1, sizeof work1, work2, sizeof work2, width, height);
        int prepared = 0;
        // A result of 0 means there is more to do. The limit on calls turns a decoder that never
        // finishes into a failed case instead of a hang.
        for (long calls = 0; prepared == 0 && calls < ZAM_PREPARE_CALL_LIMIT; ++calls)
            prepared = zam_prepare(d, file.data(), file.size());
        for (int i = 0; prepared == 1 && i < frames; ++i) {
            // A requested frame replaces the loop's index and is asked for once. It is not
            // compared with the frame count, so an index past the end reaches the decoder.
            const int index = onlyFrame >= 0 ? onlyFrame : i;
            // Stops at the first failure, so no later call can replace its error.
            if (zam_decode_frame(d, file.data(), file.size(), frame, sizeof frame, index) == 0 || onlyFrame >= 0)
                break;
        }
    }
    // The information is copied out before the storage that holds the decoder goes away.
    zam_last_error_info(d, &info);
    return info;
}

const TavBytes kRecords = TavJoin({TavImageRecord(16, 8, 8, 0), TavFramesRecord(1)});
const TavBytes kPixels(16 * 8, 7);

// The offset of a chunk's first data byte: past its header, the 7-byte
// object record and D.
int DataStart(int chunkOffset) { return chunkOffset + 3 + 7 + 2; }

// PNG data whose first IDAT chunk begins with a dynamic block of 287
// literal/length codes (HLIT 30), its CRC made right again.
TavBytes WithBadCodeLengths(TavBytes png) {
    const auto idat = std::search(png.begin(), png.end(), std::begin("IDAT"), std::begin("IDAT") + 4);
    // This is the index of the chunk's type field. The four-byte length lies just before it and
    // the data begins four bytes after.
    const auto type = static_cast<std::size_t>(idat - png.begin());
    const std::size_t length = static_cast<std::size_t>(png[type - 4]) << 24 | png[type - 3] << 16 | png[type - 2] << 8 |
                               png[type - 1];
    // The chunk data begins with the two-byte zlib header at type + 4, so type + 6 and type + 7
    // are the first two bytes of the deflate stream.
    png[type + 6] = 0x35;  // BFINAL 1, BTYPE 2, the low bits of HLIT 30
    png[type + 7] = 0x03;
    // A PNG checksum covers the type and the data but not the length. Without a new one the chunk
    // would fail its CRC, and the case would not reach the code lengths it is about.
    const uLong crc = crc32(0, png.data() + type, static_cast<uInt>(4 + length));
    for (int i = 0; i < 4; ++i) png[type + 4 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

TEST(TavErrors, EachBrokenStreamLeavesItsCause) {
    // In frame, object and the offsets, -1 means that the error has none. A case with equal
    // offsets demands one exact position.
    struct Case {
        std::string what;
        TavBytes file;
        int error, stage, frame, object;
        long long offsetFrom, offsetTo;  // where it was found, inclusive
        int onlyFrame = -1;
    };
    std::vector<Case> cases;
    // Returns a fresh writer holding just the header, so the objects of different cases begin at
    // the same offset and one value of at serves several of them.
    const auto headed = [] {
        TavWriter w;
        w.Header(kRecords);
        return w;
    };
    const TavBytes emptyFrame = TavFrameProgram(0, {});
    {
        TavWriter w = headed();
        // Must be taken before the object is added, because it is where the object's chunk will
        // start.
        const int at = w.Position();
        const TavBytes coded = TavRangeEncode(kPixels);
        TavBytes file = w.Object({.index = 3, .width = 16, .height = 8, .coding = 0}, coded).Frame(emptyFrame).End().Bytes();
        // Leaves five bytes of the object's data. The error is expected at the start of that data,
        // not at the place of the cut.
        file.resize(static_cast<std::size_t>(DataStart(at) + 5));
        cases.push_back({"cut inside an object's data", file, ZAM_ERROR_TRUNCATED, ZAM_STAGE_PREPARE, -1, 3,
                         DataStart(at), DataStart(at)});
        // The chunk structure stays correct, with a D two bytes shorter. Only the coded data runs
        // out early, so the error lies at the end of the data.
        TavBytes shortD = TavWriter(headed()).Object({.index = 4, .width = 16, .height = 8, .coding = 0},
                                                     TavBytes(coded.begin(), coded.end() - 2))
                              .Frame(emptyFrame).End().Bytes();
        const int D = static_cast<int>(coded.size()) - 2;
        cases.push_back({"range data ending before the image", shortD, ZAM_ERROR_RANGE_DATA, ZAM_STAGE_PREPARE, -1, 4,
                         DataStart(at) + D, DataStart(at) + D});
    }
    {
        const TavBytes file = headed().Frame(emptyFrame).Bytes();
        cases.push_back({"no end chunk", file, ZAM_ERROR_NO_END, ZAM_STAGE_PREPARE, -1, -1,
                         static_cast<long long>(file.size()), static_cast<long long>(file.size())});
    }
    {
        TavBytes records = TavJoin({kRecords, TavRecord(10, {0})});
        cases.push_back({"a delays record of one byte", TavWriter().Header(records).End().Bytes(), ZAM_ERROR_HEADER_RECORD,
                         ZAM_STAGE_HEADER, -1, -1, 12 + 17, 12 + 17});
    }
    {
        TavBytes zlib = DeflateZlib(kPixels.data(), kPixels.size(), {DeflateBlock::Stored});
        TavBytes badCheck = zlib, badAdler = zlib;
        // The two zlib header bytes read as one number must be a multiple of 31; flipping one bit
        // breaks that before anything is unpacked.
        badCheck[1] ^= 1;
        badAdler.back() ^= 1;
        TavWriter w = headed();
        const int at = w.Position();
        const TavBytes check = w.Object({.index = 5, .width = 16, .height = 8, .coding = 1}, badCheck)
                                   .Frame(emptyFrame).End().Bytes();
        cases.push_back({"deflate object with a wrong zlib check", check, ZAM_ERROR_ZLIB_CHECK, ZAM_STAGE_PREPARE, -1, 5,
                         DataStart(at), DataStart(at)});
        // The Adler-32 can be compared only after everything is unpacked, so its error is expected
        // at the end of the data, unlike the header check at the start.
        const int end = DataStart(at) + static_cast<int>(zlib.size());
        const TavBytes adler = TavWriter(headed()).Object({.index = 6, .width = 16, .height = 8, .coding = 1}, badAdler)
                                   .Frame(emptyFrame).End().Bytes();
        cases.push_back({"deflate object with a wrong Adler-32", adler, ZAM_ERROR_ADLER, ZAM_STAGE_PREPARE, -1, 6, end,
                         end});
    }
    {
        TavBytes png = TavPngObjectData(kPixels, 16);
        TavWriter w = headed();
        const int at = w.Position();
        TavBytes badCrc = png;
        // The PNG signature takes 8 bytes, then IHDR has 4 of length, 4 of type, 13 of data and 4
        // of CRC. Byte 32 is therefore the last of the CRC, and 33, the expected offset, is the
        // first byte after it.
        badCrc[32] ^= 1;  // the last byte of IHDR's CRC
        cases.push_back({"PNG object with a wrong IHDR CRC",
                         w.Object({.index = 2, .width = 16, .height = 8, .coding = 16}, badCrc).Frame(emptyFrame).End().Bytes(),
                         ZAM_ERROR_PNG_CRC, ZAM_STAGE_PREPARE, -1, 2, DataStart(at) + 33, DataStart(at) + 33});
        const TavBytes lengths = WithBadCodeLengths(png);
        // The one case with a real range: the error may be reported anywhere from the end of IHDR
        // to the end of the object's data.
        cases.push_back({"PNG object with bad code lengths",
                         TavWriter(headed()).Object({.index = 9, .width = 16, .height = 8, .coding = 16}, lengths)
                             .Frame(emptyFrame).End().Bytes(),
                         ZAM_ERROR_CODE_LENGTHS, ZAM_STAGE_PREPARE, -1, 9, DataStart(at) + 33,
                         DataStart(at) + static_cast<long long>(lengths.size())});
    }
    {
        TavWriter w = headed();
        const int frameAt = w.Position();
        // Copying the writer lets each case build its own stream on the same header.
        const TavBytes skipped = TavWriter(w).Frame(0, {TavCommand(9, {1, 2}), TavInvertCommand()}).End().Bytes();
        cases.push_back({"an unknown drawing command is passed over", skipped, ZAM_OK, ZAM_STAGE_NONE, -1, -1, -1, -1});
        TavBytes overrun = TavFrameProgram(0, {TavCommand(9, {1, 2})});
        // The program holds the background, the count, the command's code and then its length, so
        // index 3 is the length. The command starts 3 bytes of chunk header and 2 of program into
        // the chunk, at frameAt + 5.
        overrun[3] = 40;  // its length byte: past the chunk
        cases.push_back({"an unknown drawing command running past its chunk", TavWriter(w).Frame(overrun).End().Bytes(),
                         ZAM_ERROR_COMMAND_TRUNCATED, ZAM_STAGE_FRAME, 0, -1, frameAt + 5, frameAt + 5});
        // The invert in front takes two bytes, so the expected offset shows that the error points
        // at the placement and not at the start of the program.
        const TavBytes place = TavWriter(w).Frame(0, {TavInvertCommand(), TavPlaceCommand({.object = 200})}).End().Bytes();
        cases.push_back({"a placement of object 200", place, ZAM_ERROR_OBJECT_INDEX, ZAM_STAGE_FRAME, 0, 200,
                         frameAt + 5 + 2, frameAt + 5 + 2});
        // The stream has one frame, so index 1 is the first invalid one. It belongs to no place in
        // the file, hence the offset of -1.
        cases.push_back({"a frame past the count", skipped, ZAM_ERROR_FRAME_INDEX, ZAM_STAGE_FRAME, 1, -1, -1, -1, 1});
    }
    for (const Case& c : cases) {
        const zam_error_info info = DecodeObjectInStorage(c.file, c.onlyFrame);
        EXPECT_EQ(info.error, c.error) << c.what << ": " << zam_error_text(info.error);
        EXPECT_EQ(info.stage, c.stage) << c.what;
        EXPECT_EQ(info.frame, c.frame) << c.what;
        EXPECT_EQ(info.object, c.object) << c.what;
        EXPECT_GE(info.offset, c.offsetFrom) << c.what;
        EXPECT_LE(info.offset, c.offsetTo) << c.what;
    }
}

}  // namespace
}  // namespace zamtest
