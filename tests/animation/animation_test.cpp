// The animation through its C interface, as an embedder uses it: the same
// frames, palette and durations as the viewer's document for every sample,
// failures with their message and cause, the file-size bound, and several
// animations open at once.
#include <gtest/gtest.h>

#include <zamdecoder/zamanimation.h>
#include <zamdecoder/zamanimation.hpp>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "animation_core.h"
#include "doc_test_support.h"
#include "image_indices.h"
#include "platform/message_sink.h"
#include "tav_range_encoder.h"
#include "tav_writer.h"
#include "zam_doc.h"
#include "zam_v1_writer.h"

namespace {

using doctest_support::TempDir;
using doctest_support::WriteBytes;
using doctest_support::WriteText;
using namespace zamtest;

// Directory order is unspecified, so the paths are sorted to give the tests the same order on
// every run. The extension match is case-sensitive.
std::vector<std::filesystem::path> Samples()
{
    std::vector<std::filesystem::path> samples;
    for (const auto& entry : std::filesystem::directory_iterator(ZAM_SAMPLES_DIR))
        if (entry.path().extension() == ".zam" || entry.path().extension() == ".tav")
            samples.push_back(entry.path());
    std::sort(samples.begin(), samples.end());
    return samples;
}

// std::span has no operator==, so views are copied into vectors to compare their contents.
std::vector<std::uint8_t> Span(std::span<const std::uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

// What an animation shows, to compare two opens of one file.
struct Shown {
    int width, height, bitsPerPixel, colours;
    std::vector<std::uint8_t> palette;
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<int> durations;
    bool loops;
    bool operator==(const Shown&) const = default;
};

// The colours the frames use; the rest of the table is compared with the
// document's by the test above.
Shown ShownBy(const zam::Animation& animation)
{
    // With 16 colours the palette part is the first 48 bytes of the table. The two empty lists are
    // the frames and durations, filled by the loop below.
    Shown shown{animation.Width(), animation.Height(), animation.BitsPerPixel(), animation.ColourCount(),
                Span(animation.Palette().first(3 * static_cast<std::size_t>(animation.ColourCount()))),
                {}, {}, animation.Loops()};
    // Bounded by the decoded frames, not the declared ones, so each index has pixels to copy.
    for (int i = 0; i < animation.DecodedFrames(); ++i) {
        shown.frames.push_back(Span(animation.Frame(i)));
        shown.durations.push_back(animation.DurationMs(i));
    }
    return shown;
}

TEST(AnimationOnSamples, ShowsWhatTheDocumentShows)
{
    // Collects what the samples cover, for the check after the loop.
    std::set<std::pair<int, int>> kinds;  // kind, bits per pixel
    for (const auto& sample : Samples()) {
        SCOPED_TRACE(sample.string());
        CZAMMultiViewDoc document;
        RecordingMessageSink sink;
        ScopedMessageSink scope(sink);
        // An ASSERT leaves the whole test, so samples after the first that fails here are not
        // looked at; an EXPECT failure lets the loop go on.
        ASSERT_TRUE(document.OnOpenDocument(sample));

        const zam::Animation animation = zam::Animation::OpenFile(sample.c_str());
        ASSERT_TRUE(animation.Ok()) << animation.Message() << ": " << animation.Cause();
        EXPECT_EQ(animation.Message(), "");
        EXPECT_EQ(animation.Cause(), "");
        EXPECT_EQ(animation.Kind(), static_cast<int>(document.m_streamFormat));
        EXPECT_EQ(animation.Width(), document.m_nWidth);
        EXPECT_EQ(animation.Height(), document.m_nHeight);
        EXPECT_EQ(animation.BitsPerPixel(), document.m_nBitsPerPixel);
        EXPECT_EQ(animation.FrameCount(), document.m_nFrameCount);
        EXPECT_EQ(animation.Loops(), document.m_bRepeat);
        EXPECT_EQ(animation.PaletteKind(), document.m_nPaletteType);
        EXPECT_EQ(animation.Compression(), document.m_nCompression);
        kinds.insert({animation.Kind(), animation.BitsPerPixel()});

        const std::span<const std::uint8_t> palette = animation.Palette();
        ASSERT_EQ(palette.size(), 768u);
        // Compares all 256 entries, also those past ColourCount() that no frame is meant to use.
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(palette[3 * i], document.m_palette[i].red) << "colour " << i;
            ASSERT_EQ(palette[3 * i + 1], document.m_palette[i].green) << "colour " << i;
            ASSERT_EQ(palette[3 * i + 2], document.m_palette[i].blue) << "colour " << i;
        }
        // Must hold before the loop, which uses one index for both the animation's frames and the
        // document's lists.
        ASSERT_EQ(animation.DecodedFrames(), static_cast<int>(document.m_frames.size()));
        for (int i = 0; i < animation.DecodedFrames(); ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << i);
            const CDibImage& image = *document.m_frames[i];
            // Four greys are a 4-bit image of which 4 colours are used.
            EXPECT_EQ(animation.ColourCount(), animation.BitsPerPixel() == 2 ? 4 : image.GetColourCount());
            ASSERT_EQ(Span(animation.Frame(i)), ImageIndices(image));
            EXPECT_EQ(animation.DelayTicks(i), document.m_delays[i]);
            // A tick is 100 ms: a delay of 4 shows the frame for 400 ms.
            EXPECT_EQ(animation.DurationMs(i), 100 * document.m_delays[i]);
        }
        // One past the last frame and -1 are answered with an empty span or -1, so a caller can
        // probe the ends without a separate check.
        EXPECT_TRUE(animation.Frame(animation.FrameCount()).empty());
        EXPECT_EQ(animation.DurationMs(animation.FrameCount()), -1);
        EXPECT_EQ(animation.DurationMs(-1), -1);
    }
    const std::set<std::pair<int, int>> everyKind = {{ZAM_KIND_ZAM_V1, 1}, {ZAM_KIND_ZAM_V2, 2}, {ZAM_KIND_TAV, 1},
                                                     {ZAM_KIND_TAV, 2},    {ZAM_KIND_TAV, 4},    {ZAM_KIND_TAV, 8}};
    // Without this the loop would pass on an empty or thinned sample directory. Being an equality,
    // it also fails when a sample of a new combination is added, and the list above must then grow
    // with it.
    EXPECT_EQ(kinds, everyKind);
}

