/*
 * Turns an RGBA picture into a PNG file through libpng. ThumbnailWritePng handles the row
 * pointers, the temporary file, its permissions and the rename, and hands an open stream to
 * PngWriteRgba for the libpng calls. A libpng error comes back as text in a PngFailure and a long
 * jump; chmod and rename run only while everything before them has succeeded.
 */
#include "thumbnail_png.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct PngFailure {
    std::string message;
};

// libpng requires that an error handler not return, so the text is copied out first and control
// then jumps to the setjmp in PngWriteRgba.
void PngOnError(png_structp png, png_const_charp message)
{
    static_cast<PngFailure*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void PngOnWarning(png_structp, png_const_charp) {}

// Kept apart from C++ objects with destructors: libpng leaves it by longjmp.
bool PngWriteRgba(std::FILE* out, int width, int height, png_bytep* rows, PngFailure& failure)
{
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, PngOnError, PngOnWarning);
    if (!png) {
        failure.message = "cannot start libpng";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // A null info skips setjmp and shares the cleanup; in that case no message has been set yet.
    if (!info || setjmp(png_jmpbuf(png))) {
        if (failure.message.empty())
            failure.message = "cannot start libpng";
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool ThumbnailWritePng(const std::string& path, const ThumbnailImage& image, std::string& error)
{
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[y] = const_cast<png_bytep>(image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4);

    std::string temporary = path + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::FILE* out = fdopen(descriptor, "wb");
    if (!out) {
        // Read errno before close and unlink, which may change it.
        error = std::strerror(errno);
        close(descriptor);
        unlink(temporary.c_str());
        return false;
    }
    PngFailure failure;
    bool written = PngWriteRgba(out, image.width, image.height, rows.data(), failure);
    // Buffered bytes are flushed here, so a full disk may show only now; an earlier libpng message
    // is kept.
    if (std::fclose(out) != 0 && written) {
        written = false;
        failure.message = std::strerror(errno);
    }
    // mkstemp makes the file readable by its owner only; a thumbnail is an
    // ordinary file of the user's.
    const mode_t mask = umask(0);
    umask(mask);
    // With a umask of 022 this gives 0644.
    if (written && chmod(temporary.c_str(), 0666 & ~mask) != 0) {
        written = false;
        failure.message = std::strerror(errno);
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        failure.message = std::strerror(errno);
    }
    if (!written) {
        unlink(temporary.c_str());
        error = failure.message;
    }
    return written;
}
