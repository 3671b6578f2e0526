/*
 * Builds two kinds of TAV stream in memory, one of large ellipses and one of a noise tile placed
 * four times per frame. Both write a header of the same records first, then the frames, and take
 * the bytes once the writer has ended the stream. The random generator starts from a fixed seed,
 * so the same frame count gives the same bytes.
 */
#include "slow_stream.h"

#include <random>
#include <stdexcept>

namespace zamtest {

namespace {

// A frame chunk's payload is read into a 2,048-byte buffer.
constexpr int kFrameProgramBytes = 2048;

// Three bytes per colour, 768 in all. The first byte is the index itself, so no two colours are
// equal; index 40 gives 40, 24 and 215.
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

TavBytes TavWideEllipse(std::mt19937& random)
{
    // Filling an array first fixes which random number goes where; the order in which function
    // arguments are evaluated is not specified.
    int values[4];
    for (int& value : values)
        value = static_cast<int>(random() & 0xFF);
    // Centre, then outline and fill colours.
    return TavEllipseCommand(values[0], values[1], 255, 255, 0, 0, values[2], values[3], 255, 0);
}

}  // namespace

TavBytes TavWideEllipseStream(int frames)
{
    if (frames < 1 || frames > 128)
        throw std::invalid_argument("slow stream: 1..128 frames");
    TavWriter writer;
    writer.Header(TavJoin({TavImageRecord(kSlowStreamSize, kSlowStreamSize, 8, 0), TavFramesRecord(frames),
                           TavDelaysRecord(100), TavPaletteRecord(1, TavSlowPalette())}));
    std::mt19937 random(1);
    // Measured on a command that is then thrown away. It uses up four random numbers, so the first
    // frame starts with the fifth.
    const int perCommand = static_cast<int>(TavWideEllipse(random).size());
    const int ellipses = (kFrameProgramBytes - 2) / perCommand;
    for (int frame = 0; frame < frames; ++frame) {
        std::vector<TavBytes> commands;
        for (int e = 0; e < ellipses; ++e)
            commands.push_back(TavWideEllipse(random));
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
        // Quarters 0 to 3 run left to right, then down. The two low bits of frame + quarter choose
        // the flips, so the four copies in a frame all differ. In frame 3, quarter 1 starts at x =
        // 128 - 3 = 125.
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
