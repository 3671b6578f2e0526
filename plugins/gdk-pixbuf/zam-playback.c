#include "zam-playback.h"

void zam_playback_init(ZamPlayback* playback, const int* durations, int frame_count, int loop)
{
    playback->durations = durations;
    playback->frame_count = frame_count;
    playback->loop = loop;
    playback->cycle_ms = 0;
    for (int i = 0; i < frame_count; ++i) {
        if (durations[i] <= 0) {
            playback->cycle_ms = 0;
            return;
        }
        playback->cycle_ms += durations[i];
    }
}

ZamPlaybackPosition zam_playback_at(const ZamPlayback* playback, int64_t elapsed_ms)
{
    ZamPlaybackPosition position = {0, -1};
    if (elapsed_ms < 0)
        elapsed_ms = 0;
    /* A looping animation whose frames all pass repeats its cycle; one with a
     * frame that is never left reaches that frame in its first pass. */
    if (playback->loop && playback->cycle_ms > 0)
        elapsed_ms %= playback->cycle_ms;
    for (int frame = 0; frame < playback->frame_count; ++frame) {
        const int duration = playback->durations[frame];
        if (duration <= 0 || elapsed_ms < duration) {
            position.frame = frame;
            position.remaining_ms = duration <= 0 ? -1 : (int)(duration - elapsed_ms);
            return position;
        }
        elapsed_ms -= duration;
    }
    /* Past the last frame of an animation that plays once: frame 0 for ever. */
    return position;
}
