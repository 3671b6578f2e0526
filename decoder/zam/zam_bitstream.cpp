/*
 * Turns a byte offset into the bit position that the inline readers advance.
 */
#include "zam/zam_bitstream.h"

void ZamBitsStart(ZamBitReader& reader, const std::uint8_t* file, std::size_t fileSize,
                  std::size_t byteOffset) {
    reader.file = file;
    reader.fileSize = fileSize;
    reader.bitPos = byteOffset * 8;
}
