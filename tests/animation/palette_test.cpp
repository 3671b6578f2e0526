// The palette text file reader and the default palettes.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "doc_test_support.h"
#include "palette.h"

namespace {

using doctest_support::ScopedCurrentDir;
using doctest_support::TempDir;
using doctest_support::WriteText;
using Messages = std::vector<std::string>;

// The document's messages, as the embedder's callback receives them.
struct RecordedMessages {
    // Messages in the order they came; an empty list means the call was silent.
    Messages messages;
    // The callback is a plain function, so the object travels as its context pointer. The sink
    // keeps the address of this very object: a copy or a moved one would still record into the
    // first.
    AnimationMessages sink{[](void* self, const char* message) {
                               static_cast<RecordedMessages*>(self)->messages.emplace_back(message);
                           },
                           this};
};

// Four different bytes, so that a write to a single channel or a swap of two shows. The last is
// not 0, which tells an entry written with a zero fourth byte from one left alone.
constexpr PaletteEntry kSentinel{0xA5, 0x5A, 0xC3, 0x3C};

// A table in which every entry is known to be unwritten, the start of nearly every test here.
ColourTable SentinelTable()
{
    ColourTable table;
    table.fill(kSentinel);
    return table;
}

bool Equal(const PaletteEntry& a, const PaletteEntry& b)
{
    // The fourth byte counts too: some palettes must set it to 0 and the 8-bit one must leave it.
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.unused == b.unused;
}

// Gives a result rather than asserting, so callers choose EXPECT or ASSERT and can add text. The
// index must be within the table.
testing::AssertionResult EntryIs(const ColourTable& table, int index, PaletteEntry expected)
{
    const PaletteEntry& e = table[index];
    if (Equal(e, expected))
        return testing::AssertionSuccess();
    // The channels are cast to int because a byte would be printed as a character.
    return testing::AssertionFailure()
           << "entry " << index << " is (" << int(e.red) << ", " << int(e.green) << ", "
           << int(e.blue) << ", " << int(e.unused) << "), expected (" << int(expected.red) << ", "
           << int(expected.green) << ", " << int(expected.blue) << ", " << int(expected.unused)
           << ")";
}

// The fourth byte is 0, so comparing with a grey also checks that this byte was written.
PaletteEntry Grey(int level)
{
    auto v = static_cast<std::uint8_t>(level);
    return {v, v, v, 0};
}

// The entries after expectedStart must keep the sentinel, so an empty list says that the file sets
// nothing.
struct PaletteFileCase {
    const char* name;
    std::string text;
    std::vector<PaletteEntry> expectedStart;  // entries 0.. that the file sets
};

class PaletteFileReading : public testing::TestWithParam<PaletteFileCase> {};

TEST_P(PaletteFileReading, SetsOnlyTheEntriesItReads)
{
    const PaletteFileCase& c = GetParam();
    TempDir dir;
    WriteText(dir / "test.pal", c.text);
    ColourTable table = SentinelTable();
    RecordedMessages recorded;

    // Read is the result in every case, even where no entry is set: a good header is enough, and a
    // bad count or a short line only ends the reading.
    EXPECT_EQ(LoadPaletteFile(dir / "test.pal", table, recorded.sink), PaletteFileResult::Read);

    EXPECT_TRUE(recorded.messages.empty());
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Walks the whole table, so both a missing entry and one too many are caught.
        PaletteEntry expected = i < c.expectedStart.size() ? c.expectedStart[i] : kSentinel;
        ASSERT_TRUE(EntryIs(table, static_cast<int>(i), expected));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaletteFileReading,
    testing::Values(
        PaletteFileCase{"TwoEntriesLeaveTheRest", "JBW ZAM PAL\n2\n0 0 0\n255 255 255\n",
                        {Grey(0), Grey(255)}},
        PaletteFileCase{"RunsOfSpacesAreOneSeparator", "JBW ZAM PAL\n1\n  10   20   30\n",
                        {{10, 20, 30, 0}}},
        PaletteFileCase{"ValuesKeepTheirLow8Bits", "JBW ZAM PAL\n1\n300 -1 7\n", {{44, 255, 7, 0}}},
        PaletteFileCase{"CountReadLikeAtoi", "JBW ZAM PAL\n 3 colours\n1 1 1\n2 2 2\n3 3 3\n",
                        {Grey(1), Grey(2), Grey(3)}},
        PaletteFileCase{"CrLfLineEndings", "JBW ZAM PAL\r\n2\r\n1 2 3\r\n4 5 6\r\n",
                        {{1, 2, 3, 0}, {4, 5, 6, 0}}},
        PaletteFileCase{"FieldsAfterTheThirdIgnored", "JBW ZAM PAL\n1\n1 2 3 4 five\n",
                        {{1, 2, 3, 0}}},
        PaletteFileCase{"NumbersReadLikeAtoi", "JBW ZAM PAL\n1\n12ab +7 x\n", {{12, 7, 0, 0}}},
        // Reading stops at the first line without three fields: no field from nothing.
        PaletteFileCase{"ShortLineStops", "JBW ZAM PAL\n3\n1 2 3\n4 5\n7 8 9\n", {{1, 2, 3, 0}}},
        PaletteFileCase{"TrailingSpaceIsNoField", "JBW ZAM PAL\n2\n1 2 3\n4 5 \n", {{1, 2, 3, 0}}},
        PaletteFileCase{"EmptyLineStops", "JBW ZAM PAL\n2\n\n1 2 3\n", {}},
        PaletteFileCase{"TabsAreNoSeparators", "JBW ZAM PAL\n1\n1\t2\t3\n", {}},
        PaletteFileCase{"FileEndingEarlyStops", "JBW ZAM PAL\n5\n1 2 3\n4 5 6", {{1, 2, 3, 0}, {4, 5, 6, 0}}},
        PaletteFileCase{"NoCountLine", "JBW ZAM PAL\n", {}},
        PaletteFileCase{"ZeroCount", "JBW ZAM PAL\n0\n1 2 3\n", {}},
        PaletteFileCase{"NegativeCount", "JBW ZAM PAL\n-4\n1 2 3\n", {}},
        PaletteFileCase{"CountNotANumber", "JBW ZAM PAL\nsixteen\n1 2 3\n", {}},
        PaletteFileCase{"LinesAfterTheCountNotRead", "JBW ZAM PAL\n1\n1 2 3\n4 5 6\n", {{1, 2, 3, 0}}}),
    [](const testing::TestParamInfo<PaletteFileCase>& info) { return info.param.name; });

TEST(PaletteFile, WrongHeaderIsRefusedWithTheMessage)
{
    // The count line is joined straight on, so the two entries without a line feed change the
    // first line itself: "JBW ZAM PAL\r" becomes a header ending in "\r1", unlike a proper CR LF,
    // and "" leaves "1" as the header. The others differ by a space, by case or by a longer word.
    const char* headers[] = {"JBW ZAM PAL \n", "jbw zam pal\n", " JBW ZAM PAL\n", "JBW ZAM PAL\r",
                             "JBW ZAM PALETTE\n", ""};
    for (const char* header : headers) {
        SCOPED_TRACE(testing::Message() << "header \"" << header << "\"");
        TempDir dir;
        WriteText(dir / "bad.pal", std::string(header) + "1\n1 2 3\n");
        ColourTable table = SentinelTable();
        RecordedMessages recorded;

        EXPECT_EQ(LoadPaletteFile(dir / "bad.pal", table, recorded.sink), PaletteFileResult::BadHeader);

        // Exactly one message, compared letter for letter.
        EXPECT_EQ(recorded.messages, Messages{"Invalidate palette format!"});
        EXPECT_TRUE(EntryIs(table, 0, kSentinel));
    }
}

TEST(PaletteFile, MissingFileIsSilentAndChangesNothing)
{
    TempDir dir;
    ColourTable table = SentinelTable();
    RecordedMessages recorded;

    // NotOpened is kept apart from BadHeader because the search for the 4-bit palette goes on
    // after the first and stops at the second.
    EXPECT_EQ(LoadPaletteFile(dir / "none.pal", table, recorded.sink), PaletteFileResult::NotOpened);

    EXPECT_TRUE(recorded.messages.empty());
    EXPECT_TRUE(EntryIs(table, 0, kSentinel));
}

TEST(PaletteFile, MoreThan256EntriesStopAtTheTableEnd)
{
    // The bytes lie behind the table in one object, so an entry 256 written past its end would
    // land in them and change the 0xEE.
    struct {
        ColourTable table;
        std::array<std::uint8_t, 64> after;
    } guarded;
    guarded.table = SentinelTable();
    guarded.after.fill(0xEE);
    std::string text = "JBW ZAM PAL\n300\n";
    for (int k = 0; k < 300; ++k)
        text += std::to_string(k) + " 1 2\n";
    TempDir dir;
    WriteText(dir / "big.pal", text);

    LoadPaletteFile(dir / "big.pal", guarded.table);

    EXPECT_TRUE(EntryIs(guarded.table, 0, {0, 1, 2, 0}));
    EXPECT_TRUE(EntryIs(guarded.table, 255, {255, 1, 2, 0}));
    for (std::uint8_t byte : guarded.after)
        ASSERT_EQ(byte, 0xEE);
}

TEST(PaletteFile, ReadOnlyFileLoads)
{
    TempDir dir;
    WriteText(dir / "16gray.pal", "JBW ZAM PAL\n1\n9 8 7\n");
    doctest_support::MakeReadOnly(dir / "16gray.pal");
    const std::filesystem::path file = dir / "16gray.pal";

    // Opening the file for writing as well as reading would fail here. The check is one bool,
    // handed back through the helper.
    EXPECT_TRUE(doctest_support::RunWithoutWriteAccess([&] {
        ColourTable table = SentinelTable();
        return LoadPaletteFile(file, table) == PaletteFileResult::Read &&
               Equal(table[0], {9, 8, 7, 0});
    }));
}

// The shipped palette: 16 greys from white at 0 to black at 15, and its copy
// beside the programs.
TEST(PaletteFile, ShippedGreyPaletteIsTheRamp)
{
    for (const char* file : {ZAM_SOURCE_DIR "/viewer/res/16gray.pal", ZAM_PROGRAM_DIR "/16gray.pal"}) {
        SCOPED_TRACE(file);
        ColourTable table = SentinelTable();
        ASSERT_EQ(LoadPaletteFile(file, table), PaletteFileResult::Read);
        EXPECT_TRUE(EntryIs(table, 0, Grey(255)));
        // One step of the ramp is 255 / 15 = 17, so entry 1 is 255 - 17 = 238 and entry 15 is 0.
        EXPECT_TRUE(EntryIs(table, 1, Grey(238)));
        EXPECT_TRUE(EntryIs(table, 15, Grey(0)));
        EXPECT_TRUE(EntryIs(table, 16, kSentinel));
        // Strictly falling, so no two neighbours may be equal, which the three fixed entries alone
        // would not show.
        for (int i = 1; i < 16; ++i)
            EXPECT_LT(table[i].red, table[i - 1].red) << "entry " << i;
    }
}

TEST(DefaultPalette, OneAndTwoBitsPerPixel)
{
    // Entries beyond the pixel values of the depth are white, not untouched, and their fourth byte
    // is set to 0.
    ColourTable one = SentinelTable();
    SetDefaultPalette(one, 1, {});
    EXPECT_TRUE(EntryIs(one, 0, Grey(255)));
    EXPECT_TRUE(EntryIs(one, 1, Grey(0)));
    for (int i = 2; i < 256; ++i)
        ASSERT_TRUE(EntryIs(one, i, Grey(255)));

    ColourTable two = SentinelTable();
    SetDefaultPalette(two, 2, {});
    EXPECT_TRUE(EntryIs(two, 0, Grey(255)));
    // The steps are uneven: 255, 192, 128, then straight to 0.
    EXPECT_TRUE(EntryIs(two, 1, Grey(192)));
    EXPECT_TRUE(EntryIs(two, 2, Grey(128)));
    EXPECT_TRUE(EntryIs(two, 3, Grey(0)));
    for (int i = 4; i < 256; ++i)
        ASSERT_TRUE(EntryIs(two, i, Grey(255)));
}

TEST(DefaultPalette, EightBitColourCubeLeavesByte3)
{
    ColourTable table = SentinelTable();
    SetDefaultPalette(table, 8, {});
    EXPECT_TRUE(EntryIs(table, 0, {0, 0, 0, kSentinel.unused}));
    // The index is three bits of red, three of green and two of blue. 0x1D is 000 111 01: red 0,
    // green 7 * 255 / 7 = 255, blue 1 * 255 / 3 = 85.
    EXPECT_TRUE(EntryIs(table, 0x1D, {0, 255, 85, kSentinel.unused}));
    // Levels are rounded to the nearest: 3 * 255 / 7 = 109.3 gives 109, 4 * 255 / 7 = 145.7 gives
    // 146, and 2 * 85 = 170.
    EXPECT_TRUE(EntryIs(table, 0x72, {109, 146, 170, kSentinel.unused}));  // 011 100 10
    EXPECT_TRUE(EntryIs(table, 255, {255, 255, 255, kSentinel.unused}));
}

TEST(DefaultPalette, OtherBitCountsLeaveTheTable)
{
    // Depths without a default palette, zero and a negative one among them, must not write a
    // single entry.
    for (int bits : {0, 3, 16, 24, -1}) {
        ColourTable table = SentinelTable();
        SetDefaultPalette(table, bits, {});
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(EntryIs(table, i, kSentinel)) << bits << " bits";
    }
}

// The files tried for the 4-bit palette: the current folder, beside the
// program, then where installing puts it; a path given replaces them.
TEST(GreyPaletteSearch, CurrentFolderThenProgramThenInstalledDataFolder)
{
    // The bare name is a relative path, so which file it means depends on the current folder when
    // it is opened.
    const std::filesystem::path name = kGreyPaletteFileName;
    EXPECT_EQ(GreyPaletteCandidates(),
              (std::vector<std::filesystem::path>{name, ProgramDirectory() / name,
                                                   std::filesystem::path(ZAM_EXPECTED_DATA_DIR) / name}));
    EXPECT_EQ(ProgramDirectory(), std::filesystem::path(ZAM_PROGRAM_DIR));
    EXPECT_EQ(GreyPaletteCandidates("/elsewhere/my.pal"), std::vector<std::filesystem::path>{"/elsewhere/my.pal"});
}

// Where the 4-bit palette comes from: the first of the candidate files that
// opens (the current directory before the program's), else the built-in
// ramp; entries 16..255 are white in every case.
class FourBitPalette : public testing::Test {
protected:
    void SetDefault(ColourTable& table)
    {
        // The first candidate is relative, so a test must enter its current folder before calling
        // this.
        SetDefaultPalette(table, 4, {kGreyPaletteFileName, program / kGreyPaletteFileName}, recorded.sink);
    }

