// The rules the formats share, by hand-computed cases: timing, play-once,
// output names, the sheet's layout, what a view must hold; and the GIF
// writer's economy against gifsicle -O3.
#include <gtest/gtest.h>

#include <zamexport/export.h>

#include "frame_rows.h"
#include "independent_decoders.h"
#include "png_frames.h"
#include "test_animations.h"
#include "timeline.h"

namespace {

using namespace exporttest;
using zamexport::Format;

// A delay of 0 becomes 100 ms in the timeline, while zeroDelayFrames keeps the frame's index for
// the warning: {200, 0, 500} gives {200, 100, 500} and {1}.
TEST(Timeline, DurationsLoopAndPlayOnce)
{
    TestAnimation animation = MakeTestAnimation(1, 8, 8, {200, 0, 500}, true);
    zamexport::Timeline looping = zamexport::ExportTimeline(animation.View());
    EXPECT_EQ(looping.frames, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(looping.durationsMs, (std::vector<int>{200, 100, 500}));
    EXPECT_EQ(looping.loopCount, 0);
    EXPECT_EQ(looping.zeroDelayFrames, std::vector<int>{1});
    EXPECT_EQ(zamexport::ExportZeroDelayWarning(looping),
              "frame 1 has delay 0 (the viewer never leaves it), written as 100 ms");

    // Played once, the viewer ends on frame 0: one more step showing it.
    animation.loop = false;
    // The view is made again after these changes. The step added for playing once repeats frame 0
    // with its written delay of 100 ms, but the warning counts stored frames and names 0 and 2,
    // not the added step.
    animation.durationsMs = {0, 300, 0};
    zamexport::Timeline once = zamexport::ExportTimeline(animation.View());
    EXPECT_EQ(once.frames, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(once.durationsMs, (std::vector<int>{100, 300, 100, 100}));
    EXPECT_EQ(once.loopCount, 1);
    EXPECT_EQ(zamexport::ExportZeroDelayWarning(once),
              "frames 0, 2 have delay 0 (the viewer never leaves them), written as 100 ms");
}

// Just the last extension is replaced: x.tav.bak becomes x.tav.png. Separate frames go into a
// folder, so that name loses its extension and gains none.
TEST(OutputNames, ExtensionReplacedByTheFormats)
{
    struct Case {
        const char* input;
        Format format;
        const char* output;
    } cases[] = {
        {"a/b/x.zam", Format::Gif, "a/b/x.gif"},     {"x.tav", Format::Apng, "x.png"},
        {"x", Format::Webp, "x.webp"},               {"x.zam", Format::PngFrames, "x"},
        {"x.tav.bak", Format::Sheet, "x.tav.png"},   {"dots.in.name.zam", Format::Webp, "dots.in.name.webp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zamexport::ExportOutputPath(c.input, c.format), c.output) << c.input;
    EXPECT_EQ(zamexport::ExportOutputFiles("o/x.png", Format::Sheet),
              (std::vector<std::filesystem::path>{"o/x.png", "o/x.json"}));
    for (const char* name : {"gif", "apng", "webp", "png", "sheet"})
        EXPECT_STREQ(zamexport::ExportFormatName(*zamexport::ExportFormatFromName(name)), name);
    EXPECT_FALSE(zamexport::ExportFormatFromName("jpeg"));
}

// Ten frames of 64x48 go in 3 columns and 4 rows, a 192x192 sheet with two cells left over. Five
// square frames would fit 2x3 and 3x2 equally well, and the taller sheet with fewer columns is
// expected.
TEST(SheetLayout, NearSquare)
{
    struct Case {
        int frames, width, height, columns, rows;
    } cases[] = {
        {1, 64, 48, 1, 1},   {4, 10, 10, 2, 2},    {5, 10, 10, 2, 3},   {8, 128, 96, 3, 3},
        {10, 64, 48, 3, 4},  {3, 10, 100, 3, 1},   {128, 255, 255, 11, 12},
    };
    for (const Case& c : cases) {
        const auto layout = zamexport::ExportSheetLayout(c.frames, c.width, c.height);
        EXPECT_EQ(layout.columns, c.columns) << c.frames << " of " << c.width << "x" << c.height;
        EXPECT_EQ(layout.rows, c.rows) << c.frames << " of " << c.width << "x" << c.height;
    }
}

// Pixels are indexed y * 6 + x, so the differences are at (4, 1) and (2, 2). Right and bottom lie
// one past the last changed column and row, hence 5 and 3.
TEST(ChangedRect, SmallestRectangleOfTheDifferences)
{
    std::vector<std::uint8_t> a(6 * 4, 0), b = a;
    EXPECT_TRUE(zamexport::ExportChangedRect(a, b, 6, 4).Empty());
    b[1 * 6 + 4] = 1;
    b[2 * 6 + 2] = 1;
    const auto rect = zamexport::ExportChangedRect(a, b, 6, 4);
    EXPECT_EQ(rect.left, 2);
    EXPECT_EQ(rect.top, 1);
    EXPECT_EQ(rect.right, 5);
    EXPECT_EQ(rect.bottom, 3);
}

// The first eight one-bit pixels make 10110001, which is 0xB1, and the ninth goes to the top of a
// second byte whose other bits are 0, giving 0x80. The same buffer serves the three depths, so old
// bits must be overwritten: 0xB1 has to become 0x1B.
TEST(PackRow, EveryDepthMostSignificantFirst)
{
    const std::uint8_t pixels[] = {1, 0, 1, 1, 0, 0, 0, 1, 1};
    std::uint8_t out[3] = {};
    zamexport::ExportPackRow(pixels, 9, 1, out);
    EXPECT_EQ(out[0], 0xB1);
    EXPECT_EQ(out[1], 0x80);
    const std::uint8_t greys[] = {0, 1, 2, 3, 3};
    zamexport::ExportPackRow(greys, 5, 2, out);
    EXPECT_EQ(out[0], 0x1B);
    EXPECT_EQ(out[1], 0xC0);
    const std::uint8_t nibbles[] = {0xA, 0x5, 0xF};
    zamexport::ExportPackRow(nibbles, 3, 4, out);
    EXPECT_EQ(out[0], 0xA5);
    EXPECT_EQ(out[1], 0xF0);
}

TEST(CheckView, RefusesWhatNoFormatCanHold)
{
    TestAnimation animation = MakeTestAnimation(2, 8, 8, {100}, true);
    EXPECT_EQ(zamexport::ExportCheckView(animation.View()), "");
    animation.frames[0][5] = 4;  // past the four greys
    const auto folder = MakeTestFolder("check");
    // The refusal comes back as a status and a text, and no output file may be left behind.
    const auto result = zamexport::ExportWrite(animation.View(), Format::Gif, folder / "x.gif", {});
    EXPECT_EQ(result.status, zamexport::ExportResult::Status::Failed);
    EXPECT_EQ(result.error, "a frame has a pixel past the palette");
    EXPECT_FALSE(std::filesystem::exists(folder / "x.gif"));
    // The bad pixel is still there, so this also fixes the order of the checks: the zoom is
    // reported first.
    EXPECT_EQ(zamexport::ExportWrite(animation.View(), Format::Gif, folder / "x.gif", {11, false}).error,
              "the zoom is not 1 to 10");
    RemoveTestFolder(folder);
}

// gifsicle's strongest optimisation finds little left to take out.
TEST(GifSize, WithinFivePerCentOfGifsicleO3)
{
    const auto folder = MakeTestFolder("gifsicle");
    for (int bits : {1, 2, 4, 8}) {
        for (int zoom : {1, 3}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, zoom " + std::to_string(zoom));
            // Twelve frames are enough for MakeTestAnimation to make frame 2 a copy of frame 1, so
            // the writer meets an unchanged frame as well as moving shapes and noise.
            const TestAnimation animation = MakeTestAnimation(bits, 64, 48, std::vector<int>(12, 100), true);
            const auto ours = folder / "x.gif";
            std::filesystem::remove(ours);
            ASSERT_EQ(zamexport::ExportWrite(animation.View(), Format::Gif, ours, {zoom, false}).status,
                      zamexport::ExportResult::Status::Written);
            int status = 0;
            RunCommand("gifsicle -O3 -o " + (folder / "o3.gif").string() + " " + ours.string(), &status);
            ASSERT_EQ(status, 0) << "gifsicle is needed (scripts/install-deps)";
            const auto size = std::filesystem::file_size(ours);
            const auto optimised = std::filesystem::file_size(folder / "o3.gif");
            // If ours has 1000 bytes, gifsicle's result must have at least 950. A result larger
            // than ours passes too.
            EXPECT_GE(static_cast<double>(optimised), 0.95 * static_cast<double>(size))
                << "ours " << size << " bytes, gifsicle -O3 " << optimised;
        }
    }
    RemoveTestFolder(folder);
}

}  // namespace
