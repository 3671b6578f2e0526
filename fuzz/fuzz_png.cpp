// The PNG-style decoder on any bytes, through the memory host that serves its
// requests from a copy of exactly the input (so that any read past it is
// caught), appends its rows to bounded storage and follows every resume.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tav/tav_png.h"
#include "tav_png_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> file(data, data + size);
    static std::uint8_t window[TavPngWindowBytes];
    static std::uint8_t pixels[256 * 256 * 4];
    static TavPngDecoder png;  // no diagnostics
    TavPngSetWindow(png, window, sizeof window);
    TavPngMemoryHost host;
    host.data = file.data();
    host.served = file.size();
    host.rows = pixels;
    host.rowRoom = sizeof pixels;
    TavPngRunFromMemory(png, host);
    return 0;
}
