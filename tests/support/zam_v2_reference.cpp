/*
 * Turns the bytes of a version 2 file into packed two-bit frames. ZamV2ReferenceParse reads the
 * layout and keeps image code as bytes, ZamV2ReferenceAccepted applies the limits,
 * ZamV2ReferenceEntries builds a picture for each entry and ZamRefRenderFrame draws them. The
 * acceptance check has to pass before entries or frames are touched, because those steps follow
 * 1-based entry numbers without testing them. Image code that ends too early does not refuse the
 * file: it leaves an empty picture, and a frame that draws it is empty too. Frames rendered in one
 * call share a ZamRefCache, so an earlier frame can make a later one fail.
 */
#include "zam_v2_reference.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace zamtest {

namespace {

constexpr int CacheSize = 65536;

// Reads most significant bit first. Past the end it returns 0 but still advances the position,
// which is how ZamV2ReferenceDecodeImage can tell afterwards that the code was too short.
int ZamRefReadBit(std::span<const std::uint8_t> coded, std::size_t& bitPosition) {
    const std::size_t byte = bitPosition / 8;
    const int bit = byte < coded.size() ? (coded[byte] >> (7 - bitPosition % 8)) & 1 : 0;
    ++bitPosition;
    return bit;
}

// The size in blocks sits in the top five bits, and 0 there stands for 32: 0x80 gives 16 blocks,
// 0x07 gives 32.
int ZamRefBlocks(int sizeByte) {
    const int blocks = (sizeByte & 0xFF) >> 3;
    return blocks == 0 ? 32 : blocks;
}

// A four-grey picture as a plain grid, indexed [y][x].
struct Grid {
    int width = 0;
    int height = 0;
    std::vector<std::vector<std::uint8_t>> cells;

    Grid(int w, int h) : width(w), height(h), cells(std::size_t(h), std::vector<std::uint8_t>(std::size_t(w), 0)) {}
    std::uint8_t get(int x, int y) const { return cells[y][x]; }
    void set(int x, int y, std::uint8_t v) { cells[y][x] = v; }
};

Grid ZamRefGrid(const V2Picture& picture) {
    Grid grid(picture.width(), picture.height());
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) grid.set(x, y, picture.at(x, y));
    }
    return grid;
}

// A quarter turn anticlockwise, then the mirrors.
Grid ZamRefTransform(const V2Picture& picture, const V2Placement& placement) {
    Grid image = ZamRefGrid(picture);
    if (placement.rotate) {
        Grid turned(image.height, image.width);
        for (int y = 0; y < image.height; ++y) {
            // The turned grid swaps width and height. In a 16 x 8 picture the top right pixel (15,
            // 0) lands on (0, 0) and the top left one on (0, 15).
            for (int x = 0; x < image.width; ++x) turned.set(y, image.width - 1 - x, image.get(x, y));
        }
        image = turned;
    }
    Grid out(image.width, image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // The mirrors act on the turned image, with its width and height, so flipHorizontal
            // swaps left and right as seen in the frame even after a rotation.
            const int sx = placement.flipHorizontal ? image.width - 1 - x : x;
            const int sy = placement.flipVertical ? image.height - 1 - y : y;
            out.set(x, y, image.get(sx, sy));
        }
    }
    return out;
}

// 1 where a pixel lies between non-zero pixels both along its row and along
// its column (those pixels included); a column without one is all 0.
Grid ZamRefOutlineMask(const Grid& image) {
    Grid mask(image.width, image.height);
    for (int y = 0; y < image.height; ++y) {
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width; ++x) {
            if (image.get(x, y) != 0) {
                if (first < 0) first = x;
                last = x;
            }
        }
        // Rows are filled first, from the first to the last non-zero pixel; the column pass below
        // only clears. A row 0 2 0 1 0 gives 0 1 1 1 0 here. A row of zeros leaves first at -1 and
        // sets nothing.
        for (int x = first; first >= 0 && x <= last; ++x) mask.set(x, y, 1);
    }
    for (int x = 0; x < image.width; ++x) {
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < image.height; ++y) {
            if (image.get(x, y) != 0) {
                if (top < 0) top = y;
                bottom = y;
            }
        }
        for (int y = 0; y < image.height; ++y) {
            if (top < 0 || y < top || y > bottom) mask.set(x, y, 0);
        }
    }
    return mask;
}

