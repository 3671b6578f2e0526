// Still indexed PNG pictures with libpng, at the picture's own depth with as
// many palette entries as its colours, and libpng's default compression:
// palette pictures gain nothing from row filters (libpng leaves them
// unfiltered), and its zlib level beats the faster levels by 5 to 30 per cent
// on handset cartoons. Speed comes from writing frames side by side instead
// (png_frames_writer).
#include <png.h>

#include <csetjmp>
#include <vector>

#include "frame_rows.h"
#include "writers.h"

namespace zamexport {

namespace {

struct PngFailure {
    std::string message;
};

void PngOnError(png_structp png, png_const_charp message)
{
    static_cast<PngFailure*>(png_get_error_ptr(png))->message = std::string("PNG: ") + message;
    png_longjmp(png, 1);
}

void PngOnWarning(png_structp, png_const_charp) {}

// Apart from everything with a destructor: libpng leaves it by longjmp.
bool PngWrite(std::FILE* out, const PngImage& image, const png_color* palette, png_bytep row,
              std::uint8_t* indices, PngFailure& failure)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, PngOnError, PngOnWarning);
    if (!png) {
        failure.message = "PNG: out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        if (failure.message.empty())
            failure.message = "PNG: out of memory";
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 image.bits, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, image.colourCount);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        image.row(y, indices);
        ExportPackRow(indices, image.width, image.bits, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string ExportWritePngImage(const PngImage& image, std::FILE* out)
{
    std::vector<png_color> palette(static_cast<std::size_t>(image.colourCount));
    for (int i = 0; i < image.colourCount; ++i)
        palette[i] = {image.palette[3 * i], image.palette[3 * i + 1], image.palette[3 * i + 2]};
    std::vector<std::uint8_t> row(static_cast<std::size_t>(ExportPackedRowBytes(image.width, image.bits)));
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(image.width));
    PngFailure failure;
    if (!PngWrite(out, image, palette.data(), row.data(), indices.data(), failure))
        return failure.message;
    return std::ferror(out) ? "cannot write the PNG data" : "";
}

PngImage ExportFrameImage(const AnimationView& view, int frame, int zoom)
{
    PngImage image;
    image.width = view.width * zoom;
    image.height = view.height * zoom;
    image.bits = view.bitsPerPixel;
    image.palette = view.palette;
    image.colourCount = view.colourCount;
    const std::uint8_t* pixels = view.frames[frame].data();
    const int width = view.width;
    image.row = [pixels, width, zoom](int y, std::uint8_t* indices) {
        ExportZoomRow(pixels, width, zoom, y, 0, width * zoom, indices);
    };
    return image;
}

}  // namespace zamexport
