// The inflater on any bytes: as a coding-1 image after a tables chunk (the
// first byte chooses the piece size, the next two the tables' length), and
// as PNG data through the ring; every piece a copy of exactly its bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tav/tav_inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t piece = 1 + data[0] % 64 * 16;
    std::size_t tables = static_cast<std::size_t>(data[1] << 8 | data[2]);
    const int room = (data[0] | 1) * 257 % 65536;
    data += 3;
    size -= 3;
    if (tables > size) tables = size;
    static TavDeflateState deflate;
    {
        std::vector<std::uint8_t> payload(data, data + tables);
        TavLoadSharedCodes(deflate, payload.data(), static_cast<int>(payload.size()));
    }
    static std::uint8_t out[65536];
    TavInflateJob job{nullptr, 0, out, room, 0};
    int result = TavInflateMoreInput;
    for (std::size_t at = tables; at < size && result == TavInflateMoreInput; at += piece) {
        std::vector<std::uint8_t> bytes(data + at, data + (size - at < piece ? size : at + piece));
        job.input = bytes.data();
        job.inputLength = static_cast<int>(bytes.size());
        result = TavInflateImage(deflate, &job);
        // Every failure has its cause.
        if (result == TavInflateFailed && deflate.inflater.fault == 0) __builtin_trap();
        job.continuing = 1;
    }

    static TavInflater ring;
    static std::uint8_t window[TavInflateRingBytes];
    TavInflaterStart(ring, TavInflateVariant::Png, window, TavInflateRingBytes);
    std::uint32_t taken = 0;
    for (std::size_t at = tables; at < size; at += piece) {
        std::vector<std::uint8_t> bytes(data + at, data + (size - at < piece ? size : at + piece));
        TavInflaterFeed(ring, bytes.data(), static_cast<int>(bytes.size()));
        TavInflateStop stop;
        while ((stop = TavInflaterRun(ring, taken + 1000, ~0u)) == TavInflateStop::Reached) taken = ring.total;
        if (stop != TavInflateStop::NeedInput) break;
    }
    return 0;
}
