// The document opening files: through the decoding library on version-1
// files, and through a scripted front end for what no real file gives yet.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>

#include <zamdecoder/zamanimation.h>

#include "doc_export.h"
#include "doc_test_support.h"
#include "platform/message_sink.h"
#include "zam_doc.h"
#include "zam_v1_reference.h"
#include "zam_v1_writer.h"

namespace {

using doctest_support::ReadBytes;
using doctest_support::TempDir;
using doctest_support::WriteBytes;
using namespace zamtest;
using Messages = std::vector<std::string>;

// Opens path with the messages recorded.
struct Opened {
    bool ok;
    Messages messages;
};

// The scope is declared after the sink it points messages to, so it ends first and the previous
// sink is back before this one is destroyed. The messages are copied into the result before either
// goes.
Opened Open(CZAMMultiViewDoc& document, const std::filesystem::path& path)
{
    RecordingMessageSink sink;
    ScopedMessageSink scope(sink);
    bool ok = document.OnOpenDocument(path);
    return {ok, sink.Messages()};
}

// One character a pixel, 24 by 16, which is the 3 by 2 blocks of 8 pixels that TwoFrameFile
// declares. A change to the size here has to be made there as well.
const V1Picture kWalkA = ZamV1ArtPicture({
    "########################",
    "#......................#",
    "#..##..................#",
    "#..##.........#........#",
    "#............###.......#",
    "#...........#####......#",
    "#......................#",
    "########################",
    "#.#.#.#.#.#.#.#.#.#.#.#.",
    ".#.#.#.#.#.#.#.#.#.#.#.#",
    "........................",
    "#######.................",
    "........................",
    "...............#########",
    "........................",
    "#......................#",
});

V1File TwoFrameFile()
{
    V1File file;
    file.widthBlocks = 3;  // 24 pixels: 3 bytes a row, padded to 4 in the image
    file.heightBlocks = 2;
    file.delay = 5;
    // The second picture differs in row 10 alone, which is all dots above: pixels 0, 3, 6 and so
    // on up to 21 are set. That is enough to tell the two decoded frames apart.
    V1Picture b = kWalkA;
    for (int x = 0; x < 24; ++x)
        b.set(x, 10, static_cast<std::uint8_t>(x % 3 == 0));
    file.entries = {V1Entry{true, kWalkA}, V1Entry{true, b}};
    file.frames = {V1Frame{false, {{0}}}, V1Frame{false, {{1}}}};
    return file;
}

class DocumentOnFiles : public testing::Test {
protected:
    // An existing file of the same name is truncated and replaced, which lets a test write the
    // same name again in a loop.
    std::filesystem::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        std::filesystem::path path = dir / name;
        WriteBytes(path, bytes);
        return path;
    }

    TempDir dir;
};

TEST_F(DocumentOnFiles, OpensATwoFrameFile)
{
    const V1File description = TwoFrameFile();
    const auto path = Write("walk.zam", ZamV1Write(description));
    CZAMMultiViewDoc document;

    Opened opened = Open(document, path);

    ASSERT_TRUE(opened.ok);
    EXPECT_TRUE(opened.messages.empty());
    EXPECT_TRUE(document.m_bLoaded);
    EXPECT_TRUE(document.m_bRepeat);
    EXPECT_EQ(document.m_nCurrentFrame, 0);
    EXPECT_EQ(document.m_nFrameCount, 2);
    EXPECT_EQ(document.m_nWidth, 24);
    EXPECT_EQ(document.m_nHeight, 16);
    EXPECT_EQ(document.m_nBitsPerPixel, 1);
    EXPECT_EQ(document.m_nVariableDelay, 0);
    EXPECT_EQ(document.m_nPlayOnce, 0);
    EXPECT_EQ(document.m_nPaletteType, 0);
    EXPECT_EQ(document.m_streamFormat, StreamFormat::ZamV1);
    // The file's single delay is repeated for both frames here, while m_headerDelays keeps it
    // once, as it was read.
    EXPECT_EQ(document.m_delays, (std::vector<std::int32_t>{5, 5}));
    EXPECT_EQ(document.m_headerDelays, (std::vector<std::int32_t>{5}));
    ASSERT_EQ(document.m_frames.size(), 2u);

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const CDibImage& image = *document.m_frames[i];
        ASSERT_EQ(image.GetBitCount(), 1);
        ASSERT_EQ(image.GetWidth(), 24);
        ASSERT_EQ(image.GetHeight(), 16);
        ASSERT_EQ(image.GetRowBytes(), 4);
        // White for 0, black for 1, blue first.
        const std::uint8_t table[] = {255, 255, 255, 0, 0, 0, 0, 0};
        EXPECT_EQ(0, std::memcmp(image.GetColourTable(), table, sizeof table));

        // The expected picture is packed at 3 bytes a row, top row first, whereas the image has
        // 4-byte rows, bottom row first.
        const std::vector<std::uint8_t> expected = *ZamV1ReferenceFrame(description, i);
        for (int r = 0; r < 16; ++r) {
            // Picture row 0 is the last stored row, at byte 60, and picture row 15 is at byte 0.
            const std::uint8_t* stored = image.GetBits() + (15 - r) * 4;
            EXPECT_EQ(std::vector<std::uint8_t>(stored, stored + 3),
                      std::vector<std::uint8_t>(expected.begin() + 3 * r, expected.begin() + 3 * r + 3))
                << "picture row " << r;
            EXPECT_EQ(stored[3], 0) << "padding of picture row " << r;
        }
    }
    // The 64 bytes are 16 rows of 4. Without this check, a reference and a document that both
    // repeated one frame would still agree.
    EXPECT_NE(0, std::memcmp(document.m_frames[0]->GetBits(), document.m_frames[1]->GetBits(), 64));
}

