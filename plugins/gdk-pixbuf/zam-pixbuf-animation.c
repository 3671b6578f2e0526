/*
 * Wraps a fully decoded animation of palette indices as a GdkPixbufAnimation, with an iterator
 * type that plays it. Creation decodes the whole file, copies the durations and sets up the
 * playback clock, while RGB pixbufs are made only on request and then kept. An iterator holds a
 * reference to its animation, a start time and the position last computed. Only its advance call
 * moves that position; the delay and pixbuf queries just read it, so they answer for the time of
 * the latest advance.
 */
#include "zam-pixbuf-animation.h"

#include <string.h>

#include "zam-playback.h"

/* Owns the document, both arrays and the pixbufs in frames. playback.durations points at the
   durations array here, so that array must live as long as playback is used, and
   playback.frame_count is the length of both arrays. */
struct _ZamPixbufAnimation {
    GdkPixbufAnimation parent_instance;
    zam_animation* document;
    ZamPlayback playback;
    int* durations;
    GdkPixbuf** frames; /* made when first asked for */
};

G_DEFINE_TYPE(ZamPixbufAnimation, zam_pixbuf_animation, GDK_TYPE_PIXBUF_ANIMATION)

#define ZAM_TYPE_PIXBUF_ANIMATION_ITER (zam_pixbuf_animation_iter_get_type())
G_DECLARE_FINAL_TYPE(ZamPixbufAnimationIter, zam_pixbuf_animation_iter, ZAM,
                     PIXBUF_ANIMATION_ITER, GdkPixbufAnimationIter)

struct _ZamPixbufAnimationIter {
    GdkPixbufAnimationIter parent_instance;
    ZamPixbufAnimation* animation;
    /* Milliseconds on the same clock as the times given to advance, which moves it back when that
       clock is set back. */
    gint64 start_ms;
    ZamPlaybackPosition position;
};

G_DEFINE_TYPE(ZamPixbufAnimationIter, zam_pixbuf_animation_iter, GDK_TYPE_PIXBUF_ANIMATION_ITER)

static GdkPixbuf* zam_pixbuf_from_frame(const zam_animation* document, int index)
{
    const int width = zam_animation_width(document);
    const int height = zam_animation_height(document);
    const guint8* indices = zam_animation_frame(document, index);
    const guint8* palette = zam_animation_palette(document);
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    if (!pixbuf)
        return NULL;
    /* The two row lengths differ: pixbuf rows may be padded, while index rows follow each other
       without a gap. A row 5 pixels wide takes 5 index bytes and 15 RGB bytes, but the next pixbuf
       row may start only at byte 16. */
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < height; ++y) {
        guint8* out = pixels + (gsize)y * stride;
        const guint8* row = indices + (gsize)y * width;
        for (int x = 0; x < width; ++x) {
            /* The palette holds three bytes a colour, so index 2 copies bytes 6 to 8. */
            memcpy(out, palette + 3 * row[x], 3);
            out += 3;
        }
    }
    return pixbuf;
}

/* The index is not checked here and must lie from 0 to frame_count - 1. A caller that keeps the
   pixbuf takes its own reference. If a pixbuf could not be made, the slot stays NULL and the next
   request tries again. */
GdkPixbuf* zam_pixbuf_animation_get_frame(ZamPixbufAnimation* animation, int index)
{
    if (!animation->frames[index])
        animation->frames[index] = zam_pixbuf_from_frame(animation->document, index);
    return animation->frames[index];
}

ZamPixbufAnimation* zam_pixbuf_animation_new_from_data(const guint8* data, gsize size,
                                                       GError** error)
{
    /* NULL is reported as lack of memory; a file that does not decode still gives a document,
       whose status and cause are read below. */
    zam_animation* document = zam_animation_open_memory(data, size, NULL);
    if (!document) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                            "Not enough memory to open the animation");
        return NULL;
    }
    const int count = zam_animation_decoded_frames(document);
    /* An error rejects the file even when some frames were decoded before it, so a cut-off
       animation is not shown in part. */
    if (zam_animation_status(document) != ZAM_OK || count < 1) {
        const char* cause = zam_animation_cause(document);
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "%s%s%s",
                    count < 1 && zam_animation_status(document) == ZAM_OK
                        ? "The animation has no frames"
                        : zam_animation_message(document),
                    cause[0] ? ": " : "", cause);
        /* Must come after g_set_error(), which formats the document's message and cause into a
           string of its own. */
        zam_animation_free(document);
        return NULL;
    }

    /* GObject hands out the instance zero-filled; the fields are set here rather than in the init
       function because they depend on the decoded document. */
    ZamPixbufAnimation* animation = g_object_new(ZAM_TYPE_PIXBUF_ANIMATION, NULL);
    animation->document = document;
    animation->durations = g_new(int, count);
    for (int i = 0; i < count; ++i)
        animation->durations[i] = zam_animation_duration_ms(document, i);
    animation->frames = g_new0(GdkPixbuf*, count);
    /* Stores the pointer to the durations, not a copy, so they have to be filled in before this
       call. */
    zam_playback_init(&animation->playback, animation->durations, count,
                      zam_animation_loop(document));
    return animation;
}

static void zam_pixbuf_animation_finalize(GObject* object)
{
    ZamPixbufAnimation* animation = ZAM_PIXBUF_ANIMATION(object);
    if (animation->frames) {
        /* Frames never asked for are still NULL, and g_clear_object() passes over them. */
        for (int i = 0; i < animation->playback.frame_count; ++i)
            g_clear_object(&animation->frames[i]);
        g_free(animation->frames);
    }
    g_free(animation->durations);
    zam_animation_free(animation->document);
    /* The parent's finalize comes last, once the fields of this type are released. */
    G_OBJECT_CLASS(zam_pixbuf_animation_parent_class)->finalize(object);
}

