/*
 * Turns the argument list into a checked ZamtoolCommandLine, or into one whose action is
 * UsageError with a message. ZamtoolParseCommandLine first lets getopt_long collect the options,
 * then takes the first remaining word as the command and the rest as files, and last checks that
 * the options suit the command. The option codes tie the long option table, the switch,
 * ZamtoolOptionCommands and ZamtoolOptionName together. The scan uses getopt's global variables,
 * so two parses must not run at the same time.
 */
#include "command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Codes from 256 up belong to options with a long form only; being above every character, they
// cannot clash with a short letter or with the ':' and '?' that getopt_long returns.
enum Option {
    kHelp = 'h',
    kOutput = 'o',
    kJobs = 'j',
    kQuiet = 'q',
    kForce = 'f',
    kVersion = 256,
    kRaw,
    kJson,
    kVerbose,
    kTo,
    kZoom,
};

// A null third member makes getopt_long return the fourth, so a long option and its letter give
// the same code. The row of zeros ends the table.
const struct option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"output", required_argument, nullptr, kOutput},
    {"raw", no_argument, nullptr, kRaw},
    {"json", no_argument, nullptr, kJson},
    {"verbose", no_argument, nullptr, kVerbose},
    {"quiet", no_argument, nullptr, kQuiet},
    {"to", required_argument, nullptr, kTo},
    {"zoom", required_argument, nullptr, kZoom},
    {"jobs", required_argument, nullptr, kJobs},
    {"force", no_argument, nullptr, kForce},
    {nullptr, 0, nullptr, 0},
};

ZamtoolCommandLine ZamtoolUsageError(std::string error)
{
    ZamtoolCommandLine commandLine;
    commandLine.action = ZamtoolCommandLine::Action::UsageError;
    commandLine.error = std::move(error);
    return commandLine;
}

// A whole number in low..high, or false.
bool ZamtoolNumber(const char* text, int low, int high, int& value)
{
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    // end == text catches an empty string, *end catches trailing text as in "4x", and errno
    // catches a number too large for long. The range is checked before the cast to int, and value
    // stays as it was on failure.
    if (errno || end == text || *end || number < low || number > high)
        return false;
    value = static_cast<int>(number);
    return true;
}

// Which command each option belongs to; empty: every command.
const char* ZamtoolOptionCommands(int option)
{
    switch (option) {
    case kOutput: return "frames objects convert";
    case kRaw: return "frames objects";
    case kJson: return "info";
    case kTo: case kZoom: case kJobs: return "convert";
    case kForce: return "frames objects convert";
    // --verbose and --quiet land here and suit every command.
    default: return "";
    }
}

std::string ZamtoolOptionName(int value)
{
    for (const struct option& o : kLongOptions)
        if (o.name && o.val == value)
            return std::string("--") + o.name;
    return "";
}

}  // namespace

// The limits and format names in this text repeat the checks in ZamtoolParseCommandLine, so a
// change to one needs the other.
const char* ZamtoolUsage()
{
    return "usage: zamtool info FILE... [--json]\n"
           "       zamtool frames FILE... -o DIR [--raw] [--force]\n"
           "       zamtool objects FILE... -o DIR [--raw] [--force]\n"
           "       zamtool convert INPUT... -o OUTDIR [--to gif|apng|webp|png|sheet] [--zoom N]\n"
           "                       [-j N] [--force]\n"
           "       zamtool --help | --version\n"
           "\n"
           "  info       print the properties of each ZAM or TAV file; a file whose\n"
           "             frames fail to decode still shows its header's properties\n"
           "             --json  a JSON array with one object per file, failed ones too\n"
           "  frames     write every frame to DIR as frame-000.png, frame-001.png, ...\n"
           "             (several files: into DIR/NAME/ each)\n"
           "             --raw   write the decoded frame bytes as frame-000.raw, ... instead\n"
           "             --force replace pictures that exist (otherwise nothing is written)\n"
           "  objects    write every decoded object image of a TAV stream to DIR as\n"
           "             object-III.png (III: the object index; its key colour\n"
           "             transparent), even when its frames fail to decode\n"
           "             --raw   write the decoded object bytes as object-III.raw instead\n"
           "  convert    convert files, and folders walked recursively (every ZAM or TAV\n"
           "             file, whatever its name), to OUTDIR with their paths mirrored\n"
           "             --to F     webp (default), gif, apng (.png), png (a folder of\n"
           "                        frames), sheet (one PNG of all frames and its .json)\n"
           "             --zoom N   every pixel N x N, 1 to 10 (default 1)\n"
           "             -j N       N files at once (default: one a processor core)\n"
           "             --force    replace outputs that exist (otherwise skipped)\n"
           "\n"
           "Options go anywhere on the line; - reads standard input; -- ends the options.\n"
           "  -o, --output=DIR  the output folder\n"
           "  --verbose         (any command) print the PNG-style decoder's diagnostics\n"
           "  -q, --quiet       (any command) no progress line, warnings or notes\n"
           "\n"
           "Exit status: 0 success, 1 a file failed, 2 a usage error.\n";
}

