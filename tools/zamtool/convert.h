// zamtool convert: files and folders of animations to GIF, APNG, WebP, PNG
// frames or sprite sheets, on several workers.
#pragma once

#include "command_line.h"

// Returns the exit status: 0 when nothing failed, 1 otherwise, 130 when
// interrupted. Prints a line a failure (and, without --quiet, a line a
// warning or skipped output) on standard error, a progress line there when
// it is a terminal, and "N converted, M failed, K skipped" at the end.
int ZamtoolConvert(const ZamtoolCommandLine& commandLine);
