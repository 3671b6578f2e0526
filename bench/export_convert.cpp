// Converts files and folders as the batch runner does, for end-to-end
// timings against other tools: export_convert FORMAT OUTDIR [-j N] [-z ZOOM] INPUT...
// Existing outputs are replaced.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <zamexport/batch.h>

#include "decoder_loader.h"

// Turns the command line into batch options, plans the outputs for the inputs and runs the plan.
// The format is resolved first, since both the plan and the options need it. The exit code is 2
// for a usage or format error, 1 when at least one file failed and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: export_convert FORMAT OUTDIR [-j N] [-z ZOOM] INPUT...\n");
        return 2;
    }
    zamexport::BatchOptions options;
    const auto format = zamexport::ExportFormatFromName(argv[1]);
    if (!format) {
        std::fprintf(stderr, "export_convert: no format %s\n", argv[1]);
        return 2;
    }
    options.format = *format;
    options.exportOptions.force = true;
    options.loader = exporttest::DecoderLoader();
    std::vector<std::filesystem::path> inputs;
    // Options and inputs may be mixed in any order after OUTDIR, and a repeated option keeps its
    // last value.
    for (int i = 3; i < argc; ++i) {
        // The bound on i guards the read of the value; a closing -j or -z without one is taken as
        // an input.
        if (!std::strcmp(argv[i], "-j") && i + 1 < argc)
            options.workers = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "-z") && i + 1 < argc)
            options.exportOptions.zoom = std::atoi(argv[++i]);
        else
            inputs.emplace_back(argv[i]);
    }
    options.fileDone = [](const zamexport::BatchFileReport& report) {
        if (report.status == zamexport::ExportResult::Status::Failed)
            std::fprintf(stderr, "%s: %s%s%s\n", report.input.c_str(), report.message.c_str(),
                         report.cause.empty() ? "" : ": ", report.cause.c_str());
    };
    const auto summary = zamexport::ExportRunBatch(zamexport::ExportPlanBatch(inputs, argv[2], options.format), options);
    std::fprintf(stderr, "%d converted, %d failed, %d skipped\n", summary.converted, summary.failed, summary.skipped);
    // Skipped files do not affect the exit code.
    return summary.failed ? 1 : 0;
}
