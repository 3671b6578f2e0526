// The TAV samples: one stream per depth (1, 2, 4 and 8 bits per pixel), each
// carrying objects of every coding: range-coded, deflate-coded with a tables
// chunk before it, PNG, and one of an unknown coding that decoders pass over;
// their frames show every kind of placement, the vector shapes and the wipes.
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

// Vivid colours of the 3-3-2 palette of the 8-bit samples (red, orange,
// yellow, green, cyan, blue, magenta, white).
constexpr std::uint8_t kVivid[8] = {0xE0, 0xF0, 0xFC, 0x1C, 0x1F, 0x07, 0xE3, 0xFF};

// The pixel value of a level at a depth: at depth 8 a vivid colour.
int TavSampleValue(int level, int depth) {
    return depth == 8 ? kVivid[level % 8] : level % (1 << depth);
}

void TavSamplePut(TavBytes& bytes, int rowBytes, int depth, int x, int y, int value) {
    const int bit = x * depth;
    bytes[static_cast<std::size_t>(y) * rowBytes + bit / 8] |=
        static_cast<std::uint8_t>(value << (8 - depth - bit % 8));
}

// A w x h picture packed from the most significant bit, rows of
// w x depth / 8 bytes: rings around a centre, shifted by seed, with a bar
// along the top and the left so that mirrors and turns show.
TavBytes TavSamplePicture(int width, int height, int depth, int seed) {
    const int rowBytes = width * depth / 8;
    TavBytes bytes(static_cast<std::size_t>(rowBytes) * height, 0);
    const int levels = depth == 8 ? 8 : 1 << depth;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x - width / 2.0, dy = y - height / 2.0;
            int level = static_cast<int>(std::sqrt(dx * dx + dy * dy) / 3.0) + seed;
            if (y < 3 || (x < 3 && y < height / 2)) level = levels - 1;
            TavSamplePut(bytes, rowBytes, depth, x, y, TavSampleValue(level % levels, depth));
        }
    }
    return bytes;
}

// A ring on a key-coloured (0) ground, with a dot in its middle: hollow, so
// that a silhouette fills it.
TavBytes TavSampleRing(int size, int depth) {
    const int rowBytes = size * depth / 8;
    TavBytes bytes(static_cast<std::size_t>(rowBytes) * size, 0);
    const int top = depth == 8 ? 0xFC : depth == 4 ? 9 : (1 << depth) - 1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x - (size - 1) / 2.0, dy = y - (size - 1) / 2.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r >= size / 2.0 - 3 && r < size / 2.0) TavSamplePut(bytes, rowBytes, depth, x, y, top);
            else if (r < 2.5) TavSamplePut(bytes, rowBytes, depth, x, y, depth == 8 ? 0xE0 : 1);
        }
    return bytes;
}

// 3-3-2 RGB, the colour model translucency blends in.
TavBytes TavSamplePalette() {
    static constexpr int expand3[8] = {0, 36, 73, 109, 146, 182, 219, 255};
    static constexpr int expand2[4] = {0, 85, 170, 255};
    TavBytes palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[3 * i] = static_cast<std::uint8_t>(expand3[i >> 5]);
        palette[3 * i + 1] = static_cast<std::uint8_t>(expand3[(i >> 2) & 7]);
        palette[3 * i + 2] = static_cast<std::uint8_t>(expand2[i & 3]);
    }
    return palette;
}

// Sixteen colours for the 4-bit samples: black, a pale ground, a wheel of
// hues, white.
TavBytes TavSamplePalette16() {
    TavBytes palette{0, 0, 0, 214, 218, 226};
    for (int i = 0; i < 13; ++i) {
        const double hue = i * 6.0 / 13;
        auto channel = [&](double offset) {
            double h = std::fmod(hue + offset, 6.0);
            const double v = h < 1 ? h : h < 3 ? 1 : h < 4 ? 4 - h : 0;
            return static_cast<std::uint8_t>(40 + 215 * v);
        };
        palette.push_back(channel(2));
        palette.push_back(channel(0));
        palette.push_back(channel(4));
    }
    palette.insert(palette.end(), {255, 255, 255});
    return palette;
}

enum : int { kRange = 0, kDeflate = 1, kPng = 2, kSkipped = 3, kRing = 4 };

