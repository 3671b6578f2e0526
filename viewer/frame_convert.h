// Turning a decoded frame into the pixel rows of a bitmap image.
#pragma once

#include <cstdint>

// frame holds rows top row first, without padding, leftmost pixel in the most
// significant bits, as the decoder front end writes them. rows receives the
// picture bottom row first, rowBytes bytes per row, and must start zeroed:
// bytes the conversion does not reach keep their value.
//
// 2 bits per pixel become 4-bit indices (each pixel keeps its value 0..3);
// the last width mod 4 pixels of a row are not converted. Every other bit
// count is copied straight, floor(bitsPerPixel * width / 8) bytes per row.
void ConvertFrameRows(const std::uint8_t* frame, int width, int height, int bitsPerPixel,
                      std::uint8_t* rows, int rowBytes);
