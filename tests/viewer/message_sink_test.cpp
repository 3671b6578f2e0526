/*
 * Checks that scoped message sinks nest: a message goes to the sink of the innermost open scope,
 * and leaving a scope brings back the previous sink, finally the standard one.
 */
#include <gtest/gtest.h>

#include "platform/message_sink.h"

namespace {

TEST(MessageSink, ScopedSinksNestAndRestore)
{
    MessageSink* standard = &CurrentMessageSink();
    RecordingMessageSink outer;
    RecordingMessageSink inner;
    {
        ScopedMessageSink outerScope(outer);
        ShowMessage("one");
        {
            ScopedMessageSink innerScope(inner);
            ShowMessage("two\n");
        }
        ShowMessage("three");
    }
    EXPECT_EQ(&CurrentMessageSink(), standard);
    EXPECT_EQ(outer.Messages(), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(inner.Messages(), (std::vector<std::string>{"two\n"}));
}

}  // namespace
