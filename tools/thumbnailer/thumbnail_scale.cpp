/*
 * Fits a frame of palette indices into a square and returns RGBA pixels. ThumbnailScale picks the
 * way: a frame that fits goes to ThumbnailEnlarge, which repeats pixels, and a larger one to
 * ThumbnailReduce, which averages colours with weights that ThumbnailSpans works out once for the
 * columns and once for the rows. The arithmetic is in whole numbers, so a colour is exact up to
 * its final rounding.
 */
#include "thumbnail_scale.h"

#include <algorithm>
#include <cstddef>

namespace {

// How much of source pixel `source` falls into output pixel `output` when
// sourceCount pixels are averaged into outputCount (both measured in units of
// 1 / outputCount of a source pixel, so every overlap is a whole number).
struct Span {
    // weights[i] belongs to source pixel first + i.
    int first = 0;
    std::vector<std::uint64_t> weights;
};

// Going from 5 pixels to 2, output 0 covers units 0 to 5 and gets first 0 with weights 2, 2, 1;
// output 1 covers 5 to 10 and gets first 2 with 1, 2, 2. Each list adds up to sourceCount.
std::vector<Span> ThumbnailSpans(int sourceCount, int outputCount)
{
    std::vector<Span> spans(static_cast<std::size_t>(outputCount));
    for (int o = 0; o < outputCount; ++o) {
        const long long begin = static_cast<long long>(o) * sourceCount;
        const long long end = begin + sourceCount;
        Span& span = spans[o];
        span.first = static_cast<int>(begin / outputCount);
        for (int s = span.first; s < sourceCount; ++s) {
            const long long sourceBegin = static_cast<long long>(s) * outputCount;
            if (sourceBegin >= end)
                break;
            const long long overlap =
                std::min(end, sourceBegin + outputCount) - std::max(begin, sourceBegin);
            span.weights.push_back(static_cast<std::uint64_t>(overlap));
        }
    }
    return spans;
}

ThumbnailImage ThumbnailEnlarge(const std::uint8_t* indices, int width, int height,
                                const std::uint8_t* palette, int factor)
{
    ThumbnailImage image;
    image.width = width * factor;
    image.height = height * factor;
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    std::uint8_t* out = image.rgba.data();
    for (int y = 0; y < image.height; ++y) {
        // Integer division repeats each source row, and in the inner loop each column, factor
        // times.
        const std::uint8_t* row = indices + static_cast<std::size_t>(y / factor) * width;
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* colour = palette + 3 * row[x / factor];
            *out++ = colour[0];
            *out++ = colour[1];
            *out++ = colour[2];
            *out++ = 255;
        }
    }
    return image;
}

ThumbnailImage ThumbnailReduce(const std::uint8_t* indices, int width, int height,
                               const std::uint8_t* palette, int outWidth, int outHeight)
{
    const std::vector<Span> columns = ThumbnailSpans(width, outWidth);
    const std::vector<Span> rows = ThumbnailSpans(height, outHeight);
    // Every output pixel's weights add up to width x height.
    const std::uint64_t total = static_cast<std::uint64_t>(width) * height;

    ThumbnailImage image;
    image.width = outWidth;
    image.height = outHeight;
    image.rgba.resize(static_cast<std::size_t>(outWidth) * outHeight * 4);
    std::uint8_t* out = image.rgba.data();
    for (const Span& row : rows) {
        for (const Span& column : columns) {
            std::uint64_t sum[3] = {0, 0, 0};
            for (std::size_t j = 0; j < row.weights.size(); ++j) {
                const std::uint8_t* source =
                    indices + static_cast<std::size_t>(row.first + j) * width + column.first;
                for (std::size_t i = 0; i < column.weights.size(); ++i) {
                    const std::uint64_t weight = row.weights[j] * column.weights[i];
                    // The palette is looked up before averaging, since a mean of indices would not
                    // be a mean of colours.
                    const std::uint8_t* colour = palette + 3 * source[i];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += weight * colour[c];
                }
            }
            // Adding half the total rounds to nearest: four equally weighted values 0, 0, 255, 255
            // give (510 + 2) / 4 = 128. The result cannot pass 255.
            for (int c = 0; c < 3; ++c)
                *out++ = static_cast<std::uint8_t>((sum[c] + total / 2) / total);
            *out++ = 255;
        }
    }
    return image;
}

}  // namespace

ThumbnailImage ThumbnailScale(const std::uint8_t* indices, int width, int height,
                              const std::uint8_t* palette, int size)
{
    // Width and height must be at least 1, as both are divisors. A 100 x 40 frame with size 256
    // gets factor min(2, 6) = 2 and becomes 200 x 80, without padding to the square.
    if (width <= size && height <= size)
        return ThumbnailEnlarge(indices, width, height, palette,
                                std::min(size / width, size / height));
    // The longer side becomes size; the other keeps the proportion.
    int outWidth = size;
    int outHeight = size;
    // With size 100, 200 x 50 becomes 100 x 25, while 1000 x 2 would round to height 0 and is kept
    // at 1.
    if (width >= height)
        outHeight = std::max(1, static_cast<int>((static_cast<long long>(height) * size + width / 2) / width));
    else
        outWidth = std::max(1, static_cast<int>((static_cast<long long>(width) * size + height / 2) / height));
    return ThumbnailReduce(indices, width, height, palette, outWidth, outHeight);
}
