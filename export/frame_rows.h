// Rows of frames as the writers need them: enlarged by the zoom (nearest
// neighbour), packed at a PNG depth, and the part that changed between two
// frames.
#pragma once

#include <cstdint>
#include <span>

namespace zamexport {

// A rectangle of frame pixels, right and bottom exclusive.
struct FrameRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    FrameRect Zoomed(int zoom) const { return {left * zoom, top * zoom, right * zoom, bottom * zoom}; }
};

// The smallest rectangle holding every pixel where the two frames differ
// (empty when they are equal).
FrameRect ExportChangedRect(std::span<const std::uint8_t> previous,
                            std::span<const std::uint8_t> current, int width, int height);

// Zoomed pixels left..right (zoomed coordinates, right exclusive) of zoomed
// row y of a frame of the given source width.
void ExportZoomRow(const std::uint8_t* frame, int width, int zoom, int y, int left, int right,
                   std::uint8_t* out);

// Packs count indices at bits 1, 2, 4 or 8 a pixel, leftmost in the most
// significant bits, the last byte padded with zeros.
void ExportPackRow(const std::uint8_t* indices, int count, int bits, std::uint8_t* out);

inline int ExportPackedRowBytes(int count, int bits) { return (count * bits + 7) / 8; }

}  // namespace zamexport
