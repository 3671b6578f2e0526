/*
 * Feeds a named file or standard input to the animation core and prints what goes wrong on
 * standard error. Opening sets up two callbacks first: diagnostics go out as they are, while
 * messages pass through the same reporting function that callers use for a failed open.
 */
#include "open_file.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

void ZamtoolPrintDiagnostic(void*, const char* line)
{
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
}

void ZamtoolPrintMessage(void* file, const char* message)
{
    // The context is the file name's address that ZamtoolOpen stored, so that string must outlive
    // the messages.
    ZamtoolReportFailure(*static_cast<const std::string*>(file), message);
}

}  // namespace

void ZamtoolReportFailure(const std::string& file, std::string what)
{
    // Trailing line ends go, so "bad palette\r\n" still prints as one line.
    while (!what.empty() && (what.back() == '\n' || what.back() == '\r'))
        what.pop_back();
    std::fprintf(stderr, "zamtool: %s: %s\n", file.c_str(), what.c_str());
}

bool ZamtoolReadStandardInput(std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    std::uint8_t buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (bytes.size() > static_cast<std::size_t>(ZAM_MAX_FILE_SIZE))
            break;  // larger than any stream: the open refuses it
    }
    // fread returns 0 at the end and on an error alike; only ferror tells them apart.
    return !std::ferror(stdin);
}

bool ZamtoolOpen(AnimationCore& animation, const std::string& file, ZamtoolOpenOptions options)
{
    zam_animation_options& open = options.settings.options;
    open.diagnostics = options.verbose ? ZamtoolPrintDiagnostic : nullptr;
    open.messages = ZamtoolPrintMessage;
    // The cast only fits the void* context; the callback reads the name as const.
    open.messages_context = const_cast<std::string*>(&file);
    if (file == "-") {
        // Standard input is read once; a second "-" finds it empty.
        std::vector<std::uint8_t> bytes;
        if (!ZamtoolReadStandardInput(bytes))
            return animation.OpenFile("", options.settings);  // fails as a file that cannot be read
        return animation.OpenMemory(bytes, options.settings);
    }
    return animation.OpenFile(file, options.settings);
}

std::string ZamtoolFailureText(const AnimationCore& animation)
{
    std::string text = AnimationMessageText(animation.Message());
    if (!animation.Cause().empty())
        text += ": " + animation.Cause();
    return text;
}

void ZamtoolReportOpenFailure(const std::string& file, const AnimationCore& animation)
{
    ZamtoolReportFailure(file, ZamtoolFailureText(animation));
}
