// Outputs appear whole or not at all: existing ones are kept without force,
// a full disk or a read-only folder fails with a clear message and leaves
// nothing, and a killed write leaves no file under the output's name.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

#include <zamexport/export.h>

#include "independent_decoders.h"
#include "test_animations.h"

namespace {

using namespace exporttest;
namespace fs = std::filesystem;
using zamexport::Format;
using Status = zamexport::ExportResult::Status;

// The tests that loop over this list cover existing outputs, progress and failing writes; a new
// format has to be added here to be covered by them.
const Format kFormats[] = {Format::Gif, Format::Apng, Format::Webp, Format::PngFrames, Format::Sheet};

// Sorted because directory iteration has no fixed order, which would make comparing two listings
// unreliable. Hidden names are included, so temporary files left behind show up.
std::vector<std::string> Listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as an empty string.
std::string Contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Runs body in a child process (for limits and mounts of its own) and
// returns what it returned.
std::string InChild(const std::function<std::string()>& body)
{
    // The pipe is the only way back: a test assertion failing in the child would not reach the
    // parent, so body has to put what matters into its string. The child leaves through _exit,
    // which skips the exit handlers and buffered output it inherited from the test program.
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const std::string answer = body();
        ssize_t ignored = ::write(channel[1], answer.data(), answer.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(channel[1]);
    // Reading ends when no write end is open any more, which is why the parent closes its own
    // first. Waiting for the child comes after the reading, because a child with an answer larger
    // than the pipe's buffer would otherwise block for ever.
    std::string answer;
    char buffer[1024];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return answer;
}

// A private file system of a few kilobytes at folder, in a mount namespace
// of the child's own; false where the system allows no such thing.
bool MountSmallFolder(const fs::path& folder, bool readOnly)
{
    // Making every mount private, from the root down, keeps the new one from spreading back to the
    // system's own namespace. Both calls need privileges that a test run often lacks.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    // The mount goes away with the child's namespace, so the parent sees the folder as it was
    // before.
    return ::mount("tmpfs", folder.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, "size=8k") == 0;
}

TEST(Outputs, ExistingOutputsAreKeptUnlessForced)
{
    // The two differ in depth and number of frames, so their outputs cannot be mistaken for each
    // other when the contents are compared.
    const TestAnimation first = MakeTestAnimation(2, 16, 8, {100, 200}, true);
    const TestAnimation second = MakeTestAnimation(8, 16, 8, {100, 200, 300}, true);
    for (Format format : kFormats) {
        SCOPED_TRACE(zamexport::ExportFormatName(format));
        const fs::path folder = MakeTestFolder("existing");
        const fs::path output = folder / zamexport::ExportOutputPath("x.zam", format);
        ASSERT_EQ(zamexport::ExportWrite(first.View(), format, output, {}).status, Status::Written);
        const std::vector<std::string> written = Listing(folder);
        // For still frames the output is a folder, and its first picture stands for the whole.
        const std::string before = format == Format::PngFrames ? Contents(output / "frame-000.png") : Contents(output);

        const auto again = zamexport::ExportWrite(second.View(), format, output, {});
        // Keeping an existing output is a status of its own, apart from failure, but still comes
        // with a text that says why.
        EXPECT_EQ(again.status, Status::Skipped);
        EXPECT_NE(again.error.find("exists"), std::string::npos) << again.error;
        EXPECT_EQ(before, format == Format::PngFrames ? Contents(output / "frame-000.png") : Contents(output));

        // The options are zoom 1 and force.
        EXPECT_EQ(zamexport::ExportWrite(second.View(), format, output, {1, true}).status, Status::Written);
        EXPECT_NE(before, format == Format::PngFrames ? Contents(output / "frame-000.png") : Contents(output));
        if (format == Format::PngFrames) {
            // Only the second animation has a third frame, so this file shows that the new set is
            // in place.
            EXPECT_TRUE(fs::exists(output / "frame-002.png"));
        }
        // No temporary file stays behind.
        EXPECT_EQ(Listing(folder), written);
        RemoveTestFolder(folder);
    }
}

TEST(Outputs, PngFramesReplacedWhole)
{
    const fs::path folder = MakeTestFolder("frames-force");
    fs::create_directories(folder / "x");
    // The stream is a temporary, closed at the end of the statement, so the stale file is complete
    // before the export looks at the folder.
    std::ofstream(folder / "x" / "frame-009.png") << "stale";
    const TestAnimation animation = MakeTestAnimation(1, 8, 8, {100, 100}, true);
    // The folder's existence alone is enough to skip, although it holds none of the names this
    // export would write.
    EXPECT_EQ(zamexport::ExportWrite(animation.View(), Format::PngFrames, folder / "x", {}).status, Status::Skipped);
    EXPECT_EQ(zamexport::ExportWrite(animation.View(), Format::PngFrames, folder / "x", {1, true}).status,
              Status::Written);
    // The two new frames and no frame-009: the folder is replaced, not written into.
    EXPECT_EQ(Listing(folder / "x"), (std::vector<std::string>{"frame-000.png", "frame-001.png"}));
    // Neither a temporary folder nor the old one set aside remains beside the output.
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"x"});
    RemoveTestFolder(folder);
}

