#include "frame_view.h"

#include <array>
#include <cstring>

namespace {

// The pixels of each byte value at a depth below 8, leftmost first.
template <int Bits>
constexpr auto FrameUnpackTable()
{
    constexpr int perByte = 8 / Bits;
    std::array<std::array<std::uint8_t, perByte>, 256> table{};
    for (int s = 0; s < 256; ++s)
        for (int p = 0; p < perByte; ++p)
            table[s][p] = static_cast<std::uint8_t>((s >> (8 - Bits * (p + 1))) & ((1 << Bits) - 1));
    return table;
}

// Writes every index of the frame once: the whole bytes of each row, then 0
// for the pixels past them.
template <int Bits>
void FrameUnpackRows(const std::uint8_t* frame, int width, int height, std::uint8_t* indices)
{
    constexpr int perByte = 8 / Bits;
    static constexpr auto kTable = FrameUnpackTable<Bits>();
    const long long pixelsPerRow = width;
    // The 2-bit view counts whole bytes a row; the others place rows at bit
    // offsets and take the whole bytes from there.
    const long long copyBytes = Bits == 2 ? width / 4 : pixelsPerRow * Bits / 8;
    for (int r = 0; r < height; ++r) {
        const long long start = Bits == 2 ? r * copyBytes : r * pixelsPerRow * Bits / 8;
        const std::uint8_t* source = frame + start;
        std::uint8_t* target = indices + r * pixelsPerRow;
        if constexpr (Bits == 8) {
            std::memcpy(target, source, static_cast<std::size_t>(copyBytes));
        } else {
            for (long long j = 0; j < copyBytes; ++j)
                std::memcpy(target + j * perByte, kTable[source[j]].data(), perByte);
        }
        std::memset(target + copyBytes * perByte, 0, static_cast<std::size_t>(pixelsPerRow - copyBytes * perByte));
    }
}

}  // namespace

void FrameToIndices(const std::uint8_t* frame, int width, int height, int bitsPerPixel,
                    std::uint8_t* indices)
{
    if (width <= 0 || height <= 0)
        return;
    switch (bitsPerPixel) {
    case 1: return FrameUnpackRows<1>(frame, width, height, indices);
    case 2: return FrameUnpackRows<2>(frame, width, height, indices);
    case 4: return FrameUnpackRows<4>(frame, width, height, indices);
    case 8: return FrameUnpackRows<8>(frame, width, height, indices);
    default: std::memset(indices, 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    }
}
