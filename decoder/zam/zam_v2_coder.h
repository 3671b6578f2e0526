// The adaptive run-length code of version-2 images: two bit planes of Gray
// codes, every plane bit predicted from its left, upper and upper-left
// neighbours, the coder sending only how long the predictions hold.
//
// A decoded image is row-major: h rows of w / 4 bytes, four pixels a byte,
// the first pixel in bits 7..6.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zam/zam_bitstream.h"

// Decodes one plane (0 or 1) of a w x h image at the reader's position and
// ORs its bits into decoded: plane 0 into bits 7, 5, 3, 1, plane 1 into bits
// 6, 4, 2, 0. Any bit string decodes; false only when the plane would read
// past the file's end (the cause goes to error).
bool ZamV2DecodeBitPlane(DecodeError& error, ZamBitReader& reader, int plane, int w, int h,
                         std::uint8_t* decoded);

// Decodes a whole w x h image (both planes, Gray decoding) into decoded,
// which holds decodedSize bytes, and leaves the reader on the next byte
// boundary. False when the image does not fit or the data is cut short.
bool ZamV2DecodeCoded(DecodeError& error, ZamBitReader& reader, int w, int h,
                      std::uint8_t* decoded, std::size_t decodedSize);
