// Version-2 files spelled out byte by byte, for cases whose expected result is
// worked out by hand from the layout.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zamtest {

using Bytes = std::vector<std::uint8_t>;

// The fields of a version-2 header; delays are written after byte 12 when
// its bit 7 is set.
struct V2Head {
    int selector = 0;  // byte 3
    int widthByte = 16;
    int heightByte = 8;
    int invertAll = 0;
    int frameCount = 1;
    int delayByte = 1;
    std::vector<int> delays{};
    int layerCount = 1;
    int flags = 0;
    int bitsPerPixel = 2;
    int coding = 1;
    int imageCount = 0;
};

inline Bytes V2HeadBytes(const V2Head& h) {
    Bytes b{'Z', 'A', 'M', static_cast<std::uint8_t>(h.selector), 0x5A, 0, static_cast<std::uint8_t>(h.widthByte),
            static_cast<std::uint8_t>(h.heightByte), static_cast<std::uint8_t>(h.invertAll),
            static_cast<std::uint8_t>(h.frameCount), 0x11, 0x22, static_cast<std::uint8_t>(h.delayByte)};
    for (int d : h.delays) b.push_back(static_cast<std::uint8_t>(d));
    for (int v : {h.layerCount, h.flags, h.bitsPerPixel, h.coding, h.imageCount})
        b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Coded pixels of an 8 x 8 image of value 0: both planes are seven code
// words of one 0 bit each (runs 1, 2, 4, ... 64).
inline const Bytes kV2ZeroImage{0x00, 0x00};

// One 8 x 8 plane of an all-one bit string. Every code word is a single 1:
// k stays 0, so each pixel is a misprediction that flips its context's
// prediction, and every context gives 1, 0, 1, 0, ... in turn.
inline const char* const kAllOnesPlane[8] = {
    "11001100", "11111010", "01100010", "10111001", "10001111", "10010011", "00011000", "11010110",
};

// Coded pixels of an 8 x 8 image with that plane in both planes: value 2
// where it is 1, else 0; exactly 128 bits.
inline const Bytes kV2OnesImage(16, 0xFF);

// Pixel (x, y) of the image kV2OnesImage codes.
inline int V2OnesPixel(int x, int y) { return kAllOnesPlane[y][x] == '1' ? 2 : 0; }

// A definition of one block: keep, cover mode 001 (rectangle), the coded
// pixels with their length.
inline Bytes V2Definition(const Bytes& coded, int blocksWide = 1, int blocksHigh = 1, bool keep = false,
                          int secondByte = 0x10) {
    Bytes b{static_cast<std::uint8_t>(keep ? 0x80 : 0), static_cast<std::uint8_t>(secondByte),
            static_cast<std::uint8_t>(blocksWide), static_cast<std::uint8_t>(blocksHigh),
            static_cast<std::uint8_t>(coded.size() >> 8), static_cast<std::uint8_t>(coded.size())};
    return b + coded;
}

// A frame list: flag byte, the background byte when flag bit 5 is set, the
// placement count and the placements as given.
inline Bytes V2FrameList(int flags, int background, std::initializer_list<Bytes> placements) {
    Bytes b{static_cast<std::uint8_t>(flags)};
    if (flags & 0x20) b.push_back(static_cast<std::uint8_t>(background));
    b.push_back(static_cast<std::uint8_t>(placements.size()));
    for (const Bytes& p : placements) b = b + p;
    return b;
}

// A placement of five bytes: image number, layer, flags, |x|, |y|.
inline Bytes V2Place(int image, int layer = 0, int flags = 0, int x = 0, int y = 0) {
    return {static_cast<std::uint8_t>(image), static_cast<std::uint8_t>(layer), static_cast<std::uint8_t>(flags),
            static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)};
}

// Pixel (x, y) of a two-bit frame `width` pixels wide.
inline int V2FramePixel(const Bytes& frame, int width, int x, int y) {
    return (frame[static_cast<std::size_t>(y * width / 4 + x / 4)] >> (6 - 2 * (x % 4))) & 3;
}

}  // namespace zamtest
