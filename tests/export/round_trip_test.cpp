// Every depth, looping and play-once, through each format, read back by
// Pillow and compared with the frames pixel for pixel and duration for
// duration.
#include <gtest/gtest.h>

#include <zamexport/export.h>

#include "independent_decoders.h"
#include "png_bytes.h"
#include "test_animations.h"

namespace {

using namespace exporttest;
using zamexport::Format;

// Frame 2 repeats frame 1; frame 3 has delay 0.
const std::vector<int> kDurations = {200, 100, 500, 0, 300, 100};

// One run of the round trip; the values also make up the test's name, so two equal cases would
// clash.
struct RoundTripCase {
    Format format;
    int bits;
    bool loop;
    int zoom;
};

// Gives names ending like 2bit_loop_zoom3. The test framework accepts only letters, digits and
// underscores here, so the format's name has to keep to these as well.
std::string CaseName(const testing::TestParamInfo<RoundTripCase>& info)
{
    const RoundTripCase& c = info.param;
    return std::string(zamexport::ExportFormatName(c.format)) + "_" + std::to_string(c.bits) + "bit_" +
           (c.loop ? "loop" : "once") + "_zoom" + std::to_string(c.zoom);
}

// Ten cases a format, thirty in all: each depth both looping and once at zoom 1, then two with
// zoom. Zoom is tried on two combinations instead of multiplying the whole table.
std::vector<RoundTripCase> Cases()
{
    std::vector<RoundTripCase> cases;
    for (Format format : {Format::Gif, Format::Apng, Format::Webp}) {
        for (int bits : {1, 2, 4, 8})
            for (bool loop : {true, false})
                cases.push_back({format, bits, loop, 1});
        cases.push_back({format, 2, true, 3});
        cases.push_back({format, 8, false, 2});
    }
    return cases;
}

// Has no state of its own and serves to hand each test its case.
class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, PlaysAsTheViewer)
{
    const RoundTripCase& c = GetParam();
    // A width of 37 does not fill whole bytes at the low depths: at 1 bit a row takes 5 bytes with
    // 3 bits left over, so errors in packing or padding rows show up.
    const TestAnimation animation = MakeTestAnimation(c.bits, 37, 23, kDurations, c.loop);
    const zamexport::AnimationView view = animation.View();
    const auto folder = MakeTestFolder("roundtrip");
    const auto output = folder / zamexport::ExportOutputPath("x.zam", c.format);