// Looks at the top five bits only, so the bytes 0x00 to 0x07 and 0xE8 to 0xF7 pass.
bool ZamRefSelectsVersion2(int versionByte) {
    const int top = (versionByte & 0xFF) >> 3;
    return top == 0 || top == 29 || top == 30;
}

// The root definition's index of entry i (the file is accepted, so every
// chain ends at a definition).
std::size_t ZamRefRoot(const V2File& file, std::size_t i) {
    while (file.entries[i].reference) i = std::size_t(file.entries[i].refNumber - 1);
    return i;
}

// The entries of the chain from the root's side to i, root excluded.
std::vector<std::size_t> ZamRefChain(const V2File& file, std::size_t i) {
    std::vector<std::size_t> chain;
    while (file.entries[i].reference) {
        chain.push_back(i);
        i = std::size_t(file.entries[i].refNumber - 1);
    }
    // The walk goes from i back towards the root, but patches build on each other, so the list is
    // turned round to give the oldest link first. A definition gives an empty chain.
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// a and b are the block numbers of the top left and bottom right corners in an image A blocks wide
// and B high. With A = 4, a = 5 and b = 10 span columns 1..2 and rows 1..2; a = 6 and b = 9 are
// refused because column 1 lies left of column 2. A > 0 comes first because the remainders divide
// by A, and ZamV2ReferenceAccepted lets a width of 0 through.
bool ZamRefPatchFits(const V2Patch& patch, int A, int B) {
    return A > 0 && patch.b >= patch.a && patch.b % A >= patch.a % A && patch.b < A * B;
}

// The pixels of a patch that fits its image; nullopt when its code runs past
// the end of its bytes.
std::optional<V2Picture> ZamRefPatchPicture(const V2Patch& patch, int A) {
    const int X = patch.b % A - patch.a % A + 1;
    const int Y = patch.b / A - patch.a / A + 1;
    if (!patch.coded) return patch.picture;
    // The patch is coded as an image of its own size, so X and Y must be right for the code to be
    // read correctly: a = 5, b = 10 with A = 4 gives 2 x 2 blocks.
    V2ImageDecoding decoded = ZamV2ReferenceDecodeImage(*patch.coded, X, Y);
    if (decoded.pastEnd) return std::nullopt;
    return decoded.picture;
}

bool ZamRefPatchDraws(const V2Patch& patch, int A, int B) {
    return ZamRefPatchFits(patch, A, B) && ZamRefPatchPicture(patch, A).has_value();
}

// A definition's pixels: all 0 when images are not coded by the run-length
// code; nullopt when its code runs past the end of its bytes.
std::optional<V2Picture> ZamRefDefinitionPicture(const V2File& file, const V2Entry& entry) {
    const V2Picture& shape = entry.picture;
    // Tested before the code is looked at, so a definition in such a file cannot fail for short
    // code. Patches have no such test: ZamRefPatchPicture decodes them whatever file.coding says.
    if (file.coding != 1) return ZamV2BlankPicture(shape.blocksWide, shape.blocksHigh);
    if (!entry.coded) return shape;
    V2ImageDecoding decoded = ZamV2ReferenceDecodeImage(*entry.coded, shape.blocksWide, shape.blocksHigh);
    if (decoded.pastEnd) return std::nullopt;
    return decoded.picture;
}

// The image cache's accounting over the frames of one preparation.
struct ZamRefCache {
    long fill = 0;
    std::vector<bool> cached;

    // The total must stay below CacheSize; reaching it exactly already fails. A 16 x 16 block
    // definition takes 4096 bytes, so fifteen fit and the sixteenth, at 65536, does not. A failed
    // charge is not taken back, so later charges in the same preparation fail as well.
    bool add(long bytes) {
        fill += bytes;
        return fill < CacheSize;
    }
};

// Draws entry e's rebuilding through the cache; false when the frame fails.
bool ZamRefRebuild(const V2File& file, std::size_t e, ZamRefCache& cache) {
    const std::size_t root = ZamRefRoot(file, e);
    const V2Entry& definition = file.entries[root];
    const int A = definition.picture.blocksWide;
    const int B = definition.picture.blocksHigh;
    // A cached root is neither decoded nor charged again. One without keep is checked on each use
    // and costs nothing.
    if (!cache.cached[root]) {
        if (!ZamRefDefinitionPicture(file, definition)) return false;
        // 16 bytes a block are 64 pixels of two bits. Blank definitions, from a coding other than
        // 1, are not charged.
        if (definition.keep && file.coding == 1) {
            if (!cache.add(16L * A * B)) return false;
            cache.cached[root] = true;
        }
    }
    for (std::size_t link : ZamRefChain(file, e)) {
        const V2Entry& entry = file.entries[link];
        if (!entry.hasPatches || cache.cached[link]) continue;
        for (const V2Patch& patch : entry.patches) {
            if (!ZamRefPatchDraws(patch, A, B)) return false;
            // The charge covers all block numbers from a to b, not just the rectangle: with A = 4,
            // a = 5 and b = 10 draw 4 blocks but cost 6 * 16 + 2 = 98 bytes. If a later patch of
            // the entry fails, what was charged stays, and the entry is not marked as cached.
            if (entry.keep && (!cache.add(2) || !cache.add(16L * (patch.b - patch.a + 1)))) return false;
        }
        if (entry.keep) cache.cached[link] = true;
    }
    return true;
}

std::optional<V2FrameBytes> ZamRefRenderFrame(const V2File& file, int index,
                                              const std::vector<std::optional<V2Picture>>& pictures,
                                              ZamRefCache& cache, std::uint8_t callerFill) {
    const int W = ZamRefBlocks(file.width) * 8;
    const int H = ZamRefBlocks(file.height) * 8;
    const V2Frame& frame = file.frames[std::size_t(index)];
    Grid out(W, H);
    const int background = frame.background.value_or(-1);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // callerFill holds four pixels, leftmost in the top bits, repeated along each row:
            // 0x1B gives 0, 1, 2, 3. It shows only for a background above 3; a missing background
            // counts as 0.
            const std::uint8_t caller = (callerFill >> (6 - 2 * (x % 4))) & 3;
            out.set(x, y, background <= 0 ? 0 : background <= 3 ? std::uint8_t(background) : caller);
        }
    }

    // Lower layers are drawn first, and within a layer the placements keep their list order, so
    // later ones cover earlier ones. A placement whose layer is outside 0..layerCount-1 is skipped
    // before the rebuild: it draws nothing, costs no cache space and cannot fail the frame.
    for (int layer = 0; layer < file.layerCount; ++layer) {
        for (const V2Placement& placement : frame.placements) {
            if (placement.layer != layer) continue;
            const std::size_t e = std::size_t(placement.image - 1);
            // The pixels come from pictures, built beforehand; the rebuild is called for its cache
            // charges and its verdict. A frame can therefore fail although its picture exists.
            // Charges made before the failure remain for the following frames.
            if (!ZamRefRebuild(file, e, cache) || !pictures[e]) return std::nullopt;
            const Grid image = ZamRefTransform(*pictures[e], placement);
            const V2Entry& root = file.entries[ZamRefRoot(file, e)];
            const bool outline = root.cover == V2Cover::Outline;
            // The mask is taken after the transform, so its spans follow the rows and columns as
            // placed. The cover comes from the root definition, also for references. The empty
            // grid is never read, since the test below asks for the mask only when it was built.
            const Grid mask = layer > 0 && outline ? ZamRefOutlineMask(image) : Grid(0, 0);
            for (int r = 0; r < image.height; ++r) {
                for (int q = 0; q < image.width; ++q) {
                    const int fx = placement.x + q;
                    const int fy = placement.y + r;
                    if (fx < 0 || fx >= W || fy < 0 || fy >= H) continue;
                    // On layer 0, or with a cover other than Outline, the zeros of the image
                    // overwrite what lies below too.
                    if (layer == 0 || !outline || mask.get(q, r)) out.set(fx, fy, image.get(q, r));
                }
            }
        }
    }

    // The frame's flag inverts when invertAll is 0, and cancels the inversion when it is 1. With
    // any other value of invertAll nothing is inverted, whatever the frame says.
    const bool invert = (frame.invertFrame && file.invertAll == 0) || (!frame.invertFrame && file.invertAll == 1);
    V2FrameBytes bytes(std::size_t(W / 4) * H, 0);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const int value = invert ? 3 - out.get(x, y) : out.get(x, y);
            // Four pixels share a byte, leftmost in the top bits, so 0, 1, 2, 3 become 0x1B. The
            // bytes start at 0 because the pixels are merged in with OR; W is a multiple of 8, so
            // rows end on whole bytes.
            bytes[std::size_t(y) * (W / 4) + x / 4] |= std::uint8_t(value << (6 - 2 * (x % 4)));
        }
    }
    return bytes;
}

