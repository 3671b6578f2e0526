// The viewer's way of playing, as the output formats can say it: frame k
// for its duration, a duration of 0 (never left in the viewer) as 100 ms,
// a loop for ever, or one play ending on frame 0 as an extra frame.
#pragma once

#include <string>
#include <vector>

#include <zamexport/animation_view.h>

namespace zamexport {

inline constexpr int kZeroDelayStandInMs = 100;

struct Timeline {
    std::vector<int> frames;       // the view's frame shown at each step
    std::vector<int> durationsMs;  // each above 0
    int loopCount = 0;             // 0: for ever; 1: once
    std::vector<int> zeroDelayFrames;  // frames whose 0 was replaced
};

Timeline ExportTimeline(const AnimationView& view);

// The same playback with each run of steps showing the same picture as one
// step of their summed duration (as WebP's encoder writes them too).
Timeline ExportMergeRepeats(const AnimationView& view, Timeline timeline);

// The warning for a timeline with frames of delay 0, or "" when there is none.
std::string ExportZeroDelayWarning(const Timeline& timeline);

}  // namespace zamexport
