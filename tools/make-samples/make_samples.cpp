// Writes the bundled sample animations into a directory:
//
//   make-samples DIR
//
// creates DIR when it is missing and prints the path of every file written.
// The output is the same on every run.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "zam_v1_writer.h"
#include "zam_v2_writer.h"

namespace {

using namespace zamtest;

// Draws small animations in code and hands them to the version 1 or version 2 writer, which turns
// each into bytes for one output file. Pictures come from per-pixel functions or text art. A Make
// function lists them as entries, some stored only as changes to another entry, and then builds
// frames that place entries by number. Version 1 placements count entries from 0, version 2
// placements count images from 1, so inserting an entry means renumbering the placements after it.
// Pixels follow from constants and arithmetic alone, and main runs the steps in a fixed order.
constexpr double Pi = 3.14159265358979323846;

// Asks `black` once for each pixel, row by row, and sets those that answer true; the others keep
// the state of the blank picture. Sizes are given in blocks of 8 pixels, while `black` sees pixel
// coordinates counted from the top left.
V1Picture Drawn(int blocksWide, int blocksHigh, const std::function<bool(int, int)>& black) {
    V1Picture picture = ZamV1BlankPicture(blocksWide, blocksHigh);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (black(x, y)) picture.set(x, y);
        }
    }
    return picture;
}

// The picture takes its size from the rows; the block counts only cross-check it. A dropped or
// extra row in the 16 x 24 walker therefore ends in an exception, which main reports, rather than
// in a misshapen sample.
V1Picture Art(int blocksWide, int blocksHigh, std::initializer_list<std::string_view> rows) {
    V1Picture picture = ZamV1ArtPicture(rows);
    if (picture.blocksWide != blocksWide || picture.blocksHigh != blocksHigh) {
        throw std::logic_error("art of the wrong size");
    }
    return picture;
}

// A reference entry that turns the entry before it (`from`) into `to`.
V1Entry Becoming(const V1Picture& from, const V1Picture& to) {
    // Only the differences go into the entry, so `from` has to be the picture that the preceding
    // entry yields. Reordering an entry list without adapting these calls would apply the changes
    // to the wrong picture.
    return {.definition = false, .updateFlag = true, .updates = ZamV1DiffUpdates(from, to)};
}

// --- walk.zam: a figure walking on a scrolling ground, two frames ---------