TEST_F(DocumentOnFiles, PlayOnceFileDoesNotRepeat)
{
    V1File description = TwoFrameFile();
    description.playOnce = true;
    description.delay = 15;
    CZAMMultiViewDoc document;

    ASSERT_TRUE(Open(document, Write("once.zam", ZamV1Write(description))).ok);

    // m_bRepeat is the opposite of the file's play-once flag, as the two-frame test shows for a
    // flag of 0.
    EXPECT_EQ(document.m_nPlayOnce, 1);
    EXPECT_FALSE(document.m_bRepeat);
    EXPECT_EQ(document.m_delays, (std::vector<std::int32_t>{15, 15}));
}

TEST_F(DocumentOnFiles, ObserverSeesTheZeroFilledFrameBuffer)
{
    const V1File description = TwoFrameFile();
    CZAMMultiViewDoc document;
    std::vector<int> indices;
    std::vector<std::vector<std::uint8_t>> buffers;
    // The bytes are copied during the call, because the pointer is not relied on once the observer
    // has returned.
    document.SetFrameObserver([&](int index, const std::uint8_t* buffer, std::size_t size) {
        indices.push_back(index);
        buffers.emplace_back(buffer, buffer + size);
    });

    ASSERT_TRUE(Open(document, Write("walk.zam", ZamV1Write(description))).ok);

    EXPECT_EQ(indices, (std::vector<int>{0, 1}));
    // The picture itself takes 3 bytes times 16 rows; the buffer handed to the observer is far
    // larger.
    EXPECT_EQ(document.FramePictureBytes(), 48u);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(buffers[i].size(), 65536u);
        std::vector<std::uint8_t> expected = *ZamV1ReferenceFrame(description, i);
        // Extending the reference with zeros makes the comparison cover bytes 48 to 65535 too, so
        // anything left over behind the picture is an error.
        expected.resize(65536, 0);
        EXPECT_EQ(buffers[i], expected) << "frame " << i;
    }
}

TEST_F(DocumentOnFiles, FailuresShowOneMessageEach)
{
    std::vector<std::uint8_t> valid = ZamV1Write(TwoFrameFile());
    std::filesystem::create_directory(dir / "folder.zam");
    // There are three texts for three stages: the file cannot be read, the stream is refused
    // before any frame is decoded (with an exclamation mark), or a frame fails (with a line break
    // at the end). The exact text is compared, so the ending matters.
    struct Case {
        const char* what;
        std::filesystem::path path;
        const char* message;
        const char* detail;  // the cause shown with it, a regular expression
    } cases[] = {
        {"missing file", dir / "missing.zam", "File open error!", "No such file or directory"},
        {"directory", dir / "folder.zam", "File open error!", "Is a directory"},
        {"empty file", Write("empty.zam", {}), "ZAM Decoding fail!", "not a ZAM or TAV stream"},
        {"garbage", Write("garbage.zam", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}), "ZAM Decoding fail!",
         "not a ZAM or TAV stream"},
        {"refused version byte", Write("v.zam", {'Z', 'A', 'M', 168, 0x40, 0, 0, 0, 0}), "ZAM Decoding fail!",
         "unknown ZAM version"},
        {"shorter than 5 bytes", Write("short.zam", {'Z', 'A', 'M', 0x08}), "ZAM Decoding fail!", ".+"},
        {"header only", Write("header.zam", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 8)),
         "ZAM Decoding fail\n", "frame 0: .+ \\(byte [0-9]+\\)"},
        {"last byte missing", Write("cut.zam", std::vector<std::uint8_t>(valid.begin(), valid.end() - 1)),
         "ZAM Decoding fail\n", "frame [01]: file ends before the data it declares \\(byte [0-9]+\\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CZAMMultiViewDoc document;
        // The sink is set up by hand because Open returns just the messages, and the details are
        // needed here as well.
        RecordingMessageSink sink;
        ScopedMessageSink scope(sink);
        EXPECT_FALSE(document.OnOpenDocument(c.path));
        const Opened opened{false, sink.Messages()};
        EXPECT_EQ(opened.messages, Messages{c.message});
        ASSERT_EQ(sink.Details().size(), 1u);
        // regex_match has to cover the whole detail, so the pattern .+ asks for some text and the
        // longer patterns allow nothing before or after them.
        EXPECT_TRUE(std::regex_match(sink.Details()[0], std::regex(c.detail))) << sink.Details()[0];
        EXPECT_FALSE(document.m_bLoaded);
        EXPECT_TRUE(document.m_frames.empty());
        EXPECT_TRUE(document.m_delays.empty());
    }
}

TEST_F(DocumentOnFiles, FileTruncatedAtEveryLengthFailsCleanly)
{
    const std::vector<std::uint8_t> valid = ZamV1Write(TwoFrameFile());
    // The loop stops one byte short of the full file, so even the longest cut has to fail.
    for (std::size_t length = 0; length < valid.size(); ++length) {
        SCOPED_TRACE(testing::Message() << "length " << length);
        CZAMMultiViewDoc document;
        Opened opened = Open(document, Write("cut.zam", {valid.begin(), valid.begin() + length}));
        EXPECT_FALSE(opened.ok);
        // The header is the 40 bits after the magic; past it a frame fails.
        EXPECT_EQ(opened.messages, Messages{length < 8 ? "ZAM Decoding fail!" : "ZAM Decoding fail\n"});
        EXPECT_TRUE(document.m_frames.empty());
    }
}