    // A failed ASSERT leaves only this helper; the test that called it goes on.
    void ExpectTopWhite(const ColourTable& table)
    {
        for (int i = 16; i < 256; ++i)
            ASSERT_TRUE(EntryIs(table, i, Grey(255)));
    }

    // Two separate folders play the current one and the program's, so the real ones have no say in
    // the result.
    TempDir current;
    TempDir program;
    RecordedMessages recorded;
    // Pure red and pure blue tell which file was used. Each sets two entries only, so the rest
    // shows what the table held before the file was read.
    const std::string redFile = "JBW ZAM PAL\n2\n255 0 0\n200 0 0\n";
    const std::string blueFile = "JBW ZAM PAL\n2\n0 0 255\n0 0 200\n";
};

TEST_F(FourBitPalette, CurrentDirectoryComesFirst)
{
    WriteText(current / "16gray.pal", redFile);
    WriteText(program / "16gray.pal", blueFile);
    // A local of the test, so it ends before the fixture's folders are destroyed.
    ScopedCurrentDir cd(current.path());
    ColourTable table = SentinelTable();

    SetDefault(table);

    EXPECT_TRUE(EntryIs(table, 0, {255, 0, 0, 0}));
    EXPECT_TRUE(EntryIs(table, 1, {200, 0, 0, 0}));
    // Entries the file does not give keep the ramp.
    EXPECT_TRUE(EntryIs(table, 2, Grey(255 - 2 * 17)));
    ExpectTopWhite(table);
}

TEST_F(FourBitPalette, CopyBesideTheProgramWhenNoneInTheCurrentDirectory)
{
    WriteText(program / "16gray.pal", blueFile);
    ScopedCurrentDir cd(current.path());
    ColourTable table = SentinelTable();

    SetDefault(table);

    // Blue shows that a file missing from the current folder passes the search on to the next
    // candidate.
    EXPECT_TRUE(EntryIs(table, 0, {0, 0, 255, 0}));
    EXPECT_TRUE(EntryIs(table, 1, {0, 0, 200, 0}));
    ExpectTopWhite(table);
}

TEST_F(FourBitPalette, GreyRampWhenNoFileCanBeRead)
{
    ScopedCurrentDir cd(current.path());
    ColourTable table = SentinelTable();

    SetDefault(table);

    // Entry 15 is 255 - 17 * 15 = 0, so the ramp runs from white to black without a remainder.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(EntryIs(table, i, Grey(255 - 17 * i)));
    ExpectTopWhite(table);
    EXPECT_TRUE(recorded.messages.empty());
}

// A file that opens ends the search even when its header is refused. Entry 0 is then the ramp's
// white, neither the red of the bad file nor the blue of the good one, and the message comes once.
TEST_F(FourBitPalette, BadFileInTheCurrentDirectoryIsNotReplaced)
{
    WriteText(current / "16gray.pal", "JBW ZAM PAL \n2\n255 0 0\n200 0 0\n");
    WriteText(program / "16gray.pal", blueFile);
    ScopedCurrentDir cd(current.path());
    ColourTable table = SentinelTable();

    SetDefault(table);

    EXPECT_EQ(recorded.messages, Messages{"Invalidate palette format!"});
    EXPECT_TRUE(EntryIs(table, 0, Grey(255)));
    EXPECT_TRUE(EntryIs(table, 15, Grey(0)));
    ExpectTopWhite(table);
}

}  // namespace