// Progress counts the frames up to their total; stopping it leaves nothing
// and is told no more.
TEST(Outputs, ProgressToldEachFrameAndStoppingLeavesNothing)
{
    const TestAnimation animation = MakeTestAnimation(8, 32, 16, {100, 200, 100, 300, 100, 200}, false);
    for (Format format : kFormats) {
        SCOPED_TRACE(zamexport::ExportFormatName(format));
        const fs::path folder = MakeTestFolder("progress");
        const fs::path output = folder / zamexport::ExportOutputPath("x.zam", format);
        std::vector<std::pair<int, int>> calls;
        zamexport::ExportOptions options;
        options.progress = [&](int done, int total) {
            calls.emplace_back(done, total);
            return true;
        };
        ASSERT_EQ(zamexport::ExportWrite(animation.View(), format, output, options).status, Status::Written);
        ASSERT_FALSE(calls.empty());
        const int total = calls.front().second;
        // Only a lower bound, as the total is not pinned to the six source frames; the loop below
        // then demands 1, 2, 3 and so on up to that total without gaps or repeats.
        EXPECT_GE(total, 4);
        for (std::size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(calls[i], std::make_pair(static_cast<int>(i) + 1, total));
        EXPECT_EQ(calls.back().first, total);

        // A folder of its own, so that the first, finished export does not show in the listing
        // after the stopped one.
        const fs::path other = folder / "stopped";
        fs::create_directories(other);
        calls.clear();
        options.progress = [&](int done, int total) {
            calls.emplace_back(done, total);
            // True for the first call and false for the second, so exactly two calls are expected;
            // a third would mean that the export went on after being told to stop.
            return done < 2;
        };
        const auto stopped = zamexport::ExportWrite(animation.View(), format,
                                                    other / zamexport::ExportOutputPath("x.zam", format), options);
        EXPECT_EQ(stopped.status, Status::Failed);
        EXPECT_EQ(stopped.error, zamexport::kExportCancelled);
        EXPECT_EQ(calls.size(), 2u);
        EXPECT_TRUE(Listing(other).empty());
        RemoveTestFolder(folder);
    }
}

// A file larger than the limit fails its write as a full disk does.
TEST(Outputs, AWriteThatFailsLeavesNothing)
{
    const TestAnimation animation = MakeTestAnimation(8, 64, 64, {100, 200, 100, 300}, true);
    for (Format format : kFormats) {
        SCOPED_TRACE(zamexport::ExportFormatName(format));
        const fs::path folder = MakeTestFolder("limit");
        const fs::path output = folder / zamexport::ExportOutputPath("x.zam", format);
        // In a child because the limit holds for the whole process and, with its hard value
        // lowered too, could not simply be raised again for the tests that follow. SIGXFSZ is
        // ignored so that a write over the limit returns an error instead of ending the process.
        const std::string answer = InChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1024, 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // Zoom 4 makes pictures of 256 x 256, meant to outgrow the 1024 bytes allowed.
            const auto result = zamexport::ExportWrite(animation.View(), format, output, {4, false});
            return std::to_string(static_cast<int>(result.status)) + " " + result.error;
        });
        // The answer is the status as a number, a space and then the error, so its first two
        // characters are the status alone.
        EXPECT_EQ(answer.substr(0, 2), "2 ") << answer;
        EXPECT_NE(answer.find("File too large"), std::string::npos) << answer;
        // The message has to say where the write failed as well as why.
        EXPECT_NE(answer.find(folder.string()), std::string::npos) << answer;
        EXPECT_TRUE(Listing(folder).empty());
        RemoveTestFolder(folder);
    }
}

