/*
 * Keeps a picture as one heap block: header, colour table, pixel rows and 4 spare bytes.
 * CreateBlock checks the request, allocates and writes the header; Create then fills the rows,
 * packed from indices or with zeros. Later calls work out the colour count and the start of the
 * rows from the header fields in the block, so those must stay as CreateBlock wrote them.
 * SetPixelIndices and GetPixelIndices undo each other for indices that fit the bit count. Pointers
 * into the block end with the next Create or Release.
 */
#include "dib_image.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

void DibPutU32(std::uint8_t* at, std::uint32_t value)
{
    // Low byte first whatever the machine's own byte order: 40 is stored as 40, 0, 0, 0.
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = static_cast<std::uint8_t>(value >> 16);
    at[3] = static_cast<std::uint8_t>(value >> 24);
}

void DibPutU16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t DibGetU32(const std::uint8_t* at)
{
    // The top byte alone needs the cast: as an int, a value of 128 or more shifted by 24 would run
    // into the sign bit.
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// The colours-used field when it is set, else the count the bit count implies.
int DibColourCount(const std::uint8_t* block)
{
    // Offset 32 holds the colours-used field, offset 14 the bit count. At 24 bits CreateBlock
    // stores 0 here and the fallback gives 0 too, so the image has no table.
    std::uint32_t used = DibGetU32(block + 32);
    if (used != 0)
        return static_cast<int>(used);
    return CDibImage::ColourCountForBitCount(block[14] | (block[15] << 8));
}

std::size_t DibColourTableBytes(const std::uint8_t* block)
{
    return static_cast<std::size_t>(DibColourCount(block)) * 4;
}

std::uint8_t* DibPixelRows(std::uint8_t* block)
{
    // In an 8-bit image the rows begin at 40 + 256 * 4 = 1064, in a 1-bit image at 40 + 2 * 4 =
    // 48.
    return block + DibGetU32(block) + DibColourTableBytes(block);
}

// One stored row from width indices, each byte written once: the pixels
// packed leftmost in the most significant bits, then 0 to the row's end.
template <int Bits>
void DibPackRow(const std::uint8_t* source, int width, std::uint8_t* target, int rowBytes)
{
    // With 4 bits and width 3, perByte is 2 and mask 15: the first byte takes pixels 0 and 1, the
    // second takes pixel 2 in its upper half, and the last 2 of the row's 4 bytes are cleared.
    constexpr int perByte = 8 / Bits;
    constexpr int mask = (1 << Bits) - 1;
    int x = 0, j = 0;
    if constexpr (Bits == 8) {
        std::memcpy(target, source, static_cast<std::size_t>(width));
        x = j = width;
    } else {
        for (; x + perByte <= width; x += perByte, ++j) {
            unsigned byte = 0;
            for (int p = 0; p < perByte; ++p)
                byte = byte << Bits | (source[x + p] & mask);
            target[j] = static_cast<std::uint8_t>(byte);
        }
        // A partly filled last byte still shifts perByte times, with 0 for the absent pixels, so
        // that the real ones end up leftmost.
        if (x < width) {
            unsigned byte = 0;
            for (int p = 0; p < perByte; ++p)
                byte = byte << Bits | (x + p < width ? source[x + p] & mask : 0);
            target[j++] = static_cast<std::uint8_t>(byte);
        }
    }
    std::memset(target + j, 0, static_cast<std::size_t>(rowBytes - j));
}

}  // namespace

CDibImage::~CDibImage()
{
    Release();
}