// An empty result means the file is refused; an empty element means that one frame failed. The
// cache starts empty here and lives through the whole order, so a frame's outcome can depend on
// the frames listed before it.
std::optional<std::vector<std::optional<V2FrameBytes>>> ZamRefFrames(const V2File& file,
                                                                     const std::vector<int>& order,
                                                                     std::uint8_t callerFill) {
    if (!ZamV2ReferenceAccepted(file)) return std::nullopt;
    const std::vector<std::optional<V2Picture>> pictures = ZamV2ReferenceEntries(file);
    ZamRefCache cache{0, std::vector<bool>(file.entries.size(), false)};
    std::vector<std::optional<V2FrameBytes>> frames;
    for (int index : order) frames.push_back(ZamRefRenderFrame(file, index, pictures, cache, callerFill));
    return frames;
}

}  // namespace

// Decodes one bit plane pixel by pixel. Each of the 8 contexts has its own parameter k and
// prediction pred, but runs are kept by parameter: contexts that have the same k take their pixels
// from the same run[p] and term[p]. bitPosition is left just behind the last code word read, where
// the next plane starts.
V2PlaneDecoding ZamV2ReferenceDecodeBitPlane(std::span<const std::uint8_t> coded, std::size_t& bitPosition,
                                             int width, int height) {
    V2PlaneDecoding result;
    result.bits.assign(std::size_t(width) * height, 0);
    int k[8] = {};
    int pred[8] = {};
    long run[16] = {};
    int term[16] = {};
    int counter = 0;

    auto bitAt = [&](int x, int y) -> int {
        if (x < 0 || y < 0) return 0;
        return result.bits[std::size_t(y) * width + x];
    };
    auto raise = [&](int c) {
        // The cap keeps p inside run and term, which have 16 entries.
        if (k[c] < 15) ++k[c];
    };
    auto lower = [&](int c) {
        if (k[c] > 0) {
            --k[c];
        } else {
            // A parameter of 0 cannot drop further, so a misprediction there turns the prediction
            // round instead.
            pred[c] = 1 - pred[c];
        }
    };

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Uses only pixels already decoded: above left counts 4, above 2 and left 1.
            // Neighbours outside the plane read as 0, so in row 0 the context is 0 or 1.
            const int c = 4 * bitAt(x - 1, y - 1) + 2 * bitAt(x, y - 1) + bitAt(x - 1, y);
            // p is fixed for this pixel. raise and lower change k[c], but the run stays filed
            // under the old parameter, where other contexts may still use it.
            const int p = k[c];
            int bit;
            if (run[p] > 0) {
                bit = pred[c];
                --run[p];
                // Only a full run raises a parameter, and it is that of the context holding the
                // run's last pixel, which need not be the one that read the code word.
                if (run[p] == 0 && term[p] == 0) raise(c);
            } else if (term[p] == 1) {
                // The predicted pixels of this run are used up, and this is the mispredicted one
                // that ended it. Clearing term makes the next pixel at this parameter read a new
                // code word.
                bit = 1 - pred[c];
                term[p] = 0;
                lower(c);
            } else {
                // The limit is tested when a code word is needed, not right after the 32nd, so
                // pending runs still serve pixels until then. The clearing drops the runs of all
                // parameters; k and pred are kept. 64 code words in a plane mean one clearing, 65
                // mean two.
                if (counter == 32) {
                    for (int i = 0; i < 16; ++i) {
                        run[i] = 0;
                        term[i] = 0;
                    }
                    counter = 0;
                    ++result.clearings;
                }
                long v;
                if (ZamRefReadBit(coded, bitPosition) == 0) {
                    // A 0 bit is a full run of 2^p predicted pixels. After the end of the bytes
                    // all bits read as 0, so the remaining pixels are still filled in and decoding
                    // ends.
                    v = 1L << p;
                } else {
                    v = 0;
                    // After a 1 bit, p bits give the number of predicted pixels before a
                    // mispredicted one: at p = 3, 1 101 means five predicted pixels and then one
                    // that differs. At p = 0 no bits follow and v is 0.
                    for (int i = 0; i < p; ++i) v = v * 2 + ZamRefReadBit(coded, bitPosition);
                }
                ++counter;
                ++result.codeWords;
                run[p] = v;
                term[p] = v < (1L << p) ? 1 : 0;
                // The code word already covers the current pixel, so one pixel is taken from the
                // run at once. A full run at p = 0 is therefore used up here and raises k straight
                // away.
                if (v > 0) {
                    bit = pred[c];
                    --run[p];
                    if (run[p] == 0 && term[p] == 0) raise(c);
                } else {
                    bit = 1 - pred[c];
                    lower(c);
                    // The mispredicted pixel is the current one; if term stayed set, the next
                    // pixel at this parameter would be inverted as well.
                    term[p] = 0;
                }
            }
            result.bits[std::size_t(y) * width + x] = std::uint8_t(bit);
        }
    }
    return result;
}

