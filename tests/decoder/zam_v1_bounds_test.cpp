// Broken files: every refusal rule, and every read bounded by the file's end.
#include <gtest/gtest.h>

#include "decode_helpers.h"
#include "zam_v1_writer.h"

namespace zamtest {
namespace {

// The sound base file that the tests damage: a frame of 4 x 2 blocks and one image of 2 x 2
// blocks, placed once. Three update number bits leave room to write block number 4, which is
// already out of range for that image.
V1File Small() {
    V1File f;
    f.widthBlocks = 4;
    f.heightBlocks = 2;
    f.updateNumberBits = 3;
    V1Picture p = ZamV1BlankPicture(2, 2);
    p.set(3, 3);
    f.entries = {DefinitionOf(p)};
    f.frames = {{false, {{0, 0, 0, 0}}}};
    return f;
}

// True only if header, preparation and every frame succeed; a false result does not tell which
// step refused.
bool Decodes(const std::vector<std::uint8_t>& bytes) {
    const DecodedFile d = DecodeWhole(bytes);
    return d.headerResult == 1 && d.prepareResult == 1 && d.failedFrame == -1;
}

TEST(ZamV1Bounds, RefusedTables) {
    struct Case {
        const char* what;
        V1File file;
    };
    std::vector<Case> cases;
    {
        V1File f = Small();
        // Inserting at the front moves the definition to entry 1, so the reference has nothing
        // before it.
        f.entries.insert(f.entries.begin(), ReferenceOf({}, false));
        cases.push_back({"entry 0 is a reference", f});
    }
    {
        V1File f = Small();
        f.entries[0].picture = ZamV1BlankPicture(1, 13);
        cases.push_back({"13 blocks high", f});
    }
    {
        V1File f = Small();
        // 26 x 5 is 130 blocks at a height of only 5, whereas the case above has just 13 blocks in
        // all.
        f.entries[0].picture = ZamV1BlankPicture(26, 5);
        cases.push_back({"130 blocks", f});
    }
    {
        V1File f = Small();
        V1Entry e = ReferenceOf();
        e.updateFlag = true;
        // A 2 x 2 image has blocks 0 to 3, so 4 is the first number past the end.
        e.updates = {{4, {}, BlockCoding::Raw}};
        f.entries.push_back(e);
        cases.push_back({"update of block 4 of a 4-block image", f});
    }
    for (const Case& c : cases) EXPECT_FALSE(Decodes(ZamV1Write(c.file))) << c.what;
    // The undamaged base must decode, or the refusals above would prove nothing.
    EXPECT_TRUE(Decodes(ZamV1Write(Small())));
}

TEST(ZamV1Bounds, ReferenceMustStartWithNineZeroBits) {
    V1File f = Small();
    // Makes the header describe two entries; the second one's bits are written by hand below.
    f.entries.push_back(ReferenceOf({}, false));
    BitWriter out;
    ZamV1PutHeader(out, f);
    ZamV1PutEntry(out, f, f.entries[0]);
    out.put(0b000000001, 9);  // eight zero bits look like a reference; the ninth is not zero
    out.put(0, 1);
    ZamV1PutFrameList(out, f, f.frames[0]);
    EXPECT_FALSE(Decodes(out.bytes()));
}

TEST(ZamV1Bounds, EveryTruncationFailsCleanly) {
    std::vector<std::vector<std::uint8_t>> files{ZamV1Write(Small())};
    for (const auto& path : SampleFiles()) files.push_back(ReadFileBytes(path));
    for (const auto& whole : files) {
        ASSERT_TRUE(Decodes(whole));
        // Runs from the empty file to one byte short, so the last byte of each file must be needed
        // too.
        for (std::size_t length = 0; length < whole.size(); ++length) {
            // An exact-size copy: reading past it is caught by the sanitizers.
            const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(length));
            EXPECT_FALSE(Decodes(cut)) << "cut at " << length << " of " << whole.size();
        }
    }
}

}  // namespace
}  // namespace zamtest
