// zamtool convert as people run it: the samples through every format and
// read back by Pillow, the summary and exit status, existing outputs, zoom,
// the progress line on a terminal, an interruption, a full disk and a
// read-only output folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include <zamdecoder/zamanimation.h>
#include <zamexport/export.h>

#include "independent_decoders.h"

namespace {

using namespace exporttest;
namespace fs = std::filesystem;

struct AnimationFree {
    void operator()(zam_animation* animation) const { zam_animation_free(animation); }
};

// zamtool with a shell command line after it, in folder; standard error
// joined to standard output.
std::string Zamtool(const fs::path& folder, const std::string& arguments, int* status)
{
    return RunCommand("cd '" + folder.string() + "' && '" ZAMTOOL_PATH "' " + arguments + " 2>&1", status);
}

std::vector<fs::path> Samples()
{
    std::vector<fs::path> samples;
    for (const auto& entry : fs::directory_iterator(ZAM_SAMPLES_DIR))
        samples.push_back(entry.path());
    std::sort(samples.begin(), samples.end());
    return samples;
}

class ConvertTool : public testing::Test {
protected:
    void SetUp() override { folder = MakeTestFolder("convert-tool"); }
    void TearDown() override { RemoveTestFolder(folder); }
    fs::path folder;
};

// Every sample, as the viewer shows it, is what Pillow reads back.
TEST_F(ConvertTool, SamplesPlayAsTheViewerInEveryFormat)
{
    const std::vector<fs::path> samples = Samples();
    for (const char* format : {"gif", "apng", "webp"}) {
        SCOPED_TRACE(format);
        int status = 0;
        // One worker: the decoder shares TAV state between threads for now.
        const std::string out = Zamtool(folder, std::string("convert '" ZAM_SAMPLES_DIR "' -o ") + format +
                                                    " --to " + format + " -j 1", &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out, std::to_string(samples.size()) + " converted, 0 failed, 0 skipped\n");
        for (const fs::path& sample : samples) {
            SCOPED_TRACE(sample.filename().string());
            std::unique_ptr<zam_animation, AnimationFree> animation(zam_animation_open_file(sample.c_str(), nullptr));
            ASSERT_EQ(zam_animation_status(animation.get()), ZAM_OK);
            const zamexport::AnimationView view = zamexport::ExportViewOf(animation.get());
            const fs::path output = folder / format /
                                    zamexport::ExportOutputPath(sample.filename(), *zamexport::ExportFormatFromName(format));
            const DecodedAnimation decoded = DecodeWithPillow(output);
            EXPECT_EQ(decoded.loop, view.loop ? "0" : std::string(format) == "gif" ? "none" : "1");
            std::vector<ExpectedFrame> got;
            for (std::size_t k = 0; k < decoded.rgb.size(); ++k)
                got.push_back({decoded.rgb[k], decoded.durationsMs[k]});
            got = MergeRepeats(got);
            const std::vector<ExpectedFrame> expected = MergeRepeats(ExpectedFrames(view, 1));
            ASSERT_EQ(got.size(), expected.size());
            for (std::size_t k = 0; k < got.size(); ++k) {
                EXPECT_EQ(got[k].durationMs, expected[k].durationMs) << "frame " << k;
                EXPECT_TRUE(got[k].rgb == expected[k].rgb) << "frame " << k << " differs";
            }
        }
    }
}

TEST_F(ConvertTool, FramesSheetsZoomAndExistingOutputs)
{
    int status = 0;
    std::string out = Zamtool(folder, "convert '" ZAM_SAMPLES_DIR "/walk.zam' -o o --to png --zoom 3", &status);
    EXPECT_EQ(status, 0) << out;
    const DecodedAnimation frame = DecodeWithPillow(folder / "o" / "walk" / "frame-001.png");
    EXPECT_EQ(frame.width, 64 * 3);
    EXPECT_TRUE(fs::exists(folder / "o" / "walk" / "frame-001.png"));
    EXPECT_FALSE(fs::exists(folder / "o" / "walk" / "frame-002.png"));

    out = Zamtool(folder, "convert '" ZAM_SAMPLES_DIR "/cover.zam' -o o --to sheet", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(ReadSheetJson(folder / "o" / "cover.json").size(), 1u + 8u);

    // Existing outputs are skipped and said so; --force replaces them.
    out = Zamtool(folder, "convert '" ZAM_SAMPLES_DIR "/cover.zam' --to=sheet -oo", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("skipped: o/cover.png exists (--force replaces it)"), std::string::npos) << out;
    EXPECT_NE(out.find("0 converted, 0 failed, 1 skipped"), std::string::npos) << out;
    out = Zamtool(folder, "--quiet convert --force '" ZAM_SAMPLES_DIR "/cover.zam' --to sheet -o o", &status);
    EXPECT_EQ(out, "1 converted, 0 failed, 0 skipped\n");
}

// A broken file fails alone, with the document's message and its cause;
// the others go on; the status is 1.
TEST_F(ConvertTool, ABrokenFileFailsAlone)
{
    fs::create_directories(folder / "in");
    fs::copy_file(fs::path(ZAM_SAMPLES_DIR) / "walk.zam", folder / "in" / "walk.zam");
    std::ifstream whole(fs::path(ZAM_SAMPLES_DIR) / "cover.zam", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), {});
    std::ofstream(folder / "in" / "cut.zam", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    int status = 0;
    const std::string out = Zamtool(folder, "convert in -o out --to gif", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("zamtool: in/cut.zam: ZAM Decoding fail: frame "), std::string::npos) << out;
    EXPECT_NE(out.find("1 converted, 1 failed, 0 skipped"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(folder / "out" / "walk.gif"));
    EXPECT_FALSE(fs::exists(folder / "out" / "cut.gif"));
}

// On a terminal a progress line on standard error; none otherwise.
TEST_F(ConvertTool, ProgressOnATerminalOnly)
{
    int status = 0;
    const std::string command = "convert '" ZAM_SAMPLES_DIR "' -o out -j 1 --to gif";
    const std::string plain = Zamtool(folder, command, &status);
    EXPECT_EQ(plain.find('\r'), std::string::npos) << plain;
    const std::string terminal = RunCommand("cd '" + folder.string() + "' && script -qec \"'" ZAMTOOL_PATH "' " + command +
                                                " --force\" /dev/null", &status);
    EXPECT_EQ(status, 0) << terminal;
    EXPECT_NE(terminal.find("\r\033[K[1/"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find(" left"), std::string::npos) << terminal;
}

// Ctrl+C: the files in hand finish, no output is left half written, the
// summary says what was done and the status is 130.
TEST_F(ConvertTool, AnInterruptedRunLeavesNoTruncatedOutput)
{
    fs::create_directories(folder / "in");
    for (int i = 0; i < 60; ++i)
        fs::copy_file(fs::path(ZAM_SAMPLES_DIR) / "cover.zam", folder / "in" / ("c" + std::to_string(i) + ".zam"));
    const pid_t child = ::fork();
    if (child == 0) {
        ::chdir(folder.c_str());
        ::freopen("/dev/null", "w", stdout);
        ::freopen("/dev/null", "w", stderr);
        ::execl(ZAMTOOL_PATH, "zamtool", "convert", "in", "-o", "out", "--to", "webp", "--zoom", "10", "-j", "2",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    for (int i = 0; i < 3000 && !fs::exists(folder / "out" / "c0.webp") && !fs::exists(folder / "out" / "c1.webp"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::kill(child, SIGINT);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    int written = 0;
    for (const auto& entry : fs::directory_iterator(folder / "out")) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name[0], '.') << "a temporary file stayed: " << name;
        EXPECT_EQ(DecodeWithPillow(entry.path()).rgb.size(), 8u) << name;
        ++written;
    }
    EXPECT_GT(written, 0);
    EXPECT_LT(written, 60);
}

// A full disk and a read-only output folder: one clear line, status 1,
// nothing under the output's name. Needs a mount namespace of our own.
TEST_F(ConvertTool, FullDiskAndReadOnlyOutput)
{
    int status = 0;
    RunCommand("unshare -m true", &status);
    if (status != 0)
        GTEST_SKIP() << "no mount namespace here";
    fs::create_directories(folder / "small");
    const struct {
        const char* options;
        const char* message;
    } cases[] = {{"size=8k", "No space left on device"}, {"ro", "Read-only file system"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string out = RunCommand(
            "cd '" + folder.string() + "' && unshare -m sh -c \"mount --make-rprivate / && mount -t tmpfs -o " +
                c.options + " tmpfs small && '" ZAMTOOL_PATH "' convert '" ZAM_SAMPLES_DIR "/cover.zam' -o small "
                "--to gif --zoom 10; echo status \\$?; echo listing; ls -a small\" 2>&1",
            &status);
        EXPECT_NE(out.find(std::string("zamtool: ") + ZAM_SAMPLES_DIR + "/cover.zam: cannot "), std::string::npos) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_NE(out.find("status 1\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("listing\n.\n..\n"), out.size() - std::string("listing\n.\n..\n").size()) << out;
    }
}

}  // namespace
