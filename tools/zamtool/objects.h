// zamtool objects: the decoded object images (the sprites) of a TAV stream in
// an output format.
#pragma once

#include <string>

#include "output.h"

// Returns the exit status: 0 written, 1 the file could not be read or
// scanned, is no TAV stream, or the output could not be written (one line on
// standard error). Only the scan is needed: the objects of a stream whose
// frames fail still come out. Objects the scan passed over are not written;
// without quiet a line on standard output names each and says why. The key
// colour of each object is transparent in its PNG.
int ZamtoolExportObjects(const std::string& file, const std::string& outputDirectory,
                         const ZamtoolOutputFormat& format, bool verbose, bool quiet, bool force);
