/*
 * Turns a view's frames and delays into the list of steps that the writers play. ExportTimeline
 * builds it, with frames and durationsMs running in parallel, index for index. ExportMergeRepeats
 * can then shorten that list, and it carries the replaced delays over, so ExportZeroDelayWarning
 * gives the same text before and after merging.
 */
#include "timeline.h"

#include <algorithm>

namespace zamexport {

Timeline ExportTimeline(const AnimationView& view)
{
    Timeline timeline;
    const int count = static_cast<int>(view.frames.size());
    for (int k = 0; k < count; ++k) {
        // A frame without an entry in durationsMs is treated as having delay 0.
        int ms = k < static_cast<int>(view.durationsMs.size()) ? view.durationsMs[k] : 0;
        if (ms <= 0) {
            ms = kZeroDelayStandInMs;
            timeline.zeroDelayFrames.push_back(k);
        }
        timeline.frames.push_back(k);
        timeline.durationsMs.push_back(ms);
    }
    if (!view.loop && count > 0) {
        // The viewer stops on frame 0 after the last frame: show it once more.
        timeline.frames.push_back(0);
        // Taken from the timeline, not the view, so a replaced delay is used here too: delays 40
        // and 0 without looping give frames 0, 1, 0 for 40, 100, 40 ms.
        timeline.durationsMs.push_back(timeline.durationsMs[0]);
        timeline.loopCount = 1;
    }
    return timeline;
}

Timeline ExportMergeRepeats(const AnimationView& view, Timeline timeline)
{
    Timeline merged;
    merged.loopCount = timeline.loopCount;
    merged.zeroDelayFrames = std::move(timeline.zeroDelayFrames);
    const std::size_t pixels = static_cast<std::size_t>(view.width) * view.height;
    for (std::size_t step = 0; step < timeline.frames.size(); ++step) {
        const int frame = timeline.frames[step];
        if (!merged.frames.empty()) {
            const auto& last = view.frames[merged.frames.back()];
            // Compares pixels rather than frame numbers, so different frames with equal pictures
            // merge too: 40 and 60 ms become one step of 100. Each frame must hold at least width
            // times height bytes.
            if (std::equal(last.begin(), last.begin() + pixels, view.frames[frame].begin())) {
                merged.durationsMs.back() += timeline.durationsMs[step];
                continue;
            }
        }
        merged.frames.push_back(frame);
        merged.durationsMs.push_back(timeline.durationsMs[step]);
    }
    return merged;
}

std::string ExportZeroDelayWarning(const Timeline& timeline)
{
    if (timeline.zeroDelayFrames.empty())
        return {};
    std::string frames;
    for (std::size_t i = 0; i < timeline.zeroDelayFrames.size(); ++i) {
        // Names eight frames at most; a ninth only adds the dots.
        if (i == 8) {
            frames += ", ...";
            break;
        }
        frames += (i ? ", " : "") + std::to_string(timeline.zeroDelayFrames[i]);
    }
    const bool one = timeline.zeroDelayFrames.size() == 1;
    return std::string(one ? "frame " : "frames ") + frames + (one ? " has" : " have") +
           " delay 0 (the viewer never leaves " + (one ? "it" : "them") + "), written as " +
           std::to_string(kZeroDelayStandInMs) + " ms";
}

}  // namespace zamexport
