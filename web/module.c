/* The WebAssembly module's own entry points, beside the libraries' C
 * interfaces that it exports whole. */
#include <zamdecoder/zamdecoder.h>

#define ZAM_WEB_STRING2(x) #x
#define ZAM_WEB_STRING(x) ZAM_WEB_STRING2(x)

/* The library version the page shows, "1.0.0". */
ZAM_API const char* zam_web_version(void)
{
    return ZAM_WEB_STRING(ZAM_VERSION_MAJOR) "." ZAM_WEB_STRING(ZAM_VERSION_MINOR) "." ZAM_WEB_STRING(
        ZAM_VERSION_PATCH);
}

/* ZAM_MAX_FILE_SIZE: the page reads no more of a file than this and a byte. */
ZAM_API long zam_web_max_file_size(void)
{
    return ZAM_MAX_FILE_SIZE;
}
