// zamtool's command line: a command, its files and its few options.
#pragma once

#include <string>
#include <vector>

struct ZamtoolCommandLine {
    enum class Action { Help, Version, Info, Frames, UsageError };

    Action action = Action::UsageError;
    std::vector<std::string> files;
    std::string outputDirectory;  // frames: -o DIR
    bool json = false;            // info: --json
    bool raw = false;             // frames: --raw
    std::string error;            // UsageError: what was wrong
};

ZamtoolCommandLine ZamtoolParseCommandLine(const std::vector<std::string>& arguments);

// The usage text, ending in a line feed.
const char* ZamtoolUsage();
