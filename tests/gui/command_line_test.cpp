// What the command line asks for.
#include <gtest/gtest.h>

#include "platform/command_line.h"

namespace {

struct CommandLineCase {
    QStringList arguments;
    CCommandLineInfo::Request request;
    QStringList files;
};

// GoogleTest finds this by the argument's type and uses it to show a failing case as the command
// line typed, not as raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* out)
{
    *out << "zamview " << c.arguments.join(' ').toStdString();
}

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, NamesTheRequestAndTheFiles)
{
    const CommandLineCase& c = GetParam();
    // The cases leave out the program's name, but the parser is given it as the first argument.
    const CCommandLineInfo info = ParseCommandLine(QStringList{"zamview"} + c.arguments);
    EXPECT_EQ(info.m_nShellCommand, c.request);
    EXPECT_EQ(info.m_files, c.files);
    if (c.request == CCommandLineInfo::Error) {
        EXPECT_FALSE(info.m_strError.isEmpty());
    }
}

// After -- a name that begins with a dash is a file, not an option. An unknown option makes the
// whole request an error, and the file named after it is not reported.
INSTANTIATE_TEST_SUITE_P(
    Requests, CommandLine,
    testing::Values(CommandLineCase{{}, CCommandLineInfo::FileNew, {}},
                    CommandLineCase{{"walk.zam"}, CCommandLineInfo::FileOpen, {"walk.zam"}},
                    CommandLineCase{{"a.zam", "/b/c.zam"}, CCommandLineInfo::FileOpen,
                                    {"a.zam", "/b/c.zam"}},
                    CommandLineCase{{"--", "-odd.zam"}, CCommandLineInfo::FileOpen, {"-odd.zam"}},
                    CommandLineCase{{"--help"}, CCommandLineInfo::ShowHelp, {}},
                    CommandLineCase{{"--version"}, CCommandLineInfo::ShowVersion, {}},
                    CommandLineCase{{"--frobnicate", "a.zam"}, CCommandLineInfo::Error, {}}));

}  // namespace
