// Whole collections: a folder tree with animations under any name, other
// files, broken files, a name clash, an existing output and a link loop.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include <zamexport/batch.h>

#include "independent_decoders.h"

namespace {

using namespace exporttest;
namespace fs = std::filesystem;
using Status = zamexport::ExportResult::Status;

void Copy(const std::string& sample, const fs::path& to, std::size_t keep = SIZE_MAX)
{
    std::ifstream in(fs::path(ZAM_SAMPLES_DIR) / sample, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    fs::create_directories(to.parent_path());
    std::ofstream(to, std::ios::binary) << bytes.substr(0, std::min(keep, bytes.size()));
}

class Batch : public testing::Test {
protected:
    void SetUp() override
    {
        root = MakeTestFolder("batch");
        in = root / "in";
        out = root / "out";
        Copy("walk.zam", in / "x.zam");
        Copy("objects-8bpp.tav", in / "b" / "y.tav");
        Copy("cover.zam", in / "b" / "no-extension");
        Copy("once.zam", in / "b" / "c" / "clash.zam");
        // Shares its output name, clash.webp, with the file above; it is also a ZAM file under a
        // TAV name.
        Copy("greys.zam", in / "b" / "c" / "clash.tav");
        Copy("walk.zam", in / "b" / "broken.zam", 40);  // the header, and half a frame
        std::ofstream(in / "b" / "notes.zam") << "not an animation\n";
        // Points from in/b/c to in/b, so a walk that followed it would go through c/up/c/up
        // without end.
        fs::create_directory_symlink("..", in / "b" / "c" / "up");  // a loop
        fs::create_directories(out / "b");
        // The place where y.tav goes as WebP, so that job finds its output taken; the tests that
        // write GIF do not meet it.
        std::ofstream(out / "b" / "y.webp") << "already here";
    }
    void TearDown() override { RemoveTestFolder(root); }

    fs::path root, in, out;
};

TEST_F(Batch, ConvertsEveryAnimationOfATreeAndReportsTheRest)
{
    std::vector<zamexport::BatchJob> jobs = zamexport::ExportPlanBatch({in}, out, zamexport::Format::Webp);
    std::map<std::string, zamexport::BatchFileReport> reports;
    std::vector<zamexport::BatchProgress> progress;
    zamexport::BatchOptions options;
    options.workers = 3;
    options.loader = zamexport::ExportAnimationLoader();
    // The callbacks fill plain containers without a lock, so with three workers the test counts on
    // ExportRunBatch making one call at a time. Keys are paths relative to in.
    options.fileDone = [&](const zamexport::BatchFileReport& r) { reports[fs::relative(r.input, in).string()] = r; };
    options.progress = [&](const zamexport::BatchProgress& p) { progress.push_back(p); };
    const zamexport::BatchSummary summary = zamexport::ExportRunBatch(jobs, options);

    // By content, not by name: notes.zam is passed over, no-extension taken;
    // the link back up is not walked again.
    const std::set<std::string> walked = {"x.zam", "b/y.tav", "b/no-extension", "b/c/clash.zam",
                                          "b/c/clash.tav", "b/broken.zam"};
    std::set<std::string> seen;
    for (const auto& [name, report] : reports)
        seen.insert(name);
    // Compared before the checks below, because reports[...] adds an empty report for a name that
    // is missing.
    EXPECT_EQ(seen, walked);

    EXPECT_EQ(reports["x.zam"].status, Status::Written);
    EXPECT_EQ(reports["b/no-extension"].status, Status::Written);
    EXPECT_EQ(reports["b/y.tav"].status, Status::Skipped);
    EXPECT_EQ(reports["b/broken.zam"].status, Status::Failed);
    EXPECT_EQ(reports["b/broken.zam"].message, "ZAM Decoding fail");
    EXPECT_FALSE(reports["b/broken.zam"].cause.empty());
    // Neither file of a clash wins, so the result does not depend on which worker comes first.
    for (const char* clash : {"b/c/clash.zam", "b/c/clash.tav"}) {
        EXPECT_EQ(reports[clash].status, Status::Failed);
        EXPECT_NE(reports[clash].message.find("same output"), std::string::npos) << reports[clash].message;
    }
    // x.zam and no-extension are written, y.tav is skipped, and broken.zam and the two clash files
    // fail: 2 + 1 + 3 covers the 6 files walked.
    EXPECT_EQ(summary.converted, 2);
    EXPECT_EQ(summary.skipped, 1);
    EXPECT_EQ(summary.failed, 3);

    EXPECT_TRUE(fs::exists(out / "x.webp"));
    EXPECT_TRUE(fs::exists(out / "b" / "no-extension.webp"));
    EXPECT_FALSE(fs::exists(out / "b" / "c" / "clash.webp"));
    EXPECT_FALSE(fs::exists(out / "b" / "broken.webp"));
    std::ifstream kept(out / "b" / "y.webp");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "already here");
    const DecodedAnimation cover = DecodeWithPillow(out / "b" / "no-extension.webp");
    EXPECT_EQ(cover.width, 128);
    EXPECT_EQ(cover.height, 96);

    ASSERT_EQ(progress.size(), walked.size());
    for (std::size_t i = 0; i < progress.size(); ++i) {
        // Skipped and failed files count as done too, so done climbs from 1 to 6 without gaps
        // whichever worker finishes first.
        EXPECT_EQ(progress[i].done, static_cast<int>(i + 1));
        EXPECT_EQ(progress[i].total, static_cast<int>(walked.size()));
    }
    EXPECT_EQ(progress.back().secondsLeft, 0);
}

TEST_F(Batch, FilesGivenDirectlyGoStraightUnderTheOutputFolder)
{
    const auto jobs = zamexport::ExportPlanBatch({in / "b" / "no-extension", in / "missing.zam", in / "b" / "notes.zam"},
                                                 root / "direct", zamexport::Format::Gif);
    ASSERT_EQ(jobs.size(), 3u);
    // The folder b is dropped, since the file was named itself and not found by walking.
    EXPECT_EQ(jobs[0].output, root / "direct" / "no-extension.gif");
    // A missing path keeps its job and carries the problem from planning, so the run can count and
    // report it.
    EXPECT_EQ(jobs[1].problem, "no such file or folder");
    std::vector<zamexport::BatchFileReport> reports;
    zamexport::BatchOptions options;
    options.format = zamexport::Format::Gif;
    // One worker keeps the reports in the order of the jobs, which reports[2] relies on.
    options.workers = 1;
    options.loader = zamexport::ExportAnimationLoader();
    options.fileDone = [&](const zamexport::BatchFileReport& r) { reports.push_back(r); };
    const auto summary = zamexport::ExportRunBatch(jobs, options);
    EXPECT_EQ(summary.converted, 1);
    EXPECT_EQ(summary.failed, 2);
    ASSERT_EQ(reports.size(), 3u);
    // A file named directly is tried whatever it holds, and fails with the
    // document's message.
    EXPECT_EQ(reports[2].message, "ZAM Decoding fail!");
    EXPECT_EQ(DecodeWithPillow(root / "direct" / "no-extension.gif").width, 128);
}

// TAV streams on workers that come and go. Disabled until the TAV decoder
// keeps its state in the decoder object: today namespace-scope references to
// its thread_local machine, composer and PNG-style decoder (tav_stream.cpp,
// tav_stream_codings.cpp, tav_frame.cpp, tav_png.cpp) bind every thread to
// the first thread's state, so TAV streams decoded on several threads fail
// ("invalid header", "internal error") and race.
TEST_F(Batch, TavStreamsOnSeveralWorkers)
{
    for (const char* sample : {"objects-1bpp.tav", "objects-2bpp.tav", "objects-4bpp.tav", "objects-8bpp.tav"}) {
        Copy(sample, root / "tav" / sample);
        // A ZAM file for each stream, so the workers meet both formats in one run. Its output
        // keeps the inner suffix, as in objects-1bpp.tav.gif, and does not clash with the
        // stream's.
        Copy("walk.zam", root / "tav" / (std::string(sample) + ".zam"));
    }
    zamexport::BatchOptions options;
    options.workers = 4;
    options.loader = zamexport::ExportAnimationLoader();
    std::vector<std::string> failures;
    options.fileDone = [&](const zamexport::BatchFileReport& r) {
        if (r.status != Status::Written)
            failures.push_back(r.input.string() + ": " + r.message + ": " + r.cause);
    };
    for (int round = 0; round < 3; ++round) {
        // Without force the second and third rounds would find the first round's outputs and be
        // skipped, which fileDone counts as a failure.
        options.exportOptions.force = true;
        zamexport::ExportRunBatch(zamexport::ExportPlanBatch({root / "tav"}, out, zamexport::Format::Gif), options);
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(Batch, StopsTakingFilesWhenCancelled)
{
    // Atomic, as the flag may be set and read on different threads; options keeps only its
    // address, so it has to outlive the run.
    std::atomic<bool> cancel{false};
    int done = 0;
    zamexport::BatchOptions options;
    options.workers = 1;
    options.loader = zamexport::ExportAnimationLoader();
    options.cancel = &cancel;
    options.fileDone = [&](const zamexport::BatchFileReport&) {
        ++done;
        // Set while the first file is being reported. With one worker no other file is in hand, so
        // exactly one gets done; with more, files already started could still finish.
        cancel = true;
    };
    zamexport::ExportRunBatch(zamexport::ExportPlanBatch({in}, out, zamexport::Format::Gif), options);
    EXPECT_EQ(done, 1);
}

}  // namespace
