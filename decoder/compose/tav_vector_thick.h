// The thick pen of the line commands drawn as row spans. A thick line is the
// centre line's pixel pattern repeated at every walker position (the centre,
// the walkers on both sides and their filler lines), and its round caps are
// one disc repeated at the ends; a path of one colour may paint them in any
// order and paint a shared end's disc once. Where the spans cannot be proven
// equal to the pixels of the walker lines, the lines are drawn one by one.
#pragma once

#include <cstdint>

// The rows of a round cap of the given radius (a disc drawn by
// TavDrawEllipse), as one run of columns per row relative to the centre;
// spans is false when some row is not one run, or the radius is out of range,
// and the disc is then drawn with TavDrawEllipse.
struct TavDiscRows {
    static constexpr int kMaxRadius = 127;
    int radius = -1;
    bool spans = false;
    std::int16_t left[2 * kMaxRadius + 1];   // empty rows have left > right
    std::int16_t right[2 * kMaxRadius + 1];
};

void TavMakeDiscRows(int radius, TavDiscRows& rows);

// The caps of one path of one colour: the disc rows, made on first use, and
// the last cap drawn, so that a joint's disc is painted once.
struct TavCapState {
    TavDiscRows disc;
    bool any = false;
    int lastX = 0, lastY = 0;
};

// TavDrawLine with its caps drawn through caps. The pixels equal those of
// TavDrawLinePlain.
int TavDrawLineCapped(std::uint8_t* frameBuffer, int width, int height, int x0, int y0, int x1,
                      int y1, int penWidth, std::uint8_t colour, int roundCaps, TavCapState& caps);