    const zamexport::ExportResult result = zamexport::ExportWrite(view, c.format, output, {c.zoom, false});
    ASSERT_EQ(result.status, zamexport::ExportResult::Status::Written) << result.error;
    // The zero delay is the only thing to warn about, and it does not keep the output from being
    // written. Frames are counted from 0 in the text, so frame 3 is the fourth duration.
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("frame 3 has delay 0"), std::string::npos) << result.warnings[0];

    const DecodedAnimation decoded = DecodeWithPillow(output);
    EXPECT_EQ(decoded.width, view.width * c.zoom);
    EXPECT_EQ(decoded.height, view.height * c.zoom);
    // Looping for ever is 0 in every format; once is no loop extension in
    // GIF and a count of 1 elsewhere.
    EXPECT_EQ(decoded.loop, c.loop ? "0" : c.format == Format::Gif ? "none" : "1");

    std::vector<ExpectedFrame> expected = ExpectedFrames(view, c.zoom);
    // The timeline of an animation that plays once has one step more than it has frames: 7 for
    // these six durations, against 6 when looping.
    ASSERT_EQ(expected.size(), kDurations.size() + (c.loop ? 0 : 1));
    std::vector<ExpectedFrame> got;
    for (std::size_t k = 0; k < decoded.rgb.size(); ++k)
        got.push_back({decoded.rgb[k], decoded.durationsMs[k]});
    // A frame that repeats the one before is folded into its duration.
    expected = MergeRepeats(expected);
    // Compares the count as stored, before got is merged, so a file that failed to fold its
    // repeats is reported here. The check is not fatal: merging got as well lets the playback
    // still be compared below.
    EXPECT_EQ(got.size(), expected.size());
    got = MergeRepeats(got);
    // Fatal, because the loop indexes both lists with the same k.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].durationMs, expected[k].durationMs) << "frame " << k;
        // Compared as a plain truth value, so a failure prints the frame's number and not
        // thousands of bytes.
        EXPECT_TRUE(got[k].rgb == expected[k].rgb) << "frame " << k << " differs";
    }

    if (c.format == Format::Webp) {
        // libwebp's own reader of the container agrees.
        const std::string info = RunCommand("webpmux -info " + output.string());
        // Both the loop count and the number of frames are read from the container, where
        // got.size() is by now the merged count.
        EXPECT_NE(info.find(std::string("Loop Count : ") + (c.loop ? "0" : "1")), std::string::npos) << info;
        EXPECT_NE(info.find("Number of frames: " + std::to_string(got.size())), std::string::npos) << info;
    }
    if (c.format == Format::Apng) {
        // Pillow's RGB would look the same at a higher depth, so the stored header is read
        // directly. Colour type 3 is PNG's indexed colour, and the palette must have every entry
        // of the depth, 4 at 2 bits.
        const PngHeader header = ReadPngHeader(output);
        EXPECT_TRUE(header.animated);
        EXPECT_EQ(header.bitDepth, c.bits);
        EXPECT_EQ(header.colourType, 3);
        EXPECT_EQ(header.paletteEntries, 1 << c.bits);
    }
    RemoveTestFolder(folder);
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, testing::ValuesIn(Cases()), CaseName);

// Frames where every one of the 256 colours changes leave no index free to
// be transparent: the GIF is coded without one and still plays right.
TEST(RoundTripGif, EveryColourChanging)
{
    TestAnimation animation;
    animation.width = animation.height = 16;
    animation.palette = TestPalette(8);
    for (int k = 0; k < 3; ++k) {
        std::vector<std::uint8_t> frame(256);
        // As 7 is odd, i * 7 modulo 256 takes every value once, so each frame uses all 256
        // indices. Adding 13 a frame changes every pixel: pixel 40 is 280, stored as 24, in frame
        // 0 and 37 in frame 1.
        for (int i = 0; i < 256; ++i)
            frame[i] = static_cast<std::uint8_t>(i * 7 + k * 13);
        animation.frames.push_back(frame);
    }
    animation.durationsMs = {100, 200, 300};
    const auto view = animation.View();
    const auto folder = MakeTestFolder("allcolours");
    ASSERT_EQ(zamexport::ExportWrite(view, Format::Gif, folder / "x.gif", {}).status,
              zamexport::ExportResult::Status::Written);
    const DecodedAnimation decoded = DecodeWithPillow(folder / "x.gif");
    const auto expected = ExpectedFrames(view, 1);
    // Fatal, since the loop below reads three frames whatever was decoded.
    ASSERT_EQ(decoded.rgb.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(decoded.rgb[k] == expected[k].rgb) << "frame " << k;
        EXPECT_EQ(decoded.durationsMs[k], expected[k].durationMs);
    }
    RemoveTestFolder(folder);
}