// The mark is read from byte 4 of the file although a version-1 file packs its header there, so a
// block size of 1 by 2 gives a mark of 2.
TEST_F(DocumentOnFiles, CompressionMarkIsTheFifthByte)
{
    // One block wide, two high: byte 4 of the packed header is 0b00000010.
    V1File narrow;
    narrow.widthBlocks = 1;
    narrow.heightBlocks = 2;
    narrow.entries = {V1Entry{true, ZamV1BlankPicture(1, 2)}};
    narrow.frames = {V1Frame{false, {{0}}}};
    std::vector<std::uint8_t> bytes = ZamV1Write(narrow);
    // Confirms the premise first: if the writer packed the header differently, the check of the
    // mark below would prove nothing.
    ASSERT_EQ(bytes[4], 2);
    CZAMMultiViewDoc document;

    ASSERT_TRUE(Open(document, Write("narrow.zam", bytes)).ok);
    EXPECT_EQ(document.m_nCompression, 2);

    // The same document is used again, so the 2 from the first file must also be cleared by the
    // second open.
    ASSERT_TRUE(Open(document, Write("walk.zam", ZamV1Write(TwoFrameFile()))).ok);
    EXPECT_EQ(document.m_nCompression, 0);
}

TEST_F(DocumentOnFiles, ReopeningReplacesTheFramesAndClosingReleasesThem)
{
    V1File single = TwoFrameFile();
    // One frame is dropped while both picture entries stay in the file, so the frame count must
    // come from the frames.
    single.frames.resize(1);
    CZAMMultiViewDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    EXPECT_EQ(document.GetTitle(), "ZAM");
    EXPECT_FALSE(document.m_bLoaded);
    EXPECT_TRUE(document.m_frames.empty());

    ASSERT_TRUE(Open(document, Write("walk.zam", ZamV1Write(TwoFrameFile()))).ok);
    // Frame 1 exists in the first file but not in the next, which has one frame; opening has to
    // return to frame 0 or the index would point past the end.
    document.m_nCurrentFrame = 1;
    ASSERT_TRUE(Open(document, Write("single.zam", ZamV1Write(single))).ok);
    EXPECT_EQ(document.m_frames.size(), 1u);
    EXPECT_EQ(document.m_delays.size(), 1u);
    EXPECT_EQ(document.m_nCurrentFrame, 0);

    // A failed open also unloads the animation that was there before it.
    EXPECT_FALSE(Open(document, dir / "missing.zam").ok);
    EXPECT_FALSE(document.m_bLoaded);

    document.OnCloseDocument();
    EXPECT_TRUE(document.m_frames.empty());
    EXPECT_TRUE(document.m_delays.empty());
}

TEST_F(DocumentOnFiles, ReadOnlyFileOpensAndStaysUntouched)
{
    const auto path = Write("walk.zam", ZamV1Write(TwoFrameFile()));
    doctest_support::MakeReadOnly(path);
    // Contents and times are taken before the open, so that they can be compared with the state
    // after it.
    const std::vector<std::uint8_t> before = ReadBytes(path);
    struct stat statBefore {};
    ASSERT_EQ(stat(path.c_str(), &statBefore), 0);

    // The lambda runs in a forked child, whose exit status is all that comes back. An EXPECT
    // inside it would not reach this process, so the outcome is returned as a bool.
    EXPECT_TRUE(doctest_support::RunWithoutWriteAccess([&] {
        CZAMMultiViewDoc document;
        return Open(document, path).ok && document.m_frames.size() == 2;
    }));

    struct stat statAfter {};
    ASSERT_EQ(stat(path.c_str(), &statAfter), 0);
    EXPECT_EQ(ReadBytes(path), before);
    // The time is compared down to the nanosecond, since rewriting the file with the same bytes
    // would pass the content check.
    EXPECT_EQ(statAfter.st_mtim.tv_sec, statBefore.st_mtim.tv_sec);
    EXPECT_EQ(statAfter.st_mtim.tv_nsec, statBefore.st_mtim.tv_nsec);
}

// Keeps each message with the thread that showed it.
class ThreadNotingSink final : public MessageSink {
public:
    // The lock lets any thread call this, so a message shown on the wrong thread is recorded and
    // reported by the test instead of racing. The detail text is not kept.
    void ShowMessage(std::string_view text, std::string_view) override
    {
        std::lock_guard lock(mutex);
        shown.emplace_back(std::string(text), std::this_thread::get_id());
    }
    std::mutex mutex;
    std::vector<std::pair<std::string, std::thread::id>> shown;
};

