// zamtool's command line: a command, its files and its options, in GNU
// style (getopt_long): options anywhere on the line, before or after the
// command, "--output=DIR" and "-oDIR" as well as "-o DIR", "--" ending them,
// and "-" for standard input.
#pragma once

#include <string>
#include <vector>

struct ZamtoolCommandLine {
    enum class Action { Help, Version, Info, Frames, Objects, Convert, UsageError };

    Action action = Action::UsageError;
    std::string command;              // as given
    std::vector<std::string> files;   // "-" for standard input
    std::string outputDirectory;      // frames, objects, convert: -o DIR
    std::string format = "png";       // frames, objects: the output format (--raw: "raw")
    std::string to = "webp";          // convert: --to FORMAT
    int zoom = 1;                     // convert: --zoom N
    int jobs = 0;                     // convert: -j N (0: one a core)
    bool force = false;               // convert: --force
    bool json = false;                // info: --json
    bool verbose = false;             // --verbose: the decoder's diagnostics on standard error
    bool quiet = false;               // --quiet: no progress, warnings or notes
    std::string error;                // UsageError: what was wrong, one line
};

ZamtoolCommandLine ZamtoolParseCommandLine(const std::vector<std::string>& arguments);

// The usage text, ending in a line feed.
const char* ZamtoolUsage();
