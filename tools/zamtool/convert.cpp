/*
 * Runs a batch conversion and reports on it. ZamtoolConvert plans the jobs, fills in the batch
 * options and hands both to ExportRunBatch, with callbacks that lead to a ConvertReporter for
 * finished files and progress. The reporter keeps one rewritable progress line on standard error
 * and wipes it before it reports a file. Interrupt signals set convertInterrupted, which is both
 * the cancel flag given to the batch and the reason for exit status 130.
 */
#include "convert.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include <zamexport/batch.h>

#include "open_file.h"

namespace {

std::atomic<bool> convertInterrupted{false};

// The first Ctrl+C lets the files in hand finish (none is left half
// written either way) and stops; a second one ends the program at once.
void ConvertOnInterrupt(int signal)
{
    // Only an atomic store and sigaction, which POSIX allows in a handler, happen here. The
    // default action comes back just for the signal that arrived.
    convertInterrupted = true;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
}

void ConvertDiagnostic(void*, const char* line)
{
    std::fprintf(stderr, "%s\n", line);
}

std::string ConvertTime(double seconds)
{
    // Rounded to the nearest second: 59.6 gives 1:00 and 3725 gives 1:02:05.
    const long whole = static_cast<long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

class ConvertReporter {
public:
    explicit ConvertReporter(bool quiet) : m_quiet(quiet), m_progress(!quiet && ::isatty(STDERR_FILENO)) {}

    void FileDone(const zamexport::BatchFileReport& report)
    {
        ClearProgress();
        const std::string input = report.input.string();
        switch (report.status) {
        case zamexport::ExportResult::Status::Failed:
            // Failures are reported even with --quiet, unlike skips and warnings.
            ZamtoolReportFailure(input, report.cause.empty() ? report.message : report.message + ": " + report.cause);
            break;
        case zamexport::ExportResult::Status::Skipped:
            if (!m_quiet)
                ZamtoolReportFailure(input, "skipped: " + report.message);
            break;
        case zamexport::ExportResult::Status::Written:
            break;
        }
        if (!m_quiet)
            for (const std::string& warning : report.warnings)
                ZamtoolReportFailure(input, warning);
    }

    void Progress(const zamexport::BatchProgress& progress)
    {
        if (!m_progress || progress.done == progress.total)
            return;
        std::string line = "[" + std::to_string(progress.done) + "/" + std::to_string(progress.total) + "] " +
                           progress.current.string();
        // A negative secondsLeft leaves the estimate out.
        if (progress.secondsLeft >= 0)
            line += "  " + ConvertTime(progress.secondsLeft) + " left";
        // Goes back to the line's start and erases to its end, so a shorter line leaves no tail of
        // a longer one.
        std::fprintf(stderr, "\r\033[K%s", line.c_str());
        std::fflush(stderr);
        m_shown = true;
    }

    void ClearProgress()
    {
        if (m_shown)
            std::fputs("\r\033[K", stderr);
        m_shown = false;
    }

private:
    const bool m_quiet;
    const bool m_progress;
    bool m_shown = false;
};

}  // namespace

int ZamtoolConvert(const ZamtoolCommandLine& commandLine)
{
    // Needs a name that ExportFormatFromName knows; ZamtoolParseCommandLine has already refused
    // names outside its list.
    const zamexport::Format format = *zamexport::ExportFormatFromName(commandLine.to);
    std::vector<std::filesystem::path> inputs(commandLine.files.begin(), commandLine.files.end());
    const std::vector<zamexport::BatchJob> jobs =
        zamexport::ExportPlanBatch(inputs, commandLine.outputDirectory, format);

    zam_animation_options open{};
    open.diagnostics = commandLine.verbose ? ConvertDiagnostic : nullptr;
    ConvertReporter reporter(commandLine.quiet);
    zamexport::BatchOptions options;
    options.format = format;
    options.exportOptions.zoom = commandLine.zoom;
    options.exportOptions.force = commandLine.force;
    options.workers = commandLine.jobs;
    options.loader = zamexport::ExportAnimationLoader(&open);
    options.fileDone = [&](const zamexport::BatchFileReport& report) { reporter.FileDone(report); };
    options.progress = [&](const zamexport::BatchProgress& progress) { reporter.Progress(progress); };
    options.cancel = &convertInterrupted;

    // Installed after planning, so until here a signal acts as it did before the call.
    struct sigaction interrupt {};
    interrupt.sa_handler = ConvertOnInterrupt;
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGTERM, &interrupt, nullptr);
    const zamexport::BatchSummary summary = zamexport::ExportRunBatch(jobs, options);
    reporter.ClearProgress();

    std::printf("%d converted, %d failed, %d skipped\n", summary.converted, summary.failed, summary.skipped);
    // Checked before failures, so an interrupted run returns 130 even if files failed; 130 is the
    // shells' 128 plus SIGINT's number 2, used for SIGTERM too. Of 10 jobs with 4 converted, 1
    // failed and 1 skipped, 4 are shown as not started.
    if (convertInterrupted) {
        std::fprintf(stderr, "zamtool: interrupted: %zu of %zu files not started\n",
                     jobs.size() - static_cast<std::size_t>(summary.converted + summary.failed + summary.skipped),
                     jobs.size());
        return 130;
    }
    return summary.failed ? 1 : 0;
}
