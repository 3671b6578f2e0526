#include "zam/zam_v2_coder.h"

#include <cstring>

namespace {

// Coder state of one plane. Runs belong to parameter values, not contexts: a
// pending run is consumed by whichever context next has that parameter.
struct ZamV2Coder {
    std::uint8_t k[8];
    std::uint8_t pred[8];
    std::uint32_t run[16];
    std::uint8_t term[16];
    int codeWords;
};

void ZamV2Raise(ZamV2Coder& s, int c) {
    if (s.k[c] < 15) ++s.k[c];
}

void ZamV2Lower(ZamV2Coder& s, int c) {
    if (s.k[c] > 0)
        --s.k[c];
    else
        s.pred[c] ^= 1;
}

// The next plane bit in context c; false only when the code word is cut short.
bool ZamV2NextBit(DecodeError& error, ZamBitReader& reader, ZamV2Coder& s, int c, unsigned& bit) {
    const int p = s.k[c];
    if (s.run[p] == 0 && !s.term[p]) {
        if (s.codeWords == 32) {
            std::memset(s.run, 0, sizeof s.run);
            std::memset(s.term, 0, sizeof s.term);
            s.codeWords = 0;
        }
        std::uint32_t flag = 0, v = 1u << p;
        if (!ZamBitsTake(error, reader, 1, flag)) return false;
        if (flag && p > 0 && !ZamBitsTake(error, reader, p, v)) return false;
        if (flag && p == 0) v = 0;
        ++s.codeWords;
        s.run[p] = v;
        s.term[p] = v < (1u << p);
    }
    if (s.run[p] > 0) {
        bit = s.pred[c];
        if (--s.run[p] == 0 && !s.term[p]) ZamV2Raise(s, c);
        return true;
    }
    // A run that ends short ends with one mispredicted pixel.
    bit = s.pred[c] ^ 1u;
    s.term[p] = 0;
    ZamV2Lower(s, c);
    return true;
}

}  // namespace

bool ZamV2DecodeBitPlane(DecodeError& error, ZamBitReader& reader, int plane, int w, int h,
                         std::uint8_t* decoded) {
    ZamV2Coder s{};
    const int rowBytes = w / 4;
    const int base = plane == 0 ? 7 : 6;  // bit of pixel 0 of a byte
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = decoded + y * rowBytes;
        const std::uint8_t* above = y > 0 ? row - rowBytes : nullptr;
        unsigned left = 0, upperLeft = 0;  // outside the image counts as 0
        for (int x = 0; x < w; ++x) {
            const int shift = base - 2 * (x & 3);
            const unsigned upper = above ? (above[x >> 2] >> shift) & 1u : 0u;
            unsigned bit = 0;
            const int context = static_cast<int>(4 * upperLeft + 2 * upper + left);
            if (!ZamV2NextBit(error, reader, s, context, bit)) return false;
            row[x >> 2] |= static_cast<std::uint8_t>(bit << shift);
            upperLeft = upper;
            left = bit;
        }
    }
    return true;
}

bool ZamV2DecodeCoded(DecodeError& error, ZamBitReader& reader, int w, int h,
                      std::uint8_t* decoded, std::size_t decodedSize) {
    if (w < 0 || h < 0 || w % 4 != 0)
        return DecodeRaise(error, ZAM_ERROR_IMAGE_SIZE, ZamBitsByte(reader));
    const std::size_t bytes = static_cast<std::size_t>(w / 4) * static_cast<std::size_t>(h);
    // The image is decoded whole in the caller's work buffer 2.
    if (bytes > decodedSize || (bytes > 0 && decoded == nullptr))
        return DecodeRaise(error, ZAM_ERROR_WORK_BUFFER_SMALL, ZamBitsByte(reader));
    if (bytes > 0) std::memset(decoded, 0, bytes);
    if (!ZamV2DecodeBitPlane(error, reader, 0, w, h, decoded)) return false;
    if (!ZamV2DecodeBitPlane(error, reader, 1, w, h, decoded)) return false;
    // Gray codes: value = 2 g1 + (g1 xor g0), g1 the plane-0 bit.
    for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned high = decoded[i] & 0xAAu;
        decoded[i] = static_cast<std::uint8_t>(high | ((high >> 1) ^ (decoded[i] & 0x55u)));
    }
    reader.bitPos = (reader.bitPos + 7) & ~static_cast<std::size_t>(7);
    return true;
}