V1File MakeWalk() {
    const V1Picture stride = Art(2, 3, {
        "......###.......",
        ".....#####......",
        ".....######.....",
        ".....#####......",
        "......###.......",
        ".......#........",
        ".....#####......",
        "....#######.....",
        "...##.###.##....",
        "..##..###..##...",
        ".##...###...##..",
        ".#....###....#..",
        "......###.......",
        "......###.......",
        ".....##.##......",
        "....##...##.....",
        "....##....##....",
        "...##.....##....",
        "...##......##...",
        "..##.......##...",
        "..##........##..",
        ".##.........##..",
        ".##.........###.",
        "###.........####",
    });
    const V1Picture passing = Art(2, 3, {
        "......###.......",
        ".....#####......",
        ".....######.....",
        ".....#####......",
        "......###.......",
        ".......#........",
        ".....#####......",
        "....#######.....",
        "....#.###.#.....",
        "....#.###.#.....",
        "....#.###.#.....",
        "....#.###.#.....",
        "......###.......",
        "......###.......",
        "......###.......",
        "......##.#......",
        "......##.#......",
        "......##..#.....",
        "......##..#.....",
        "......##..#.....",
        "......##..#.....",
        "......##..#.....",
        ".....###..##....",
        ".....###..###...",
    });
    // Half a period wider than the frame, so that it can scroll by 4 pixels.
    const V1Picture ground = Drawn(9, 1, [](int x, int y) {
        // A solid line on top, then dashes and dots that repeat every 8 pixels. The strip is 72
        // pixels wide over a 64 pixel frame, so at x = -4 it spans -4 to 67 and still reaches the
        // right edge.
        return y == 0 || (y == 3 && x % 8 < 4) || (y == 6 && x % 8 == 6);
    });
    const V1Picture sun = Drawn(2, 2, [](int x, int y) {
        const double dx = x - 7.5;
        const double dy = y - 7.5;
        const double distance = std::sqrt(dx * dx + dy * dy);
        // Measures the angle in eighths of a full turn, so whole numbers are the directions of the
        // eight rays. A pixel is on a ray when it lies within 0.12 of a whole number: x = 13, y =
        // 8 gives about 0.115 and a distance of 5.5, which is black. The gap between 3.6 and 5.2
        // separates the rays from the disc.
        const double angle = std::atan2(dy, dx) / (Pi / 4);
        const bool onRay = std::fabs(angle - std::round(angle)) < 0.12;
        return distance <= 3.6 || (onRay && distance >= 5.2 && distance <= 7.6);
    });

    V1File file{.widthBlocks = 8, .heightBlocks = 6, .updateNumberBits = 3, .delay = 3, .layerCount = 1};
    file.entries = {{.picture = stride}, Becoming(stride, passing), {.picture = ground}, {.picture = sun}};
    // The ground moves 4 pixels left in the second frame. Going back to 0 looks like another 4
    // pixel step, because the pattern has a period of 8, so the loop has no jump. The walker is 24
    // pixels high and stands at y = 16, which puts its feet directly on the ground strip at y =
    // 40.
    file.frames = {
        {.placements = {{.entry = 0, .x = 22, .y = 16}, {.entry = 2, .y = 40}, {.entry = 3, .x = 46, .y = 2}}},
        {.placements = {{.entry = 1, .x = 22, .y = 16}, {.entry = 2, .x = -4, .y = 40}, {.entry = 3, .x = 46, .y = 2}}},
    };
    return file;
}

// --- layers.zam: a face drawn stroke by stroke and an arrow over stripes ---

