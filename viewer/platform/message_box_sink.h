// The viewer's message sink: every message is a modal box with an OK button.
#pragma once

#include "platform/message_sink.h"

class MessageBoxSink final : public MessageSink {
public:
    // The box carries the application's title and, as an OK box of the
    // Windows framework does, an exclamation icon; its owner is the active window.
    void ShowMessage(std::string_view text) override;
};
