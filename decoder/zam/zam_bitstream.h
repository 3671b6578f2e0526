// The version-1 bit stream: most significant bit first, bounded by the file's end.
//
// Looking ahead past the end sees zero bits and is harmless; consuming a bit
// past the end fails the read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/decode_error.h"

struct ZamBitReader {
    const std::uint8_t* file = nullptr;
    std::size_t fileSize = 0;
    std::size_t bitPos = 0;  // counted from bit 7 of file byte 0
};

// Sets the reader at bit 7 of byte `byteOffset`.
void ZamBitsStart(ZamBitReader& reader, const std::uint8_t* file, std::size_t fileSize,
                  std::size_t byteOffset);

// Up to 16 bits from the current position, not consumed; zeros past the end.
inline std::uint32_t ZamBitsPeek(const ZamBitReader& reader, int count) {
    const std::size_t byte = reader.bitPos >> 3;
    std::uint32_t window = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        window <<= 8;
        if (byte + i < reader.fileSize) window |= reader.file[byte + i];
    }
    const int shift = 24 - static_cast<int>(reader.bitPos & 7) - count;
    return (window >> shift) & ((1u << count) - 1u);
}

// Consumes count bits; false when they would pass the end.
inline bool ZamBitsSkip(ZamBitReader& reader, int count) {
    if (reader.bitPos + static_cast<std::size_t>(count) > reader.fileSize * 8) return false;
    reader.bitPos += static_cast<std::size_t>(count);
    return true;
}

// Reads up to 16 bits into value; false when they would pass the end.
inline bool ZamBitsRead(ZamBitReader& reader, int count, std::uint32_t& value) {
    value = ZamBitsPeek(reader, count);
    return ZamBitsSkip(reader, count);
}

// The byte the reader is in: where a read that fails began.
inline long long ZamBitsByte(const ZamBitReader& reader) {
    return static_cast<long long>(reader.bitPos >> 3);
}

// ZamBitsRead and ZamBitsSkip that record a cut file at the read's first byte.
inline bool ZamBitsTake(DecodeError& error, ZamBitReader& reader, int count, std::uint32_t& value) {
    if (ZamBitsRead(reader, count, value)) return true;
    return DecodeRaise(error, ZAM_ERROR_TRUNCATED, ZamBitsByte(reader));
}

inline bool ZamBitsPass(DecodeError& error, ZamBitReader& reader, int count) {
    if (ZamBitsSkip(reader, count)) return true;
    return DecodeRaise(error, ZAM_ERROR_TRUNCATED, ZamBitsByte(reader));
}
