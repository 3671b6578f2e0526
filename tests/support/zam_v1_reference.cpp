/*
 * Draws a frame from a V1File in plain steps, with one byte per pixel until the result is packed.
 * The image table is first expanded into whole pictures, and a file that breaks a rule ends there
 * with nullopt. The frame's placements are then turned, flipped and drawn layer by layer, and
 * above layer 0 a mask decides where white pixels cover what lies below. ZamV1ReferenceFrame
 * expands the table itself on each call, so nothing is kept between calls and no call order is
 * needed.
 */
#include "zam_v1_reference.h"

#include <algorithm>
#include <stdexcept>

namespace zamtest {

namespace {

// The decoder works in a 256 x 128 plane; whatever would land outside it is lost.
constexpr int PlaneWidth = 256;
constexpr int PlaneHeight = 128;

// A one-bit picture as a plain grid, indexed [y][x].
struct Grid {
    int width = 0;
    int height = 0;
    std::vector<std::vector<std::uint8_t>> cells;

    Grid(int w, int h) : width(w), height(h), cells(std::size_t(h), std::vector<std::uint8_t>(std::size_t(w), 0)) {}
    std::uint8_t get(int x, int y) const { return cells[y][x]; }
    void set(int x, int y, std::uint8_t v) { cells[y][x] = v; }
};

bool ZamRefFileAccepted(const V1File& file) {
    const int frameCount = int(file.frames.size());
    const int imageCount = int(file.entries.size());
    // The order of the tests matters: entries[0] may be read only once imageCount is known to be
    // at least 1.
    return frameCount >= 1 && frameCount <= 20 && file.widthBlocks >= 1 && file.heightBlocks >= 1 &&
           imageCount >= 1 && imageCount <= 20 && file.entries[0].definition;
}

// An image after rotation and flips, with its width and height as the
// placement steps see them (they read only the w x h corner of the plane).
Grid ZamRefTransform(const V1Picture& picture, const V1Placement& placement, int frameWidth,
                     int frameHeight) {
    int w = picture.width();
    int h = picture.height();
    Grid plane(PlaneWidth, PlaneHeight);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) plane.set(x, y, picture.at(x, y));
    }

    if (placement.rotate) {
        // Source (q, r) goes to (r, w - 1 - q): a quarter turn anticlockwise,
        // limited to what fits the frame once turned.
        Grid turned(PlaneWidth, PlaneHeight);
        // A quarter turn makes rows into columns, so the height is held against the frame's width
        // and the width against its height.
        const int rows = std::min(h, frameWidth);
        const int columns = std::min(w, frameHeight);
        for (int r = 0; r < rows; ++r) {
            for (int q = 0; q < columns; ++q) {
                if (!plane.get(q, r)) continue;
                const int tx = r;
                const int ty = w - 1 - q;
                if (tx < PlaneWidth && ty < PlaneHeight) turned.set(tx, ty, 1);
            }
        }
        plane = turned;
        // Saved because w is overwritten before h is derived from it. A 16 x 8 picture in a 32 x
        // 16 frame comes out 8 wide and 16 high.
        const int oldWidth = w;
        w = std::min(h, frameWidth);
        h = std::min(oldWidth, frameHeight);
    }

    Grid image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Flips act on the already turned picture and mirror within its new size: with w 8,
            // column 0 reads column 7. Both flips together make a half turn.
            const int sx = placement.flipHorizontal ? w - 1 - x : x;
            const int sy = placement.flipVertical ? h - 1 - y : y;
            image.set(x, y, plane.get(sx, sy));
        }
    }
    return image;
}

// Set where a pixel lies between set pixels both along its row and along its
// column (the set pixels themselves included).
Grid ZamRefMask(const Grid& image) {
    Grid mask(image.width, image.height);
    for (int y = 0; y < image.height; ++y) {
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width; ++x) {
            if (image.get(x, y)) {
                if (first < 0) first = x;
                last = x;
            }
        }
        // The test on first protects empty rows. There first and last are both -1, so x <= last
        // alone would let the loop write at x -1.
        for (int x = first; first >= 0 && x <= last; ++x) mask.set(x, y, 1);
    }
    for (int x = 0; x < image.width; ++x) {
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < image.height; ++y) {
            if (image.get(x, y)) {
                if (top < 0) top = y;
                bottom = y;
            }
        }
        // The second pass only clears, which leaves the overlap of row spans and column spans. A
        // column without set pixels is cleared completely.
        for (int y = 0; y < image.height; ++y) {
            if (top < 0 || y < top || y > bottom) mask.set(x, y, 0);
        }
    }
    return mask;
}

}  // namespace

