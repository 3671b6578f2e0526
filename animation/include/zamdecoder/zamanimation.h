/* The animation as the viewer shows it, for programs that embed the library:
 * every frame decoded as palette indices, the palette the viewer uses for the
 * file's depth, each frame's duration and whether the animation loops.
 *
 * An animation is opened from a file image in memory or from a path. Opening
 * always gives an object (null only when memory runs out); zam_animation_status
 * tells whether it succeeded. A failed open keeps what could be read: the
 * header properties when the header was read, and the frames decoded before
 * the first that failed, with the document's message and its cause.
 *
 * An animation owns its own decoder object and buffers; any number may be open
 * at once on one thread or on many.
 */
#ifndef ZAMDECODER_ZAMANIMATION_H
#define ZAMDECODER_ZAMANIMATION_H

#include <stddef.h>
#include <stdint.h>

#include <zamdecoder/zamdecoder.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A message of the document for the user (such as "Invalidate palette
 * format!" for a bad 16gray.pal), not a failure of the open. */
typedef void (*zam_message_fn)(void* context, const char* message);
/* Called after each frame the open tried, with the frames tried so far;
 * return 0 to cancel the open. */
typedef int (*zam_progress_fn)(void* context, int framesDecoded, int frameCount);

typedef struct zam_animation_options {
    /* Where the PNG-style decoder's diagnostic lines go (none when null). */
    zam_diagnostic_fn diagnostics;
    void* diagnostics_context;
    /* The document's messages that are no failure (none when null). */
    zam_message_fn messages;
    void* messages_context;
    /* Progress of the open, with a way to cancel it (none when null). */
    zam_progress_fn progress;
    void* progress_context;
    /* The 4-bit palette file to read instead of the search for "16gray.pal",
     * which tries, in this order: the current folder, the folder of the
     * running program, then the installed data folder (share/zamview/ under
     * the installation prefix). The first file that opens is read; one with a
     * bad header line ends the search (the message "Invalidate palette
     * format!" goes to messages). Entries it leaves out keep a ramp of 16
     * greys from white to black. */
    const char* grey_palette_path;
    /* 1: keep decoding after a failing frame (the open still fails, and the
     * status, message and cause are those of the first frame that failed;
     * a frame that failed has no pixels). 0: stop at the first. */
    int keep_going;
} zam_animation_options;

typedef struct zam_animation zam_animation;

/* Opens from a file image of size bytes (copied when needed; the caller's
 * buffer may be freed on return). options may be null. */
ZAM_API zam_animation* zam_animation_open_memory(const uint8_t* data, size_t size,
                                                 const zam_animation_options* options);
/* Opens a file; the file is only read. Files larger than ZAM_MAX_FILE_SIZE are
 * refused after their header is checked, before they are read whole. */
ZAM_API zam_animation* zam_animation_open_file(const char* path,
                                               const zam_animation_options* options);
ZAM_API void zam_animation_free(zam_animation* animation);

/* ZAM_OK when every frame was decoded; otherwise the cause (enum zam_error, or
 * ZAM_ERROR_FILE_OPEN, ZAM_ERROR_NO_MEMORY, ZAM_ERROR_CANCELLED). */
ZAM_API int zam_animation_status(const zam_animation* animation);
/* The document's message of the failure, "" after a success: "File open
 * error!", "ZAM Decoding fail!" (header), "ZAM Decoding ERROR" (prepare),
 * "ZAM Decoding fail" (frame). No trailing line feed. */
ZAM_API const char* zam_animation_message(const zam_animation* animation);
/* The cause in words, with where it was found: "object 3: invalid Huffman
 * code lengths (byte 1234)"; "" after a success. */
ZAM_API const char* zam_animation_cause(const zam_animation* animation);
ZAM_API int zam_animation_error_info(const zam_animation* animation, zam_error_info* info);

/* 1 when the header was read (the properties below are known). */
ZAM_API int zam_animation_header_read(const zam_animation* animation);
ZAM_API int zam_animation_kind(const zam_animation* animation); /* enum zam_kind */
ZAM_API int zam_animation_width(const zam_animation* animation);
ZAM_API int zam_animation_height(const zam_animation* animation);
ZAM_API int zam_animation_bits_per_pixel(const zam_animation* animation); /* 1, 2, 4, 8 */
/* Frames the header declares. */
ZAM_API int zam_animation_frame_count(const zam_animation* animation);
/* Frames decoded (all of them after a success). */
ZAM_API int zam_animation_decoded_frames(const zam_animation* animation);
/* 1 when the animation repeats, 0 when it plays once and stops on frame 0. */
ZAM_API int zam_animation_loop(const zam_animation* animation);
ZAM_API int zam_animation_variable_delay(const zam_animation* animation);
/* enum zam_palette_kind, as the stream reported it. */
ZAM_API int zam_animation_palette_kind(const zam_animation* animation);
/* Byte 4 of the file when it is 1 or 2, else 0. */
ZAM_API int zam_animation_compression(const zam_animation* animation);
/* The header's delays in 100 ms ticks: one, or one a frame when the delay
 * is variable; index past them gives -1. */
ZAM_API int zam_animation_header_delay_count(const zam_animation* animation);
ZAM_API int zam_animation_header_delay(const zam_animation* animation, int index);

/* 256 entries of red, green, blue: the stream's own palette, or the default
 * for the depth (black and white, four greys, 16gray.pal's rule, 3-3-2). */
ZAM_API const uint8_t* zam_animation_palette(const zam_animation* animation);
/* Entries a frame uses: 2, 4, 16 or 256. */
ZAM_API int zam_animation_colour_count(const zam_animation* animation);

/* Frame index as width x height bytes, one palette index a pixel, rows top
 * first; null for a frame not decoded. A frame buffer's rows become indices
 * as the viewer reads them (2-bit rows of width / 4 whole bytes; at other
 * depths the whole bytes of each row): pixels past them are 0. */
ZAM_API const uint8_t* zam_animation_frame(const zam_animation* animation, int index);
/* How long frame index shows, in ms, as the viewer plays it: its delay times
 * 100 (1-bit animations play every frame with the first delay). 0 means the
 * viewer never leaves the frame. -1 past the frames. */
ZAM_API int zam_animation_duration_ms(const zam_animation* animation, int index);
/* Its delay in 100 ms ticks, -1 past the frames. Durations and delays
 * follow the header alone: they are known for every frame it declares. */
ZAM_API int zam_animation_delay_ticks(const zam_animation* animation, int index);

#ifdef __cplusplus
}
#endif

#endif
