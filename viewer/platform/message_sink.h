// Where the program's user-facing messages go.
//
// The viewer shows each message in a box with an OK button, zamtool collects
// them and prints one line per failed file, tests record them. The document
// core only ever calls ShowMessage and never knows which sink is installed.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void ShowMessage(std::string_view text) = 0;
};

// Writes each message on standard error, one line each.
class StderrMessageSink final : public MessageSink {
public:
    void ShowMessage(std::string_view text) override;
};

// Keeps every message, in order, exactly as it was shown.
class RecordingMessageSink final : public MessageSink {
public:
    void ShowMessage(std::string_view text) override;
    std::vector<std::string> Messages() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
};

// The process-wide sink; a StderrMessageSink until another one is installed.
MessageSink& CurrentMessageSink();

// Installs sink (null restores the standard-error sink) and returns the sink
// that was installed before. The caller keeps ownership and keeps it alive
// while it is installed.
MessageSink* SetMessageSink(MessageSink* sink);

// Shows text through the current sink.
void ShowMessage(std::string_view text);

// Installs a sink for the lifetime of a scope and puts the previous one back.
class ScopedMessageSink {
public:
    explicit ScopedMessageSink(MessageSink& sink) : m_previous(SetMessageSink(&sink)) {}
    ~ScopedMessageSink() { SetMessageSink(m_previous); }
    ScopedMessageSink(const ScopedMessageSink&) = delete;
    ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

private:
    MessageSink* m_previous;
};
