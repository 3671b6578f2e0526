#include "open_file.h"

#include <cstdio>

namespace {

void ZamtoolPrintDiagnostic(void*, const char* line)
{
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
}

void ZamtoolPrintMessage(void* file, const char* message)
{
    ZamtoolReportFailure(*static_cast<const std::string*>(file), message);
}

}  // namespace

void ZamtoolReportFailure(const std::string& file, std::string what)
{
    while (!what.empty() && (what.back() == '\n' || what.back() == '\r'))
        what.pop_back();
    std::fprintf(stderr, "zamtool: %s: %s\n", file.c_str(), what.c_str());
}

bool ZamtoolOpen(AnimationCore& animation, const std::string& file, ZamtoolOpenOptions options)
{
    zam_animation_options& open = options.settings.options;
    open.diagnostics = options.verbose ? ZamtoolPrintDiagnostic : nullptr;
    open.messages = ZamtoolPrintMessage;
    open.messages_context = const_cast<std::string*>(&file);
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
