// The range decoder alone, served in windows the way the stream machine serves
// it, raced call by call against its plain form through every set of table
// routines the processor runs. The first two bytes give the object's storage
// size, the rest is the coded data; whatever it holds, every call ends,
// nothing is written past the storage or read past the data, and both forms
// give the same results, bytes, model and causes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tav/tav_range.h"
#include "tav_range_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int storage = (data[0] << 8) | data[1];
    // Exact copies, so that a read or write past either end is caught.
    const std::vector<std::uint8_t> coded(data + 2, data + size);
    static std::uint8_t work2[TavRangeModelBytes], plainWork2[TavRangeModelBytes];
    static TavRangeDecoder decoder, plain;
    const int D = static_cast<int>(coded.size());
    for (TavRangeTables tables : {TavRangeTables::Plain, TavRangeTables::Sse2, TavRangeTables::Avx2}) {
        if (!TavRangeTablesAvailable(tables)) continue;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(storage)), plainPixels(pixels.size());
        TavRangeSetup(decoder, work2, sizeof work2);
        TavRangeSetup(plain, plainWork2, sizeof plainWork2);
        decoder.tables = tables;
        TavRangeReset(decoder);
        TavRangeReset(plain);
        std::vector<std::uint8_t> window;
        TavRangeResult result{}, plainResult{};
        for (;;) {
            TavRangeDecode(decoder, window.data(), static_cast<int>(window.size()), pixels.data(), storage, &result);
            zamtest::TavRangeDecodeReference(plain, window.data(), static_cast<int>(window.size()), plainPixels.data(),
                                             storage, &plainResult);
            if (result.type != plainResult.type || result.offset != plainResult.offset ||
                result.length != plainResult.length || decoder.state.outputCount != plain.state.outputCount ||
                decoder.state.consumed != plain.state.consumed)
                __builtin_trap();
            if (result.type == TavRangeYield) continue;
            if (result.type != TavRangeNeedData || result.offset >= D) break;
            const int served = std::min(result.length, D - result.offset);
            window.assign(coded.begin() + result.offset, coded.begin() + result.offset + served);
        }
        if (decoder.state.outputCount > storage) __builtin_trap();
        // Every failure has its cause.
        if (result.type == TavRangeFailed && decoder.fault == 0) __builtin_trap();
        if (decoder.fault != plain.fault || decoder.faultOffset != plain.faultOffset || pixels != plainPixels ||
            std::memcmp(work2, plainWork2, sizeof work2) != 0 ||
            std::memcmp(decoder.model.order0, plain.model.order0, 258) != 0)
            __builtin_trap();
    }
    return 0;
}
