// zamtool's command line: a command, its files and its few options.
#pragma once

#include <string>
#include <vector>

struct ZamtoolCommandLine {
    enum class Action { Help, Version, Info, Frames, Objects, UsageError };

    Action action = Action::UsageError;
    std::vector<std::string> files;
    std::string outputDirectory;  // frames, objects: -o DIR
    std::string format = "png";   // frames, objects: the output format (--raw: "raw")
    bool json = false;            // info: --json
    bool verbose = false;         // --verbose: the decoder's diagnostics on standard error
    std::string error;            // UsageError: what was wrong
};

ZamtoolCommandLine ZamtoolParseCommandLine(const std::vector<std::string>& arguments);

// The usage text, ending in a line feed.
const char* ZamtoolUsage();
