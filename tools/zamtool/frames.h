// zamtool frames: every frame of one file as PNG images or raw frame bytes.
#pragma once

#include <string>

// Returns the exit status: 0 written, 1 the file could not be opened or
// decoded, or the output could not be written (one line on standard error).
int ZamtoolExportFrames(const std::string& file, const std::string& outputDirectory, bool raw);
