// Converting whole collections: files and folders in, one output per
// animation under an output folder, on several workers at once.
//
// Folders are walked recursively; every regular file whose content is a
// "ZAM" or "TAV" stream is converted, whatever its name, and other files are
// passed over. Symbolic links are followed, but never into a folder already
// on the way (no loops). Outputs mirror the inputs' paths: a/b/x.zam given as
// the folder a becomes OUTDIR/b/x.gif, a file given directly OUTDIR/x.gif.
// Inputs that would write the same output all fail rather than overwrite one
// another. Each worker opens, converts and releases one file at a time, so
// memory is bounded by the workers, not by the collection.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <zamexport/animation_view.h>
#include <zamexport/export.h>

#ifdef ZAMEXPORT_HAS_ANIMATION
#include <zamdecoder/zamanimation.h>
#endif

namespace zamexport {

// An opened animation, or why it could not be opened.
struct LoadedAnimation {
    virtual ~LoadedAnimation() = default;
    AnimationView view;
    std::string message;  // the document's message; "" when it opened
    std::string cause;    // the cause in words
};
using AnimationLoader = std::function<std::unique_ptr<LoadedAnimation>(const std::filesystem::path&)>;

#ifdef ZAMEXPORT_HAS_ANIMATION
// Opens with zam_animation_open_file ("-": standard input, read whole), with
// these options (none when null; copied).
AnimationLoader ExportAnimationLoader(const zam_animation_options* options = nullptr);
#endif

// One input and where it goes.
struct BatchJob {
    std::filesystem::path input;
    std::filesystem::path output;
    std::string problem;  // set when the job fails before it starts (a name clash)
};

// The jobs for these inputs, in order: folders walked (sorted by name),
// files taken as they are ("-", standard input, as a file named stdin).
// Inputs that do not exist become jobs whose problem says so.
std::vector<BatchJob> ExportPlanBatch(const std::vector<std::filesystem::path>& inputs,
                                      const std::filesystem::path& outputFolder, Format format);

// 1 when the file's first bytes are a "ZAM" or "TAV" stream.
bool ExportIsAnimationFile(const std::filesystem::path& file);

struct BatchProgress {
    int done = 0;
    int total = 0;
    std::filesystem::path current;  // the file a worker took last
    double elapsedSeconds = 0;
    double secondsLeft = -1;  // -1 before the first file is done
};

struct BatchFileReport {
    std::filesystem::path input;
    std::filesystem::path output;
    ExportResult::Status status = ExportResult::Status::Failed;
    std::string message;  // the document's message, or the export's failure or skip reason
    std::string cause;    // the document's cause, when it failed to open
    std::vector<std::string> warnings;
};

struct BatchSummary {
    int converted = 0;
    int failed = 0;
    int skipped = 0;
};

struct BatchOptions {
    Format format = Format::Webp;
    ExportOptions exportOptions;
    int workers = 0;  // 0: one a processor core
    AnimationLoader loader;
    // Called one at a time (never concurrently), from the workers.
    std::function<void(const BatchProgress&)> progress;
    std::function<void(const BatchFileReport&)> fileDone;
    // Set from anywhere (a signal handler) to stop taking new files.
    const std::atomic<bool>* cancel = nullptr;
};

BatchSummary ExportRunBatch(const std::vector<BatchJob>& jobs, const BatchOptions& options);

}  // namespace zamexport