TEST(Outputs, FullDiskAndReadOnlyFolder)
{
    const TestAnimation animation = MakeTestAnimation(8, 64, 64, {100, 200, 100, 300}, true);
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "full");
        const fs::path folder = MakeTestFolder("small");
        const std::string answer = InChild([&] {
            if (!MountSmallFolder(folder, readOnly))
                return std::string("no mount");
            // The highest zoom makes the GIF too large for the 8 kB file system; for the read-only
            // case the size does not matter.
            const auto result = zamexport::ExportWrite(animation.View(), Format::Gif, folder / "x.gif",
                                                       {zamexport::kMaxZoom, false});
            // The entries are counted in the child, since the mounted file system cannot be seen
            // from the parent, where the folder would look empty whatever the export left.
            return std::to_string(static_cast<int>(result.status)) + " " + result.error + "|" +
                   std::to_string(Listing(folder).size());
        });
        if (answer == "no mount")
            GTEST_SKIP() << "no file system of our own can be mounted here";
        EXPECT_EQ(answer.substr(0, 2), "2 ") << answer;
        EXPECT_NE(answer.find(readOnly ? "Read-only file system" : "No space left on device"), std::string::npos)
            << answer;
        // The bar in front of the zero keeps a count such as 10 from passing.
        EXPECT_EQ(answer.substr(answer.size() - 2), "|0") << answer;
        RemoveTestFolder(folder);
    }
}

TEST(Outputs, AKilledWriteLeavesNoOutput)
{
    // Large enough to take a while: noisy frames at the highest zoom.
    const TestAnimation animation = MakeTestAnimation(8, 96, 96, std::vector<int>(40, 100), true);
    const fs::path folder = MakeTestFolder("killed");
    const pid_t child = ::fork();
    if (child == 0) {
        zamexport::ExportWrite(animation.View(), Format::Gif, folder / "x.gif", {zamexport::kMaxZoom, false});
        ::_exit(0);
    }
    // Kill it once its temporary file has data in it.
    bool started = false;
    // Looks up to 2000 times with a millisecond between, so an export that never starts writing
    // ends the wait after a few seconds.
    for (int i = 0; i < 2000 && !started; ++i) {
        for (const auto& entry : fs::directory_iterator(folder))
            started = started || fs::file_size(entry.path()) > 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Checked only after the child has been killed and waited for, so a failure here does not
    // leave it running. Waiting also ensures that nothing more is written while the folder is
    // examined.
    ASSERT_TRUE(started);
    // Holds only if the kill arrives before the export finishes, which is what the forty frames
    // and the highest zoom are for.
    EXPECT_FALSE(fs::exists(folder / "x.gif"));
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // A leftover is allowed as long as its name marks it as temporary.
    for (const auto& name : Listing(folder))
        EXPECT_EQ(name.rfind(".x.gif.", 0), 0u) << name;  // hidden, and never the output's name
    RemoveTestFolder(folder);
}

}  // namespace
