#include "png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct PngFailure {
    std::string message;
};

void PngOnError(png_structp png, png_const_charp message)
{
    static_cast<PngFailure*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void PngOnWarning(png_structp, png_const_charp) {}

// Kept apart from C++ objects with destructors: libpng leaves it by longjmp.
bool PngWrite(std::FILE* out, const CDibImage& image, const png_color* palette, int colourCount,
              png_bytep* rows, PngFailure& failure)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, PngOnError,
                                              PngOnWarning);
    if (!png) {
        failure.message = "cannot start libpng";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        if (failure.message.empty())
            failure.message = "cannot start libpng";
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.GetWidth()),
                 static_cast<png_uint_32>(image.GetHeight()), image.GetBitCount(),
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, colourCount);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool ZamtoolWriteIndexedPng(const std::filesystem::path& file, const CDibImage& image,
                            std::string& error)
{
    const int colourCount = image.GetColourCount();
    const int bitCount = image.GetBitCount();
    if (image.IsEmpty() || colourCount < 1 || colourCount > 256 ||
        (bitCount != 1 && bitCount != 2 && bitCount != 4 && bitCount != 8) ||
        image.GetWidth() < 1 || image.GetHeight() < 1) {
        error = "no indexed picture to write";
        return false;
    }

    std::vector<png_color> palette(static_cast<std::size_t>(colourCount));
    const std::uint8_t* table = image.GetColourTable();  // blue, green, red, reserved
    for (int i = 0; i < colourCount; ++i)
        palette[i] = png_color{table[4 * i + 2], table[4 * i + 1], table[4 * i]};

    std::vector<png_bytep> rows(static_cast<std::size_t>(image.GetHeight()));
    const std::uint8_t* bits = image.GetBits();
    for (int y = 0; y < image.GetHeight(); ++y) {
        const std::uint8_t* stored =
            bits + static_cast<std::size_t>(image.GetHeight() - 1 - y) * image.GetRowBytes();
        rows[y] = const_cast<png_bytep>(stored);  // libpng only reads the rows
    }

    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        error = std::strerror(errno);
        return false;
    }
    PngFailure failure;
    bool written = PngWrite(out, image, palette.data(), colourCount, rows.data(), failure);
    if (std::fclose(out) != 0 && written) {
        written = false;
        failure.message = std::strerror(errno);
    }
    if (!written)
        error = failure.message;
    return written;
}
