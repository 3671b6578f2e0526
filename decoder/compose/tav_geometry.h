// Where a placed object lands: its destination box (bounds) and the part of
// it inside the frame and the private clip rectangle (clip), the anchor of a
// rotated object, the inverse scale factors and the inside test.
//
// The destination-to-source mapping every blit and mask routine follows, for
// a frame pixel (X, Y) with dx = X - x, dy = Y - y from the anchor (x, y),
// C = TavCosQ14[angle], S = TavSinQ14[angle] and the inverse scale factors
// fx, fy (Q8):
//   plain               u = dx                          v = dy
//   scaled              u = (dx * fx) >> 8              v = (dy * fy) >> 8
//   rotated             u = (C dx + S dy + 8192) >> 14  v = (C dy - S dx + 8192) >> 14
//   rotated and scaled  u = (fx (C dx + S dy + 8192)) >> 22, v likewise with fy
// (arithmetic shifts), drawn only when 0 <= u < w and 0 <= v < h; then a
// horizontal mirror takes u to w - 1 - u and a vertical flip v to h - 1 - v.
#pragma once

#include <cstdint>

#include "compose/tav_placement.h"
#include "tav/tav_records.h"

// round(16384 sin(2 pi i / 256)) and round(16384 cos(2 pi i / 256)).
extern const std::int16_t TavSinQ14[256];
extern const std::int16_t TavCosQ14[256];

// Inverse scale factor in Q8 (256 = 1): 256 for modes 0 and 3 and for a scale
// byte of 0; 65536 / s for mode 1; s for mode 2.
int TavInverseScaleX(const TavPlacement* placement);
int TavInverseScaleY(const TavPlacement* placement);

// Computes bounds (the unclipped box, when bounds is not null) and clip (the
// box clamped to the W x H frame and narrowed by the private clip rectangle),
// and moves the placement's x, y to the anchor of a rotated object. 1 when
// nothing is to be drawn (an empty object, or a box wholly outside the private
// clip rectangle; clip is then still written), 0 otherwise. A clip one column
// wide or one row high is the caller's to skip.
int TavPlaceGeometry(int width, int height, TavPlacement* placement, TavRect* clip,
                     TavRect* bounds, const TavObject* object);

// Whether frame pixel (X, Y) lies within the placed object's shape (depth 1,
// depth 2: any non-zero pixel is set): -1 when it maps outside the object, 1
// when the object has set pixels on both sides of it along its source row and
// its source column, 0 otherwise. Rotation and scaling round separately here.
int TavInsideTest1(const TavPlacement* placement, const TavObject* object, int X, int Y);
int TavInsideTest2(const TavPlacement* placement, const TavObject* object, int X, int Y);