// The viewer decodes on a worker thread: the document hands its runner the
// decoding alone, shows its messages on the opening thread once the job is
// done, and fails without a word when the progress cancels.
TEST(DocumentDecodeRunner, DecodesWhereTheRunnerSaysAndCancelsThroughItsProgress)
{
    TempDir current;
    // A 4-bit stream reads 16gray.pal: a bad one is said as the document says it.
    WriteBytes(current / "16gray.pal", {'B', 'A', 'D', '\n'});
    // Declared after the temporary directory, so the previous current directory is restored before
    // the temporary one is removed.
    doctest_support::ScopedCurrentDir cd(current.path());
    // The current directory has just changed, so ZAM_SAMPLES_DIR has to be an absolute path for
    // this to be found.
    const std::filesystem::path sample = std::filesystem::path(ZAM_SAMPLES_DIR) / "objects-4bpp.tav";
    // Opened without a runner, this document gives the result the threaded one is compared with.
    // The open succeeds despite the bad palette file.
    CZAMMultiViewDoc direct;
    ASSERT_TRUE(Open(direct, sample).ok);
    // With three frames or more, a cancel after the second one still leaves work that must not be
    // done.
    ASSERT_GE(direct.m_nFrameCount, 3);

    // Progress starts at 1, so a value of 0 is never matched and the decoding runs to its end; 2
    // cancels once two frames are reported.
    for (int cancelAt : {0, 2}) {
        SCOPED_TRACE(testing::Message() << "cancelled at " << cancelAt);
        CZAMMultiViewDoc document;
        std::vector<std::pair<int, int>> told;
        std::thread::id worker;
        int runs = 0;
        // The runner must not return before the job has finished, because the document goes on
        // with the result. The join ensures that, and it also makes the plain variables written by
        // the worker readable here without a lock.
        document.SetDecodeRunner([&](const CZAMMultiViewDoc::DecodeJob& job) {
            ++runs;
            std::thread thread([&] {
                worker = std::this_thread::get_id();
                job([&](int done, int total) {
                    told.emplace_back(done, total);
                    // Returning false asks the decoding to stop.
                    return done != cancelAt;
                });
            });
            thread.join();
        });
        std::vector<std::thread::id> observedOn;
        document.SetFrameObserver([&](int, const std::uint8_t*, std::size_t) {
            observedOn.push_back(std::this_thread::get_id());
        });
        ThreadNotingSink sink;
        const ScopedMessageSink scope(sink);

        const bool ok = document.OnOpenDocument(sample);

        EXPECT_EQ(runs, 1);
        ASSERT_FALSE(observedOn.empty());
        // The observer is called from inside the job, so it runs on the worker and not on the
        // thread that opened the document.
        EXPECT_EQ(observedOn.front(), worker);
        // Both passes expect the palette message and nothing else: cancelling adds no message of
        // its own. The thread recorded with it must be the opening one, although the decoding ran
        // on the worker.
        ASSERT_EQ(sink.shown.size(), 1u);
        EXPECT_EQ(sink.shown[0].first, "Invalidate palette format!");
        EXPECT_EQ(sink.shown[0].second, std::this_thread::get_id());
        const int frames = direct.m_nFrameCount;
        if (cancelAt == 0) {
            ASSERT_TRUE(ok);
            EXPECT_FALSE(document.WasCancelled());
            ASSERT_EQ(told.size(), static_cast<std::size_t>(frames));
            // The progress is told after each frame, with counts 1 to the total: for three frames
            // (1, 3), (2, 3), (3, 3).
            for (int i = 0; i < frames; ++i)
                EXPECT_EQ(told[i], std::make_pair(i + 1, frames));
            ASSERT_EQ(document.m_frames.size(), direct.m_frames.size());
            // Whole blocks are compared, so header, colours and pixels must all match the direct
            // decoding.
            for (std::size_t i = 0; i < direct.m_frames.size(); ++i)
                EXPECT_EQ(0, std::memcmp(document.m_frames[i]->GetBlock(), direct.m_frames[i]->GetBlock(),
                                         direct.m_frames[i]->GetBlockSize()));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(document.WasCancelled());
            // The calls with 1 and 2 were made; after the false answer to the second there is no
            // further one.
            EXPECT_EQ(told.size(), 2u);
            EXPECT_FALSE(document.m_bLoaded);
            EXPECT_TRUE(document.m_frames.empty());
        }
    }
}

// What an export takes of a document is what the animation library gives
// for the same file: frames, colours, durations and the play rule.
TEST(DocumentOnSamples, ExportViewIsTheLibrarysViewOfTheFile)
{
    // The list covers both stream formats, and the TAV samples are named for depths of 1, 2, 4 and
    // 8 bits, so the comparison also runs over the different colour tables and row layouts.
    for (const char* name : {"walk.zam", "greys.zam", "once.zam", "objects-1bpp.tav", "objects-2bpp.tav",
                             "objects-4bpp.tav", "objects-8bpp.tav"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(ZAM_SAMPLES_DIR) + "/" + name;
        CZAMMultiViewDoc document;
        ASSERT_TRUE(Open(document, path).ok);
        const CDocExportAnimation exported(document);
        const zamexport::AnimationView ours = exported.View();

        zam_animation* animation = zam_animation_open_file(path.c_str(), nullptr);
        ASSERT_EQ(zam_animation_status(animation), ZAM_OK);
        const zamexport::AnimationView library = zamexport::ExportViewOf(animation);
        EXPECT_EQ(ours.width, library.width);
        EXPECT_EQ(ours.height, library.height);
        EXPECT_EQ(ours.bitsPerPixel, library.bitsPerPixel);
        ASSERT_EQ(ours.colourCount, library.colourCount);
        // The palette holds three bytes a colour, and the comparison ends at colourCount, so
        // entries behind the colours in use don't count.
        EXPECT_TRUE(std::equal(ours.palette.begin(), ours.palette.begin() + 3 * ours.colourCount,
                               library.palette.begin()));
        EXPECT_EQ(ours.durationsMs, library.durationsMs);
        EXPECT_EQ(ours.loop, library.loop);
        // This must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(ours.frames.size(), library.frames.size());
        for (std::size_t k = 0; k < ours.frames.size(); ++k)
            EXPECT_TRUE(std::equal(ours.frames[k].begin(), ours.frames[k].end(), library.frames[k].begin(),
                                   library.frames[k].end()))
                << "frame " << k;
        EXPECT_EQ(zamexport::ExportCheckView(ours), "");
        // Freed after the last use of the view taken from this animation.
        zam_animation_free(animation);
    }
    // A document that has opened nothing must still be accepted by the export and give zero
    // frames.
    CZAMMultiViewDoc unloaded;
    EXPECT_EQ(CDocExportAnimation(unloaded).FrameCount(), 0);
}

TEST(DocumentOnSamples, EverySampleOpens)
{
    std::vector<std::filesystem::path> samples;
    for (const auto& entry : std::filesystem::directory_iterator(ZAM_SAMPLES_DIR))
        if (entry.path().extension() == ".zam" || entry.path().extension() == ".tav")
            samples.push_back(entry.path());
    // With no samples the loop below would pass without testing a thing, so the test is reported
    // as skipped instead.
    if (samples.empty())
        GTEST_SKIP() << "no samples in " << ZAM_SAMPLES_DIR;
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.string());
        CZAMMultiViewDoc document;
        Opened opened = Open(document, sample);
        ASSERT_TRUE(opened.ok);
        EXPECT_TRUE(opened.messages.empty());
        ASSERT_EQ(document.m_frames.size(), static_cast<std::size_t>(document.m_nFrameCount));
        ASSERT_EQ(document.m_delays.size(), document.m_frames.size());
        // One-bit animations play every frame with the first delay.
        const bool perFrame = document.m_nBitsPerPixel != 1 && document.m_nVariableDelay == 1;
        // Using at() makes a header list that is too short throw and fail the test instead of
        // reading past its end.
        for (std::size_t i = 0; i < document.m_delays.size(); ++i)
            EXPECT_EQ(document.m_delays[i], document.m_headerDelays.at(perFrame ? i : 0));
        // Four greys are held as 4-bit images.
        const int bitCount = document.m_nBitsPerPixel == 2 ? 4 : document.m_nBitsPerPixel;
        for (const auto& image : document.m_frames) {
            EXPECT_EQ(image->GetWidth(), document.m_nWidth);
            EXPECT_EQ(image->GetHeight(), document.m_nHeight);
            EXPECT_EQ(image->GetBitCount(), bitCount);
        }
    }
}

