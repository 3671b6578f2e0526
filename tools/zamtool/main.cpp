// zamtool: inspects ZAM and TAV animation files, exports their frames and
// objects, and converts them to formats other programs play.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <zamexport/export.h>

#include "command_line.h"
#include "convert.h"
#include "frames.h"
#include "info.h"
#include "objects.h"
#include "open_file.h"

namespace {

// A JSON array with one object per file, in order, failed files too.
int ZamtoolInfo(const ZamtoolCommandLine& commandLine)
{
    int status = 0;
    bool first = true;
    if (commandLine.json)
        std::printf("[\n");
    for (const std::string& file : commandLine.files) {
        AnimationCore animation;
        ZamtoolOpenOptions options;
        options.verbose = commandLine.verbose;
        // The object records of a TAV stream stay readable for --json.
        options.settings.keepDecoder = commandLine.json;
        // Frames are counted, not shown: none is kept.
        options.settings.frameSink = [](int, const std::uint8_t*) { return true; };
        if (!ZamtoolOpen(animation, file, options)) {
            ZamtoolReportOpenFailure(file, animation);
            status = 1;
            // Without a header the text has nothing to show; JSON says why.
            if (!animation.HeaderRead() && !commandLine.json)
                continue;
        }
        if (commandLine.json)
            std::printf("%s  %s", first ? "" : ",\n", ZamtoolInfoJson(file, animation).c_str());
        else
            std::printf("%s%s", first ? "" : "\n", ZamtoolInfoText(file, animation).c_str());
        first = false;
    }
    if (commandLine.json)
        std::printf("%s]\n", first ? "" : "\n");
    return status;
}

// frames and objects: one file into DIR, several each into DIR/NAME.
int ZamtoolExportEach(const ZamtoolCommandLine& commandLine)
{
    const ZamtoolOutputFormat& format = *ZamtoolFindOutputFormat(commandLine.format);
    const bool objects = commandLine.action == ZamtoolCommandLine::Action::Objects;
    const bool several = commandLine.files.size() > 1;
    std::map<std::string, std::string> folders;  // output folder -> the file it is for
    int status = 0;
    for (const std::string& file : commandLine.files) {
        std::string folder = commandLine.outputDirectory;
        if (several) {
            const std::string name = file == "-" ? "stdin"
                                                 : zamexport::ExportOutputPath(std::filesystem::path(file).filename(),
                                                                               zamexport::Format::PngFrames)
                                                       .string();
            folder = (std::filesystem::path(folder) / name).string();
            if (const auto [at, added] = folders.emplace(folder, file); !added) {
                ZamtoolReportFailure(file, "same output folder " + folder + " as " + at->second);
                status = 1;
                continue;
            }
        }
        const int result = objects
                               ? ZamtoolExportObjects(file, folder, format, commandLine.verbose, commandLine.quiet, commandLine.force)
                               : ZamtoolExportFrames(file, folder, format, commandLine.verbose, commandLine.force);
        status = std::max(status, result);
    }
    return status;
}

int ZamtoolRun(const ZamtoolCommandLine& commandLine)
{
    switch (commandLine.action) {
    case ZamtoolCommandLine::Action::Help:
        std::fputs(ZamtoolUsage(), stdout);
        return 0;
    case ZamtoolCommandLine::Action::Version:
        std::printf("zamtool %s\n", ZAMTOOL_VERSION);
        return 0;
    case ZamtoolCommandLine::Action::Info:
        return ZamtoolInfo(commandLine);
    case ZamtoolCommandLine::Action::Frames:
    case ZamtoolCommandLine::Action::Objects:
        return ZamtoolExportEach(commandLine);
    case ZamtoolCommandLine::Action::Convert:
        return ZamtoolConvert(commandLine);
    case ZamtoolCommandLine::Action::UsageError:
        break;
    }
    std::fprintf(stderr, "zamtool: %s\nTry 'zamtool --help' for more information.\n", commandLine.error.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // A closed pipe is a write error like any other, not a silent death.
    signal(SIGPIPE, SIG_IGN);
    const ZamtoolCommandLine commandLine = ZamtoolParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    int status = ZamtoolRun(commandLine);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "zamtool: standard output: %s\n", std::strerror(errno ? errno : EIO));
        status = std::max(status, 1);
    }
    return status;
}
