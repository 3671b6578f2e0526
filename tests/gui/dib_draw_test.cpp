// Drawing bitmap images: colours from the block's table (blue first), rows
// bottom-up, pixels repeated or dropped whole, the rows used in place.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <random>
#include <set>

#include "dib_image.h"
#include "palette.h"
#include "platform/dib_draw.h"

namespace {

// An image of random pixels and random colours.
struct RandomDib {
    // The seed fixes pixels and colours, so a failure can be repeated. The row bytes are filled to
    // their full length, padding included, so a drawing that took padding for pixels would show
    // wrong colours.
    RandomDib(int width, int height, int bitCount, unsigned seed)
    {
        std::mt19937 random(seed);
        EXPECT_TRUE(image.Create(width, height, bitCount));
        ColourTable colours{};
        for (PaletteEntry& entry : colours)
            entry = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                     static_cast<std::uint8_t>(random()), 0};
        image.SetPalette(colours.data(), image.GetColourCount());
        table = colours;
        std::uint8_t* rows = image.GetBits();
        for (int i = 0; i < height * image.GetRowBytes(); ++i)
            rows[i] = static_cast<std::uint8_t>(random());
    }

    // The colour of picture pixel (x, y), y counted from the top, worked out
    // from the stored rows on its own terms.
    QRgb At(int x, int y) const
    {
        // Rows are stored bottom first: in an image 7 high, picture row 0 is stored row 6.
        const std::uint8_t* row =
            image.GetBits() + (image.GetHeight() - 1 - y) * image.GetRowBytes();
        int index = 0;
        // The leftmost pixel is in the highest bits: at 1 bit, x = 9 is bit 6 of byte 1; at 4
        // bits, an even x is the high half of its byte.
        switch (image.GetBitCount()) {
        case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
        case 4: index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F; break;
        default: index = row[x]; break;
        }
        return qRgb(table[index].red, table[index].green, table[index].blue);
    }

    CDibImage image;
    ColourTable table{};
};

// The fill is partly transparent while drawn pixels are expected opaque, so an untouched pixel
// cannot pass for a drawn one, whatever random colour that has.
QImage Canvas(int width, int height)
{
    QImage canvas(width, height, QImage::Format_ARGB32);
    canvas.fill(qRgba(255, 0, 255, 40));
    return canvas;
}

struct StretchCase {
    int bitCount, width, height;
    QRect dest;
    QRect src;  // empty: the whole image
};

void PrintTo(const StretchCase& c, std::ostream* out)
{
    *out << c.bitCount << " bits " << c.width << "x" << c.height << " onto " << c.dest.width()
         << "x" << c.dest.height();
}

class DibStretch : public testing::TestWithParam<StretchCase> {};

TEST_P(DibStretch, EveryPixelIsTheSourcePixelItCovers)
{
    const StretchCase& c = GetParam();
    RandomDib dib(c.width, c.height, c.bitCount, 7u * c.width + c.bitCount);
    const QRect src = c.src.isEmpty() ? QRect(0, 0, c.width, c.height) : c.src;
    const int zoomX = c.dest.width() / src.width();
    const int zoomY = c.dest.height() / src.height();
    ASSERT_EQ(zoomX * src.width(), c.dest.width()) << "whole factors only";

    // QRect's right and bottom are the last column and row inside, so adding 3 leaves a margin of
    // two pixels where stray drawing is caught.
    QImage canvas = Canvas(c.dest.right() + 3, c.dest.bottom() + 3);
    int lines = 0;
    {
        QPainter painter(&canvas);
        lines = DibDraw(painter, dib.image, &c.dest, c.src.isEmpty() ? nullptr : &c.src);
    }
    // The count is of source lines, not of the lines painted: 5 rows drawn at zoom 2 give 5, not
    // 10.
    EXPECT_EQ(lines, src.height());
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            QRgb expected = qRgba(255, 0, 255, 40);
            // With the source at (2, 3), the target at (1, 1) and zoom 2, canvas pixel (4, 3)
            // shows source pixel (2 + 3 / 2, 3 + 2 / 2) = (3, 4).
            if (c.dest.contains(x, y))
                expected = dib.At(src.left() + (x - c.dest.left()) / zoomX,
                                  src.top() + (y - c.dest.top()) / zoomY);
            ASSERT_EQ(canvas.pixel(x, y), expected) << "at " << x << ", " << y;
        }
    }
}

// The last case starts its source at x = 5, inside a byte of one-bit pixels, and zooms by 3 across
// and 5 down.
INSTANTIATE_TEST_SUITE_P(
    ByDepthAndZoom, DibStretch,
    testing::Values(StretchCase{1, 13, 7, QRect(0, 0, 13, 7), {}},
                    StretchCase{1, 16, 8, QRect(0, 0, 48, 24), {}},
                    StretchCase{4, 10, 5, QRect(3, 2, 20, 10), {}},
                    StretchCase{4, 7, 3, QRect(0, 0, 7, 3), {}},
                    StretchCase{8, 9, 6, QRect(0, 0, 36, 24), {}},
                    StretchCase{8, 12, 10, QRect(1, 1, 8, 6), QRect(2, 3, 4, 3)},
                    StretchCase{1, 24, 9, QRect(0, 0, 30, 20), QRect(5, 2, 10, 4)}));

TEST(DibDraw, ReducingDropsPixelsWithoutBlending)
{
    RandomDib dib(32, 16, 8, 3);
    QImage canvas = Canvas(16, 8);
    const QRect dest(0, 0, 16, 8);
    {
        QPainter painter(&canvas);
        EXPECT_EQ(DibDraw(painter, dib.image, &dest), 16);
    }
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Four source pixels fall on one target pixel, and whichever is kept is right; a mixed
            // colour would almost surely not be among them.
            std::set<QRgb> covered;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    covered.insert(dib.At(2 * x + dx, 2 * y + dy));
            EXPECT_TRUE(covered.count(canvas.pixel(x, y))) << "blended at " << x << ", " << y;
        }
    }
}

TEST(DibDraw, AnEmptyImageDrawsNothing)
{
    CDibImage empty;
    QImage canvas = Canvas(8, 8);
    const QImage before = canvas;
    QPainter painter(&canvas);
    const QRect dest(0, 0, 8, 8);
    EXPECT_EQ(DibDraw(painter, empty, &dest), 0);
    painter.end();
    EXPECT_EQ(canvas, before);
}

TEST(DibStoredRows, OneAndEightBitRowsAreUsedInPlace)
{
    for (int bitCount : {1, 8}) {
        RandomDib dib(20, 6, bitCount, 11);
        const QImage rows = DibStoredRows(dib.image);
        // Equal addresses show that the rows are shared, so the dib must outlive this image. Its
        // first line is the first stored row, the bottom of the picture.
        EXPECT_EQ(rows.constBits(), dib.image.GetBits()) << bitCount << " bits were copied";
        EXPECT_EQ(rows.colorCount(), dib.image.GetColourCount());
    }
}

}  // namespace
