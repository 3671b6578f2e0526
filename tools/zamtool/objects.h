// zamtool objects: the decoded object images (the sprites) of a TAV stream as
// indexed PNG images or raw bytes.
#pragma once

#include <string>

// Returns the exit status: 0 written, 1 the file could not be read or scanned,
// is no TAV stream, or the output could not be written (one line on standard
// error). Objects the scan passed over are not written.
int ZamtoolExportObjects(const std::string& file, const std::string& outputDirectory, bool raw);
