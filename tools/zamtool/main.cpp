// zamtool: inspects ZAM and TAV animation files and exports their frames.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "frames.h"
#include "info.h"
#include "objects.h"
#include "open_file.h"

namespace {

int ZamtoolInfo(const ZamtoolCommandLine& commandLine)
{
    const bool array = commandLine.json && commandLine.files.size() > 1;
    int status = 0;
    bool first = true;
    if (array)
        std::printf("[\n");
    for (const std::string& file : commandLine.files) {
        AnimationCore animation;
        ZamtoolOpenOptions options;
        options.verbose = commandLine.verbose;
        // The object records of a TAV stream stay readable for --json.
        options.settings.keepDecoder = commandLine.json;
        if (!ZamtoolOpen(animation, file, options)) {
            ZamtoolReportOpenFailure(file, animation);
            status = 1;
            // Without a header there is nothing to show.
            if (!animation.HeaderRead())
                continue;
        }
        if (commandLine.json) {
            std::printf("%s%s%s", array && !first ? ",\n" : "", array ? "  " : "",
                        ZamtoolInfoJson(file, animation).c_str());
            if (!array)
                std::printf("\n");
        } else {
            std::printf("%s%s", first ? "" : "\n", ZamtoolInfoText(file, animation).c_str());
        }
        first = false;
    }
    if (array)
        std::printf("%s]\n", first ? "" : "\n");
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    ZamtoolCommandLine commandLine =
        ZamtoolParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    const ZamtoolOutputFormat* format = ZamtoolFindOutputFormat(commandLine.format);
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
        return ZamtoolExportFrames(commandLine.files[0], commandLine.outputDirectory, *format,
                                   commandLine.verbose);
    case ZamtoolCommandLine::Action::Objects:
        return ZamtoolExportObjects(commandLine.files[0], commandLine.outputDirectory, *format,
                                    commandLine.verbose);
    case ZamtoolCommandLine::Action::UsageError:
        break;
    }
    std::fprintf(stderr, "zamtool: %s\n%s", commandLine.error.c_str(), ZamtoolUsage());
    return 2;
}