static gboolean zam_pixbuf_animation_is_static_image(GdkPixbufAnimation* base)
{
    return ZAM_PIXBUF_ANIMATION(base)->playback.frame_count == 1;
}

static GdkPixbuf* zam_pixbuf_animation_get_static_image(GdkPixbufAnimation* base)
{
    return zam_pixbuf_animation_get_frame(ZAM_PIXBUF_ANIMATION(base), 0);
}

static void zam_pixbuf_animation_get_size(GdkPixbufAnimation* base, int* width, int* height)
{
    ZamPixbufAnimation* animation = ZAM_PIXBUF_ANIMATION(base);
    if (width)
        *width = zam_animation_width(animation->document);
    if (height)
        *height = zam_animation_height(animation->document);
}

/* GTimeVal is deprecated in GLib, but the signatures of get_iter and advance still use it, so
   warnings are off up to the end of advance. */
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
static gint64 zam_time_ms(const GTimeVal* time)
{
    /* 12 s and 345678 µs give 12345 ms; a NULL time means now. */
    if (time)
        return (gint64)time->tv_sec * 1000 + time->tv_usec / 1000;
    return g_get_real_time() / 1000;
}

static GdkPixbufAnimationIter* zam_pixbuf_animation_get_iter(GdkPixbufAnimation* base,
                                                             const GTimeVal* start_time)
{
    ZamPixbufAnimationIter* iter = g_object_new(ZAM_TYPE_PIXBUF_ANIMATION_ITER, NULL);
    /* Keeps the animation, and with it the durations and frames, alive while the iterator exists,
       even if the caller drops its own reference. */
    iter->animation = g_object_ref(ZAM_PIXBUF_ANIMATION(base));
    iter->start_ms = zam_time_ms(start_time);
    /* At time 0 this is always frame 0, so the iterator can be queried before its first advance. */
    iter->position = zam_playback_at(&iter->animation->playback, 0);
    return GDK_PIXBUF_ANIMATION_ITER(iter);
}

static gboolean zam_pixbuf_animation_iter_advance(GdkPixbufAnimationIter* base,
                                                  const GTimeVal* current_time)
{
    ZamPixbufAnimationIter* iter = ZAM_PIXBUF_ANIMATION_ITER(base);
    const gint64 now = zam_time_ms(current_time);
    /* A clock set back starts the animation again. */
    if (now < iter->start_ms)
        iter->start_ms = now;
    const int shown = iter->position.frame;
    /* The position comes from the whole time elapsed, not from a step, so a late call skips
       frames. With looping durations of 100 and 200 ms, 150 ms gives frame 1 with 150 ms left, and
       350 ms wraps to 50, frame 0 with 50 ms left. */
    iter->position = zam_playback_at(&iter->animation->playback, now - iter->start_ms);
    /* Compares frame numbers only: a call exactly one cycle later reports no change. */
    return iter->position.frame != shown;
}
G_GNUC_END_IGNORE_DEPRECATIONS

static int zam_pixbuf_animation_iter_get_delay_time(GdkPixbufAnimationIter* base)
{
    /* gdk-pixbuf also reads -1 as "for ever", so the value passes through unchanged. */
    return ZAM_PIXBUF_ANIMATION_ITER(base)->position.remaining_ms;
}

static GdkPixbuf* zam_pixbuf_animation_iter_get_pixbuf(GdkPixbufAnimationIter* base)
{
    ZamPixbufAnimationIter* iter = ZAM_PIXBUF_ANIMATION_ITER(base);
    return zam_pixbuf_animation_get_frame(iter->animation, iter->position.frame);
}

static gboolean zam_pixbuf_animation_iter_on_currently_loading_frame(GdkPixbufAnimationIter* base)
{
    (void)base;
    return FALSE; /* every frame is decoded before the animation exists */
}

static void zam_pixbuf_animation_iter_finalize(GObject* object)
{
    /* May be the last reference, in which case the animation is finalized here. */
    g_clear_object(&ZAM_PIXBUF_ANIMATION_ITER(object)->animation);
    G_OBJECT_CLASS(zam_pixbuf_animation_iter_parent_class)->finalize(object);
}

static void zam_pixbuf_animation_class_init(ZamPixbufAnimationClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = zam_pixbuf_animation_finalize;
    GdkPixbufAnimationClass* animation = GDK_PIXBUF_ANIMATION_CLASS(klass);
    animation->is_static_image = zam_pixbuf_animation_is_static_image;
    animation->get_static_image = zam_pixbuf_animation_get_static_image;
    animation->get_size = zam_pixbuf_animation_get_size;
    animation->get_iter = zam_pixbuf_animation_get_iter;
}

static void zam_pixbuf_animation_init(ZamPixbufAnimation* animation)
{
    (void)animation;
}

static void zam_pixbuf_animation_iter_class_init(ZamPixbufAnimationIterClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = zam_pixbuf_animation_iter_finalize;
    GdkPixbufAnimationIterClass* iter = GDK_PIXBUF_ANIMATION_ITER_CLASS(klass);
    iter->get_delay_time = zam_pixbuf_animation_iter_get_delay_time;
    iter->get_pixbuf = zam_pixbuf_animation_iter_get_pixbuf;
    iter->on_currently_loading_frame = zam_pixbuf_animation_iter_on_currently_loading_frame;
    iter->advance = zam_pixbuf_animation_iter_advance;
}

/* Nothing to set: the instance starts zero-filled and get_iter fills it in. */
static void zam_pixbuf_animation_iter_init(ZamPixbufAnimationIter* iter)
{
    (void)iter;
}