// ---------------------------------------------------------------------------
// A front end that answers what each test tells it and records how it was used.

class ScriptedFrontEnd : public CDecoderFrontEnd {
public:
    // The value 1 accepts the header. With any other, ReadHeader returns before it fills in the
    // outputs.
    int headerResult = 1;
    int frameCount = 1, width = 8, height = 8, variableDelay = 0, bitsPerPixel = 1, playOnce = 0;
    std::vector<int> delays = {1};
    // Must not be empty: Prepare subtracts 1 from its size to find the last answer.
    std::vector<int> prepareResults = {1};  // the last one repeats
    int paletteKind = 0;
    std::array<std::uint8_t, 768> palette{};
    int failingFrame = -1;
    bool dirtyTail = true;  // scribble over the end of the buffer after each frame
    std::function<void(int index, std::uint8_t* frameBuffer)> draw;

    int headerCalls = 0, initCalls = 0, delaysCapacity = 0;
    long prepareCalls = 0;
    std::size_t fileSize = 0, frameBufferSize = 0;
    int initArgs[4] = {};  // workBuffer1Size, workBuffer2Size, width, height
    std::vector<int> framesAsked;
    // Once a buffer with a nonzero byte has been seen, this stays false for the following frames.
    bool buffersZeroed = true;

    int ReadHeader(const std::uint8_t*, std::size_t size, int* outFrameCount, int* outWidth,
                   int* outHeight, int* outVariableDelay, int* outDelays, int capacity,
                   int* outBitsPerPixel, int* outPlayOnce) override
    {
        ++headerCalls;
        // Size and capacity are recorded before the refusal, so a test can check them for a
        // refused header too.
        fileSize = size;
        delaysCapacity = capacity;
        if (headerResult != 1)
            return headerResult;
        *outFrameCount = frameCount;
        *outWidth = width;
        *outHeight = height;
        *outVariableDelay = variableDelay;
        // Writes no more than the caller's capacity, and leaves the entries behind the scripted
        // delays untouched.
        for (std::size_t i = 0; i < delays.size() && static_cast<int>(i) < capacity; ++i)
            outDelays[i] = delays[i];
        *outBitsPerPixel = bitsPerPixel;
        *outPlayOnce = playOnce;
        return 1;
    }

    int Init(std::uint8_t*, int size1, std::uint8_t*, int size2, int w, int h) override
    {
        ++initCalls;
        initArgs[0] = size1;
        initArgs[1] = size2;
        initArgs[2] = w;
        initArgs[3] = h;
        return 1;
    }

    int Prepare(const std::uint8_t*, std::size_t) override
    {
        // The call number is capped at the last index: with 0, 0, 0, 1 the calls pick entries 0,
        // 1, 2, 3 and from then on 3 again.
        std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(prepareCalls), prepareResults.size() - 1);
        ++prepareCalls;
        return prepareResults[at];
    }

    const std::uint8_t* GetPalette(int* kind) override
    {
        *kind = paletteKind;
        return palette.data();
    }

    int Frame(const std::uint8_t*, std::size_t, std::uint8_t* buffer, std::size_t size, int index) override
    {
        framesAsked.push_back(index);
        frameBufferSize = size;
        // Checked before anything is drawn, so it sees the buffer as the document hands it over.
        // It fails if the tail scribbled by the previous frame is still there.
        buffersZeroed = buffersZeroed && std::all_of(buffer, buffer + size, [](std::uint8_t b) { return b == 0; });
        // The failing frame is noted in framesAsked but leaves the buffer as it was.
        if (index == failingFrame)
            return 0;
        if (draw)
            draw(index, buffer);
        // What a decoder leaves behind must not reach the next frame.
        if (dirtyTail)
            std::fill(buffer + std::min<std::size_t>(size, 60000), buffer + size, 0xEE);
        return 1;
    }
};