V1File MakeLayers() {
    const V1Picture stripes = Drawn(16, 8, [](int x, int y) { return (x + y) % 8 < 2; });
    auto onRing = [](int x, int y) {
        const double dx = x - 15.5;
        const double dy = y - 15.5;
        const double distance = std::sqrt(dx * dx + dy * dy);
        // The centre 15.5 lies between pixels, so the outermost ones, such as x = 0, y = 15, are
        // about 15.51 away. The limit of 15.6 keeps them; 15.5 would shave off the four sides of
        // the ring.
        return distance <= 15.6 && distance >= 13.4;
    };
    // A bar 3 pixels wide and 5 high. The centres used below, 10 and 21, are both 5.5 from the
    // middle of the face at 15.5.
    auto eye = [](int x, int y, int cx) { return std::abs(x - cx) <= 1 && y >= 9 && y <= 13; };
    auto smile = [](int x, int y) {
        const double dx = x - 15.5;
        const double dy = y - 14.0;
        const double distance = std::sqrt(dx * dx + dy * dy);
        // Keeps the lower part of a ring centred at y = 14. The condition on dy cuts it off above
        // y = 18, and in the middle columns the stroke covers y = 22 and 23.
        return dy > 3.0 && distance >= 7.6 && distance <= 9.6;
    };
    // Each of these pictures repeats all strokes of the one before and adds one, so the difference
    // between neighbours is just the new stroke.
    const V1Picture ring = Drawn(4, 4, onRing);
    const V1Picture oneEye = Drawn(4, 4, [&](int x, int y) { return onRing(x, y) || eye(x, y, 10); });
    const V1Picture twoEyes = Drawn(4, 4, [&](int x, int y) {
        return onRing(x, y) || eye(x, y, 10) || eye(x, y, 21);
    });
    const V1Picture face = Drawn(4, 4, [&](int x, int y) {
        return onRing(x, y) || eye(x, y, 10) || eye(x, y, 21) || smile(x, y);
    });
    // An arrow pointing right, outlined, with a mark near its upper edge so
    // that every turn and mirror tells apart.
    auto insideArrow = [](int x, int y) {
        // The bounds test matters for the outline below, which also asks about neighbours beyond
        // the picture. They count as outside, so the tail at x = 0 gets a closed edge.
        if (x < 0 || x > 31 || y < 0 || y > 15) return false;
        const bool shaft = x <= 19 && y >= 4 && y <= 11;
        // The head narrows linearly: at x = 17 the limit is 8, which takes in the full height, and
        // at x = 30 it is about 0.83, which leaves only y = 7 and 8. It overlaps the shaft by
        // three columns, so no outline appears where they join.
        const bool head = x >= 17 && std::fabs(y - 7.5) <= (31.5 - x) * 8.0 / 14.5;
        return shaft || head;
    };
    const V1Picture arrow = Drawn(4, 2, [&](int x, int y) {
        if (!insideArrow(x, y)) return false;
        // A pixel belongs to the outline when at least one of its four direct neighbours is
        // outside the shape. The rest of the arrow stays unset except for the mark.
        const bool edge = !insideArrow(x - 1, y) || !insideArrow(x + 1, y) || !insideArrow(x, y - 1) ||
                          !insideArrow(x, y + 1);
        const bool mark = x >= 3 && x <= 5 && y >= 6 && y <= 7;
        return edge || mark;
    });

    V1File file{.widthBlocks = 16, .heightBlocks = 8, .updateNumberBits = 5, .delay = 2, .layerCount = 3};
    // Entries 2 to 4 each build on the entry directly above, and entry 5 carries no changes at
    // all, so it repeats entry 4. The order is part of the data, and the frames below use the
    // numbers in the margin.
    file.entries = {
        {.picture = stripes},                             // 0
        {.picture = ring},                                // 1
        Becoming(ring, oneEye),                           // 2
        Becoming(oneEye, twoEyes),                        // 3
        Becoming(twoEyes, face),                          // 4
        {.definition = false},                            // 5: the whole face again
        {.picture = arrow},                               // 6
    };
    const V1Placement background{.entry = 0, .layer = 0};
    auto faceAt = [](int entry, int x, int y) { return V1Placement{.entry = entry, .layer = 1, .x = x, .y = y}; };
    auto arrowAt = [](int x, int y) { return V1Placement{.entry = 6, .layer = 2, .x = x, .y = y}; };
    // Works on a copy and overwrites all three flags, so the placement passed in is left as it
    // was. Mind the argument order: vertical, horizontal, rotate.
    auto turned = [](V1Placement p, bool vertical, bool horizontal, bool rotate) {
        p.flipVertical = vertical;
        p.flipHorizontal = horizontal;
        p.rotate = rotate;
        return p;
    };
    // The one placement here that carries an extra value; it is used in the last frame.
    V1Placement marked = arrowAt(8, 24);
    marked.extra = true;
    marked.extraValue = 3;
    // The face enters with 12 columns beyond the left edge and ends at x = 120, where only 8 of
    // its 32 columns are within the 128 pixel frame, so clipping occurs on both sides. In the
    // first four frames the arrow alternates between (84, 24) and (92, 16): a 32 x 16 box at the
    // first and a 16 x 32 box at the second share the centre (100, 32), so a quarter turn leaves
    // it in place.
    file.frames = {
        {.placements = {background, faceAt(1, -12, 16), arrowAt(84, 24)}},
        {.placements = {background, faceAt(2, 8, 12), turned(arrowAt(92, 16), false, false, true)}},
        {.placements = {background, faceAt(3, 28, 20), turned(arrowAt(84, 24), false, true, false)}},
        {.placements = {background, faceAt(4, 48, 12), turned(arrowAt(92, 16), true, true, true)}},
        {.placements = {background, faceAt(4, 68, 20), turned(arrowAt(52, 40), true, false, false)}},
        {.placements = {background, turned(faceAt(5, 88, 12), true, false, false),
                        turned(arrowAt(16, 8), true, true, false)}},
        {.placements = {background, turned(faceAt(5, 104, 20), false, false, true),
                        turned(arrowAt(24, 16), false, true, true)}},
        {.placements = {background, faceAt(5, 120, 16), marked}},
    };
    return file;
}

