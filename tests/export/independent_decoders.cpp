/*
 * Runs outside programs through the shell and turns their text and raw pixels into values the
 * tests can compare. A helper script prints the facts of a picture as lines of a key and its
 * values and leaves the RGB bytes in a scratch file, which is read back and removed. The expected
 * side is computed separately from the view and its export timeline, in the same RGB layout, so
 * that both can be compared byte for byte.
 */
#include "independent_decoders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "timeline.h"

namespace exporttest {

namespace {

// Inside single quotes the shell leaves everything but the quote itself alone, so each quote
// closes the string, adds an escaped one and reopens it: it's becomes 'it'\''s'.
std::string Quoted(const std::filesystem::path& path)
{
    std::string quoted = "'";
    for (char c : path.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

const std::string kPython = "/usr/bin/python3 " EXPORT_TEST_DIR "/decode_animation.py";

}  // namespace

// A status of -1 means that the pipe could not be opened or that the command did not exit
// normally, for example when a signal ended it.
std::string RunCommand(const std::string& command, int* status)
{
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return output;
    }
    char buffer[4096];
    std::size_t n;
    // Reads to the end before pclose waits, so a command with much output is not cut off or left
    // blocked on a full pipe.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int result = ::pclose(pipe);
    if (status)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

std::filesystem::path MakeTestFolder(const std::string& name)
{
    // The process id keeps test programs running at the same time apart; within one process the
    // same name gives the same folder, emptied again.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("zamexport-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void RemoveTestFolder(const std::filesystem::path& folder)
{
    if (!std::getenv("ZAMEXPORT_KEEP_TEST_FILES"))
        std::filesystem::remove_all(folder);
}

DecodedAnimation DecodeWithPillow(const std::filesystem::path& file)
{
    DecodedAnimation decoded;
    const std::filesystem::path rgbFile = file.string() + ".rgb";
    int status = 0;
    const std::string text = RunCommand(kPython + " " + Quoted(file) + " " + Quoted(rgbFile) + " 2>&1", &status);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. The error stream is part of text, so the failure shows what the script said.
    EXPECT_EQ(status, 0) << "Pillow cannot read " << file << ":\n" << text;
    if (status != 0)
        return decoded;
    std::istringstream lines(text);
    std::string line;
    int frames = 0;
    // Lines may come in any order, and unknown keys are passed over.
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "format")
            fields >> decoded.format;
        else if (key == "frames")
            fields >> frames;
        else if (key == "size")
            fields >> decoded.width >> decoded.height;
        else if (key == "loop")
            fields >> decoded.loop;
        else if (key == "durations")
            for (int d; fields >> d;)
                decoded.durationsMs.push_back(d);
    }
    std::ifstream rgb(rgbFile, std::ios::binary);
    // Frames lie one after another without separators: 37 x 23 pixels take 2553 bytes each.
    const std::size_t frameBytes = static_cast<std::size_t>(decoded.width) * decoded.height * 3;
    for (int k = 0; k < frames; ++k) {
        std::vector<std::uint8_t> frame(frameBytes);
        rgb.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frameBytes));
        decoded.rgb.push_back(std::move(frame));
    }
    std::filesystem::remove(rgbFile);
    return decoded;
}

std::vector<std::string> ReadSheetJson(const std::filesystem::path& json)
{
    int status = 0;
    const std::string text = RunCommand(kPython + " --sheet " + Quoted(json) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << text;
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<ExpectedFrame> ExpectedFrames(const zamexport::AnimationView& view, int zoom)
{
    const zamexport::Timeline timeline = zamexport::ExportTimeline(view);
    std::vector<ExpectedFrame> expected;
    const int width = view.width * zoom, height = view.height * zoom;
    for (std::size_t step = 0; step < timeline.frames.size(); ++step) {
        // A step names its source frame, so the timeline can show one frame more than once.
        const auto& frame = view.frames[timeline.frames[step]];
        ExpectedFrame out;
        out.durationMs = timeline.durationsMs[step];
        out.rgb.reserve(static_cast<std::size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Each source pixel becomes a zoom x zoom block: with width 37 and zoom 3, x = 7
                // and y = 4 fall on column 2 of row 1, index 39.
                const int index = frame[(y / zoom) * view.width + x / zoom];
                for (int c = 0; c < 3; ++c)
                    out.rgb.push_back(view.palette[3 * index + c]);
            }
        expected.push_back(std::move(out));
    }
    return expected;
}

std::vector<ExpectedFrame> MergeRepeats(std::vector<ExpectedFrame> frames)
{
    std::vector<ExpectedFrame> merged;
    for (auto& frame : frames) {
        // Compares with the last frame kept, so a run of any length folds into one: A 100, A 50, B
        // 20 gives A 150, B 20, while A, B, A stays three frames.
        if (!merged.empty() && merged.back().rgb == frame.rgb)
            merged.back().durationMs += frame.durationMs;
        else
            merged.push_back(std::move(frame));
    }
    return merged;
}

}  // namespace exporttest