class DocumentScripted : public testing::Test {
protected:
    // Writes the bytes to a real file and opens it with the scripted front end in place of the
    // decoder. A test may call this repeatedly on the same document, which also checks that
    // nothing carries over from one open to the next.
    Opened OpenScripted(const std::vector<std::uint8_t>& bytes = {'Z', 'A', 'M', 0x08, 0, 0, 0, 0})
    {
        doctest_support::WriteBytes(dir / "file", bytes);
        // The address stays the same between calls, so assigning a fresh object to frontEnd resets
        // the script and its counters without a new connection.
        document.SetFrontEnd(&frontEnd);
        return Open(document, dir / "file");
    }

    TempDir dir;
    // Declared before the document, which is given its address, and so destroyed after it.
    ScriptedFrontEnd frontEnd;
    CZAMMultiViewDoc document;
};

TEST_F(DocumentScripted, HandsTheFrontEndItsBuffersAndSizes)
{
    frontEnd.frameCount = 3;
    // The two bytes behind the header make the size 10, which shows that the whole file is handed
    // on, not just its header.
    Opened opened = OpenScripted({'Z', 'A', 'M', 0x18, 0, 0, 0, 0, 9, 9});

    ASSERT_TRUE(opened.ok);
    EXPECT_EQ(frontEnd.fileSize, 10u);
    EXPECT_EQ(frontEnd.delaysCapacity, 256);
    EXPECT_EQ(frontEnd.initCalls, 1);
    // The work buffer sizes are part of what a front end may rely on: 65536 bytes for the first
    // and 34000 for the second.
    EXPECT_EQ(frontEnd.initArgs[0], 65536);
    EXPECT_EQ(frontEnd.initArgs[1], 34000);
    EXPECT_EQ(frontEnd.frameBufferSize, 65536u);
    EXPECT_EQ(frontEnd.framesAsked, (std::vector<int>{0, 1, 2}));
    // Three frames were decoded and the first two scribbled over the end of the buffer, so it must
    // have been cleared in between.
    EXPECT_TRUE(frontEnd.buffersZeroed);
}

TEST_F(DocumentScripted, ZeroWidthAndHeightMean256)
{
    frontEnd.width = 0;
    frontEnd.height = 0;
    frontEnd.bitsPerPixel = 8;
    // An 8-bit frame of 256 by 256 fills all 65536 bytes, so the scribbling would overwrite the
    // bottom right pixel set below.
    frontEnd.dirtyTail = false;
    frontEnd.draw = [](int, std::uint8_t* buffer) {
        buffer[0] = 7;         // top left
        buffer[65535] = 9;     // bottom right
    };

    ASSERT_TRUE(OpenScripted().ok);

    EXPECT_EQ(document.m_nWidth, 256);
    EXPECT_EQ(document.m_nHeight, 256);
    // The front end also gets the replaced size, not the zeros it reported.
    EXPECT_EQ(frontEnd.initArgs[2], 256);
    EXPECT_EQ(frontEnd.initArgs[3], 256);
    const CDibImage& image = *document.m_frames.at(0);
    ASSERT_EQ(image.GetWidth(), 256);
    ASSERT_EQ(image.GetHeight(), 256);
    // The top row is stored last, so the top left pixel is at 255 rows of 256 bytes, and the
    // bottom right one is the last byte of the first stored row.
    EXPECT_EQ(image.GetBits()[255 * 256], 7);
    EXPECT_EQ(image.GetBits()[255], 9);
}

TEST_F(DocumentScripted, UnknownBitsPerPixelFailTheOpen)
{
    // The accepted depths are 1, 2, 4 and 8. An image can be made with 24 bits, but a frame of
    // that depth is refused.
    for (int bits : {0, 3, 5, 16, 24, -1}) {
        ScriptedFrontEnd fresh;
        fresh.bitsPerPixel = bits;
        frontEnd = fresh;
        Opened opened = OpenScripted();
        EXPECT_FALSE(opened.ok) << bits;
        EXPECT_EQ(opened.messages, Messages{"ZAM Decoding fail!"}) << bits;
        // The refusal comes right after the header, before the front end is initialised.
        EXPECT_EQ(frontEnd.initCalls, 0) << bits;
        EXPECT_TRUE(document.m_frames.empty());
    }
}

TEST_F(DocumentScripted, FramesMustFitTheFrameBuffer)
{
    // The limit is the 65536-byte buffer. At 8 bits, 256 by 256 fills it exactly and one more row
    // makes 65792. At 1 bit, 257 rows of 32 bytes fit easily for ZAM, while TAV is counted at a
    // byte per pixel and does not fit. 4096 by 4096 at 1 bit would need 2097152 bytes.
    struct Case {
        const char* magic;
        int width, height, bitsPerPixel;
        bool opens;
    } cases[] = {
        {"ZAM", 256, 256, 8, true},
        {"ZAM", 256, 257, 8, false},
        {"ZAM", 256, 257, 1, true},   // 8,224 bytes
        {"TAV", 256, 256, 8, true},
        {"TAV", 256, 257, 1, false},  // a TAV frame takes a byte per pixel
        {"TAV", 1024, 64, 4, true},
        {"ZAM", 4096, 4096, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.magic << " " << c.width << " x " << c.height << " x "
                                        << c.bitsPerPixel);
        ScriptedFrontEnd fresh;
        fresh.width = c.width;
        fresh.height = c.height;
        fresh.bitsPerPixel = c.bitsPerPixel;
        frontEnd = fresh;
        // The first three bytes decide which of the two size rules applies; five zeros fill up the
        // rest of the header.
        std::vector<std::uint8_t> bytes(c.magic, c.magic + 3);
        bytes.insert(bytes.end(), {0, 0, 0, 0, 0});
        Opened opened = OpenScripted(bytes);
        EXPECT_EQ(opened.ok, c.opens);
        EXPECT_EQ(opened.messages, c.opens ? Messages{} : Messages{"ZAM Decoding fail!"});
    }
}