// Still frames: one PNG a frame at the animation's depth, with as many
// palette entries as its colours.
TEST(PngFrames, EveryFrameAtTheFilesDepth)
{
    for (int bits : {1, 2, 4, 8}) {
        for (int zoom : {1, 2}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, zoom " + std::to_string(zoom));
            // A row of 13 pixels ends inside a byte at 1 and 2 bits, and half way through one at
            // 4.
            const TestAnimation animation = MakeTestAnimation(bits, 13, 9, {100, 200, 100}, true);
            const zamexport::AnimationView view = animation.View();
            const auto folder = MakeTestFolder("frames");
            const auto output = folder / "x";
            ASSERT_EQ(zamexport::ExportWrite(view, Format::PngFrames, output, {zoom, false}).status,
                      zamexport::ExportResult::Status::Written);
            const auto expected = ExpectedFrames(view, zoom);
            // For a looping animation the expected steps match the frames one to one, so k serves
            // for the file's number, the picture and the step.
            for (int k = 0; k < 3; ++k) {
                char name[32];
                std::snprintf(name, sizeof name, "frame-%03d.png", k);
                const auto file = output / name;
                const PngHeader header = ReadPngHeader(file);
                EXPECT_EQ(header.bitDepth, bits);
                // The full palette of the depth is required, 16 entries at 4 bits, even if a frame
                // uses fewer.
                EXPECT_EQ(header.paletteEntries, 1 << bits);
                EXPECT_FALSE(header.animated);
                const DecodedAnimation decoded = DecodeWithPillow(file);
                ASSERT_EQ(decoded.rgb.size(), 1u);
                EXPECT_TRUE(decoded.rgb[0] == expected[k].rgb) << name;
            }
            // Three frames are numbered 000 to 002, so a fourth file would be one too many.
            EXPECT_FALSE(std::filesystem::exists(output / "frame-003.png"));
            RemoveTestFolder(folder);
        }
    }
}

// The sheet: frames left to right, wrapping to stay near square, and the
// JSON that says where each lies and how long it shows.
TEST(Sheet, FramesOnOnePictureWithTheirJson)
{
    // The second delay is 0 to see that the JSON carries the duration actually used, with the one
    // warning that goes with it.
    const std::vector<int> durations = {100, 0, 300, 100, 200, 100, 400};
    const TestAnimation animation = MakeTestAnimation(4, 20, 10, durations, false);
    const zamexport::AnimationView view = animation.View();
    const auto folder = MakeTestFolder("sheet");
    const auto output = folder / "x.png";
    const int zoom = 2;
    const auto result = zamexport::ExportWrite(view, Format::Sheet, output, {zoom, false});
    ASSERT_EQ(result.status, zamexport::ExportResult::Status::Written) << result.error;
    EXPECT_EQ(result.warnings.size(), 1u);

    // 7 frames of 40 x 20: two columns of four rows make the square 80 x 80.
    const std::vector<std::string> json = ReadSheetJson(folder / "x.json");
    // One meta line and one for each of the seven frames; the extra closing step of an animation
    // that plays once gets no place on the sheet.
    ASSERT_EQ(json.size(), 1 + durations.size());
    EXPECT_EQ(json[0], "meta 80 80 false x.png");
    EXPECT_EQ(json[1], "frame frame-000.png 0 0 40 20 100");
    EXPECT_EQ(json[2], "frame frame-001.png 40 0 40 20 100");  // delay 0 as 100 ms
    EXPECT_EQ(json[3], "frame frame-002.png 0 20 40 20 300");
    // Frame 6 is alone in the fourth row: column 6 % 2 = 0 and row 6 / 2 = 3, which is 60 pixels
    // down.
    EXPECT_EQ(json[7], "frame frame-006.png 0 60 40 20 400");

    const DecodedAnimation sheet = DecodeWithPillow(output);
    ASSERT_EQ(sheet.rgb.size(), 1u);
    // Fatal because the comparison below counts on rows of exactly 80 pixels.
    ASSERT_EQ(sheet.width, 80);
    EXPECT_EQ(ReadPngHeader(output).bitDepth, 4);
    const auto expected = ExpectedFrames(view, zoom);
    for (int k = 0; k < 7; ++k) {
        // Frame 5 lies at left 40, top 40, so its first pixel is number 40 * 80 + 40 = 3240 of the
        // sheet, compared with pixel 0 of the expected frame, whose rows are 40 wide.
        const int left = k % 2 * 40, top = k / 2 * 20;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(sheet.rgb[0][((top + y) * 80 + left + x) * 3 + c], expected[k].rgb[(y * 40 + x) * 3 + c])
                        << "frame " << k << " at " << x << "," << y;
    }
    RemoveTestFolder(folder);
}

}  // namespace
