/* Where an animation stands a given time after it started, as the viewer
 * plays it: each frame for its duration, a frame of duration 0 for ever, and
 * after the last frame frame 0 again, for ever when the animation plays once. */
#ifndef ZAM_PLAYBACK_H
#define ZAM_PLAYBACK_H

#include <stdint.h>

typedef struct ZamPlayback {
    const int* durations; /* ms, one a frame */
    int frame_count;
    int loop;
    int64_t cycle_ms; /* one pass through the frames; 0 when a frame is never left */
} ZamPlayback;

typedef struct ZamPlaybackPosition {
    int frame;
    int remaining_ms; /* until the next change; -1 for ever */
} ZamPlaybackPosition;

void zam_playback_init(ZamPlayback* playback, const int* durations, int frame_count, int loop);
ZamPlaybackPosition zam_playback_at(const ZamPlayback* playback, int64_t elapsed_ms);

#endif