TEST_F(DocumentScripted, PrepareIsCalledUntilItAnswers)
{
    // Zero asks for another call, a positive answer such as 7 ends the preparation well, and a
    // negative one fails the open. An endless run of zeros is given up after kPrepareCallLimit
    // calls, so a stream that never gets ready cannot hang the viewer.
    struct Case {
        std::vector<int> results;
        bool opens;
        long calls;
    } cases[] = {
        {{1}, true, 1},
        {{0, 0, 0, 1}, true, 4},
        {{0, 7}, true, 2},
        {{0, 0, -1}, false, 3},
        {{-5}, false, 1},
        {{0}, false, CZAMMultiViewDoc::kPrepareCallLimit},
    };
    for (const Case& c : cases) {
        ScriptedFrontEnd fresh;
        fresh.prepareResults = c.results;
        frontEnd = fresh;
        Opened opened = OpenScripted();
        EXPECT_EQ(opened.ok, c.opens) << testing::PrintToString(c.results);
        EXPECT_EQ(opened.messages, c.opens ? Messages{} : Messages{"ZAM Decoding ERROR\n"});
        EXPECT_EQ(frontEnd.prepareCalls, c.calls);
        // Frames are requested only after the preparation has succeeded.
        EXPECT_EQ(frontEnd.framesAsked.empty(), !c.opens);
    }
}

TEST_F(DocumentScripted, HeaderRefusalNamesTheHeader)
{
    // Unlike Prepare, where any positive answer will do, the header must answer exactly 1, so 2 is
    // refused here as well.
    for (int result : {0, 2, -1}) {
        ScriptedFrontEnd fresh;
        fresh.headerResult = result;
        frontEnd = fresh;
        Opened opened = OpenScripted();
        EXPECT_FALSE(opened.ok);
        EXPECT_EQ(opened.messages, Messages{"ZAM Decoding fail!"}) << result;
        EXPECT_EQ(frontEnd.initCalls, 0);
    }
}

TEST_F(DocumentScripted, StreamPaletteReplacesTheWholeTableOnlyForKind1)
{
    // Neighbouring bytes differ by 7, so a swapped channel or a shifted entry gives a wrong value.
    for (int i = 0; i < 768; ++i)
        frontEnd.palette[i] = static_cast<std::uint8_t>(i * 7 + 1);
    frontEnd.bitsPerPixel = 8;
    frontEnd.paletteKind = 1;
    ASSERT_TRUE(OpenScripted({'T', 'A', 'V', 0, 0, 0}).ok);

    EXPECT_EQ(document.m_nPaletteType, 1);
    // The stream palette is a flat run of red, green and blue bytes, and all 256 entries are taken
    // from it.
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(document.m_palette[i].red, frontEnd.palette[3 * i]) << i;
        ASSERT_EQ(document.m_palette[i].green, frontEnd.palette[3 * i + 1]) << i;
        ASSERT_EQ(document.m_palette[i].blue, frontEnd.palette[3 * i + 2]) << i;
    }
    const std::uint8_t* table = document.m_frames.at(0)->GetColourTable();
    EXPECT_EQ(table[4 * 255 + 0], frontEnd.palette[3 * 255 + 2]);  // blue first
    EXPECT_EQ(table[4 * 255 + 2], frontEnd.palette[3 * 255]);

    // A stream palette applies whatever the depth: a 1-bit stream gets its two colours.
    frontEnd.bitsPerPixel = 1;
    ASSERT_TRUE(OpenScripted({'T', 'A', 'V', 0, 0, 0}).ok);
    // The first byte of the table is the blue of colour 0, which is the third byte of the stream
    // palette.
    EXPECT_EQ(document.m_frames.at(0)->GetColourTable()[0], frontEnd.palette[2]);

    // The document still holds the stream palette from the opens above. Another kind has to bring
    // back the default greys, 192 and 128, instead of the 22 and 43 that the stream palette would
    // give for the red of entries 1 and 2.
    for (int kind : {0, 2, 3}) {
        frontEnd.paletteKind = kind;
        frontEnd.bitsPerPixel = 2;
        ASSERT_TRUE(OpenScripted({'T', 'A', 'V', 0, 0, 0}).ok);
        EXPECT_EQ(document.m_nPaletteType, kind);
        EXPECT_EQ(document.m_palette[1].red, 192) << "kind " << kind;
        EXPECT_EQ(document.m_palette[2].red, 128) << "kind " << kind;
    }
}

TEST_F(DocumentScripted, TwoBitFramesBecomeFourBitImagesWithFourColours)
{
    frontEnd.bitsPerPixel = 2;
    frontEnd.width = 8;
    frontEnd.height = 2;
    frontEnd.draw = [](int, std::uint8_t* buffer) {
        // 0x1B holds the pixels 0, 1, 2, 3, which become the nibbles 01 23. At 2 bits, the 8
        // pixels of a row take two bytes.
        buffer[0] = 0x1B;
        buffer[3] = 0xFF;  // second row, second byte
    };

    ASSERT_TRUE(OpenScripted().ok);

    const CDibImage& image = *document.m_frames.at(0);
    ASSERT_EQ(image.GetBitCount(), 4);
    ASSERT_EQ(image.GetColourCount(), 16);
    const std::uint8_t* table = image.GetColourTable();
    const std::uint8_t fourGreys[] = {255, 255, 255, 0, 192, 192, 192, 0, 128, 128, 128, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(table, fourGreys, sizeof fourGreys));
    // The image has room for 16 colours but the frame uses four; the other twelve stay zero.
    for (int i = 16; i < 64; ++i)
        ASSERT_EQ(table[i], 0) << "colour table byte " << i;
    const std::uint8_t* bits = image.GetBits();
    // The second picture row comes first: its blank left half, then four pixels of value 3 as 33
    // 33. The top row follows.
    const std::uint8_t rows[] = {0x00, 0x00, 0x33, 0x33, 0x01, 0x23, 0x00, 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(bits, bits + 8), std::vector<std::uint8_t>(rows, rows + 8));
}

