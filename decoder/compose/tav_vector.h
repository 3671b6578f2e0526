// Vector drawing of "TAV" frames: thick lines, ellipses and arcs, rectangles,
// polygons, polylines, and the covering fills used for wipes.
//
// Every routine draws into a frame buffer of H rows, top row first. All but
// TavFillOutsideRect work at depth 8 (W bytes a row); TavFillOutsideRect works
// at the stream depth (W x depth / 8 bytes a row, W x depth a multiple of 8).
// Pixels are clipped one by one: only 0 <= X < W, 0 <= Y < H is ever written,
// so the buffer needs W x H x depth / 8 bytes and nothing outside it is touched,
// whatever the operands. Operands from a frame's commands are bytes; the
// routines take ints because lines of thick pens reach outside 0..255.
#pragma once

#include <cstdint>

#include "compose/tav_placement.h"

// One-pixel Bresenham line from (x0, y0) to (x1, y1); a single point when the
// ends coincide. Returns 0.
int TavPlotLine(std::uint8_t* frameBuffer, int width, int height, int x0, int y0, int x1, int y1,
                std::uint8_t colour);

// Command 1: a line of penWidth pixels, round caps when roundCaps is 1 (never
// at width 2). Draws nothing for coincident ends (returns 0) or width 0
// (returns 1); 0 otherwise.
int TavDrawLine(std::uint8_t* frameBuffer, int width, int height, int x0, int y0, int x1, int y1,
                int penWidth, std::uint8_t colour, int roundCaps);

// The same pixels drawn walker line by walker line and disc by disc: the
// plain form the span form of TavDrawLine is checked against.
int TavDrawLinePlain(std::uint8_t* frameBuffer, int width, int height, int x0, int y0, int x1,
                     int y1, int penWidth, std::uint8_t colour, int roundCaps);

// Command 2: the ellipse of radii radiusX, radiusY around (centreX, centreY),
// or its arc from startAngle to endAngle (1/256 turn, 0 to the right, 64
// down; 0 and 0 is the whole ellipse, an arc is never filled). The outline has
// penWidth pixels; the inside is filled with fillColour unless outlineOnly is
// non-zero. Returns 0.
int TavDrawEllipse(std::uint8_t* frameBuffer, int width, int height, int centreX, int centreY,
                   int radiusX, int radiusY, int startAngle, int endAngle, int penWidth,
                   std::uint8_t outlineColour, std::uint8_t fillColour, int outlineOnly);

// One pen stroke of an ellipse: at each of the four points (centre +- offset)
// whose angle lies in startAngle..endAngle, length pixels toward the centre,
// in x when horizontal is 1, in y otherwise.
void TavEllipsePen(std::uint8_t* frameBuffer, int width, int height, int centreX, int centreY,
                   int offsetX, int offsetY, int startAngle, int endAngle, int length,
                   std::uint8_t colour, int horizontal);

// Command 3: the rectangle with corners (x0, y0), (x1, y1), edges included,
// filled unless outlineOnly is non-zero, then its four edges with round caps.
// Returns 0.
int TavDrawRectangle(std::uint8_t* frameBuffer, int width, int height, int x0, int y0, int x1,
                     int y1, int penWidth, std::uint8_t outlineColour, std::uint8_t fillColour,
                     int outlineOnly);

// Command 4: the closed polygon of count vertices (xs[i], ys[i]), filled by
// the even-odd rule unless outlineOnly is non-zero, then its edges with round
// caps. Returns 0.
int TavDrawPolygon(std::uint8_t* frameBuffer, int width, int height, int count,
                   const std::uint8_t* xs, const std::uint8_t* ys, int penWidth,
                   std::uint8_t outlineColour, std::uint8_t fillColour, int outlineOnly);

// Command 5: the open path through count vertices, edges with round caps.
// Returns 0.
int TavDrawPolyline(std::uint8_t* frameBuffer, int width, int height, int count,
                    const std::uint8_t* xs, const std::uint8_t* ys, int penWidth,
                    std::uint8_t colour);

// Command 17: every pixel strictly left of the directed line (x0, y0) to
// (x1, y1) as seen on the screen. Returns 0.
int TavFillHalfPlane(std::uint8_t* frameBuffer, int width, int height, int x0, int y0, int x1,
                     int y1, std::uint8_t colour);

// Command 18: every pixel outside the ellipse's strict interior. Returns 0.
int TavFillOutsideEllipse(std::uint8_t* frameBuffer, int width, int height, int centreX,
                          int centreY, int radiusX, int radiusY, std::uint8_t colour);

// Command 19 (every depth): every pixel outside rect, whose edges stay
// untouched, with colour spread to a fill byte of the depth. Edges are put in
// order and limited to the frame; a rectangle without width or height there
// paints nothing. Returns 0.
int TavFillOutsideRect(std::uint8_t* frameBuffer, int width, int height, const TavRect& rect,
                       std::uint8_t colour, int depth);
