// The TAV samples: one stream per depth (1, 2, 4 and 8 bits per pixel), each
// carrying objects of every coding: range-coded, deflate-coded with a tables
// chunk before it, PNG, and one of an unknown coding that decoders pass over.
// They have no frames yet.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tav_writer.h"


namespace {

using namespace zamtest;

// A w x h picture of values below 2^depth packed from the most significant
// bit, rows of w x depth / 8 bytes: rings around a centre, shifted by seed.
TavBytes TavSamplePicture(int width, int height, int depth, int seed) {
    const int rowBytes = width * depth / 8;
    TavBytes bytes(static_cast<std::size_t>(rowBytes) * height, 0);
    const int levels = 1 << depth;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x - width / 2.0, dy = y - height / 2.0;
            const int ring = static_cast<int>(std::sqrt(dx * dx + dy * dy) / 3.0) + seed;
            const int value = (ring + (x / 8)) % levels;
            const int bit = x * depth;
            bytes[static_cast<std::size_t>(y) * rowBytes + bit / 8] |=
                static_cast<std::uint8_t>(value << (8 - depth - bit % 8));
        }
    }
    return bytes;
}

TavBytes TavSamplePalette() {
    TavBytes palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[3 * i] = static_cast<std::uint8_t>(i);
        palette[3 * i + 1] = static_cast<std::uint8_t>((i * 3) & 0xFF);
        palette[3 * i + 2] = static_cast<std::uint8_t>(255 - i);
    }
    return palette;
}

TavBytes TavSampleStream(int depth) {
    const int width = 32, height = 24;
    TavBytes records = TavJoin({TavImageRecord(64, 48, depth, 0), TavFramesRecord(0),
                                TavDelaysRecord(200)});
    if (depth == 8) records = TavJoin({records, TavPaletteRecord(1, TavSamplePalette())});
    if (depth == 4) records = TavJoin({records, TavPaletteRecord(2)});
    TavWriter w;
    w.Header(records);
    const int rowBytes = width * depth / 8;
    int index = 0;
    w.RangeObject({.index = index++, .width = width, .height = height, .keyColour = 0},
                  TavSamplePicture(width, height, depth, 0));
    w.DeflateObject({.index = index++, .width = width, .height = height, .keyColour = 1},
                    TavSamplePicture(width, height, depth, 1));
    w.PngObject({.index = index++, .width = width, .height = height, .keyColour = 2},
                TavSamplePicture(width, height, depth, 2), rowBytes,
                depth == 8 ? TavSamplePalette() : TavBytes{});
    w.Object({.index = index++, .width = 8, .height = 8, .coding = 5}, TavBytes(16, 0xA5));
    return w.End().Bytes();
}

}  // namespace

void WriteTavSamples(const std::filesystem::path& dir) {
    for (int depth : {1, 2, 4, 8}) {
        const std::filesystem::path path = dir / ("objects-" + std::to_string(depth) + "bpp.tav");
        const TavBytes bytes = TavSampleStream(depth);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        if (!out) throw std::runtime_error("cannot write " + path.string());
        std::cout << path.string() << '\n';
    }
}