// --- once.zam: a countdown 3, 2, 1, GO! played once ----------------------

// 5 x 7 glyphs.
const std::vector<std::string_view>& Glyph(char c) {
    // The tables are static because the function returns references to them; they are built on the
    // first call and reused for each pixel after that.
    static const std::vector<std::string_view> one = {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."};
    static const std::vector<std::string_view> two = {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"};
    static const std::vector<std::string_view> three = {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."};
    static const std::vector<std::string_view> g = {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."};
    static const std::vector<std::string_view> o = {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."};
    static const std::vector<std::string_view> bang = {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."};
    switch (c) {
        case '1': return one;
        case '2': return two;
        case '3': return three;
        case 'G': return g;
        case 'O': return o;
        // Not just '!' but any character without a case of its own ends up here.
        default: return bang;
    }
}

// Works backwards from a pixel to the glyph cell that holds it. With "GO!", scale 3, left 2 and
// top 1, the pixel (22, 5) has column 20 and row 1; cells are 18 wide, so it falls in letter 1,
// the O, at glyph column 0, which is black.
V1Picture Lettering(int blocksWide, int blocksHigh, std::string_view text, int scale, int left, int top) {
    return Drawn(blocksWide, blocksHigh, [&](int x, int y) {
        const int column = x - left;
        const int row = (y - top) / scale;
        // Integer division rounds towards zero, so pixels just above or left of the text would
        // otherwise land in row 0 or column 0 and thicken the glyphs. The test also keeps negative
        // numbers away from the unsigned conversions below.
        if (column < 0 || y < top || row >= 7) return false;
        const int cell = 6 * scale;  // five columns and a gap
        const std::size_t index = std::size_t(column / cell);
        const int glyphColumn = (column % cell) / scale;
        if (index >= text.size() || glyphColumn >= 5) return false;
        return Glyph(text[index])[std::size_t(row)][std::size_t(glyphColumn)] == '#';
    });
}

V1File MakeOnce() {
    // A dial that loses a third at every step, clockwise from twelve o'clock.
    auto dial = [](double keptFrom) {
        return Drawn(6, 6, [keptFrom](int x, int y) {
            const double dx = x - 23.5;
            const double dy = y - 23.5;
            const double distance = std::sqrt(dx * dx + dy * dy);
            double turn = std::atan2(dx, -dy) / (2 * Pi);  // 0 at twelve, growing clockwise
            // atan2 returns negative angles for the left half of the dial. Adding a full turn
            // brings them into the range 0.5 to 1, so nine o'clock is about 0.75 and a single
            // comparison with `keptFrom` cuts off the part already elapsed.
            if (turn < 0) turn += 1;
            return distance <= 23.6 && distance >= 20.4 && turn >= keptFrom;
        });
    };
    const V1Picture full = dial(0.0);
    const V1Picture twoThirds = dial(1.0 / 3);
    const V1Picture oneThird = dial(2.0 / 3);
    // At scale 4 a glyph is 20 x 28 pixels, which leaves a margin of 2 on all sides of the 24 x 32
    // picture.
    const V1Picture three = Lettering(3, 4, "3", 4, 2, 2);
    const V1Picture two = Lettering(3, 4, "2", 4, 2, 2);
    const V1Picture one = Lettering(3, 4, "1", 4, 2, 2);
    const V1Picture go = Lettering(7, 3, "GO!", 3, 2, 1);

    V1File file{.widthBlocks = 8, .heightBlocks = 6, .updateNumberBits = 6, .delay = 5, .layerCount = 1,
                .playOnce = true};
    // Three separate runs: the dial, the digits and the closing word. Each run starts with a full
    // picture, because a changed entry can only follow the one it was derived from.
    file.entries = {
        {.picture = full},                 // 0
        Becoming(full, twoThirds),         // 1
        Becoming(twoThirds, oneThird),     // 2
        {.picture = three},                // 3
        Becoming(three, two),              // 4
        Becoming(two, one),                // 5
        {.picture = go},                   // 6
    };
    // Dial and digit advance together, one entry per frame. The dial at x = 8 and the digit at
    // (20, 8) share the centre (32, 24), and so does the wide "GO!" picture at (4, 12).
    file.frames = {
        {.placements = {{.entry = 0, .x = 8}, {.entry = 3, .x = 20, .y = 8}}},
        {.placements = {{.entry = 1, .x = 8}, {.entry = 4, .x = 20, .y = 8}}},
        {.placements = {{.entry = 2, .x = 8}, {.entry = 5, .x = 20, .y = 8}}},
        {.invertFrame = true, .placements = {{.entry = 6, .x = 4, .y = 12}}},
    };
    return file;
}

// --- Version 2: four greys ---------------------------------------------------

V2Picture Shaded(int blocksWide, int blocksHigh, const std::function<int(int, int)>& value) {
    // The cast below does not check the range, so `value` has to return a grey from 0 to 3, as the
    // functions passed in here do.
    V2Picture picture = ZamV2BlankPicture(blocksWide, blocksHigh);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) picture.set(x, y, std::uint8_t(value(x, y)));
    }
    return picture;
}

// Takes doubles so that a centre may lie between pixels, as it does in pictures of even size.
double Distance(double x, double y, double cx, double cy) {
    return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
}

// --- greys.zam: a shaded ball bouncing over four grey bands ----------------

V2File MakeGreys() {
    // Four bands of the four greys over a hatched ground.
    const V2Picture backdrop = Shaded(12, 8, [](int x, int y) {
        // Hatching in stripes 3 pixels wide, from y = 52 down. Above it each band is 24 pixels
        // wide, so x / 24 runs from 0 to 3 across the 96 pixels.
        if (y >= 52) return (x + y) % 6 < 3 ? 3 : 2;
        return x / 24;
    });
    // Rim 3, body 2, highlight 1 towards the upper left; 0 outside the disc,
    // which the outline cover leaves to the bands beneath.
    const V2Picture ball = Shaded(2, 2, [](int x, int y) {
        const double d = Distance(x, y, 7.5, 7.5);
        if (d > 7.7) return 0;
        if (d > 6.2) return 3;
        return Distance(x, y, 5.0, 5.0) < 2.6 ? 1 : 2;
    });
    const V2Picture shadow = Shaded(3, 1, [](int x, int y) {
        const double dx = (x - 11.5) / 11.5;
        const double dy = (y - 3.5) / 3.0;
        // An ellipse: dx and dy are scaled by its half axes, so the edge lies at 1. It fills x = 1
        // to 22 and y = 1 to 6 of the 24 x 8 picture.
        return dx * dx + dy * dy <= 1.0 ? 1 : 0;
    });

    V2File file{.byte4 = 1, .width = 96, .height = 64, .perFrameDelays = true, .layerCount = 3};
    file.entries = {
        ZamV2Definition(backdrop, V2Cover::Rectangle, true),  // 1
        ZamV2Definition(ball, V2Cover::Outline, true),        // 2
        ZamV2Definition(shadow, V2Cover::Outline, true),      // 3
    };
    // Two bounces from left to right: slow at the top, quick on the ground.
    const int heights[8] = {36, 14, 4, 14, 36, 14, 4, 14};
    // Matches `heights` index by index. At y = 36 the 16 pixel ball touches the ground line at 52
    // and gets the shortest delay, 1; at y = 4 it is at its highest and gets the longest, 4.
    const int delays[8] = {1, 2, 4, 2, 1, 2, 4, 2};
    for (int f = 0; f < 8; ++f) {
        // The shadow is 24 pixels wide and the ball 16, so placing it at x - 4 keeps both centred
        // on x + 8. Its height on the ground stays fixed while the ball bounces.
        const int x = 4 + f * 10;
        file.frames.push_back({.placements = {{.image = 2, .layer = 2, .x = x, .y = heights[f]},
                                              {.image = 3, .layer = 1, .x = x - 4, .y = 50},
                                              {.image = 1, .layer = 0}},
                               .delay = delays[f]});
    }
    return file;
}

// --- cover.zam: a card, a ring and a turning arrow over stripes -----------

V2File MakeCover() {
    // Slanted stripes 6 pixels wide that run through the four greys and repeat every 24 pixels
    // along a row.
    const V2Picture stripes = Shaded(16, 4, [](int x, int y) { return (x + 2 * y) / 6 % 4; });
    // A card: a dark border round a blank face with a small sun. Its cover is
    // the whole rectangle, so the blank face hides the stripes.
    const V2Picture card = Shaded(6, 4, [](int x, int y) {
        if (x < 2 || x > 45 || y < 2 || y > 29) return 3;
        const double d = Distance(x, y, 23.5, 15.5);
        if (d <= 5.0) return 2;
        const double angle = std::atan2(y - 15.5, x - 23.5) / (Pi / 4);
        // Same ray test as for the sun in walk.zam, with a slightly wider tolerance. Rays run from
        // 7.0 to 10.5, clear of the disc that ends at 5.0.
        const bool onRay = std::fabs(angle - std::round(angle)) < 0.15;
        return onRay && d >= 7.0 && d <= 10.5 ? 1 : 0;
    });
    // A ring with an outline cover: it hides what it encloses and leaves
    // the corners outside it alone.
    const V2Picture ring = Shaded(4, 4, [](int x, int y) {
        const double d = Distance(x, y, 15.5, 15.5);
        if (d > 15.6) return 0;
        // From the outside in: a dark band, a thin light one from 11.0 to 12.4, then 0. Inside and
        // outside share the value 0, so only the cover tells them apart.
        return d >= 12.4 ? 3 : d >= 11.0 ? 1 : 0;
    });
    // An arrow pointing right with a mark near its upper edge, so that every
    // turn and mirror tells apart.
    auto insideArrow = [](int x, int y) {
        // Needed for the neighbour tests below, which reach one pixel past the picture on each
        // side.
        if (x < 0 || x > 31 || y < 0 || y > 15) return false;
        const bool shaft = x <= 19 && y >= 4 && y <= 11;
        const bool head = x >= 17 && std::fabs(y - 7.5) <= (31.5 - x) * 8.0 / 14.5;
        return shaft || head;
    };
    const V2Picture arrow = Shaded(4, 2, [&](int x, int y) {
        if (!insideArrow(x, y)) return 0;
        const bool edge = !insideArrow(x - 1, y) || !insideArrow(x + 1, y) || !insideArrow(x, y - 1) ||
                          !insideArrow(x, y + 1);
        // The outline is decided first, then the mark; what remains is filled with grey 1, unlike
        // the hollow arrow of layers.zam. The mark starts at y = 5, directly under the outline of
        // the shaft at y = 4.
        if (edge) return 3;
        return x >= 3 && x <= 5 && y >= 5 && y <= 6 ? 3 : 1;
    });
    // A tag whose cover carries a value byte (the rectangle covers).
    V2Entry tag = ZamV2Definition(Shaded(2, 1, [](int x, int y) {
        // A one pixel frame of grey 2 around a checker pattern whose cells are 2 pixels wide and 1
        // high.
        return x == 0 || x == 15 || y == 0 || y == 7 ? 2 : (x / 2 + y) % 2 ? 1 : 0;
    }), V2Cover::Value);
    // Has to be set before the entry list below is built, since the list takes a copy of `tag`.
    tag.coverValue = 7;

    V2File file{.byte4 = 1, .width = 128, .height = 96, .delay = 3, .layerCount = 3};
    file.entries = {
        ZamV2Definition(stripes, V2Cover::Rectangle, true),  // 1
        ZamV2Definition(card, V2Cover::Rectangle, true),     // 2
        ZamV2Definition(ring, V2Cover::Outline, true),       // 3
        ZamV2Definition(arrow, V2Cover::Outline, true),      // 4
        tag,                                                 // 5
    };
    struct Turn {
        bool rotate, flipHorizontal, flipVertical;
    };
    // All eight combinations of the three flags, one per frame. The fields are ordered rotate,
    // horizontal, vertical.
    const Turn turns[8] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true},
                           {false, false, true},  {false, true, true},  {true, true, false}, {true, false, true}};
    for (int f = 0; f < 8; ++f) {
        // Only the last frame is inverted, and the background alternates between 2 and 1. The
        // stripes fill rows 64 to 95 only, so the upper part of the frame has no picture behind
        // the others.
        V2Frame frame{.invertFrame = f == 7, .background = f % 2 ? 1 : 2};
        // Three pictures start partly outside the frame: the card shows 8 of its 48 columns, the
        // ring 12 of its 32 rows, and the tag the lower half of its 8 rows. The tag is fully
        // inside from f = 4, where its y reaches 0.
        frame.placements = {
            {.image = 4, .layer = 2, .x = 88, .y = 8 + 2 * f, .flipHorizontal = turns[f].flipHorizontal,
             .flipVertical = turns[f].flipVertical, .rotate = turns[f].rotate},
            {.image = 1, .layer = 0, .y = 64},
            // The card slides in from beyond the left edge, the ring rises
            // from below the bottom one.
            {.image = 2, .layer = 1, .x = -40 + 12 * f, .y = 40},
            {.image = 3, .layer = 1, .x = 60, .y = 84 - 8 * f},
            {.image = 5, .layer = 2, .x = 100 - 4 * f, .y = -4 + f, .extra1 = 100},
        };
        file.frames.push_back(frame);
    }
    return file;
}

// --- patches.zam: a face that blinks, smiles and waves goodbye, once -------

V2Picture Glyphs(int blocksWide, int blocksHigh, std::string_view text, int value) {
    // 5 x 7 capitals.
    auto glyph = [](char c) -> std::vector<std::string_view> {
        switch (c) {
            case 'B': return {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."};
            case 'Y': return {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."};
            case 'E': return {"#####", "#....", "#....", "####.", "#....", "#....", "#####"};
            default: return {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."};
        }
    };
    return Shaded(blocksWide, blocksHigh, [&](int x, int y) {
        // One empty column on the left, then cells of five columns and a gap. For "BYE" the pixel
        // (8, 2) gives column 7, so letter 1, the Y, at glyph column 1, which is set.
        const int column = x - 1;
        const int row = y;
        // The test for a negative column must come before the indexing: -1 / 6 is 0 and -1 % 6 is
        // -1, which would pass the later checks and turn into a huge unsigned index.
        if (column < 0 || row >= 7) return 0;
        const std::size_t index = std::size_t(column / 6);
        if (index >= text.size() || column % 6 >= 5) return 0;
        return glyph(text[index])[std::size_t(row)][std::size_t(column % 6)] == '#' ? value : 0;
    });
}

V2File MakePatches() {
    enum Eyes { Open, Closed };
    enum Mouth { Straight, Smile };
    // Each pixel runs through the tests from the outside in and the first match wins, so eyes and
    // mouth take precedence over the shading. The four faces differ only in eyes and mouth, which
    // keeps the changes between them small.
    auto face = [](Eyes eyes, Mouth mouth) {
        return Shaded(4, 4, [=](int x, int y) {
            const double d = Distance(x, y, 15.5, 15.5);
            if (d > 15.4) return 0;
            if (d > 13.6) return 3;
            for (double cx : {10.5, 20.5}) {
                const bool eye = eyes == Open ? Distance(x, y, cx, 11.5) <= 2.3 : std::fabs(x - cx) <= 2.5 && y == 11;
                if (eye) return 3;
            }
            if (mouth == Straight && y == 22 && x >= 11 && x <= 20) return 3;
            if (mouth == Smile) {
                const double m = Distance(x, y, 15.5, 15.0);
                if (y > 18 && m >= 6.6 && m <= 8.2) return 3;
            }
            // A darker band between 11.5 and 13.6, just inside the rim, gives the face some
            // roundness.
            return d > 11.5 ? 2 : 1;
        });
    };
    const V2Picture neutral = face(Open, Straight);
    const V2Picture blink = face(Closed, Straight);
    const V2Picture blinkSmile = face(Closed, Smile);
    const V2Picture smile = face(Open, Smile);
    const V2Picture bye = Glyphs(3, 1, "BYE", 3);

    V2File file{.byte4 = 1, .width = 64, .height = 48, .delay = 4, .layerCount = 2, .playOnce = true};
    // Here a changed entry names its base by number, and the picture passed as its starting point
    // must be the one that this number yields. Entry 4 therefore rests on a chain through 3 and 2
    // back to 1, and entry 5 refers to 4 without changes.
    file.entries = {
        ZamV2Definition(neutral, V2Cover::Outline, true),        // 1
        ZamV2Becoming(1, neutral, blink, true),                  // 2: eyes shut
        ZamV2Becoming(2, blink, blinkSmile),                     // 3: then a smile
        ZamV2Becoming(3, blinkSmile, smile, true),               // 4: then eyes open
        {.reference = true, .refNumber = 4},                     // 5: the same again
        ZamV2Definition(bye, V2Cover::Outline),                  // 6
    };
    auto faceFrame = [](int image, int background) {
        return V2Frame{.background = background, .placements = {{.image = image, .layer = 1, .x = 16, .y = 4}}};
    };
    file.frames = {faceFrame(1, 1), faceFrame(2, 1), faceFrame(1, 1), faceFrame(3, 1), faceFrame(4, 2),
                   faceFrame(5, 2)};
    // The text is added before the frame is copied, so the inverted seventh frame shows it too. It
    // sits at y = 38, below the face, which ends at row 35.
    file.frames.back().placements.push_back({.image = 6, .layer = 1, .x = 14, .y = 38});
    V2Frame last = file.frames.back();
    last.invertFrame = true;
    file.frames.push_back(last);
    return file;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing before the test flushes the buffer, so a write that fails only at that point is
    // still noticed. A file that could not be opened is caught by the same test, and the path is
    // printed only after success.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
    std::cout << path.string() << '\n';
}

// The type of the file picks the overload and with it the writer. The bytes are complete before
// the output is opened, so an exception while building them leaves an existing file untouched.
void WriteSample(const std::filesystem::path& path, const V1File& file) {
    WriteBytes(path, ZamV1Write(file));
}

void WriteSample(const std::filesystem::path& path, const V2File& file) {
    WriteBytes(path, ZamV2Write(file));
}

}  // namespace

// Declared outside the unnamed namespace because its definition is in another source file; inside,
// the name would be local to this one.
void WriteTavSamples(const std::filesystem::path& dir);  // tav_samples.cpp

// Returns 2 for wrong usage, which includes --help, 1 when an exception stops the run and 0 on
// success. The samples are written one after another, so after a failure the earlier ones remain
// on disk.
int main(int argc, char** argv) {
    if (argc != 2 || std::string_view(argv[1]) == "--help") {
        std::cerr << "usage: make-samples DIR\n";
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        // Also creates missing parent directories and accepts one that already exists. It has to
        // come first, as opening an output file does not create its directory.
        std::filesystem::create_directories(dir);
        WriteSample(dir / "walk.zam", MakeWalk());
        WriteSample(dir / "layers.zam", MakeLayers());
        WriteSample(dir / "once.zam", MakeOnce());
        WriteSample(dir / "greys.zam", MakeGreys());
        WriteSample(dir / "cover.zam", MakeCover());
        WriteSample(dir / "patches.zam", MakePatches());
        WriteTavSamples(dir);
    } catch (const std::exception& e) {
        std::cerr << "make-samples: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
