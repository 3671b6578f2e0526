// Header records, the palette table, the header report, object records and
// the frame index, parsed straight from record bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tav/tav_records.h"
#include "tav_writer.h"

namespace zamtest {
namespace {

// Builds header, object and frame-index records as raw bytes with the writer helpers, runs the
// parser over them, and checks the returned byte count or index, the stored fields and the
// reported error. Header tests go through Parse, which clears the record store shared here and
// lastError before each run, so no case depends on the one before except where the palette table
// is meant to persist. Object records are parsed into a table local to their test, with an error
// of its own.
TavRecords& Records() {
    static TavRecords records{};
    return records;
}

// The cause of the last refusal.
DecodeError lastError{};

// Returns the number of bytes the walk consumed, or -1 on a refusal, with the cause left in
// lastError. The final argument, 100, is the base added to reported offsets, so a record refused
// at byte 12 shows up as offset 112.
int Parse(const TavBytes& records, int frameDepth = 8) {
    TavClearRecords(Records());
    DecodeClearError(lastError);
    return TavParseHeaderRecords(Records(), records.data(), static_cast<int>(records.size()), frameDepth,
                                 lastError, 100);
}

// Twelve bytes long: tag, length and a ten-byte body. Records placed after it in the cases below
// therefore start at offset 12.
const TavBytes kImage8 = TavImageRecord(16, 8, 8, 0);

// Expected sizes are written as sums of record sizes. An entry table of 20 two-byte entries takes
// tag, length and count plus 40 bytes, 43 in all. A delays record for 126 frames has a body of 2 +
// 252 = 254 bytes; one more frame would need 256, beyond what a one-byte length can state.
TEST(TavHeaderRecords, AcceptedRecordsAndTheBytesTheyTake) {
    struct Case {
        std::string name;
        TavBytes records;
        int consumed;
    };
    const TavBytes palette768(768, 7);
    const Case cases[] = {
        {"image record with len 6", TavImageRecord(16, 8, 8, 0, 6), 8},
        {"image record with len 10", kImage8, 12},
        {"palette kind 1 with 768 bytes", TavJoin({kImage8, TavPaletteRecord(1, palette768)}),
         12 + 2 + 2 + 2 + 768},
        {"palette kind 3 with 30 bytes", TavJoin({kImage8, TavPaletteRecord(3, TavBytes(30, 9))}),
         12 + 36},
        {"palette kind 2", TavJoin({kImage8, TavPaletteRecord(2)}), 12 + 4},
        {"entry table of 20 entries", TavJoin({kImage8, TavEntryTableRecord(TavBytes(40, 1))}),
         12 + 43},
        {"per-frame delays", TavJoin({kImage8, TavFramesRecord(3), TavDelaysRecord(0, {1, 2, 3})}),
         12 + 5 + 10},
        {"per-frame delays for 126 frames, the most a record holds",
         TavJoin({kImage8, TavFramesRecord(126), TavDelaysRecord(0, std::vector<int>(126, 5))}),
         12 + 5 + 4 + 252},
        {"tags 0, 4 to 8 and above 10 are skipped",
         TavJoin({TavRecord(0, {1, 2}), TavRecord(4, {}), TavRecord(8, {1, 2, 3}), kImage8,
                  TavRecord(11, {9}), TavRecord(255, TavBytes(20, 3))}),
         4 + 2 + 5 + 12 + 3 + 22},
        // Bytes only passed over may reach past N: the walk ends there.
        {"palette kind 3 whose data passes N", TavJoin({kImage8, TavBytes{2, 2, 0, 0x60, 0, 10, 1, 2}}), 12 + 8},
        {"a skipped record running past N", TavJoin({kImage8, TavBytes{77, 9, 1}}), 12 + 3},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.records), c.consumed) << c.name;
}

TEST(TavHeaderRecords, RefusedRecords) {
    struct Case {
        std::string name;
        TavBytes records;
        int cause;
        int at;  // the refused record's offset from the first record byte
        int frameDepth = 8;
    };
    // The delays record carries no count of its own, so the frame count decides how many delays
    // are read. Three frames need six bytes of delays and only four are present; the record starts
    // at 12 + 5 = 17, the offset expected below.
    TavBytes cutDelays = TavJoin({kImage8, TavFramesRecord(3), TavDelaysRecord(0, {1, 2})});
    TavBytes cutImage = TavImageRecord(16, 8, 8, 0);
    // The length byte still announces ten body bytes, but only nine remain.
    cutImage.pop_back();
    const int H = ZAM_ERROR_HEADER_RECORD, P = ZAM_ERROR_PALETTE_RECORD, D = ZAM_ERROR_DEPTH;
    // Palette data that would be stored must lie wholly inside the input, so kind 1 is refused
    // where kind 3, whose data is only skipped, is accepted in the test above. The count of a kind
    // 3 palette must still be readable.
    const Case cases[] = {
        {"no image record: depth 0", TavFramesRecord(2), D, 0},
        {"depth 24 exceeds the frame depth", TavImageRecord(16, 8, 24, 0), D, 0},
        {"depth 8 over a frame depth of 4", kImage8, D, 0, 4},
        {"depth 3", TavImageRecord(16, 8, 3, 0), D, 0},
        {"image record with len 5", TavImageRecord(16, 8, 8, 0, 5), H, 0},
        {"image record cut by N", cutImage, H, 0},
        {"palette kind 1 with 769 bytes", TavJoin({kImage8, TavPaletteRecord(1, TavBytes(769, 1))}), P, 12},
        {"palette data past N", TavJoin({kImage8, TavBytes{2, 2, 0, 0x20, 0, 10, 1, 2, 3}}), P, 12},
        {"entry table of 21 entries", TavJoin({kImage8, TavEntryTableRecord(TavBytes(42, 1))}), H, 12},
        {"entry table announcing more than its length", TavJoin({kImage8, TavRecord(9, {5, 1, 2})}), H, 12},
        {"per-frame delays for 129 frames",
         TavJoin({kImage8, TavFramesRecord(129), TavRecord(10, TavBytes(255, 0))}), H, 17},
        {"per-frame delays announcing more than the record holds", cutDelays, H, 17},
        {"a lone tag byte at the end", TavJoin({kImage8, TavBytes{3}}), H, 12},
        {"palette kind 3 with its count past N", TavJoin({kImage8, TavBytes{2, 2, 0, 0x60, 0}}), P, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.records, c.frameDepth), -1) << c.name;
        EXPECT_EQ(lastError.code, c.cause) << c.name;
        EXPECT_EQ(lastError.offset, 100 + c.at) << c.name;
    }
}

