/* A ZAM or TAV animation as a GdkPixbufAnimation: every frame as an RGB
 * pixbuf, played as the viewer plays it. A frame shows for its duration; a
 * frame of duration 0 is never left; after the last frame a looping
 * animation starts again at frame 0 and a play-once animation stops on
 * frame 0. */
#ifndef ZAM_PIXBUF_ANIMATION_H
#define ZAM_PIXBUF_ANIMATION_H

#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <zamdecoder/zamanimation.h>

G_BEGIN_DECLS

#define ZAM_TYPE_PIXBUF_ANIMATION (zam_pixbuf_animation_get_type())
G_DECLARE_FINAL_TYPE(ZamPixbufAnimation, zam_pixbuf_animation, ZAM, PIXBUF_ANIMATION,
                     GdkPixbufAnimation)

/* Decodes a file image; NULL with error set when it is not a whole animation. */
ZamPixbufAnimation* zam_pixbuf_animation_new_from_data(const guint8* data, gsize size,
                                                       GError** error);
/* Frame index as a pixbuf owned by the animation. */
GdkPixbuf* zam_pixbuf_animation_get_frame(ZamPixbufAnimation* animation, int index);

G_END_DECLS

#endif