V2ImageDecoding ZamV2ReferenceDecodeImage(std::span<const std::uint8_t> coded, int blocksWide, int blocksHigh,
                                          std::size_t offset) {
    const int w = blocksWide * 8;
    const int h = blocksHigh * 8;
    std::size_t position = offset * 8;
    const V2PlaneDecoding high = ZamV2ReferenceDecodeBitPlane(coded, position, w, h);
    // The second plane goes on at the very bit where the first stopped, so the high plane has to
    // be decoded first even if only the low one is wanted.
    const V2PlaneDecoding low = ZamV2ReferenceDecodeBitPlane(coded, position, w, h);

    V2ImageDecoding result;
    result.picture = ZamV2BlankPicture(blocksWide, blocksHigh);
    for (std::size_t i = 0; i < result.picture.pixels.size(); ++i) {
        const int g1 = high.bits[i];
        const int g0 = low.bits[i];
        // The high bit is g1 itself and the low bit is g1 ^ g0: g1 = 1 with g0 = 0 gives 2 + 1 =
        // 3, and 1 with 1 gives 2.
        result.picture.pixels[i] = std::uint8_t(2 * g1 + (g1 ^ g0));
    }
    // A partly used last byte counts as used: 14 bits read from offset 3 end at bit 38, so end is
    // 5 and bytesUsed is 2. Padding bits in that byte do not set pastEnd; only reading beyond the
    // last byte does.
    const std::size_t end = (position + 7) / 8;
    result.bytesUsed = end - offset;
    result.pastEnd = position > coded.size() * 8;
    result.codeWords[0] = high.codeWords;
    result.codeWords[1] = low.codeWords;
    return result;
}

