/*
 * Turns an animation view into an output of the chosen format and reports it as written, skipped
 * or failed. ExportWrite checks the zoom and the view, looks for outputs in the way, builds the
 * timelines and picks a writer; the writer fills a temporary file or folder, which is committed
 * only when it succeeds. Failures travel as message strings and become an ExportResult at the end.
 * The path functions also serve the batch code, which plans its outputs with them before it loads
 * an animation.
 */
#include <zamexport/export.h>

#include <system_error>

#include "atomic_output.h"
#include "png_frames.h"
#include "timeline.h"
#include "writers.h"

namespace zamexport {

namespace {

// APNG and the sheet share .png, so a format cannot be told from an extension; it has to be given
// by name.
constexpr struct {
    Format format;
    const char* name;
    const char* extension;
} kFormats[] = {
    {Format::Gif, "gif", ".gif"},   {Format::Apng, "apng", ".png"}, {Format::Webp, "webp", ".webp"},
    {Format::PngFrames, "png", ""}, {Format::Sheet, "sheet", ".png"},
};

ExportResult Failed(std::string error)
{
    return {ExportResult::Status::Failed, std::move(error), {}};
}

ExportResult Skipped(const std::filesystem::path& output)
{
    return {ExportResult::Status::Skipped, output.string() + " exists (--force replaces it)", {}};
}

ExportResult Committed(CommitResult committed, const std::filesystem::path& output, const std::string& error)
{
    switch (committed) {
    case CommitResult::Done:
        return {ExportResult::Status::Written, {}, {}};
    case CommitResult::Exists:
        return Skipped(output);
    case CommitResult::Failed:
        break;
    }
    return Failed(error);
}

// One output file through a temporary one, written by write(stream).
template <typename Write>
ExportResult WriteAtomically(const std::filesystem::path& output, bool force, Write write)
{
    // Its destructor deletes the temporary file on each early return below.
    AtomicFile file;
    std::string error;
    if (!file.Open(output, error))
        return Failed(error);
    if (std::string failure = write(file.Stream()); !failure.empty()) {
        // A full disk shows as a failed write: say so rather than what stopped.
        const int writeErrno = errno;
        // errno was saved first, as Close may change it. Close gives a message when the stream or
        // its closing failed; otherwise the writer's own reason is reported, such as a cancelled
        // run.
        if (std::string closing = file.Close(writeErrno); !closing.empty())
            return Failed(closing);
        return Failed(output.string() + ": " + failure);
    }
    const CommitResult committed = file.Commit(force, error);
    return Committed(committed, output, error);
}

ExportResult WriteSheet(const AnimationView& view, const Timeline& timeline, const std::filesystem::path& output,
                        const ExportOptions& options, ExportProgress& progress)
{
    // Has to be built as in ExportOutputFiles, or the check for existing outputs would look at
    // another name: a.png gives a.json.
    const std::filesystem::path json = std::filesystem::path(output).replace_extension(".json");
    AtomicFile picture, description;
    std::string error;
    if (!picture.Open(output, error) || !description.Open(json, error))
        return Failed(error);
    if (std::string failure = ExportWriteSheet(view, timeline, options.zoom, output.filename().string(),
                                               picture.Stream(), description.Stream(), &progress);
        !failure.empty()) {
        const int writeErrno = errno;
        for (AtomicFile* file : {&picture, &description})
            if (std::string closing = file->Close(writeErrno); !closing.empty())
                return Failed(closing);
        return Failed(output.string() + ": " + failure);
    }
    // Two renames cannot be one step. The description goes first, so that when its name is taken
    // the picture is not put in place either.
    const CommitResult first = description.Commit(options.force, error);
    if (first != CommitResult::Done)
        return Committed(first, json, error);
    const CommitResult second = picture.Commit(options.force, error);
    if (second != CommitResult::Done) {
        std::error_code ignored;
        std::filesystem::remove(json, ignored);  // no description without its picture
    }
    return Committed(second, output, error);
}

ExportResult WriteFrames(const AnimationView& view, const std::filesystem::path& output,
                         const ExportOptions& options, ExportProgress& progress)
{
    AtomicFolder folder;
    std::string error;
    if (!folder.Open(output, error))
        return Failed(error);
    if (std::string failure =
            ExportWritePngFrames(view, options.zoom, folder.Path(), output, options.threads, &progress);
        !failure.empty())
        return Failed(failure);
    const CommitResult committed = folder.Commit(options.force, error);
    return Committed(committed, output, error);
}

}  // namespace

const char* ExportFormatName(Format format)
{
    for (const auto& entry : kFormats)
        if (entry.format == format)
            return entry.name;
    return "";
}

std::optional<Format> ExportFormatFromName(std::string_view name)
{
    // An exact match, case included: GIF is not found.
    for (const auto& entry : kFormats)
        if (name == entry.name)
            return entry.format;
    return std::nullopt;
}

std::filesystem::path ExportOutputPath(const std::filesystem::path& input, Format format)
{
    std::filesystem::path output = input;
    // Each format stands in the table once, so at most one replacement happens. Only the last
    // extension goes: a.b.x becomes a.b.gif.
    for (const auto& entry : kFormats)
        if (entry.format == format)
            output.replace_extension(entry.extension);
    return output;
}

// The paths an export makes, for the checks before the work starts; PNG frames are one entry,
// their folder.
std::vector<std::filesystem::path> ExportOutputFiles(const std::filesystem::path& output, Format format)
{
    if (format == Format::Sheet)
        return {output, std::filesystem::path(output).replace_extension(".json")};
    return {output};
}

ExportResult ExportWrite(const AnimationView& view, Format format, const std::filesystem::path& output,
                         const ExportOptions& options)
{
    if (options.zoom < kMinZoom || options.zoom > kMaxZoom)
        return Failed("the zoom is not 1 to 10");
    // The timelines and writers below use the view's frames and palette, so a bad view has to stop
    // here.
    if (std::string problem = ExportCheckView(view); !problem.empty())
        return Failed(problem);
    if (!options.force) {
        // Saves the work when the answer is already known; Commit checks again, for an output that
        // appears meanwhile. A link to nothing counts as existing, as symlink_status does not
        // follow it.
        for (const auto& file : ExportOutputFiles(output, format)) {
            std::error_code error;
            if (std::filesystem::symlink_status(file, error).type() != std::filesystem::file_type::not_found)
                return Skipped(file);
        }
    }

    const Timeline timeline = ExportTimeline(view);
    // Animations show a repeated picture once, for the time of all its steps.
    const Timeline animation = ExportMergeRepeats(view, timeline);
    const bool stills = format == Format::PngFrames || format == Format::Sheet;
    // Stills count pictures, animations count merged steps: 4 pictures shown in 10 steps that
    // merge to 8 give a total of 4 or 8.
    ExportProgress progress(options.progress,
                            static_cast<int>(stills ? view.frames.size() : animation.frames.size()));
    ExportResult result;
    switch (format) {
    case Format::Gif:
        result = WriteAtomically(output, options.force, [&](std::FILE* out) {
            return ExportWriteGif(view, animation, options.zoom, out, &progress);
        });
        break;
    case Format::Apng:
        result = WriteAtomically(output, options.force, [&](std::FILE* out) {
            return ExportWriteApng(view, animation, options.zoom, out, &progress);
        });
        break;
    case Format::Webp:
        result = WriteAtomically(output, options.force, [&](std::FILE* out) {
            return ExportWriteWebp(view, animation, options.zoom, out, &progress);
        });
        break;
    case Format::PngFrames:
        // Still pictures have no durations to warn of.
        result = WriteFrames(view, output, options, progress);
        return progress.Stopped() ? Failed(kExportCancelled) : result;
    case Format::Sheet:
        result = WriteSheet(view, timeline, output, options, progress);
        break;
    }
    // The temporary output is gone with its writer.
    if (progress.Stopped())
        return Failed(kExportCancelled);
    // Asks the unmerged timeline: steps of 0 and 50 ms on one picture merge to 50, which would
    // hide the zero.
    if (result.status == ExportResult::Status::Written)
        if (std::string warning = ExportZeroDelayWarning(timeline); !warning.empty())
            result.warnings.push_back(warning);
    return result;
}

}  // namespace zamexport