// Every sample opened alone, then all of them open at once, from files and
// from memory freed right after the open: each shows what it showed alone.
TEST(AnimationOnSamples, ManyOpenAtOnceEachAsAlone)
{
    std::map<std::filesystem::path, Shown> alone;
    // Each animation is a temporary that is gone before the next open, so these results come from
    // one animation at a time.
    for (const auto& sample : Samples())
        alone[sample] = ShownBy(zam::Animation::OpenFile(sample.c_str()));

    // Holds two animations for each sample, one from the file and one from memory, until the end
    // of the test.
    std::vector<std::pair<std::filesystem::path, zam::Animation>> open;
    for (const auto& sample : Samples()) {
        open.emplace_back(sample, zam::Animation::OpenFile(sample.c_str()));
        std::vector<std::uint8_t> bytes = doctest_support::ReadBytes(sample);
        open.emplace_back(sample, zam::Animation::OpenMemory(bytes));
        // Overwrites the caller's bytes before they are freed, so an animation still reading from
        // them would show wrong pixels instead of passing by luck.
        bytes.assign(bytes.size(), 0xEE);
    }
    // Compared only after the last open, so state shared between animations would show up as a
    // difference.
    for (const auto& [sample, animation] : open)
        EXPECT_EQ(ShownBy(animation), alone[sample]) << sample;
}

// ---------------------------------------------------------------------------
// Failures.

V1File TwoFrames()
{
    V1File file;
    file.widthBlocks = 3;
    file.heightBlocks = 2;
    file.delay = 4;
    // Starts blank like the first entry and differs from it by what is set at (5, 5), so the two
    // pictures are not equal.
    V1Picture second = ZamV1BlankPicture(3, 2);
    second.set(5, 5);
    file.entries = {V1Entry{true, ZamV1BlankPicture(3, 2)}, V1Entry{true, second}};
    file.frames = {V1Frame{false, {{0}}}, V1Frame{false, {{1}}}};
    return file;
}

