// Reading what the converters wrote with decoders that are not ours: Pillow
// (through Debian's python3) for GIF, APNG, WebP and PNG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <zamexport/animation_view.h>

namespace exporttest {

struct DecodedAnimation {
    std::string format;  // Pillow's name: GIF, PNG, WEBP
    int width = 0;
    int height = 0;
    std::string loop;    // "none" when the file says nothing
    std::vector<int> durationsMs;
    std::vector<std::vector<std::uint8_t>> rgb;  // each frame composed, width x height x 3
};

// Fails the running test (and returns an empty animation) when Pillow cannot read it.
DecodedAnimation DecodeWithPillow(const std::filesystem::path& file);

// The sheet's JSON as Python's json module reads it: "meta W H LOOP IMAGE",
// then "frame NAME X Y W H DURATION" a frame.
std::vector<std::string> ReadSheetJson(const std::filesystem::path& json);

// What a player should show: the frames in RGB, zoomed, with durations.
struct ExpectedFrame {
    std::vector<std::uint8_t> rgb;
    int durationMs = 0;
};
std::vector<ExpectedFrame> ExpectedFrames(const zamexport::AnimationView& view, int zoom);

// Consecutive frames with the same picture as one frame of their summed
// duration: the same playback, as an encoder that merges them writes it.
std::vector<ExpectedFrame> MergeRepeats(std::vector<ExpectedFrame> frames);

// Runs a shell command; its standard output, and the exit status in status.
std::string RunCommand(const std::string& command, int* status = nullptr);

// A fresh folder under the temporary folder; RemoveTestFolder leaves it when
// ZAMEXPORT_KEEP_TEST_FILES is set, to look at what a test wrote.
std::filesystem::path MakeTestFolder(const std::string& name);
void RemoveTestFolder(const std::filesystem::path& folder);

}  // namespace exporttest