// Checks counts, sizes and entry numbers only. Patches that do not fit, code that is too short and
// layer numbers are not looked at here; the first two show up as failed frames.
bool ZamV2ReferenceAccepted(const V2File& file) {
    if (!ZamRefSelectsVersion2(file.versionByte)) return false;
    if (file.frames.empty() || file.frames.size() > 20 || file.bitsPerPixel != 2 || file.entries.size() > 50) {
        return false;
    }
    for (std::size_t i = 0; i < file.entries.size(); ++i) {
        const V2Entry& entry = file.entries[i];
        if (entry.reference) {
            // refNumber counts from 1 and i from 0, so this allows earlier entries only: entry
            // index 2 may name 1 or 2. Chains therefore cannot loop, and entry 0 can never be a
            // reference.
            if (entry.refNumber < 1 || std::size_t(entry.refNumber) > i) return false;
        } else if (int(entry.cover) > 2 || entry.picture.blocksWide > 16 || entry.picture.blocksHigh > 16) {
            return false;
        }
    }
    for (const V2Frame& frame : file.frames) {
        if (frame.placements.size() > 50) return false;
        for (const V2Placement& placement : frame.placements) {
            if (placement.image < 1 || std::size_t(placement.image) > file.entries.size()) return false;
        }
    }
    return true;
}