TEST(TavHeaderRecords, FieldsAndPalette) {
    TavBytes palette(768);
    // The cast wraps at 256, so i = 37 stores 259 - 256 = 3. No value repeats within 256
    // neighbouring bytes, so a copy shifted by a few bytes fails the comparison.
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_GT(Parse(TavJoin({TavImageRecord(200, 100, 4, 1), TavFramesRecord(3),
                             TavPaletteRecord(1, palette), TavDelaysRecord(0, {99, 100, 1999}),
                             TavEntryTableRecord({1, 2, 3, 4})})),
              0);
    EXPECT_EQ(Records().header.width, 200);
    EXPECT_EQ(Records().header.height, 100);
    EXPECT_EQ(Records().header.depth, 4);
    EXPECT_EQ(Records().header.playMode, 1);
    EXPECT_EQ(Records().header.frameCount, 3);
    EXPECT_EQ(Records().header.paletteKind, 1);
    EXPECT_EQ(Records().header.variableDelay, 1);
    EXPECT_EQ(Records().header.delays[0], 99);
    EXPECT_EQ(Records().header.delays[2], 1999);
    // Entries are counted in pairs of bytes: four bytes make two entries, and entries[3] is the
    // last byte of the second.
    EXPECT_EQ(Records().header.entryCount, 2);
    EXPECT_EQ(Records().header.entries[3], 4);
    EXPECT_EQ(TavBytes(Records().palette, Records().palette + 768), palette);

    // Kind 2 is the grey ramp; kind 3 leaves the table as it was.
    ASSERT_GT(Parse(TavJoin({kImage8, TavPaletteRecord(2)})), 0);
    EXPECT_EQ(Records().header.paletteKind, 2);
    EXPECT_EQ(Records().palette[3 * 255], 255);
    // Three bytes per colour, so index 53 is the last component of colour 17, which the ramp sets
    // to 17.
    EXPECT_EQ(Records().palette[3 * 17 + 2], 17);
    ASSERT_GT(Parse(TavJoin({kImage8, TavPaletteRecord(3, TavBytes(30, 1))})), 0);
    EXPECT_EQ(Records().header.paletteKind, 3);
    // This value comes from the grey ramp of the previous parse. Parse calls TavClearRecords in
    // between, so the check would also fail if clearing zeroed the palette table.
    EXPECT_EQ(Records().palette[3 * 17 + 2], 17);
}