TEST_F(DocumentScripted, FourBitImagesTakeSixteenDefaultColours)
{
    // An empty current directory means there is no 16gray.pal to read, so the built-in colours are
    // used.
    TempDir empty;
    doctest_support::ScopedCurrentDir cd(empty.path());
    frontEnd.bitsPerPixel = 4;

    ASSERT_TRUE(OpenScripted().ok);

    const CDibImage& image = *document.m_frames.at(0);
    ASSERT_EQ(image.GetBitCount(), 4);
    const std::uint8_t* table = image.GetColourTable();
    EXPECT_EQ(table[0], 255);       // entry 0 white
    EXPECT_EQ(table[4 * 15], 0);    // entry 15 black
    // The three values checked lie on a ramp that falls by 17 an entry: 255 - 8 * 17 = 119.
    EXPECT_EQ(table[4 * 8], 119);
}

TEST_F(DocumentScripted, DelayOfEachFrame)
{
    // With a variable delay the header list is kept whole, and each frame takes its own entry
    // unless the animation has 1 bit. With a fixed delay just the first entry is kept, so 4, 7, 9
    // becomes 4, and it serves all frames.
    struct Case {
        int bitsPerPixel, variableDelay;
        std::vector<int> header;
        std::vector<std::int32_t> frameDelays, headerDelays;
    } cases[] = {
        {1, 1, {3, 7, 9}, {3, 3, 3}, {3, 7, 9}},  // 1-bit animations always use entry 0
        {2, 1, {3, 7, 9}, {3, 7, 9}, {3, 7, 9}},
        {8, 1, {3, 7, 9}, {3, 7, 9}, {3, 7, 9}},
        {2, 0, {4, 7, 9}, {4, 4, 4}, {4}},
        {1, 0, {6}, {6, 6, 6}, {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitsPerPixel << " bpp, variable " << c.variableDelay);
        ScriptedFrontEnd fresh;
        fresh.frameCount = 3;
        fresh.bitsPerPixel = c.bitsPerPixel;
        fresh.variableDelay = c.variableDelay;
        fresh.delays = c.header;
        frontEnd = fresh;
        ASSERT_TRUE(OpenScripted().ok);
        EXPECT_EQ(document.m_delays, c.frameDelays);
        EXPECT_EQ(document.m_headerDelays, c.headerDelays);
    }
}

TEST_F(DocumentScripted, FrameFailureLeavesNothingBehind)
{
    frontEnd.frameCount = 4;
    // The third of four frames fails, so two good frames already exist when the open has to be
    // undone.
    frontEnd.failingFrame = 2;
    std::vector<int> observed;
    document.SetFrameObserver([&](int index, const std::uint8_t*, std::size_t) { observed.push_back(index); });

    Opened opened = OpenScripted();

    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.messages, Messages{"ZAM Decoding fail\n"});
    // Decoding stops at the failure: frame 3 is not requested, and the observer hears of the
    // finished frames 0 and 1 but not of the failed one.
    EXPECT_EQ(frontEnd.framesAsked, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(observed, (std::vector<int>{0, 1}));
    EXPECT_FALSE(document.m_bLoaded);
    // The two frames decoded before the failure are dropped as well, so a failed open leaves no
    // partial animation.
    EXPECT_TRUE(document.m_frames.empty());
    EXPECT_TRUE(document.m_delays.empty());
}

TEST_F(DocumentScripted, CompressionMarkWhateverTheFormat)
{
    // A fifth byte of 1 or 2 is the mark; another value, or a file too short to have that byte,
    // gives 0. The three magic bytes play no part, as the XYZ case shows.
    struct Case {
        std::vector<std::uint8_t> bytes;
        int compression;
    } cases[] = {
        {{'T', 'A', 'V', 0, 1, 0}, 1},
        {{'T', 'A', 'V', 0, 2}, 2},
        {{'T', 'A', 'V', 0, 3, 0}, 0},
        {{'Z', 'A', 'M', 0, 1, 0}, 1},
        {{'X', 'Y', 'Z', 0, 2, 0}, 2},
        {{'T', 'A', 'V', 0}, 0},  // no fifth byte; the front end still sees the file
        {{}, 0},
    };
    // The document is shared by all cases, so a 0 expected after a 2 also shows that the earlier
    // mark is reset.
    for (const Case& c : cases) {
        ScriptedFrontEnd fresh;
        frontEnd = fresh;
        ASSERT_TRUE(OpenScripted(c.bytes).ok);
        EXPECT_EQ(document.m_nCompression, c.compression) << testing::PrintToString(c.bytes);
        EXPECT_EQ(frontEnd.headerCalls, 1);
        // Even the empty file is handed to the front end, with a size of 0; accepting or refusing
        // it is left to the front end's answer.
        EXPECT_EQ(frontEnd.fileSize, c.bytes.size());
    }
}

}  // namespace
