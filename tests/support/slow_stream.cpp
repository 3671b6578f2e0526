#include "slow_stream.h"

#include <algorithm>
#include <random>
#include <stdexcept>

namespace zamtest {

namespace {

// A frame chunk's payload is read into a 2,048-byte buffer.
constexpr int kFrameProgramBytes = 2048;
// A command's payload is at most 255 bytes: count, colour, pen, then x and y.
constexpr int kPolylineVertices = (255 - 3) / 2;

TavBytes TavSlowPalette()
{
    TavBytes palette;
    for (int i = 0; i < 256; ++i) {
        palette.push_back(static_cast<std::uint8_t>(i));
        palette.push_back(static_cast<std::uint8_t>((i * 7) & 0xFF));
        palette.push_back(static_cast<std::uint8_t>(255 - i));
    }
    return palette;
}

TavBytes TavSlowFrame(int frame, int line, int penWidth)
{
    TavBytes xs, ys;
    for (int v = 0; v < kPolylineVertices; ++v) {
        // From one edge to the other and back, a few pixels further on each time.
        const int along = (v * 37 + line * 53 + frame * 11) % 256;
        xs.push_back(static_cast<std::uint8_t>(v % 2 ? 255 - along : along));
        ys.push_back(static_cast<std::uint8_t>(v % 2 ? along : 255 - (along * 3) % 256));
    }
    return TavPolylineCommand(xs, ys, (frame * 29 + line * 71 + 1) % 256, penWidth);
}

}  // namespace

TavBytes TavThickPolylineStream(int frames, int penWidth, int delayMs)
{
    if (frames < 1 || frames > 128 || penWidth < 1 || penWidth > 255)
        throw std::invalid_argument("slow stream: 1..128 frames, pens 1..255 wide");
    TavWriter writer;
    writer.Header(TavJoin({TavImageRecord(kSlowStreamSize, kSlowStreamSize, 8, 0),
                           TavFramesRecord(frames), TavDelaysRecord(delayMs),
                           TavPaletteRecord(1, TavSlowPalette())}));
    const int perCommand = static_cast<int>(TavSlowFrame(0, 0, penWidth).size());
    const int lines = (kFrameProgramBytes - 2) / perCommand;
    for (int frame = 0; frame < frames; ++frame) {
        std::vector<TavBytes> commands;
        // Narrower pens last, so that the wide strokes below still show.
        for (int line = 0; line < lines; ++line)
            commands.push_back(TavSlowFrame(frame, line, std::max(1, penWidth * (lines - line) / lines)));
        writer.Frame(frame % 256, commands);
    }
    return writer.End().Bytes();
}

TavBytes TavNoiseStream(int frames)
{
    if (frames < 1 || frames > 128)
        throw std::invalid_argument("noise stream: 1..128 frames");
    constexpr int kTile = kSlowStreamSize / 2;
    TavWriter writer;
    writer.Header(TavJoin({TavImageRecord(kSlowStreamSize, kSlowStreamSize, 8, 0), TavFramesRecord(frames),
                           TavDelaysRecord(100), TavPaletteRecord(1, TavSlowPalette())}));
    std::mt19937 random(1);
    TavBytes noise(static_cast<std::size_t>(kTile) * kTile);
    for (std::uint8_t& pixel : noise)
        pixel = static_cast<std::uint8_t>(random() & 0xFF);
    writer.RangeObject({.index = 0, .width = kTile, .height = kTile}, noise);
    for (int frame = 0; frame < frames; ++frame) {
        std::vector<TavBytes> commands;
        for (int quarter = 0; quarter < 4; ++quarter)
            commands.push_back(TavPlaceCommand({.object = 0,
                                                .x = quarter % 2 * kTile - frame % 8,
                                                .y = quarter / 2 * kTile,
                                                .mirrorHorizontal = ((frame + quarter) & 1) != 0,
                                                .flipVertical = ((frame + quarter) & 2) != 0}));
        writer.Frame(frame % 256, commands);
    }
    return writer.End().Bytes();
}

}  // namespace zamtest