// Needs an accepted file. Working in index order is enough because a reference names an earlier
// entry, whose picture is then already in the list.
std::vector<std::optional<V2Picture>> ZamV2ReferenceEntries(const V2File& file) {
    std::vector<std::optional<V2Picture>> pictures;
    for (std::size_t i = 0; i < file.entries.size(); ++i) {
        const V2Entry& entry = file.entries[i];
        if (!entry.reference) {
            pictures.push_back(ZamRefDefinitionPicture(file, entry));
            continue;
        }
        // Works on a copy, so the patches leave the entry referred to unchanged. An empty picture
        // is copied as empty, and failure passes down the chain.
        std::optional<V2Picture> picture = pictures[std::size_t(entry.refNumber - 1)];
        if (picture && entry.hasPatches) {
            const int A = picture->blocksWide;
            const int B = picture->blocksHigh;
            for (const V2Patch& patch : entry.patches) {
                const std::optional<V2Picture> patchPicture =
                    ZamRefPatchFits(patch, A, B) ? ZamRefPatchPicture(patch, A) : std::nullopt;
                if (!patchPicture) {
                    // One bad patch loses the whole entry, also what earlier patches drew. The
                    // loop must stop here, since picture no longer holds anything to draw on.
                    picture.reset();
                    break;
                }
                const V2Picture& pixels = *patchPicture;
                const int left = (patch.a % A) * 8;
                const int top = (patch.a / A) * 8;
                for (int y = 0; y < pixels.height(); ++y) {
                    for (int x = 0; x < pixels.width(); ++x) picture->set(left + x, top + y, pixels.at(x, y));
                }
            }
        }
        pictures.push_back(picture);
    }
    return pictures;
}