int CDibImage::ColourCountForBitCount(int bitCount)
{
    switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

bool CDibImage::CreateBlock(int width, int height, int bitCount)
{
    // The old picture goes before the checks, so a refused request leaves the image empty.
    Release();
    if (width < 0 || height < 0 || bitCount < 0 || bitCount > 32)
        return false;

    m_hPalette = kHalftonePalette;

    // Rounded up to whole 32-bit units: 9 pixels of 4 bits are 36 bits, (36 + 31) / 32 = 2 units,
    // 8 bytes. The 64-bit arithmetic keeps a huge width from overflowing before the test below.
    long long rowBytes = ((static_cast<long long>(width) * bitCount + 31) / 32) * 4;
    if (rowBytes > INT_MAX)
        return false;
    int colourCount = ColourCountForBitCount(bitCount);
    // The block is 4 bytes longer than header, colour table and rows together.
    unsigned long long blockSize = kHeaderSize + 4ull * colourCount +
                                   static_cast<unsigned long long>(height) * rowBytes + 4;
    // Frames are at most 256 x 256 pixels; a block this large is a wrong
    // request, refused rather than attempted.
    if (blockSize > kMaxBlockSize)
        return false;

    // The rows are still uninitialised when this function returns true; Create must write them in
    // full.
    std::uint8_t* block = new (std::nothrow) std::uint8_t[blockSize];
    if (!block)
        return false;

    m_hDIB.reset(block);
    m_nBlockSize = static_cast<std::size_t>(blockSize);
    m_nWidth = width;
    m_nHeight = height;
    m_nBitCount = bitCount;
    m_nRowBytes = static_cast<int>(rowBytes);

    // Compression, image size and both resolutions stay 0, as do the colour
    // table and the 4 bytes past the rows.
    std::memset(block, 0, kHeaderSize + 4ull * colourCount);
    std::memset(block + blockSize - 4, 0, 4);
    DibPutU32(block + 0, kHeaderSize);
    DibPutU32(block + 4, static_cast<std::uint32_t>(width));
    DibPutU32(block + 8, static_cast<std::uint32_t>(height));  // positive: bottom row first
    DibPutU16(block + 12, 1);
    DibPutU16(block + 14, static_cast<std::uint16_t>(bitCount));
    DibPutU32(block + 32, static_cast<std::uint32_t>(colourCount));
    DibPutU32(block + 36, static_cast<std::uint32_t>(colourCount));
    return true;
}

bool CDibImage::Create(int width, int height, int bitCount)
{
    return Create(width, height, bitCount, nullptr);
}

bool CDibImage::Create(int width, int height, int bitCount, const std::uint8_t* indices)
{
    if (!CreateBlock(width, height, bitCount))
        return false;
    // Other depths cannot be packed from indices, so their rows are cleared even when indices are
    // given.
    const bool packed = bitCount == 1 || bitCount == 4 || bitCount == 8;
    if (indices && packed)
        SetPixelIndices(indices);
    else
        std::memset(GetBits(), 0, static_cast<std::size_t>(height) * static_cast<std::size_t>(m_nRowBytes));
    return true;
}

void CDibImage::SetPalette(const PaletteEntry* colours, int count)
{
    if (!m_hDIB || !colours)
        return;
    // A larger count would write past the table into the pixel rows.
    int available = DibColourCount(m_hDIB.get());
    if (count > available)
        count = available;
    std::uint8_t* table = m_hDIB.get() + kHeaderSize;
    for (int i = 0; i < count; ++i) {
        // The fourth byte of an entry is not written and keeps the 0 from CreateBlock.
        table[4 * i + 0] = colours[i].blue;
        table[4 * i + 1] = colours[i].green;
        table[4 * i + 2] = colours[i].red;
    }
}

void CDibImage::SetPixelIndices(const std::uint8_t* indices)
{
    if (!m_hDIB || !indices)
        return;
    std::uint8_t* rows = GetBits();
    for (int r = 0; r < m_nHeight; ++r) {
        // With 3 rows, source row 0 goes to stored row 2 and source row 2 to stored row 0.
        const std::uint8_t* source = indices + static_cast<std::size_t>(r) * m_nWidth;
        // Stored bottom row first.
        std::uint8_t* target = rows + static_cast<std::size_t>(m_nHeight - 1 - r) * m_nRowBytes;
        switch (m_nBitCount) {
        case 1: DibPackRow<1>(source, m_nWidth, target, m_nRowBytes); break;
        case 4: DibPackRow<4>(source, m_nWidth, target, m_nRowBytes); break;
        case 8: DibPackRow<8>(source, m_nWidth, target, m_nRowBytes); break;
        default: return;
        }
    }
}

bool CDibImage::GetPixelIndices(std::uint8_t* indices) const
{
    if (!m_hDIB || !indices || (m_nBitCount != 1 && m_nBitCount != 4 && m_nBitCount != 8))
        return false;
    const int pixelsPerByte = 8 / m_nBitCount;
    const int mask = (1 << m_nBitCount) - 1;
    const std::uint8_t* rows = GetBits();
    for (int r = 0; r < m_nHeight; ++r) {
        const std::uint8_t* source = rows + static_cast<std::size_t>(m_nHeight - 1 - r) * m_nRowBytes;
        std::uint8_t* target = indices + static_cast<std::size_t>(r) * m_nWidth;
        for (int x = 0; x < m_nWidth; ++x) {
            // The leftmost pixel sits highest: at 4 bits x = 0 shifts by 4 and x = 1 by 0; at 1
            // bit x = 0 shifts by 7.
            const int shift = 8 - m_nBitCount * (x % pixelsPerByte + 1);
            target[x] = static_cast<std::uint8_t>((source[x / pixelsPerByte] >> shift) & mask);
        }
    }
    return true;
}

std::uint8_t* CDibImage::GetBits()
{
    return m_hDIB ? DibPixelRows(m_hDIB.get()) : nullptr;
}

const std::uint8_t* CDibImage::GetBits() const
{
    return m_hDIB ? DibPixelRows(m_hDIB.get()) : nullptr;
}

const std::uint8_t* CDibImage::GetColourTable() const
{
    return m_hDIB ? m_hDIB.get() + kHeaderSize : nullptr;
}

int CDibImage::GetColourCount() const
{
    return m_hDIB ? DibColourCount(m_hDIB.get()) : 0;
}

void CDibImage::Release()
{
    // Width, height and bit count keep their last values, so IsEmpty is the test for a picture,
    // not the size.
    m_hDIB.reset();
    m_nBlockSize = 0;
    m_hPalette = kNoPalette;
}
