// The inflater's fast loops against its per-symbol path on any bytes: as a
// plain zlib stream, as raw deflate data and as PNG data through the ring,
// in the same pieces with the same targets; any difference in stop, fault,
// count, bytes or unread input traps. The first byte chooses the variant
// and the pieces, the second the room or the ring's reads.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tav_inflate_lockstep.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const TavInflateVariant variants[] = {TavInflateVariant::Zlib, TavInflateVariant::Raw, TavInflateVariant::Png};
    const TavInflateVariant variant = variants[data[0] % 3];
    const std::vector<std::size_t> pieces = {1u + data[0] / 3 % 8 * 130, 1u + data[0] / 24 % 11};
    const std::uint32_t room = 1u + data[1] * 257u;
    const std::uint32_t take = 1u + data[1] * 19u;
    static zamtest::InflateLockstep lockstep;
    if (zamtest::InflateLockstepRun(lockstep, variant, data + 2, size - 2, room, pieces, take) != -1) __builtin_trap();
    return 0;
}
