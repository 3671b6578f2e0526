// The decoder's packed-sample unpacking against its plain form: the input
// gives the depth, the sample count and the packed bytes; both forms must
// write the same bytes and nothing past the last sample.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tav/tav_png_unpack.h"
#include "tav_png_unpack_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int depth = 1 << (data[0] % 3);
    const int samples = ((data[1] << 8 | data[2]) % 1025);
    const std::size_t bytes = static_cast<std::size_t>(samples * depth + 7) / 8;
    if (size - 3 < bytes) return 0;
    // A buffer of exactly the bytes that hold the samples, so that the
    // sanitizer sees any read past them.
    const std::vector<std::uint8_t> packed(data + 3, data + 3 + bytes);
    std::vector<std::uint8_t> fast(static_cast<std::size_t>(samples) + 8, 0xA5), plain(fast);
    TavPngUnpackBits(packed.data(), samples, depth, fast.data());
    TavPngUnpackBitsReference(packed.data(), samples, depth, plain.data());
    if (std::memcmp(fast.data(), plain.data(), fast.size()) != 0) __builtin_trap();
    return 0;
}
