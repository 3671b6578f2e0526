// The range decoder's fast arithmetic against its plain form, through every
// set of table routines the processor runs. The input drives one table
// through counts (a byte per slot, so skewed inputs halve it often); after
// each count the table must match plain counting and every target must find
// the slot bisection finds. Pairs of a range (17 bits, at
// most 65,536) and a total (1..257) taken from the same bytes must divide
// exactly.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tav/tav_range.h"
#include "tav_range_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (TavRangeTables tables : {TavRangeTables::Plain, TavRangeTables::Sse2, TavRangeTables::Avx2}) {
        if (!TavRangeTablesAvailable(tables)) continue;
        std::uint8_t fast[TavRangeTableBytes] = {}, plain[TavRangeTableBytes] = {};
        fast[257] = plain[257] = 1;
        for (std::size_t i = 0; i < size; ++i) {
            TavRangeCount(tables, fast, data[i]);
            zamtest::TavRangeCountReference(plain, data[i]);
            if (std::memcmp(fast, plain, 258) != 0) __builtin_trap();
            for (std::uint32_t target = 0; target < fast[256]; ++target)
                if (TavRangeFind(tables, fast, target) != zamtest::TavRangeFindReference(plain, target))
                    __builtin_trap();
        }
    }
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
        const std::uint32_t range = ((data[i] & 1u) << 16 | data[i + 1] << 8 | data[i + 2]);
        const std::uint32_t total = 1 + (data[i] >> 1) % TavRangeMaxTotal;
        if (range > 65536) continue;
        if (TavRangeDivide(range, total) != zamtest::TavRangeDivideReference(range, total)) __builtin_trap();
    }
    return 0;
}
