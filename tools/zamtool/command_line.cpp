#include "command_line.h"

namespace {

ZamtoolCommandLine ZamtoolUsageError(std::string error)
{
    ZamtoolCommandLine commandLine;
    commandLine.action = ZamtoolCommandLine::Action::UsageError;
    commandLine.error = std::move(error);
    return commandLine;
}

}  // namespace

const char* ZamtoolUsage()
{
    return "usage: zamtool info FILE... [--json]\n"
           "       zamtool frames FILE -o DIR [--raw]\n"
           "       zamtool objects FILE -o DIR [--raw]\n"
           "       zamtool --help | --version\n"
           "\n"
           "  info       print the properties of each ZAM or TAV file; a file whose\n"
           "             frames fail to decode still shows its header's properties\n"
           "             --json  one JSON object per file (an array for several files)\n"
           "  frames     write every frame to DIR as frame-000.png, frame-001.png, ...\n"
           "             --raw   write the decoded frame bytes as frame-000.raw, ... instead\n"
           "  objects    write every decoded object image of a TAV stream to DIR as\n"
           "             object-III.png (III: the object index), even when its frames\n"
           "             fail to decode\n"
           "             --raw   write the decoded object bytes as object-III.raw instead\n"
           "  --verbose  (any command) print the PNG-style decoder's diagnostics\n"
           "  --quiet    (any command) leave them out, as without --verbose\n";
}

ZamtoolCommandLine ZamtoolParseCommandLine(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (argument == "--")
            break;
        if (argument == "--help" || argument == "-h") {
            ZamtoolCommandLine commandLine;
            commandLine.action = ZamtoolCommandLine::Action::Help;
            return commandLine;
        }
        if (argument == "--version") {
            ZamtoolCommandLine commandLine;
            commandLine.action = ZamtoolCommandLine::Action::Version;
            return commandLine;
        }
    }
    if (arguments.empty())
        return ZamtoolUsageError("no command given");

    ZamtoolCommandLine commandLine;
    const std::string& command = arguments[0];
    if (command == "info")
        commandLine.action = ZamtoolCommandLine::Action::Info;
    else if (command == "frames")
        commandLine.action = ZamtoolCommandLine::Action::Frames;
    else if (command == "objects")
        commandLine.action = ZamtoolCommandLine::Action::Objects;
    else
        return ZamtoolUsageError("unknown command '" + command + "'");
    // frames and objects take the same options.
    const bool frames = commandLine.action == ZamtoolCommandLine::Action::Frames ||
                        commandLine.action == ZamtoolCommandLine::Action::Objects;

    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            commandLine.files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--verbose") {
            commandLine.verbose = true;
        } else if (argument == "--quiet") {
            commandLine.verbose = false;
        } else if (!frames && argument == "--json") {
            commandLine.json = true;
        } else if (frames && argument == "--raw") {
            commandLine.format = "raw";
        } else if (frames && (argument == "-o" || argument == "--output")) {
            if (i + 1 == arguments.size())
                return ZamtoolUsageError("option '" + argument + "' needs a directory");
            commandLine.outputDirectory = arguments[++i];
        } else {
            return ZamtoolUsageError("unknown option '" + argument + "' for " + command);
        }
    }

    if (commandLine.files.empty())
        return ZamtoolUsageError(command + ": no FILE given");
    if (frames && commandLine.files.size() != 1)
        return ZamtoolUsageError(command + ": exactly one FILE");
    if (frames && commandLine.outputDirectory.empty())
        return ZamtoolUsageError(command + ": -o DIR is required");
    return commandLine;
}
