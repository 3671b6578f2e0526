#include "open_file.h"

#include <cstdio>

#include "platform/message_sink.h"

void ZamtoolReportFailure(const std::string& file, std::string what)
{
    while (!what.empty() && (what.back() == '\n' || what.back() == '\r'))
        what.pop_back();
    std::fprintf(stderr, "zamtool: %s: %s\n", file.c_str(), what.c_str());
}

bool ZamtoolOpenFile(CZAMMultiViewDoc& document, const std::string& file)
{
    RecordingMessageSink sink;
    bool loaded;
    {
        ScopedMessageSink scope(sink);
        loaded = document.OnOpenDocument(file);
    }
    std::vector<std::string> messages = sink.Messages();
    if (loaded) {
        for (const std::string& message : messages)
            ZamtoolReportFailure(file, message);
        return true;
    }
    // The failure the document reports is its last message.
    ZamtoolReportFailure(file, messages.empty() ? std::string("cannot be opened") : messages.back());
    return false;
}
