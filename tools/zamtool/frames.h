// zamtool frames: every frame of one file in an output format.
#pragma once

#include <string>

#include "output.h"

// Returns the exit status: 0 written, 1 the file could not be opened or
// decoded, or the output could not be written (one line on standard error).
// Nothing is written unless every frame decodes.
int ZamtoolExportFrames(const std::string& file, const std::string& outputDirectory,
                        const ZamtoolOutputFormat& format, bool verbose, bool force);
