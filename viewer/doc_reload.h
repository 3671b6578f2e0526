// Reloading a document whose file changed on disk: the file is decoded into a
// fresh document, and only a complete success replaces what the open
// document holds, so that a file that became broken keeps its frames.
#pragma once

#include <string>

class CDecoderFrontEnd;
class CZAMMultiViewDoc;

struct DocReloadResult {
    bool reloaded = false;
    // The document's message when it did not decode (its text exactly), and
    // the cause behind it.
    std::string message;
    std::string detail;
};

// Decodes path afresh through frontEnd (null: the decoding library) with the
// messages held back; on success moves the new frames, delays and properties
// into document, keeping its title and, where it still exists, its current frame.
DocReloadResult DocReloadFile(CZAMMultiViewDoc& document, const std::string& path,
                              CDecoderFrontEnd* frontEnd);
