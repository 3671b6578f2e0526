// Valid "TAV" streams that load one drawing path to the full, for the
// benchmarks and for the tests that compare a fast path with its plain form.
#pragma once

#include <cstdint>
#include <vector>

namespace zamtest {

// 256 x 256 at depth 8, 128 frames of 8 polylines of 125 random vertices
// each, every one drawn with the widest pen (255) and round caps. About
// 262 KB; the same seed gives the same stream.
std::vector<std::uint8_t> TavThickPolylineStream(unsigned seed = 1, int frames = 128);

}  // namespace zamtest
