/*
 * Builds whole animation files from a seed, in two ZAM formats and in TAV at depths of 1, 2, 4 and
 * 8. RandomStream seeds one Dice and hands it by reference to the generator for the kind. That
 * generator draws the general settings, then pictures or objects, then frames that refer to them
 * by number, and a writer turns the result into bytes. All draws come from that one engine, so
 * adding, dropping or moving a draw changes what follows it for a given seed.
 */
#include "random_streams.h"

#include <algorithm>
#include <random>

#include "tav_writer.h"
#include "zam_v1_writer.h"
#include "zam_v2_writer.h"

namespace zamtest {
namespace {

// std::mt19937 gives the same numbers everywhere, but the standard leaves the method of
// uniform_int_distribution to the library, so a seed may give another stream under another
// standard library.
class Dice {
public:
    explicit Dice(unsigned seed) : rng_(seed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(int percent) { return Int(1, 100) <= percent; }

private:
    std::mt19937 rng_;
};

std::vector<std::uint8_t> RandomZamV1(Dice& dice) {
    V1File f;
    f.widthBlocks = dice.Int(1, 31);
    f.heightBlocks = dice.Int(1, 15);
    f.invertAll = dice.Chance(20);
    f.delay = dice.Int(0, 15);
    f.layerCount = dice.Chance(50) ? 1 : dice.Int(2, 7);
    f.playOnce = dice.Chance(30);
    const int images = dice.Int(1, 12);
    for (int i = 0; i < images; ++i) {
        V1Entry e;
        int wide = dice.Int(1, 8), high = dice.Int(1, 8);
        e.picture = ZamV1BlankPicture(wide, high);
        // 0, 25, 50, 75 or 100 percent, so blank and fully set pictures can occur too.
        const int density = dice.Int(0, 4) * 25;
        for (auto& px : e.picture.pixels) px = dice.Chance(density) ? 1 : 0;
        f.entries.push_back(std::move(e));
    }
    for (int n = dice.Int(1, 16); n > 0; --n) {
        V1Frame frame;
        frame.invertFrame = dice.Chance(15);
        // Each entry is placed at most once in a frame, in entry order; when none is chosen the
        // frame stays without placements.
        for (int e = 0; e < images; ++e) {
            if (!dice.Chance(50)) continue;
            V1Placement p;
            p.entry = e;
            p.layer = f.layerCount == 1 ? 0 : dice.Int(0, f.layerCount - 1);
            // From 16 pixels left of the canvas up to its right edge, but at most 127: a width of
            // 4 blocks allows -16 to 32, one of 31 blocks (248 pixels) -16 to 127.
            p.x = dice.Int(-16, std::min(127, f.widthBlocks * 8));
            p.y = dice.Int(-16, std::min(63, f.heightBlocks * 8));
            p.flipVertical = dice.Chance(30);
            p.flipHorizontal = dice.Chance(30);
            p.rotate = dice.Chance(30);
            frame.placements.push_back(p);
        }
        f.frames.push_back(std::move(frame));
    }
    return ZamV1Write(f);
}

std::vector<std::uint8_t> RandomZamV2(Dice& dice) {
    V2File f;
    f.width = 8 * dice.Int(1, 32);
    f.height = 8 * dice.Int(1, 32);
    f.delay = dice.Int(0, 20);
    f.perFrameDelays = dice.Chance(50);
    f.layerCount = dice.Int(1, 4);
    f.playOnce = dice.Chance(30);
    const int images = dice.Int(1, 8);
    std::vector<V2Picture> pictures;
    for (int i = 0; i < images; ++i) {
        if (i > 0 && dice.Chance(30)) {
            // A reference that patches an earlier picture.
            const int ref = dice.Int(1, i);
            // ref counts from 1, so for the fourth image (i = 3) it is 1 to 3 and picks
            // pictures[0] to pictures[2]. Only the copy is changed, since the entry is built from
            // both the old and the new picture.
            V2Picture to = pictures[ref - 1];
            for (auto& px : to.pixels)
                if (dice.Chance(10)) px = static_cast<std::uint8_t>(dice.Int(0, 3));
            f.entries.push_back(ZamV2Becoming(ref, pictures[ref - 1], to));
            // The patched result is kept, so a later reference can build on it and pictures holds
            // exactly i items at the start of each round.
            pictures.push_back(to);
            continue;
        }
        V2Picture p = ZamV2BlankPicture(dice.Int(1, 6), dice.Int(1, 6),
                                        static_cast<std::uint8_t>(dice.Int(0, 3)));
        const int density = dice.Int(0, 3) * 30;
        for (auto& px : p.pixels)
            if (dice.Chance(density)) px = static_cast<std::uint8_t>(dice.Int(0, 3));
        const V2Cover cover = static_cast<V2Cover>(dice.Int(0, 1));
        // Must come before the next line, which moves p away.
        f.entries.push_back(ZamV2Definition(p, cover));
        pictures.push_back(std::move(p));
    }
    for (int n = dice.Int(1, 12); n > 0; --n) {
        V2Frame frame;
        frame.invertFrame = dice.Chance(15);
        if (dice.Chance(50)) frame.background = dice.Int(0, 255);
        frame.delay = dice.Int(0, 30);
        for (int k = dice.Int(0, 6); k > 0; --k) {
            V2Placement p;
            // Counts from 1 like ref; unlike in RandomZamV1, one image may come several times in a
            // frame.
            p.image = dice.Int(1, images);
            p.layer = dice.Int(0, f.layerCount - 1);
            p.x = dice.Int(-32, std::min(255, f.width));
            p.y = dice.Int(-32, std::min(255, f.height));
            p.flipHorizontal = dice.Chance(30);
            p.flipVertical = dice.Chance(30);
            p.rotate = dice.Chance(30);
            frame.placements.push_back(p);
        }
        f.frames.push_back(std::move(frame));
    }
    return ZamV2Write(f);
}

TavBytes RandomPixels(Dice& dice, int width, int height, int depth) {
    // The size leaves no room for row padding, so width * depth has to be a multiple of 8 for
    // whole bytes a row: 24 by 2 pixels at depth 2 take 12 bytes.
    TavBytes bytes(static_cast<std::size_t>(width * height * depth / 8));
    const int density = dice.Int(1, 4) * 25;
    const int fill = dice.Int(0, 255);
    // Bytes that miss the chance share one fill value, so a low density tends to give runs of the
    // same byte.
    for (auto& b : bytes) b = static_cast<std::uint8_t>(dice.Chance(density) ? dice.Int(0, 255) : fill);
    return bytes;
}

TavBytes RandomPalette(Dice& dice) {
    TavBytes palette(768);
    for (auto& b : palette) b = static_cast<std::uint8_t>(dice.Int(0, 255));
    return palette;
}

std::vector<std::uint8_t> RandomTav(Dice& dice, int depth) {
    const int width = 8 * dice.Int(1, 12), height = dice.Int(8, 96);
    // The highest colour number: 1, 3, 15 or 255 for depths 1, 2, 4 and 8.
    const int top = depth == 8 ? 255 : (1 << depth) - 1;
    const int frames = dice.Int(1, 10);
    std::vector<int> delays;
    for (int i = 0; i < frames; ++i) delays.push_back(100 * dice.Int(0, 9) + dice.Int(0, 99));
    TavBytes records = TavJoin({TavImageRecord(width, height, depth, dice.Int(0, 2)),
                                TavFramesRecord(frames),
                                dice.Chance(50) ? TavDelaysRecord(0, delays) : TavDelaysRecord(dice.Int(0, 1500))});
    // Depths 1 and 2 skip the draw as well as the palette, because && stops at a false left side.
    const bool ownPalette = depth >= 4 && dice.Chance(60);
    if (ownPalette) records = TavJoin({records, TavPaletteRecord(1, RandomPalette(dice))});
    TavWriter w;
    w.Header(records);
    const int objects = dice.Int(1, 5);
    std::vector<int> objectIds;
    for (int i = 0; i < objects; ++i) {
        // Widths keep whole bytes a row, as objects are stored.
        const int step = 8 / depth;
        // step is the number of pixels in a byte: at depth 2 it is 4, so widths run from 4 to 40
        // in steps of 4, and ow * depth / 8 below divides evenly.
        const int ow = step * dice.Int(1, std::max(1, 40 / step)), oh = dice.Int(1, 40);
        const TavObjectFields fields{.index = i, .width = ow, .height = oh, .keyColour = dice.Int(0, top)};
        const TavBytes pixels = RandomPixels(dice, ow, oh, depth);
        switch (dice.Int(0, 2)) {
            case 0: w.RangeObject(fields, pixels); break;
            case 1: w.DeflateObject(fields, pixels); break;
            default: w.PngObject(fields, pixels, ow * depth / 8); break;
        }
        objectIds.push_back(i);
    }
    for (int f = 0; f < frames; ++f) {
        std::vector<TavBytes> commands;
        for (int k = dice.Int(0, 6); k > 0; --k) {
            const int colour = dice.Int(0, top);
            // Drawn for every command, used or not, from 8 pixels outside one edge to 8 outside
            // the other.
            const int x0 = dice.Int(-8, width + 8), y0 = dice.Int(-8, height + 8);
            const int x1 = dice.Int(-8, width + 8), y1 = dice.Int(-8, height + 8);
            // Below depth 8 the choice ends at 2, so lines, ellipses and rectangles appear at
            // depth 8 only; two of the numbers place an object.
            switch (dice.Int(0, depth == 8 ? 5 : 2)) {
                case 0:
                case 1: {
                    TavPlaceFields p{.object = objectIds[static_cast<std::size_t>(dice.Int(0, objects - 1))],
                                     .x = dice.Int(-20, std::min(255, width)),
                                     .y = dice.Int(-20, std::min(255, height)),
                                     .mode = dice.Int(0, 3),
                                     .mirrorHorizontal = dice.Chance(30),
                                     .flipVertical = dice.Chance(30)};
                    if (dice.Chance(30)) {
                        p.scaleModeX = dice.Int(1, 2);
                        p.scaleX = dice.Int(32, 255);
                        p.scaleModeY = dice.Int(1, 2);
                        p.scaleY = dice.Int(32, 255);
                    }
                    if (dice.Chance(20)) p.angle = dice.Int(0, 255);
                    if (dice.Chance(20)) {
                        p.clipped = true;
                        // Ordering comes before the mask, which keeps the low 8 bits: edges -3 and
                        // 20 give left 253 and right 20, so left can exceed right.
                        p.clipLeft = std::min(x0, x1) & 0xFF;
                        p.clipRight = std::max(x0, x1) & 0xFF;
                        p.clipTop = std::min(y0, y1) & 0xFF;
                        p.clipBottom = std::max(y0, y1) & 0xFF;
                    }
                    if (depth == 8 && dice.Chance(20)) p.alpha = dice.Int(0, 255);
                    commands.push_back(TavPlaceCommand(p));
                    break;
                }
                case 2:
                    commands.push_back(TavOutsideRectCommand(std::min(x0, x1) & 0xFF, std::min(y0, y1) & 0xFF,
                                                             std::max(x0, x1) & 0xFF, std::max(y0, y1) & 0xFF, colour));
                    break;
                case 3:
                    commands.push_back(TavLineCommand(x0 & 0xFF, y0 & 0xFF, x1 & 0xFF, y1 & 0xFF, colour,
                                                      dice.Int(1, 5), dice.Int(0, 1)));
                    break;
                case 4:
                    commands.push_back(TavEllipseCommand(x0 & 0xFF, y0 & 0xFF, dice.Int(1, 30), dice.Int(1, 30), 0, 0,
                                                         colour, dice.Int(0, 255), dice.Int(1, 3), dice.Int(0, 1)));
                    break;
                default:
                    commands.push_back(TavRectangleCommand(std::min(x0, x1) & 0xFF, std::min(y0, y1) & 0xFF,
                                                           std::max(x0, x1) & 0xFF, std::max(y0, y1) & 0xFF, colour,
                                                           dice.Int(0, 255), dice.Int(1, 3), dice.Int(0, 1)));
                    break;
            }
        }
        if (dice.Chance(10)) commands.push_back(TavInvertCommand());
        w.Frame(dice.Int(0, top), commands);
    }
    return w.End().Bytes();
}

}  // namespace

std::vector<std::uint8_t> RandomStream(RandomKind kind, unsigned seed) {
    // The product wraps as unsigned arithmetic. With a 32-bit unsigned the odd factor keeps
    // different seeds apart, and adding the kind gives each kind its own dice for the same seed.
    Dice dice(seed * 2654435761u + static_cast<unsigned>(kind));
    switch (kind) {
        case RandomKind::ZamV1: return RandomZamV1(dice);
        case RandomKind::ZamV2: return RandomZamV2(dice);
        case RandomKind::Tav1: return RandomTav(dice, 1);
        case RandomKind::Tav2: return RandomTav(dice, 2);
        case RandomKind::Tav4: return RandomTav(dice, 4);
        case RandomKind::Tav8: return RandomTav(dice, 8);
    }
    // Reached only for a value that is none of the enumerators above; the result is then empty.
    return {};
}

const char* RandomKindName(RandomKind kind) {
    switch (kind) {
        case RandomKind::ZamV1: return "zam1";
        case RandomKind::ZamV2: return "zam2";
        case RandomKind::Tav1: return "tav1";
        case RandomKind::Tav2: return "tav2";
        case RandomKind::Tav4: return "tav4";
        case RandomKind::Tav8: return "tav8";
    }
    return "";
}

}  // namespace zamtest