ZamtoolCommandLine ZamtoolParseCommandLine(const std::vector<std::string>& arguments)
{
    // getopt_long expects a program name first and wants writable char pointers, so the words are
    // copied. storage must not grow once argv points into its strings.
    std::vector<std::string> storage = {"zamtool"};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    ZamtoolCommandLine commandLine;
    std::vector<std::pair<int, std::string>> given;  // options, checked against the command below
    optind = 0;  // a fresh scan (GNU)
    opterr = 0;
    // The leading ':' has a missing argument reported as ':' instead of '?'. GNU getopt also moves
    // the non-options to the end of argv as it goes, which is why they can be taken from optind on
    // below.
    for (int option; (option = getopt_long(argc, argv.data(), ":ho:j:qf", kLongOptions, nullptr)) != -1;) {
        // For an option lacking its argument or an unknown long option, optind has just moved past
        // the word, so this is the word the messages show.
        const std::string shown = optind > 0 && optind <= argc ? argv[optind - 1] : "";
        switch (option) {
        // Help and version end the scan at once, so nothing after them on the line is checked.
        case kHelp: commandLine.action = ZamtoolCommandLine::Action::Help; return commandLine;
        case kVersion: commandLine.action = ZamtoolCommandLine::Action::Version; return commandLine;
        case kOutput: commandLine.outputDirectory = optarg; break;
        case kRaw: commandLine.format = "raw"; break;
        case kJson: commandLine.json = true; break;
        case kVerbose: commandLine.verbose = true; break;
        case kQuiet: commandLine.quiet = true; commandLine.verbose = false; break;
        case kTo: commandLine.to = optarg; break;
        case kForce: commandLine.force = true; break;
        case kZoom:
            if (!ZamtoolNumber(optarg, 1, 10, commandLine.zoom))
                return ZamtoolUsageError("--zoom takes a whole number from 1 to 10, not '" + std::string(optarg) + "'");
            break;
        case kJobs:
            if (!ZamtoolNumber(optarg, 1, 1024, commandLine.jobs))
                return ZamtoolUsageError("-j takes a number of jobs from 1 to 1024, not '" + std::string(optarg) + "'");
            break;
        case ':':
            return ZamtoolUsageError("option '" + shown + "' needs an argument");
        default:
            // optopt holds the letter of an unknown short option, which may sit inside a group
            // such as -qx; for an unknown long option it is 0 and the whole word is shown.
            return ZamtoolUsageError(optopt && optopt < 256 ? std::string("unknown option '-") + char(optopt) + "'"
                                                            : "unknown option '" + shown + "'");
        }
        given.emplace_back(option, shown);
    }
    // end() - 1 leaves out the closing null pointer.
    std::vector<std::string> words(argv.begin() + optind, argv.end() - 1);
    if (words.empty())
        return ZamtoolUsageError("no command given");
    commandLine.command = words[0];
    const std::string& command = commandLine.command;
    if (command == "info")
        commandLine.action = ZamtoolCommandLine::Action::Info;
    else if (command == "frames")
        commandLine.action = ZamtoolCommandLine::Action::Frames;
    else if (command == "objects")
        commandLine.action = ZamtoolCommandLine::Action::Objects;
    else if (command == "convert")
        commandLine.action = ZamtoolCommandLine::Action::Convert;
    else
        return ZamtoolUsageError("unknown command '" + command + "'");
    commandLine.files.assign(words.begin() + 1, words.end());

    // This waits until the command is known, because an option may come before it on the line.
    for (const auto& [option, shown] : given) {
        const std::string commands = ZamtoolOptionCommands(option);
        // The added spaces make only whole words match. For "info --zoom 2 a.zam" the option's
        // list is "convert", which does not hold " info ", so --zoom is refused.
        if (!commands.empty() && (" " + commands + " ").find(" " + command + " ") == std::string::npos)
            return ZamtoolUsageError("option '" + ZamtoolOptionName(option) + "' is not for " + command);
    }
    // Each action that gets this far, apart from Info, needs an output folder; an empty one, as in
    // "--output=", counts as missing.
    const bool writes = commandLine.action != ZamtoolCommandLine::Action::Info;
    if (commandLine.files.empty())
        return ZamtoolUsageError(command + ": no " + (command == "convert" ? "INPUT" : "FILE") + " given");
    if (writes && commandLine.outputDirectory.empty())
        return ZamtoolUsageError(command + ": -o DIR is required");
    // ZamtoolConvert dereferences the format looked up from this name without a test, so a name
    // outside the list has to stop here.
    if (commandLine.action == ZamtoolCommandLine::Action::Convert) {
        static const char* const formats[] = {"gif", "apng", "webp", "png", "sheet"};
        bool known = false;
        for (const char* format : formats)
            known = known || commandLine.to == format;
        if (!known)
            return ZamtoolUsageError("--to takes gif, apng, webp, png or sheet, not '" + commandLine.to + "'");
    }
    return commandLine;
}
