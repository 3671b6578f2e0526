// Drives the front end the way the viewer's document does: header, init with
// the viewer's buffer sizes, a bounded prepare loop, palette, every frame.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frontend/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so that any read past the end is caught.
    std::vector<std::uint8_t> file(data, data + size);
    static std::uint8_t work1[65536], work2[34000], frame[65536];
    int delays[256];
    int frameCount = 0, width = 0, height = 0, variableDelay = 0, bitsPerPixel = 0, playOnce = 0;
    if (DecodeReadHeader(file.data(), file.size(), &frameCount, &width, &height, &variableDelay,
                         delays, 256, &bitsPerPixel, &playOnce) != 1)
        return 0;
    if (width == 0) width = 256;
    if (height == 0) height = 256;
    DecodeInit(work1, sizeof work1, work2, sizeof work2, width, height);
    int prepared = 0;
    for (int calls = 0; prepared == 0 && calls < 100000; ++calls)
        prepared = DecodePrepare(file.data(), file.size());
    if (prepared <= 0) return 0;
    int paletteKind = 0;
    DecodeGetPalette(&paletteKind);
    for (int i = 0; i < frameCount && i < 256; ++i) {
        std::memset(frame, 0, sizeof frame);
        if (DecodeFrame(file.data(), file.size(), frame, sizeof frame, i) == 0) break;
    }
    return 0;
}
