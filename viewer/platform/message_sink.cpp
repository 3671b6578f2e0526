#include "platform/message_sink.h"

#include <atomic>
#include <cstdio>

namespace {

StderrMessageSink g_stderrSink;
std::atomic<MessageSink*> g_currentSink{nullptr};

}  // namespace

void StderrMessageSink::ShowMessage(std::string_view text)
{
    // Some of the fixed texts end in a line feed of their own; print one line either way.
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

void RecordingMessageSink::ShowMessage(std::string_view text)
{
    std::lock_guard lock(m_mutex);
    m_messages.emplace_back(text);
}

std::vector<std::string> RecordingMessageSink::Messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

void RecordingMessageSink::Clear()
{
    std::lock_guard lock(m_mutex);
    m_messages.clear();
}

MessageSink& CurrentMessageSink()
{
    MessageSink* sink = g_currentSink.load();
    return sink ? *sink : g_stderrSink;
}

MessageSink* SetMessageSink(MessageSink* sink)
{
    MessageSink* previous = g_currentSink.exchange(sink);
    return previous;
}

void ShowMessage(std::string_view text)
{
    CurrentMessageSink().ShowMessage(text);
}
