/* gdk-pixbuf loader for ZAM files and TAV streams: a still image is frame 0,
 * an animation plays every frame. The whole file is decoded at once, as the
 * viewer does, so the incremental loader only gathers the bytes. */
#include <stdio.h>

#include "zam-pixbuf-animation.h"

/* State of one incremental load. zam_begin_load() makes it, zam_load_increment() adds bytes to it,
   and zam_stop_load() decodes them and frees it on success and failure alike, so the pointer is
   dead after that call. */
typedef struct ZamLoadContext {
    GdkPixbufModuleSizeFunc size_func;
    GdkPixbufModulePreparedFunc prepared_func;
    GdkPixbufModuleUpdatedFunc updated_func;
    gpointer user_data;
    GByteArray* data;
} ZamLoadContext;

/* The limit itself still passes; one byte more sets the error and gives FALSE, so callers return
   without setting an error of their own. */
static gboolean zam_check_size(gsize size, GError** error)
{
    if (size <= (gsize)ZAM_MAX_FILE_SIZE)
        return TRUE;
    g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
                        "The file is larger than any ZAM or TAV animation");
    return FALSE;
}

/* Gathers the stream up to its end, and the caller owns the array returned. The size is checked
   after every piece of at most 64 KiB, so an endless stream is given up at most one piece past the
   limit. */
static GByteArray* zam_read_stream(FILE* f, GError** error)
{
    GByteArray* data = g_byte_array_new();
    guint8 buffer[65536];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, f)) > 0) {
        g_byte_array_append(data, buffer, (guint)count);
        if (!zam_check_size(data->len, error)) {
            g_byte_array_unref(data);
            return NULL;
        }
    }
    /* fread() gives 0 both at the end of the file and on an error; only ferror() tells them apart,
       and without it a half-read file would go on to the decoder. */
    if (ferror(f)) {
        g_set_error_literal(error, G_FILE_ERROR, G_FILE_ERROR_IO, "The file cannot be read");
        g_byte_array_unref(data);
        return NULL;
    }
    return data;
}

static GdkPixbufAnimation* zam_load_animation(FILE* f, GError** error)
{
    GByteArray* data = zam_read_stream(f, error);
    if (!data)
        return NULL;
    ZamPixbufAnimation* animation = zam_pixbuf_animation_new_from_data(data->data, data->len, error);
    /* The file's bytes go as soon as decoding is over, so nothing in the animation may point into
       them. */
    g_byte_array_unref(data);
    return animation ? GDK_PIXBUF_ANIMATION(animation) : NULL;
}

static GdkPixbuf* zam_load(FILE* f, GError** error)
{
    GdkPixbufAnimation* animation = zam_load_animation(f, error);
    if (!animation)
        return NULL;
    /* The still image belongs to the animation, which releases its frames when it is finalized.
       The extra reference must be taken before the unref below, or the caller would get a freed
       pixbuf. */
    GdkPixbuf* pixbuf = g_object_ref(gdk_pixbuf_animation_get_static_image(animation));
    g_object_unref(animation);
    return pixbuf;
}

static gpointer zam_begin_load(GdkPixbufModuleSizeFunc size_func,
                               GdkPixbufModulePreparedFunc prepared_func,
                               GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data,
                               GError** error)
{
    (void)error;
    ZamLoadContext* context = g_new0(ZamLoadContext, 1);
    context->size_func = size_func;
    context->prepared_func = prepared_func;
    context->updated_func = updated_func;
    context->user_data = user_data;
    context->data = g_byte_array_new();
    return context;
}

static gboolean zam_load_increment(gpointer data, const guchar* buf, guint size, GError** error)
{
    ZamLoadContext* context = data;
    g_byte_array_append(context->data, buf, size);
    return zam_check_size(context->data->len, error);
}

/* All decoding of an incremental load happens here, since the earlier calls only stored bytes. The
   order towards the caller is size, prepared, updated; each callback may be NULL. */
static gboolean zam_stop_load(gpointer data, GError** error)
{
    ZamLoadContext* context = data;
    gboolean loaded = FALSE;
    ZamPixbufAnimation* animation =
        zam_pixbuf_animation_new_from_data(context->data->data, context->data->len, error);
    if (animation) {
        int width = gdk_pixbuf_animation_get_width(GDK_PIXBUF_ANIMATION(animation));
        int height = gdk_pixbuf_animation_get_height(GDK_PIXBUF_ANIMATION(animation));
        if (context->size_func)
            context->size_func(&width, &height, context->user_data);
        /* A size of 0 asks for the size alone (gdk_pixbuf_get_file_info). */
        if (width == 0 || height == 0) {
            /* FALSE must come with an error set, so even this wanted early end reports one. */
            g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
                                "Only the size was asked for");
        } else {
            /* The frame is borrowed from the animation and keeps its decoded size, whatever
               non-zero size the callback wrote. */
            GdkPixbuf* frame = gdk_pixbuf_animation_get_static_image(GDK_PIXBUF_ANIMATION(animation));
            if (context->prepared_func)
                context->prepared_func(frame, GDK_PIXBUF_ANIMATION(animation), context->user_data);
            if (context->updated_func)
                context->updated_func(frame, 0, 0, gdk_pixbuf_get_width(frame),
                                      gdk_pixbuf_get_height(frame), context->user_data);
            loaded = TRUE;
        }
        /* Drops this function's reference. A receiver that wants to keep the animation or its
           frame has to take its own during the callbacks above. */
        g_object_unref(animation);
    }
    g_byte_array_unref(context->data);
    g_free(context);
    return loaded;
}

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module);
G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info);

/* gdk-pixbuf finds this function and fill_info() by name. Whole-file and incremental loading both
   end in zam_pixbuf_animation_new_from_data(), so they accept the same files. */
G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module)
{
    module->load = zam_load;
    module->load_animation = zam_load_animation;
    module->begin_load = zam_begin_load;
    module->stop_load = zam_stop_load;
    module->load_increment = zam_load_increment;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info)
{
    /* "ZAM"; "TAV", a zero byte and version 1 or 2. */
    static GdkPixbufModulePattern signature[] = {
        {"ZAM", NULL, 100},
        {"TAV-\x01", "   z ", 100},
        {"TAV-\x02", "   z ", 100},
        {NULL, NULL, 0},
    };
    static gchar* mime_types[] = {"image/x-zam", "image/x-tav", "application/x-zam",
                                  "application/x-tav", NULL};
    static gchar* extensions[] = {"zam", "tav", NULL};

    info->name = "zam";
    /* In a mask a space asks for an equal byte and "z" for a zero byte. The "-" in the TAV
       patterns therefore only fills the place of the zero byte, which a C string could not hold.
       The tables are static because info keeps pointers to them after this function returns. */
    info->signature = signature;
    info->description = "ZAM and TAV handset animations";
    info->mime_types = mime_types;
    info->extensions = extensions;
    /* Holds as long as each load keeps its state in its own context and objects; a writable static
       in this loader would break it. */
    info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
    info->license = "";
}
