// Opening one file the way the viewer does, through the animation core, with
// the document's messages printed instead of shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "animation_core.h"

struct ZamtoolOpenOptions {
    bool verbose = false;  // the PNG-style decoder's diagnostics on standard error
    AnimationSettings settings;
};

// Opens file into animation ("-": standard input). The document's messages that are no failure
// (a bad palette file) are printed as they come: "zamtool: FILE: MESSAGE".
// True when every step succeeded; the failure is not printed.
bool ZamtoolOpen(AnimationCore& animation, const std::string& file, ZamtoolOpenOptions options = {});

// Prints the failure of an open: "zamtool: FILE: MESSAGE: CAUSE".
void ZamtoolReportOpenFailure(const std::string& file, const AnimationCore& animation);

// The message and the cause of a failed open: "MESSAGE: CAUSE".
std::string ZamtoolFailureText(const AnimationCore& animation);

// All of standard input, up to a byte past the largest stream; false when it
// cannot be read.
bool ZamtoolReadStandardInput(std::vector<std::uint8_t>& bytes);

// Prints "zamtool: FILE: WHAT" on standard error.
void ZamtoolReportFailure(const std::string& file, std::string what);
