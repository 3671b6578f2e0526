/*
 * Routes messages through one process-wide sink pointer that can be swapped at run time. The free
 * ShowMessage looks the sink up on each call, and a null pointer stands for the standard-error
 * sink. The recording sink guards its lists with a mutex, so messages may arrive on one thread
 * while another reads them.
 */
#include "platform/message_sink.h"

#include <atomic>
#include <cstdio>

namespace {

StderrMessageSink g_stderrSink;
std::atomic<MessageSink*> g_currentSink{nullptr};

}  // namespace

void StderrMessageSink::ShowMessage(std::string_view text, std::string_view detail)
{
    // Some of the fixed texts end in a line feed of their own; print one line either way.
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    // A string_view need not end in a null character, so the length is passed as the precision.
    if (detail.empty())
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    else
        std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(text.size()), text.data(),
                     static_cast<int>(detail.size()), detail.data());
}

// The file name is dropped here; a sink that wants it overrides this method.
void MessageSink::ShowFileMessages(const std::vector<FileMessage>& messages)
{
    for (const FileMessage& message : messages)
        ShowMessage(message.text, message.detail);
}

void RecordingMessageSink::ShowMessage(std::string_view text, std::string_view detail)
{
    std::lock_guard lock(m_mutex);
    m_messages.emplace_back(text);
    m_details.emplace_back(detail);
    // An empty name keeps the three lists the same length, so one index finds a message's text,
    // detail and file.
    m_files.emplace_back();
    ++m_nShowings;
}

void RecordingMessageSink::ShowFileMessages(const std::vector<FileMessage>& messages)
{
    std::lock_guard lock(m_mutex);
    for (const FileMessage& message : messages) {
        m_messages.push_back(message.text);
        m_details.push_back(message.detail);
        m_files.push_back(message.file);
    }
    // Counted once per call, whatever the number of messages.
    ++m_nShowings;
}

std::vector<std::string> RecordingMessageSink::Files() const
{
    std::lock_guard lock(m_mutex);
    // The copy is made under the lock, so the caller can read it while recording goes on.
    return m_files;
}

int RecordingMessageSink::Showings() const
{
    std::lock_guard lock(m_mutex);
    return m_nShowings;
}

std::vector<std::string> RecordingMessageSink::Messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<std::string> RecordingMessageSink::Details() const
{
    std::lock_guard lock(m_mutex);
    return m_details;
}

void RecordingMessageSink::Clear()
{
    std::lock_guard lock(m_mutex);
    m_messages.clear();
    m_details.clear();
    m_files.clear();
    m_nShowings = 0;
}

MessageSink& CurrentMessageSink()
{
    MessageSink* sink = g_currentSink.load();
    return sink ? *sink : g_stderrSink;
}

MessageSink* SetMessageSink(MessageSink* sink)
{
    // The result is null when the default was in use; passing it back restores the default.
    MessageSink* previous = g_currentSink.exchange(sink);
    return previous;
}

void ShowMessage(std::string_view text, std::string_view detail)
{
    CurrentMessageSink().ShowMessage(text, detail);
}
