// Drawing a bitmap image onto a Qt paint device, the way the Windows stretch
// call draws a device-independent bitmap: the block's colour table holds true
// colours, the source replaces the destination, and stretching repeats or drops
// whole pixels, never blends them.
#pragma once

#include <QImage>
#include <QRect>

class CDibImage;
class QPainter;

// The stored rows of the image as a QImage, bottom row of the picture first,
// with the block's colour table. 1- and 8-bit rows are used in place (the
// QImage must not outlive the image); Qt has no 4-bit format, so 4-bit rows
// are widened into an 8-bit copy. Null for an empty image or an unsupported
// bit count.
QImage DibStoredRows(const CDibImage& image);

// Stretches the image's srcRect (picture coordinates, top row 0; null = the
// whole image) over destRect of the painter (null = the image's own size at
// the origin). Returns the number of scan lines drawn: the source height, or 0
// when the image is empty or the painter is not active.
int DibDraw(QPainter& painter, const CDibImage& image, const QRect* destRect = nullptr,
            const QRect* srcRect = nullptr);
