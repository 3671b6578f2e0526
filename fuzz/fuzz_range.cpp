// The range decoder alone, served in windows the way the stream machine serves
// it. The first two bytes give the object's storage size, the rest is the
// coded data; whatever it holds, every call ends and nothing is written past
// the storage or read past the data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tav/tav_range.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int storage = (data[0] << 8) | data[1];
    // Exact copies, so that a read or write past either end is caught.
    const std::vector<std::uint8_t> coded(data + 2, data + size);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(storage));
    static std::uint8_t work2[TavRangeModelBytes];
    static TavRangeDecoder decoder;
    TavRangeSetup(decoder, work2, sizeof work2);
    TavRangeReset(decoder);
    std::vector<std::uint8_t> window;
    TavRangeResult result{};
    const int D = static_cast<int>(coded.size());
    for (;;) {
        TavRangeDecode(decoder, window.data(), static_cast<int>(window.size()), pixels.data(), storage, &result);
        if (result.type == TavRangeYield) continue;
        if (result.type != TavRangeNeedData || result.offset >= D) break;
        const int served = std::min(result.length, D - result.offset);
        window.assign(coded.begin() + result.offset, coded.begin() + result.offset + served);
    }
    if (decoder.state.outputCount > storage) __builtin_trap();
    // Every failure has its cause.
    if (result.type == TavRangeFailed && decoder.fault == 0) __builtin_trap();
    return 0;
}
