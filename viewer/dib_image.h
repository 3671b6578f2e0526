// One decoded frame as a device-independent bitmap: a 40-byte header, a
// colour table of blue, green, red, reserved entries and the pixel rows, bottom
// row first, each padded to a multiple of 4 bytes, all in one zero-filled block
// laid out exactly as the Windows bitmap header defines it, so that a drawing
// layer can hand the block to the system as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "palette.h"

class CDibImage {
public:
    // Off Windows no halftone palette exists; the image only remembers that it
    // made one, so that drawing code can keep the shape of the Windows calls.
    using PaletteHandle = int;
    static constexpr PaletteHandle kNoPalette = 0;
    static constexpr PaletteHandle kHalftonePalette = 1;

    static constexpr std::size_t kHeaderSize = 40;
    static constexpr unsigned long long kMaxBlockSize = 1ull << 30;

    CDibImage() = default;
    ~CDibImage();
    CDibImage(const CDibImage&) = delete;
    CDibImage& operator=(const CDibImage&) = delete;

    // Makes an empty image of width x height pixels of bitCount bits. False
    // when the block cannot be allocated (or its size is not representable);
    // the image is then empty.
    bool Create(int width, int height, int bitCount);
    // The same, with the picture written from indices as SetPixelIndices
    // writes it (and left 0 at another bit count): each pixel row is written
    // once.
    bool Create(int width, int height, int bitCount, const std::uint8_t* indices);

    // Copies count entries of red, green, blue, unused into the colour table,
    // blue first. Does nothing without a block; count is clamped to the
    // image's colour count.
    void SetPalette(const PaletteEntry* colours, int count);

    // Writes the picture from width x height palette indices, one a pixel,
    // rows top row first: each row packed at the image's bit count (1, 4 or
    // 8), leftmost pixel in the most significant bits, the padding left 0.
    // Does nothing without a block or at another bit count.
    void SetPixelIndices(const std::uint8_t* indices);
    // The picture back as width x height palette indices, rows top row
    // first. False (indices untouched) without a block or at another bit count.
    bool GetPixelIndices(std::uint8_t* indices) const;

    // The first stored pixel row (the bottom row of the picture), or null.
    std::uint8_t* GetBits();
    const std::uint8_t* GetBits() const;

    // Frees the block and the palette; a second call does nothing.
    void Release();

    // What a drawing layer needs to put the block on a window.
    const std::uint8_t* GetBlock() const { return m_hDIB.get(); }
    std::size_t GetBlockSize() const { return m_nBlockSize; }
    const std::uint8_t* GetColourTable() const;  // blue, green, red, reserved entries
    int GetColourCount() const;
    PaletteHandle GetPalette() const { return m_hPalette; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetBitCount() const { return m_nBitCount; }
    int GetRowBytes() const { return m_nRowBytes; }
    bool IsEmpty() const { return !m_hDIB; }

    // 2 for 1 bit, 16 for 4 bits, 256 for 8 bits, 0 otherwise.
    static int ColourCountForBitCount(int bitCount);

private:
    // The block with its header and a zero colour table; the rows as they came.
    bool CreateBlock(int width, int height, int bitCount);

    int m_nRowBytes = 0;
    std::unique_ptr<std::uint8_t[]> m_hDIB;
    std::size_t m_nBlockSize = 0;
    PaletteHandle m_hPalette = kNoPalette;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBitCount = 0;
};