TEST(TavHeaderRecords, HeaderInfo) {
    TavHeaderInfo info{};
    // A marker that shows whether the fill writes beyond the frames in use.
    info.delays[5] = -1;
    ASSERT_GT(Parse(TavJoin({kImage8, TavFramesRecord(3), TavDelaysRecord(150)})), 0);
    TavFillHeaderInfo(Records(), &info);
    EXPECT_EQ(info.frameCount, 3);
    // A single non-zero delay in the record is spread over every frame.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(info.delays[i], 150) << i;
    EXPECT_EQ(info.delays[5], -1);  // past the frame count: left alone
    EXPECT_EQ(info.entryCount, 0);
    EXPECT_EQ(info.paletteSize, 0);

    ASSERT_GT(Parse(TavJoin({kImage8, TavFramesRecord(2), TavDelaysRecord(0, {40, 50}),
                             TavPaletteRecord(1, TavBytes(6, 1)), TavEntryTableRecord({9, 9})})),
              0);
    TavFillHeaderInfo(Records(), &info);
    EXPECT_EQ(info.delays[0], 40);
    EXPECT_EQ(info.delays[1], 50);
    // The record holds six bytes, two colours, yet the size reported is that of the full table.
    EXPECT_EQ(info.paletteSize, 256);
    // Compares addresses, not contents: info points into the shared store, so the next Parse
    // changes what it shows. The same holds for entries below.
    EXPECT_EQ(info.palette, Records().palette);
    EXPECT_EQ(info.entryCount, 1);
    EXPECT_EQ(info.entries, Records().header.entries);
}

TEST(TavObjectRecords, ParsedRefusedAndReplaced) {
    ASSERT_GT(Parse(kImage8), 0);
    TavObject table[TavMaxObjects]{};
    DecodeError error{};
    // fill is the storage already used and room its total size; 40 is the base for reported
    // offsets.
    auto parse = [&](const TavObjectFields& fields, int fill, int room = 65536) {
        const TavBytes r = TavObjectRecordBytes(fields);
        DecodeClearError(error);
        return TavParseObjectRecord(r.data(), static_cast<int>(r.size()), table, 8, fill, room, error, 40);
    };
    // 40 x 30 at depth 8 is 1,200 bytes: it fits behind 64,336, not behind 65,000.
    EXPECT_EQ(parse({.index = 3, .width = 40, .height = 30}, 64336), 3);
    // 65,000 + 1,200 = 66,200 exceeds 65,536, while 64,336 + 1,200 meets it exactly and is
    // accepted.
    EXPECT_EQ(parse({.index = 3, .width = 40, .height = 30}, 65000), -1);
    EXPECT_EQ(error.code, ZAM_ERROR_OBJECT_STORAGE);
    EXPECT_EQ(error.object, 3);
    EXPECT_EQ(error.offset, 40);
    // With fill at 0 storage cannot be the cause, so the refusal comes from the zero width.
    EXPECT_EQ(parse({.index = 5, .width = 0, .height = 30}, 0), -1);
    EXPECT_EQ(error.code, ZAM_ERROR_OBJECT_RECORD);
    EXPECT_EQ(error.object, 5);
    EXPECT_EQ(parse({.index = 5, .width = 3, .height = 0}, 0), -1);
    const TavBytes shortRecord{1, 2, 3, 0, 0, 0};
    DecodeClearError(error);
    EXPECT_EQ(TavParseObjectRecord(shortRecord.data(), 6, table, 8, 0, 65536, error, 0), -1);
    EXPECT_EQ(error.code, ZAM_ERROR_OBJECT_RECORD);

    // Bit 7 of the index is a flag; a second record of an index replaces the first.
    EXPECT_EQ(parse({.index = 3, .width = 7, .height = 9, .coding = 16, .keyColour = 4,
                     .codedSize = 300, .flag = 1, .padding = 3},
                    0),
              3);
    EXPECT_EQ(table[3].width, 7);
    EXPECT_EQ(table[3].height, 9);
    EXPECT_EQ(table[3].coding, 16);
    EXPECT_EQ(table[3].keyColour, 4);
    // With coding 16 the size is the coded size from the record, not 7 * 9 = 63 as the dimensions
    // would give.
    EXPECT_EQ(table[3].size, 300);
}

TEST(TavFrameIndexTest, HoldsOneHundredTwentyEightChunks) {
    // The store is shared with the other tests, so the index has to be emptied before counting up
    // to its limit.
    TavClearRecords(Records());
    TavFrameIndex& index = Records().frameIndex;
    for (int i = 0; i < TavMaxFrameChunks; ++i) EXPECT_EQ(TavAddFrame(index, 10 * i, 5), 0);
    // The 129th chunk is refused, and the count and the last entry, at 10 * 127 = 1270, stay as
    // they were.
    EXPECT_EQ(TavAddFrame(index, 5000, 5), -1);
    EXPECT_EQ(Records().frameIndex.count, TavMaxFrameChunks);
    EXPECT_EQ(Records().frameIndex.entries[127].offset, 1270);
}

}  // namespace
}  // namespace zamtest