std::optional<std::vector<V1Picture>> ZamV1ReferenceEntries(const V1File& file) {
    if (!ZamRefFileAccepted(file)) return std::nullopt;
    std::vector<V1Picture> pictures;
    for (const V1Entry& entry : file.entries) {
        if (entry.definition) {
            const V1Picture& picture = entry.picture;
            if (picture.blocksWide < 1 || picture.blocksHigh < 1 || picture.blocksHigh > 12 ||
                picture.blocksWide * picture.blocksHigh > 128) {
                return std::nullopt;
            }
            pictures.push_back(picture);
            continue;
        }
        // The previous picture exists because entry 0 is known to be a definition. It is copied,
        // so updates leave the earlier entry as it was.
        V1Picture picture = pictures.back();
        const int blockCount = picture.blocksWide * picture.blocksHigh;
        for (const V1Update& update : entry.updates) {
            if (update.blockNumber >= blockCount) return std::nullopt;
            // Blocks are numbered row by row: in a picture 4 blocks wide, block 5 starts at pixel
            // (8, 8).
            const int left = (update.blockNumber % picture.blocksWide) * 8;
            const int top = (update.blockNumber / picture.blocksWide) * 8;
            for (int r = 0; r < 8; ++r) {
                for (int q = 0; q < 8; ++q) picture.set(left + q, top + r, update.pixels[r * 8 + q] ? 1 : 0);
            }
        }
        pictures.push_back(picture);
    }
    return pictures;
}

std::optional<std::vector<std::uint8_t>> ZamV1ReferenceFrame(const V1File& file, int frameIndex) {
    // Checked before the file is judged, so a bad index throws even for a file that would be
    // refused.
    if (frameIndex < 0 || frameIndex >= int(file.frames.size())) {
        throw std::out_of_range("no such frame");
    }
    std::optional<std::vector<V1Picture>> pictures = ZamV1ReferenceEntries(file);
    if (!pictures) return std::nullopt;

    const int W = file.widthBlocks * 8;
    const int H = file.heightBlocks * 8;
    const V1Frame& frame = file.frames[frameIndex];
    Grid out(W, H);

    for (int layer = 0; layer < file.layerCount; ++layer) {
        // Within a layer the entry number sets the drawing order, not the order of the placements.
        // With layerCount 0 nothing is drawn.
        for (int entry = 0; entry < int(file.entries.size()); ++entry) {
            auto found = std::find_if(frame.placements.begin(), frame.placements.end(),
                                      [&](const V1Placement& p) { return p.entry == entry; });
            if (found == frame.placements.end()) continue;
            const V1Placement& placement = *found;
            // With one layer the file has no layer field: everything is layer 0.
            const int placedLayer = file.layerCount == 1 ? 0 : placement.layer;
            if (placedLayer != layer) continue;

            const Grid image = ZamRefTransform((*pictures)[entry], placement, W, H);
            const Grid mask = layer == 0 ? Grid(0, 0) : ZamRefMask(image);
            for (int r = 0; r < image.height; ++r) {
                for (int q = 0; q < image.width; ++q) {
                    const int fx = placement.x + q;
                    const int fy = placement.y + r;
                    if (fx < 0 || fx >= W || fy < 0 || fy >= H) continue;
                    // Inside the mask white is copied too, so enclosed holes cover lower layers.
                    // Set pixels always lie in the mask, so the other branch draws only on layer
                    // 0, where white leaves the frame unchanged.
                    if (layer > 0 && mask.get(q, r)) {
                        out.set(fx, fy, image.get(q, r));
                    } else if (image.get(q, r)) {
                        out.set(fx, fy, 1);
                    }
                }
            }
        }
    }

    // The two inversions cancel each other when both are set.
    const bool invert = frame.invertFrame != file.invertAll;
    std::vector<std::uint8_t> bytes(std::size_t(file.widthBlocks) * H, 0);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (out.get(x, y) != (invert ? 1 : 0)) {
                bytes[std::size_t(y) * file.widthBlocks + x / 8] |= std::uint8_t(0x80u >> (x % 8));
            }
        }
    }
    return bytes;
}

}  // namespace zamtest