// The drawing programs: each frame shows one feature, over a background of
// the depth's middle colour.
std::vector<TavBytes> TavSampleFrames(int depth) {
    const int top = depth == 8 ? 0xFF : (1 << depth) - 1;
    const int ground = depth == 8 ? 0x49 : depth == 1 ? 0 : 1;
    const int ink = depth == 8 ? 0x03 : depth == 4 ? 0 : top;
    std::vector<TavBytes> frames;
    auto frame = [&](std::vector<TavBytes> commands) {
        frames.push_back(TavFrameProgram(ground, commands));
    };
    // Plain, mirrored and flipped placements.
    frame({TavPlaceCommand({.object = kRange, .x = 0, .y = 0}),
           TavPlaceCommand({.object = kDeflate, .x = 32, .y = 0, .mirrorHorizontal = true}),
           TavPlaceCommand({.object = kPng, .x = 16, .y = 24, .flipVertical = true})});
    // Shrunk to half, and enlarged twice running off the frame.
    frame({TavPlaceCommand({.object = kRange, .x = 2, .y = 2, .scaleModeX = 1, .scaleX = 128,
                            .scaleModeY = 1, .scaleY = 128}),
           TavPlaceCommand({.object = kDeflate, .x = 24, .y = 8, .scaleModeX = 2, .scaleX = 128,
                            .scaleModeY = 2, .scaleY = 128})});
    // Turned by an eighth and a quarter.
    frame({TavPlaceCommand({.object = kPng, .x = 4, .y = 8, .angle = 32}),
           TavPlaceCommand({.object = kRange, .x = 34, .y = 16, .angle = 64})});
    // Clipped: off the left edge, and to a private rectangle.
    frame({TavPlaceCommand({.object = kDeflate, .x = -12, .y = 4}),
           TavPlaceCommand({.object = kRange, .x = 28, .y = 12, .clipped = true, .clipLeft = 32,
                            .clipRight = 51, .clipTop = 16, .clipBottom = 39})});
    if (depth >= 4) {
        // Keyed: the ring's ground lets the picture below show.
        frame({TavPlaceCommand({.object = kRange, .x = 16, .y = 12}),
               TavPlaceCommand({.object = kRing, .x = 4, .y = 12, .mode = 2}),
               TavPlaceCommand({.object = kRing, .x = 36, .y = 4, .mode = 2, .mirrorHorizontal = true})});
    } else {
        // Silhouette (the ring filled) and overlay (ORed in).
        frame({TavPlaceCommand({.object = kRange, .x = 16, .y = 12}),
               TavPlaceCommand({.object = kRing, .x = 4, .y = 12, .mode = 1}),
               TavPlaceCommand({.object = kRing, .x = 36, .y = 4, .mode = 3})});
        frame({TavPlaceCommand({.object = kPng, .x = 0, .y = 0}),
               TavPlaceCommand({.object = kRing, .x = -6, .y = 10, .mode = 1}),
               TavPlaceCommand({.object = kRing, .x = 20, .y = 30, .mode = 1, .clipped = true,
                                .clipLeft = 16, .clipRight = 40, .clipTop = 30, .clipBottom = 40})});
    }
    if (depth == 8) {
        // Translucent over the picture, at a quarter and at three quarters.
        frame({TavPlaceCommand({.object = kRange, .x = 16, .y = 12}),
               TavPlaceCommand({.object = kRing, .x = 6, .y = 6, .mode = 2, .alpha = 63}),
               TavPlaceCommand({.object = kDeflate, .x = 30, .y = 20, .mode = 2, .alpha = 191})});
        // The vector shapes.
        frame({TavLineCommand(2, 2, 60, 10, 0xE0, 1, 0), TavLineCommand(4, 44, 28, 20, 0xFC, 5, 1),
               TavEllipseCommand(44, 30, 14, 10, 0, 0, 0xFF, 0x1C, 2, 0),
               TavEllipseCommand(16, 16, 10, 10, 16, 112, 0xE3, 0, 3, 1),
               TavRectangleCommand(34, 2, 60, 14, 0x1F, 0x07, 1, 0)});
        frame({TavPolygonCommand({4, 28, 16}, {44, 44, 24}, 0xFF, 1, 0xF0, 0),
               TavPolygonCommand({34, 60, 60, 34}, {4, 4, 30, 30}, 0x1C, 2, 0, 1),
               TavPolylineCommand({2, 12, 22, 32, 42, 52, 62}, {40, 30, 40, 30, 40, 30, 40}, 0xE3, 3)});
    }
    // Wipes: the picture closing in from outside rectangles of shrinking
    // size, then (at depth 8) an ellipse and a sloping edge, then inverted.
    for (int step = 0; step < 3; ++step)
        frame({TavPlaceCommand({.object = kRange, .x = 16, .y = 12}),
               TavOutsideRectCommand(8 + 8 * step, 4 + 6 * step, 55 - 8 * step, 43 - 6 * step, ink)});
    if (depth == 8) {
        frame({TavPlaceCommand({.object = kPng, .x = 16, .y = 12}), TavOutsideEllipseCommand(32, 24, 20, 14, ink)});
        frame({TavPlaceCommand({.object = kPng, .x = 16, .y = 12}), TavHalfPlaneCommand(0, 40, 63, 8, ink)});
    }
    frame({TavPlaceCommand({.object = kRange, .x = 16, .y = 12}), TavInvertCommand()});
    return frames;
}

TavBytes TavSampleStream(int depth) {
    const int width = 32, height = 24;
    const std::vector<TavBytes> frames = TavSampleFrames(depth);
    TavBytes records = TavJoin({TavImageRecord(64, 48, depth, 0),
                                TavFramesRecord(static_cast<int>(frames.size())), TavDelaysRecord(500)});
    if (depth == 8) records = TavJoin({records, TavPaletteRecord(1, TavSamplePalette())});
    if (depth == 4) records = TavJoin({records, TavPaletteRecord(1, TavSamplePalette16())});
    TavWriter w;
    w.Header(records);
    const int rowBytes = width * depth / 8;
    w.RangeObject({.index = kRange, .width = width, .height = height, .keyColour = 0},
                  TavSamplePicture(width, height, depth, 0));
    w.DeflateObject({.index = kDeflate, .width = width, .height = height, .keyColour = 1},
                    TavSamplePicture(width, height, depth, 1));
    w.PngObject({.index = kPng, .width = width, .height = height, .keyColour = 2},
                TavSamplePicture(width, height, depth, 2), rowBytes,
                depth == 8 ? TavSamplePalette() : TavBytes{});
    w.Object({.index = kSkipped, .width = 8, .height = 8, .coding = 5}, TavBytes(16, 0xA5));
    w.DeflateObject({.index = kRing, .width = 24, .height = 24, .keyColour = 0}, TavSampleRing(24, depth));
    for (const TavBytes& program : frames) w.Frame(program);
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
