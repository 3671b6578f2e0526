/*
 * Draws a palette bitmap whose rows are stored bottom-up. DibStoredRows presents the stored rows
 * as an indexed QImage with its colour table, and DibDraw maps the wanted rectangle into stored
 * row order and flips the painter while drawing. A null QImage is the sign of nothing to draw,
 * which DibDraw turns into 0.
 */
#include "platform/dib_draw.h"

#include <QList>
#include <QPainter>

#include "dib_image.h"

namespace {

QList<QRgb> DibColourTable(const CDibImage& image)
{
    // Entries are blue, green, red, reserved; the reserved byte is not alpha.
    const std::uint8_t* table = image.GetColourTable();
    QList<QRgb> colours(image.GetColourCount());
    for (qsizetype i = 0; i < colours.size(); ++i)
        colours[i] = qRgb(table[4 * i + 2], table[4 * i + 1], table[4 * i]);
    return colours;
}

QImage DibWidenNibbles(const CDibImage& image)
{
    QImage widened(image.GetWidth(), image.GetHeight(), QImage::Format_Indexed8);
    if (widened.isNull())
        return {};
    const std::uint8_t* rows = image.GetBits();
    for (int y = 0; y < image.GetHeight(); ++y) {
        // Source and target rows have different strides, so each row start is found separately.
        // The multiplication is done in size_t to keep a large offset from overflowing int.
        const std::uint8_t* from = rows + static_cast<std::size_t>(y) * image.GetRowBytes();
        uchar* to = widened.scanLine(y);
        // The high nibble is the left pixel: a byte 0x3A gives index 3 at even x and 10 at the odd
        // x after it.
        for (int x = 0; x < image.GetWidth(); ++x)
            to[x] = (x & 1) ? from[x / 2] & 0x0F : from[x / 2] >> 4;
    }
    return widened;
}

}  // namespace

QImage DibStoredRows(const CDibImage& image)
{
    if (image.IsEmpty() || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return {};
    QImage rows;
    switch (image.GetBitCount()) {
    case 1:
        rows = QImage(image.GetBits(), image.GetWidth(), image.GetHeight(), image.GetRowBytes(),
                      QImage::Format_Mono);
        break;
    case 4:
        rows = DibWidenNibbles(image);
        break;
    case 8:
        rows = QImage(image.GetBits(), image.GetWidth(), image.GetHeight(), image.GetRowBytes(),
                      QImage::Format_Indexed8);
        break;
    default:
        return {};
    }
    rows.setColorTable(DibColourTable(image));
    return rows;
}

int DibDraw(QPainter& painter, const CDibImage& image, const QRect* destRect, const QRect* srcRect)
{
    if (!painter.isActive())
        return 0;
    const QImage rows = DibStoredRows(image);
    if (rows.isNull())
        return 0;

    const QRect whole(0, 0, image.GetWidth(), image.GetHeight());
    const QRect src = srcRect ? *srcRect : whole;
    const QRect dest = destRect ? *destRect : whole;
    // The same rectangle counted in stored rows, which run bottom-up.
    const QRect storedSrc(src.left(), image.GetHeight() - src.top() - src.height(), src.width(),
                          src.height());

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Turning the stored rows upside down while drawing shows the picture the
    // right way up without copying it.
    painter.translate(dest.left(), dest.top() + dest.height());
    // With y negated, the origin must sit on the bottom edge: for top 5 and height 40 it is at 45,
    // and y = 40 lands back on 5.
    painter.scale(1, -1);
    painter.drawImage(QRectF(0, 0, dest.width(), dest.height()), rows, QRectF(storedSrc));
    painter.restore();
    return src.height();
}
