/*
 * Checks an indexed picture, converts its palette and rows to libpng's types and writes them to a
 * file. The libpng calls sit in one function that turns the library's longjmp errors into a false
 * return with a message. The caller owns the file handle and the vectors, so they are released
 * normally whichever way the write ends.
 */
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

// libpng requires that an error handler never returns. The message is copied into the caller's
// PngFailure first, then control jumps to the setjmp in PngWrite.
void PngOnError(png_structp png, png_const_charp message)
{
    static_cast<PngFailure*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

// An empty handler keeps libpng from printing warnings on standard error, as its default does.
void PngOnWarning(png_structp, png_const_charp) {}

// Kept apart from C++ objects with destructors: libpng leaves it by longjmp.
bool PngWrite(std::FILE* out, int width, int height, int bitDepth, const png_color* palette,
              int colourCount, const png_byte* alpha, int alphaCount, png_bytep* rows, PngFailure& failure)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, PngOnError,
                                              PngOnWarning);
    if (!png) {
        failure.message = "cannot start libpng";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Errors in the calls below land here a second time, with setjmp returning nonzero. Both
    // pointers are set before it and not changed after, so they are still valid for the cleanup.
    if (!info || setjmp(png_jmpbuf(png))) {
        // Empty only when the info struct could not be made; otherwise PngOnError has filled it.
        if (failure.message.empty())
            failure.message = "cannot start libpng";
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 bitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, colourCount);
    if (alphaCount > 0)
        png_set_tRNS(png, info, alpha, alphaCount, nullptr);
    png_write_info(png, info);
    // The rows hold a byte a pixel; libpng packs them to the bit depth.
    png_set_packing(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool ZamtoolWriteIndexedPng(const std::filesystem::path& file, int width, int height, int bitDepth,
                            std::span<const PaletteEntry> palette,
                            std::span<const std::uint8_t> indices, int transparent, std::string& error)
{
    const auto colourCount = static_cast<int>(palette.size());
    // The rows below point straight into indices, so its size must match exactly: 10 x 4 needs 40
    // entries.
    if (colourCount < 1 || colourCount > 256 ||
        (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8) || width < 1 ||
        height < 1 || indices.size() != static_cast<std::size_t>(width) * height) {
        error = "no indexed picture to write";
        return false;
    }

    std::vector<png_color> colours(palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i)
        colours[i] = png_color{palette[i].red, palette[i].green, palette[i].blue};

    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)  // libpng only reads the rows
        rows[y] = const_cast<png_bytep>(indices.data() + static_cast<std::size_t>(y) * width);

    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        error = std::strerror(errno);
        return false;
    }
    // tRNS: every entry opaque up to the transparent one.
    std::vector<png_byte> alpha;
    // For index 2 alpha becomes 255, 255, 0; PNG treats palette entries past the end of tRNS as
    // opaque.
    if (transparent >= 0 && transparent < colourCount) {
        alpha.assign(static_cast<std::size_t>(transparent) + 1, 255);
        alpha[transparent] = 0;
    }
    PngFailure failure;
    bool written = PngWrite(out, width, height, bitDepth, colours.data(), colourCount, alpha.data(),
                            static_cast<int>(alpha.size()), rows.data(), failure);
    // Buffered bytes may reach the disk only at fclose, so a full disk can show up here. An
    // earlier libpng message is kept.
    if (std::fclose(out) != 0 && written) {
        written = false;
        failure.message = std::strerror(errno);
    }
    if (!written)
        error = failure.message;
    return written;
}
