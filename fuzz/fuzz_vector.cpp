// The thick pen's spans against its walker lines: the input is a frame size
// and a run of lines and paths; every one is drawn both ways and the frames
// must be equal byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "compose/tav_vector.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int width = 1 + data[0], height = 1 + data[1];
    std::vector<std::uint8_t> fast(static_cast<std::size_t>(width) * height, 0);
    std::vector<std::uint8_t> plain(fast);
    std::size_t at = 2;
    while (at + 8 <= size) {
        const std::uint8_t* op = data + at;
        const int pen = op[4], caps = op[5] % 3;
        const std::uint8_t colour = op[6];
        if (op[7] & 1) {
            // A path of up to 8 vertices from the bytes that follow.
            const int n = 1 + (op[7] >> 5);
            at += 8;
            if (at + 2 * n > size) break;
            const std::uint8_t* xs = data + at;
            const std::uint8_t* ys = data + at + n;
            TavDrawPolyline(fast.data(), width, height, n, xs, ys, pen, colour);
            for (int i = 1; i < n; ++i)
                TavDrawLinePlain(plain.data(), width, height, xs[i - 1], ys[i - 1], xs[i], ys[i], pen, colour, 1);
            at += 2 * n;
        } else {
            // One line, its ends reaching 32 pixels beyond the frame's first row and column.
            const int x0 = op[0] - 32, y0 = op[1] - 32, x1 = op[2] - 32, y1 = op[3] - 32;
            if (TavDrawLine(fast.data(), width, height, x0, y0, x1, y1, pen, colour, caps) !=
                TavDrawLinePlain(plain.data(), width, height, x0, y0, x1, y1, pen, colour, caps))
                __builtin_trap();
            at += 8;
        }
        if (std::memcmp(fast.data(), plain.data(), fast.size()) != 0) __builtin_trap();
    }
    return 0;
}
