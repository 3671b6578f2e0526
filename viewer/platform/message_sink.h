// Where the program's user-facing messages go.
//
// The viewer shows each message in a box with an OK button, tests record
// them. The document only ever calls ShowMessage and never knows which sink
// is installed. A message is one of the fixed texts; its detail, when there
// is one, says the cause behind it ("frame 3: invalid run code (byte 77)").
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// A message about one file of several opened together.
struct FileMessage {
    std::string file;  // the file's name, as the user knows it
    std::string text;  // the document's fixed text
    std::string detail;
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // detail is empty when the message has none.
    virtual void ShowMessage(std::string_view text, std::string_view detail) = 0;
    // The messages of files opened together, naming their files; a sink may
    // show them as one. By default each is shown on its own.
    virtual void ShowFileMessages(const std::vector<FileMessage>& messages);
};

// Writes each message on standard error, one line each: "TEXT: DETAIL".
class StderrMessageSink final : public MessageSink {
public:
    void ShowMessage(std::string_view text, std::string_view detail) override;
};

// Keeps every message and its detail, in order, exactly as they were shown.
class RecordingMessageSink final : public MessageSink {
public:
    void ShowMessage(std::string_view text, std::string_view detail) override;
    void ShowFileMessages(const std::vector<FileMessage>& messages) override;
    std::vector<std::string> Messages() const;
    // One a message, "" for a message without detail.
    std::vector<std::string> Details() const;
    // One a message, "" for a message that named no file.
    std::vector<std::string> Files() const;
    // How many times messages were shown: once for files opened together.
    int Showings() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_details;
    std::vector<std::string> m_files;
    int m_nShowings = 0;
};

// The process-wide sink; a StderrMessageSink until another one is installed.
MessageSink& CurrentMessageSink();

// Installs sink (null restores the standard-error sink) and returns the sink
// that was installed before. The caller keeps ownership and keeps it alive
// while it is installed.
MessageSink* SetMessageSink(MessageSink* sink);

// Shows text, with its detail, through the current sink.
void ShowMessage(std::string_view text, std::string_view detail = {});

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