// Reads the layout and refuses only what prevents reading on; the limits are left to
// ZamV2ReferenceAccepted. Once a read runs past the end, ok stays false and further reads give 0,
// so a single test can cover a group of fields.
std::optional<V2File> ZamV2ReferenceParse(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    bool ok = true;
    auto byte = [&]() -> int {
        if (at >= bytes.size()) {
            ok = false;
            return 0;
        }
        return bytes[at++];
    };
    auto word = [&]() { return byte() * 256 + byte(); };
    auto rest = [&](std::size_t from) {
        // Takes everything up to the end of the file, not just the stated length, because the
        // image decoder itself finds where the code ends.
        return std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(std::min(from, bytes.size())), bytes.end());
    };

    if (bytes.size() < 4 || bytes[0] != 'Z' || bytes[1] != 'A' || bytes[2] != 'M') return std::nullopt;
    V2File file;
    at = 3;
    file.versionByte = byte();
    if (!ZamRefSelectsVersion2(file.versionByte)) return std::nullopt;
    file.byte4 = byte();
    file.byte5 = byte();
    file.width = byte();
    file.height = byte();
    file.invertAll = byte();
    const int frameCount = byte();
    file.reserved1 = byte();
    file.reserved2 = byte();
    const int delay = byte();
    if (!ok || frameCount == 0) return std::nullopt;
    file.frames.resize(std::size_t(frameCount));
    file.perFrameDelays = (delay & 0x80) != 0;
    file.delay = delay & 0x7F;
    if (file.perFrameDelays) {
        // These bytes stand directly behind the delay byte and exist only when its top bit is set;
        // 0x85 means they follow and file.delay is 5.
        for (V2Frame& frame : file.frames) frame.delay = byte();
    }
    file.layerCount = byte();
    const int flags = byte();
    file.playOnce = (flags & 0x80) != 0;
    file.flagBits65 = (flags >> 5) & 3;
    file.bitsPerPixel = byte();
    file.coding = byte();
    const int imageCount = byte();
    if (!ok) return std::nullopt;

    for (int i = 0; i < imageCount; ++i) {
        V2Entry entry;
        const int first = byte();
        entry.keep = (first & 0x80) != 0;
        entry.firstByteRest = first & 0x7F;
        const int second = byte();
        if (second & 0x80) {
            entry.reference = true;
            entry.refNumber = second & 0x7F;
            // Has to be refused here already, because the patches below look up the root through
            // this number. 0x83 as second byte names entry 3, which is index 2.
            if (entry.refNumber < 1 || entry.refNumber > i) return std::nullopt;
            const int third = byte();
            entry.hasPatches = (third & 0x80) != 0;
            entry.thirdByteBit6 = (third & 0x40) != 0;
            if (entry.hasPatches) {
                const int patchCount = word();
                const std::size_t length = std::size_t(word());
                // at never exceeds bytes.size(), so the subtraction cannot wrap around.
                if (!ok || length > bytes.size() - at) return std::nullopt;
                const std::size_t end = at + length;
                const V2Entry& root = file.entries[ZamRefRoot(file, std::size_t(entry.refNumber - 1))];
                const int A = root.picture.blocksWide;
                const int B = root.picture.blocksHigh;
                for (int k = 0; k < patchCount; ++k) {
                    V2Patch patch;
                    if (at + 2 > bytes.size()) {
                        // With fewer than two bytes left, a patch with b below a is added. It fits
                        // no image, so the entry fails when drawn while the file itself still
                        // parses.
                        entry.patches.push_back({.a = 1, .b = 0});
                        break;
                    }
                    patch.a = bytes[at];
                    patch.b = bytes[at + 1];
                    patch.coded = rest(at + 2);
                    entry.patches.push_back(patch);
                    // The bad patch stays in the list so that drawing fails on it. The ones behind
                    // it cannot be found, as a patch's length is known only by decoding it.
                    if (!ZamRefPatchFits(patch, A, B)) break;
                    const int X = patch.b % A - patch.a % A + 1;
                    const int Y = patch.b / A - patch.a / A + 1;
                    const V2ImageDecoding decoded = ZamV2ReferenceDecodeImage(*patch.coded, X, Y);
                    if (decoded.pastEnd) break;
                    at += 2 + decoded.bytesUsed;
                }
                // The next entry starts where the stated length says, wherever the patches really
                // ended.
                at = end;
            }
        } else {
            entry.cover = V2Cover((second >> 4) & 7);
            if (entry.cover == V2Cover::Value) entry.coverValue = byte();
            const int blocksWide = byte();
            const int blocksHigh = byte();
            const std::size_t length = std::size_t(word());
            if (!ok || length > bytes.size() - at) return std::nullopt;
            // Only the size is filled in. The pixels stay empty until ZamRefDefinitionPicture
            // decodes entry.coded.
            entry.picture = V2Picture{blocksWide, blocksHigh, {}};
            entry.coded = rest(at);
            at += length;
        }
        if (!ok) return std::nullopt;
        file.entries.push_back(entry);
    }

    for (V2Frame& frame : file.frames) {
        const int flags = byte();
        frame.invertFrame = (flags & 0x80) != 0;
        frame.flagBit6 = (flags & 0x40) != 0;
        if (flags & 0x20) frame.background = byte();
        const int count = byte();
        for (int k = 0; k < count && ok; ++k) {
            V2Placement placement;
            placement.image = byte();
            placement.layer = byte();
            const int bits = byte();
            const int x = byte();
            const int y = byte();
            // The sign is a separate bit and the byte is the distance: 10 with bit 0x80 set is
            // -10, so positions run from -255 to 255.
            placement.x = bits & 0x80 ? -x : x;
            placement.y = bits & 0x40 ? -y : y;
            placement.flipHorizontal = (bits & 0x20) != 0;
            placement.flipVertical = (bits & 0x10) != 0;
            placement.rotate = (bits & 0x08) != 0;
            // The optional bytes have to be consumed in this order, or the next placement would be
            // read from the wrong place.
            if (bits & 0x04) placement.extra1 = byte();
            if (bits & 0x02) placement.extra2 = byte();
            frame.placements.push_back(placement);
        }
        if (!ok) return std::nullopt;
    }
    // Bytes left over after the last frame list are ignored.
    return file;
}

std::optional<std::vector<std::optional<V2FrameBytes>>> ZamV2ReferenceFrames(const V2File& file,
                                                                             std::uint8_t callerFill) {
    std::vector<int> order(file.frames.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    return ZamRefFrames(file, order, callerFill);
}

// The frame is rendered alone with an empty cache, so it can succeed here although the same frame
// fails in ZamV2ReferenceFrames, where earlier frames have used up space. An index out of range
// throws; a refused file and a failed frame both give an empty result.
std::optional<V2FrameBytes> ZamV2ReferenceFrame(const V2File& file, int frameIndex, std::uint8_t callerFill) {
    if (frameIndex < 0 || std::size_t(frameIndex) >= file.frames.size()) throw std::out_of_range("no such frame");
    const auto frames = ZamRefFrames(file, {frameIndex}, callerFill);
    if (!frames) return std::nullopt;
    return (*frames)[0];
}

}  // namespace zamtest
