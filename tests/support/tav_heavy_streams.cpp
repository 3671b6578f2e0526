/*
 * Builds the stream from a single generator's draws in a fixed order, so adding or moving one draw
 * changes all the random bytes after it.
 */
#include "tav_heavy_streams.h"

#include <random>

#include "tav_writer.h"

namespace zamtest {

std::vector<std::uint8_t> TavThickPolylineStream(unsigned seed, int frames) {
    std::mt19937 rng(seed);
    TavWriter w;
    w.Header(TavJoin({TavImageRecord(256, 256, 8, 0), TavFramesRecord(frames), TavDelaysRecord(100)}));
    for (int f = 0; f < frames; ++f) {
        std::vector<TavBytes> commands;
        for (int p = 0; p < 8; ++p) {
            TavBytes xs(125), ys(125);
            for (auto& x : xs) x = static_cast<std::uint8_t>(rng());
            for (auto& y : ys) y = static_cast<std::uint8_t>(rng());
            // Just one argument draws from rng, so the unspecified evaluation order of arguments
            // cannot change the stream.
            commands.push_back(TavPolylineCommand(xs, ys, static_cast<int>(rng() & 0xFF), 255));
        }
        w.Frame(static_cast<int>(rng() & 0xFF), commands);
    }
    return w.End().Bytes();
}

}  // namespace zamtest
