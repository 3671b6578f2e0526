// zamtool's command line: a command, its files and its few options.
#pragma once

#include <string>
#include <vector>

struct ZamtoolCommandLine {
    enum class Action { Help, Version, Info, Frames, Objects, UsageError };

    Action action = Action::UsageError;
    std::vector<std::string> files;
    std::string outputDirectory;  // frames, objects: -o DIR
    bool json = false;            // info: --json
    bool raw = false;             // frames, objects: --raw
    bool quiet = false;           // --quiet: no decoder diagnostics on standard error
    std::string error;            // UsageError: what was wrong
};

ZamtoolCommandLine ZamtoolParseCommandLine(const std::vector<std::string>& arguments);

// The usage text, ending in a line feed.
const char* ZamtoolUsage();