// An 8-bit stream of three frames placing object 1; frame brokenFrame places
// object 128, which no stream has.
TavBytes TavThreeFrames(int brokenFrame)
{
    TavWriter w;
    w.Header(TavJoin({TavImageRecord(16, 8, 8, 0), TavFramesRecord(3)}));
    w.Object({.index = 1, .width = 2, .height = 2, .coding = 0}, TavRangeEncode({1, 2, 3, 4}));
    // Frame i is filled with 9 and has the object at (i, 1), one pixel further right each time. A
    // brokenFrame of -1 matches no i and gives a stream in which all three frames place object 1.
    for (int i = 0; i < 3; ++i)
        w.Frame(TavFrameProgram(9, {TavPlaceCommand({.object = i == brokenFrame ? 128 : 1, .x = i, .y = 1})}));
    return w.End().Bytes();
}

TEST(AnimationFailure, SaysWhatFailedAndWhy)
{
    TempDir dir;
    const std::vector<std::uint8_t> valid = ZamV1Write(TwoFrames());
    // One byte short is enough: the header still reads, and the failure comes in a frame.
    WriteBytes(dir / "cut.zam", {valid.begin(), valid.end() - 1});
    WriteBytes(dir / "empty.zam", {});
    WriteBytes(dir / "version.zam", {'Z', 'A', 'M', 168, 0x40, 0, 0, 0, 0});
    WriteBytes(dir / "frame.tav", TavThreeFrames(1));
    std::filesystem::create_directory(dir / "folder.zam");
    struct Case {
        const char* name;
        // Negative where the exact status is left open; the test then checks the message, the
        // cause and the stage.
        int status;
        const char* message;
        const char* cause;  // a regular expression
        bool headerRead;
    } cases[] = {
        {"missing.zam", ZAM_ERROR_FILE_OPEN, "File open error!", "No such file or directory", false},
        {"folder.zam", ZAM_ERROR_FILE_OPEN, "File open error!", "Is a directory", false},
        {"empty.zam", ZAM_ERROR_UNKNOWN_FORMAT, "ZAM Decoding fail!", "not a ZAM or TAV stream", false},
        {"version.zam", ZAM_ERROR_VERSION, "ZAM Decoding fail!", "unknown ZAM version", false},
        {"cut.zam", ZAM_ERROR_TRUNCATED, "ZAM Decoding fail",
         "frame [01]: file ends before the data it declares \\(byte [0-9]+\\)", true},
        {"frame.tav", -1, "ZAM Decoding fail", "frame 1: .+", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zam::Animation animation = zam::Animation::OpenFile((dir / c.name).c_str());
        // A failed open still yields an animation, which carries the error; having an object and
        // Ok() are separate questions.
        ASSERT_TRUE(animation);
        EXPECT_FALSE(animation.Ok());
        if (c.status >= 0) {
            EXPECT_EQ(animation.Status(), c.status);
        }
        EXPECT_EQ(animation.Message(), c.message);
        // regex_match must cover the whole cause, so extra text before or after fails the case. In
        // the pattern [01] accepts frame 0 or frame 1.
        EXPECT_TRUE(std::regex_match(std::string(animation.Cause()), std::regex(c.cause))) << animation.Cause();
        EXPECT_EQ(animation.HeaderRead(), c.headerRead);
        const zam_error_info info = animation.ErrorInfo();
        EXPECT_EQ(info.error, animation.Status());
        // Without the exclamation mark this is the message of a failed frame, here for cut.zam and
        // frame.tav; the other cases fail before any frame.
        if (std::string(c.message) == "ZAM Decoding fail") {
            // The frames before the first that failed stay.
            EXPECT_EQ(info.stage, ZAM_STAGE_FRAME);
            // Decoding stops at the failure, so the failed index equals the number of frames kept:
            // frame.tav fails at frame 1 and keeps frame 0.
            EXPECT_EQ(animation.DecodedFrames(), info.frame);
            for (int i = 0; i < info.frame; ++i)
                EXPECT_FALSE(animation.Frame(i).empty()) << i;
            EXPECT_TRUE(animation.Frame(info.frame).empty());
        } else {
            EXPECT_EQ(animation.DecodedFrames(), 0);
        }
    }
}

// The header's properties, durations and palette are there after a frame fails.
TEST(AnimationFailure, HeaderPropertiesSurviveAFrameFailure)
{
    const TavBytes file = TavThreeFrames(1);
    const zam::Animation animation = zam::Animation::OpenMemory(file);

    EXPECT_EQ(animation.Message(), "ZAM Decoding fail");
    EXPECT_TRUE(animation.HeaderRead());
    EXPECT_EQ(animation.Kind(), ZAM_KIND_TAV);
    EXPECT_EQ(animation.Width(), 16);
    EXPECT_EQ(animation.Height(), 8);
    EXPECT_EQ(animation.BitsPerPixel(), 8);
    // The declared count stays 3 although one frame is decoded.
    EXPECT_EQ(animation.FrameCount(), 3);
    EXPECT_TRUE(animation.Loops());
    EXPECT_EQ(animation.ColourCount(), 256);
    EXPECT_EQ(animation.Palette()[3 * 255], 255);  // the 8-bit colour cube
    // Durations are answered for the frames that were not decoded too, and all three follow the
    // first header delay.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(animation.DurationMs(i), 100 * animation.HeaderDelay(0)) << i;
    ASSERT_EQ(animation.DecodedFrames(), 1);
    // Filled with 9, then the 2x2 object at (0, 1). Rows are 16 wide, so its top row lands at 16
    // and 17 and its lower row at 32 and 33.
    std::vector<std::uint8_t> expected(16 * 8, 9);
    expected[16 * 1 + 0] = 1;
    expected[16 * 1 + 1] = 2;
    expected[16 * 2 + 0] = 3;
    expected[16 * 2 + 1] = 4;
    EXPECT_EQ(Span(animation.Frame(0)), expected);
}

// A file the formats could never need is refused from its first bytes, before
// it is read: 2 GB that are mostly a hole, with and without a stream header.
TEST(AnimationFailure, FilesLargerThanTheBoundAreRefused)
{
    TempDir dir;
    std::vector<std::uint8_t> valid = ZamV1Write(TwoFrames());
    WriteBytes(dir / "huge.zam", valid);
    // Growing the file fills it with zeros. 2ull << 30 is 2147483648, one more than a 32-bit int
    // holds, so a size narrowed to int would not pass unnoticed; the ull keeps the shift itself
    // from overflowing.
    std::filesystem::resize_file(dir / "huge.zam", 2ull << 30);
    WriteBytes(dir / "huge.bin", {});
    // Zeros throughout, so this file is turned down for its format, while huge.zam gets past that
    // check and is turned down for its size.
    std::filesystem::resize_file(dir / "huge.bin", 2ull << 30);
    // Trailing bytes past the stream are no fault; the bound is exact.
    std::vector<std::uint8_t> atBound = valid;
    atBound.resize(ZAM_MAX_FILE_SIZE);
    std::vector<std::uint8_t> pastBound = atBound;
    // One byte past the bound; together with atBound it pins the limit from both sides.
    pastBound.push_back(0);
    WriteBytes(dir / "at.zam", atBound);
    WriteBytes(dir / "past.zam", pastBound);

    struct Case {
        const char* name;
        int status;
    } cases[] = {
        {"huge.zam", ZAM_ERROR_FILE_TOO_LARGE},
        {"huge.bin", ZAM_ERROR_UNKNOWN_FORMAT},
        {"at.zam", ZAM_OK},
        {"past.zam", ZAM_ERROR_FILE_TOO_LARGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zam::Animation animation = zam::Animation::OpenFile((dir / c.name).c_str());
        EXPECT_EQ(animation.Status(), c.status) << animation.Cause();
        if (c.status != ZAM_OK) {
            EXPECT_EQ(animation.Message(), "ZAM Decoding fail!");
            // The bare text of the status, with no frame or byte position, as no frame was
            // reached.
            EXPECT_EQ(animation.Cause(), zam_error_text(c.status));
            EXPECT_FALSE(animation.HeaderRead());
        }
    }
    // The same bound holds for memory, where the caller already has all the bytes.
    EXPECT_EQ(zam::Animation::OpenMemory(atBound).Status(), ZAM_OK);
    EXPECT_EQ(zam::Animation::OpenMemory(pastBound).Status(), ZAM_ERROR_FILE_TOO_LARGE);
}

// ---------------------------------------------------------------------------
// Options.

struct Recorder {
    std::vector<std::string> lines;
    // Static so that it fits the C callback type; the recorder comes back through the context
    // pointer and must outlive the open. The line is copied into a string, so it need not stay
    // valid after the call.
    static void Add(void* self, const char* line) { static_cast<Recorder*>(self)->lines.emplace_back(line); }
};

// A 4-bit stream without a palette of its own: its colours are 16gray.pal's rule.
TavBytes TavFourBitsWithoutPalette()
{
    TavWriter w;
    w.Header(TavJoin({TavImageRecord(8, 2, 4, 1), TavFramesRecord(1)}));
    return w.Frame(TavFrameProgram(5, {})).End().Bytes();
}

TEST(AnimationOptions, GreyPalettePathAndItsMessage)
{
    TempDir dir;
    WriteText(dir / "good.pal", "JBW ZAM PAL\n1\n1 2 3\n");
    // Differs from good.pal by the one space after PAL, which is enough to make the format
    // invalid.
    WriteText(dir / "bad.pal", "JBW ZAM PAL \n1\n1 2 3\n");
    const TavBytes file = TavFourBitsWithoutPalette();
    for (const char* name : {"good.pal", "bad.pal", "missing.pal"}) {
        SCOPED_TRACE(name);
        Recorder messages;
        // Named so that it outlives the open: options holds a pointer into it.
        const std::string path = (dir / name).string();
        zam_animation_options options{};
        options.grey_palette_path = path.c_str();
        options.messages = Recorder::Add;
        options.messages_context = &messages;
        const zam::Animation animation = zam::Animation::OpenMemory(file, &options);

        // A palette problem never fails the open.
        ASSERT_TRUE(animation.Ok()) << animation.Cause();
        EXPECT_EQ(animation.ColourCount(), 16);
        const bool good = std::string(name) == "good.pal";
        // good.pal gives one colour, which replaces entry 0; entry 1 keeps its default of 238.
        // With a bad or missing file entry 0 stays at the default 255.
        EXPECT_EQ(Span(animation.Palette().subspan(0, 6)),
                  good ? (std::vector<std::uint8_t>{1, 2, 3, 238, 238, 238})
                       : (std::vector<std::uint8_t>{255, 255, 255, 238, 238, 238}));
        EXPECT_EQ(animation.Palette()[3 * 16], 255);  // entries past 15 are white
        // A malformed file is reported, while a missing one falls back to the defaults without a
        // word.
        EXPECT_EQ(messages.lines, std::string(name) == "bad.pal" ? std::vector<std::string>{"Invalidate palette format!"}
                                                                 : std::vector<std::string>{});
        // The stream is 8x2, so its single frame is 16 pixels, all with the fill index 5.
        EXPECT_EQ(Span(animation.Frame(0)), std::vector<std::uint8_t>(16, 5));
    }
}

TEST(AnimationOptions, ProgressCancels)
{
    const TavBytes file = TavThreeFrames(-1);
    std::vector<int> seen;
    zam_animation_options options{};
    // A lambda without captures converts to the C function pointer, so its state has to come in
    // through self.
    options.progress = [](void* self, int done, int count) {
        // Packs both arguments in one number: 1 of 3 frames gives 13, 2 of 3 gives 23. Returning 0
        // at the second call cancels.
        static_cast<std::vector<int>*>(self)->push_back(10 * done + count);
        return done == 2 ? 0 : 1;
    };
    options.progress_context = &seen;

    const zam::Animation cancelled = zam::Animation::OpenMemory(file, &options);

    EXPECT_EQ(cancelled.Status(), ZAM_ERROR_CANCELLED);
    EXPECT_EQ(cancelled.Message(), "ZAM Decoding fail");
    EXPECT_EQ(cancelled.Cause(), "cancelled");
    // The two frames finished before the cancel are kept, and no third progress call follows.
    EXPECT_EQ(cancelled.DecodedFrames(), 2);
    EXPECT_EQ(seen, (std::vector<int>{13, 23}));
}

// A front end whose frame 1 of 3 fails, and whose frames are filled with
// their index.
class FailingFrameOne : public AnimationFrontEnd {
public:
    int ReadHeader(const std::uint8_t*, std::size_t, int* frameCount, int* width, int* height, int*,
                   int* delays, int, int* bitsPerPixel, int*) override
    {
        *frameCount = 3;
        *width = 8;
        *height = 1;
        // Sets the first delay only; the animation under test gets the other header values through
        // the pointers above and below.
        delays[0] = 2;
        *bitsPerPixel = 8;
        return 1;
    }
    int Init(std::uint8_t*, int, std::uint8_t*, int, int, int) override { return 1; }
    int Prepare(const std::uint8_t*, std::size_t) override { return 1; }
    const std::uint8_t* GetPalette(int* kind) override
    {
        *kind = ZAM_PALETTE_NONE;
        return nullptr;
    }
    int Frame(const std::uint8_t*, std::size_t, std::uint8_t* buffer, std::size_t, int index) override
    {
        // Writes all 8 pixels (8x1) even for the frame that fails, so the test can see that the
        // buffer of a failed frame is not handed out.
        std::fill(buffer, buffer + 8, static_cast<std::uint8_t>(index));
        return index != 1;
    }
    // A fixed error naming frame 1, object 4 and byte 77, the three numbers expected in the cause
    // text.
    zam_error_info LastError() const override { return {ZAM_ERROR_FRAME_COMMAND, ZAM_STAGE_FRAME, 1, 4, 77}; }
};

TEST(AnimationOptions, KeepGoingDecodesPastTheFirstFailure)
{
    FailingFrameOne frontEnd;
    AnimationSettings settings;
    // The settings hold a plain pointer, so frontEnd is declared first and outlives both opens.
    settings.frontEnd = &frontEnd;
    settings.options.keep_going = 1;
    AnimationCore animation;
    // The front end above ignores these bytes and reports the same header and frames whatever they
    // hold.
    const std::uint8_t file[] = {'T', 'A', 'V', 0, 1};

    // Keeping going does not turn the failure into success: the open still returns false, with the
    // error of frame 1.
    EXPECT_FALSE(animation.OpenMemory(file, settings));

    EXPECT_EQ(animation.Message(), AnimationMessage::Frame);
    EXPECT_EQ(animation.Cause(), "frame 1: object 4: unknown drawing command (byte 77)");
    // Two frames decoded, but three slots: the failed frame leaves an empty one, so frame 2 is
    // still found at index 2.
    EXPECT_EQ(animation.DecodedFrames(), 2);
    ASSERT_EQ(animation.Frames().size(), 3u);
    EXPECT_EQ(Span(animation.Frames()[0]), std::vector<std::uint8_t>(8, 0));
    EXPECT_TRUE(animation.Frames()[1].empty());
    EXPECT_EQ(Span(animation.Frames()[2]), std::vector<std::uint8_t>(8, 2));

    settings.options.keep_going = 0;
    // Opens the same object again. One slot is left, which shows that the three from the first
    // open were dropped and that decoding stopped at frame 1.
    EXPECT_FALSE(animation.OpenMemory(file, settings));
    EXPECT_EQ(animation.Frames().size(), 1u);
}

// The PNG-style decoder's lines reach the callback of the animation that
// asked for them, and no other.
TEST(AnimationOptions, DiagnosticsGoToTheirCallback)
{
    const std::filesystem::path sample = std::filesystem::path(ZAM_SAMPLES_DIR) / "objects-8bpp.tav";
    Recorder lines;
    zam_animation_options options{};
    options.diagnostics = Recorder::Add;
    options.diagnostics_context = &lines;
    ASSERT_TRUE(zam::Animation::OpenFile(sample.c_str(), &options).Ok());
    // Guards the front() call below, which needs at least one line.
    ASSERT_FALSE(lines.lines.empty());
    EXPECT_NE(lines.lines.front().find("Starting decoding"), std::string::npos) << lines.lines.front();

    const std::size_t seen = lines.lines.size();
    // No options this time, so the recorder of the earlier open must not grow.
    ASSERT_TRUE(zam::Animation::OpenFile(sample.c_str()).Ok());
    EXPECT_EQ(lines.lines.size(), seen);
}

}  // namespace
