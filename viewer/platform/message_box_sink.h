// The viewer's message sink: every message is a modal box with an OK button.
#pragma once

#include "platform/message_sink.h"

class MessageBoxSink final : public MessageSink {
public:
    // The box carries the application's title and, as an OK box of the
    // Windows framework does, an exclamation icon; its owner is the active
    // window. A detail is the box's detailed text, shown on request.
    void ShowMessage(std::string_view text, std::string_view detail) override;
    // One box: the document's text, the file's name (or, for several files,
    // each name with its own text) as informative text, the causes as detail.
    void ShowFileMessages(const std::vector<FileMessage>& messages) override;
};
