// Opening one file into a document the way the viewer does, with the
// document's messages collected instead of shown.
#pragma once

#include <string>

#include "zam_doc.h"

// True when the document is loaded. On failure exactly one line goes to
// standard error: "zamtool: FILE: MESSAGE", the document's own message
// without its trailing line feed. Messages of a successful open (a bad
// palette file) are printed the same way as warnings.
bool ZamtoolOpenFile(CZAMMultiViewDoc& document, const std::string& file);

// Prints "zamtool: FILE: WHAT" on standard error.
void ZamtoolReportFailure(const std::string& file, std::string what);
