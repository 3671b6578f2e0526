/*
 * Builds a version-2 file in memory by appending to one byte vector, so the order of the calls is
 * the order of the layout. ZamV2Write compares patch pictures with their block rectangles first,
 * then puts the header, the entries and the frame lists. Pixels pass through ZamV2GrayPlane and
 * ZamV2EncodeBitPlane; the coder state starts afresh for each plane while the bit position runs
 * on. The put functions throw in the middle of their work, so bytes put before a throw stay in the
 * caller's vector; ZamV2Write fills a local one and lets none of them out.
 */
#include "zam_v2_writer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace zamtest {

namespace {

// Both bounds are allowed values. A width of 257 gives the message "width 257 outside 0..256".
void ZamCheckRange(int value, int low, int high, const char* what) {
    if (value < low || value > high) {
        throw std::invalid_argument(std::string(what) + " " + std::to_string(value) + " outside " +
                                    std::to_string(low) + ".." + std::to_string(high));
    }
}

void ZamPutByte(std::vector<std::uint8_t>& out, int value, const char* what) {
    ZamCheckRange(value, 0, 255, what);
    out.push_back(std::uint8_t(value));
}

void ZamPutWord(std::vector<std::uint8_t>& out, std::size_t value, const char* what) {
    // The clamp comes before the cast to int, so a huge size cannot wrap into the valid range:
    // 70000 becomes 65536 and still throws. The word goes out high byte first.
    ZamCheckRange(int(std::min<std::size_t>(value, 65536)), 0, 65535, what);
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

void ZamCheckPicture(const V2Picture& picture) {
    ZamCheckRange(picture.blocksWide, 0, 255, "blocksWide");
    ZamCheckRange(picture.blocksHigh, 0, 255, "blocksHigh");
    // The block counts are checked first, so width() and height() are 0..2040 here and the product
    // cannot be negative or wrap.
    if (picture.pixels.size() != std::size_t(picture.width()) * picture.height()) {
        throw std::invalid_argument("picture pixel count does not match its blocks");
    }
    for (std::uint8_t value : picture.pixels) {
        // ZamV2GrayPlane relies on this: a value of 4 would give 4 >> 1 = 2, which is not a bit.
        if (value > 3) throw std::invalid_argument("pixel value above 3");
    }
}

// The coder state a decoder keeps for one plane; the encoder runs the same
// state so that every pixel it sends is the one the decoder will produce.
struct ZamPlaneCoder {
    // For each of the 8 contexts, k is the exponent of the run length to use next (a full run is 1
    // << k pixels) and pred is the pixel value expected there. Both start at 0.
    std::array<int, 8> k{};
    std::array<std::uint8_t, 8> pred{};

    // The cap keeps k usable as an index into the 16-element run tables of ZamV2EncodeBitPlane;
    // the longest run is 32768 pixels.
    void raise(int c) { k[c] = std::min(k[c] + 1, 15); }
    void lower(int c) {
        if (k[c] > 0) {
            --k[c];
        } else {
            // The run length cannot shrink below one pixel, so a miss at k = 0 changes the
            // expected value instead.
            pred[c] ^= 1;
        }
    }
};

// A code word whose value is known only once its run has ended.
struct ZamCodeWord {
    // p is the number of value bits. v is 0..(1 << p), where the top value stands for a full run.
    int p = 0;
    std::uint32_t v = 0;
};

}  // namespace

V2Picture ZamV2BlankPicture(int blocksWide, int blocksHigh, std::uint8_t value) {
    V2Picture picture{blocksWide, blocksHigh, {}};
    picture.pixels.assign(std::size_t(picture.width()) * picture.height(), value);
    return picture;
}

V2Picture ZamV2ArtPicture(std::initializer_list<std::string_view> rows) {
    std::size_t longest = 0;
    for (std::string_view row : rows) longest = std::max(longest, row.size());
    // Rounds up to whole blocks: 10 characters give (10 + 7) / 8 = 2 blocks. Shorter rows keep the
    // 0 of the blank picture at their right end.
    V2Picture picture = ZamV2BlankPicture(int((longest + 7) / 8), int((rows.size() + 7) / 8));
    int y = 0;
    for (std::string_view row : rows) {
        for (std::size_t x = 0; x < row.size(); ++x) {
            const char c = row[x];
            if (c >= '1' && c <= '3') picture.set(int(x), y, std::uint8_t(c - '0'));
            if (c == '#') picture.set(int(x), y, 3);
        }
        ++y;
    }
    return picture;
}

V2Picture ZamV2CropBlocks(const V2Picture& picture, int bx, int by, int blocksWide, int blocksHigh) {
    V2Picture out = ZamV2BlankPicture(blocksWide, blocksHigh);
    for (int y = 0; y < out.height(); ++y) {
        // at() does not check its arguments, so the rectangle must lie inside the picture.
        for (int x = 0; x < out.width(); ++x) out.set(x, y, picture.at(bx * 8 + x, by * 8 + y));
    }
    return out;
}

std::vector<std::uint8_t> ZamV2GrayPlane(const V2Picture& picture, int plane) {
    ZamCheckPicture(picture);
    std::vector<std::uint8_t> bits(picture.pixels.size());
    for (std::size_t i = 0; i < bits.size(); ++i) {
        const std::uint8_t value = picture.pixels[i];
        const std::uint8_t high = value >> 1;
        // The low bit of the code is the exclusive or of both value bits: 2 gives 1 ^ 0 = 1 and 3
        // gives 1 ^ 1 = 0.
        bits[i] = plane == 0 ? high : std::uint8_t(high ^ (value & 1));
    }
    return bits;
}

int ZamV2EncodeBitPlane(BitWriter& out, const std::vector<std::uint8_t>& bits, int width, int height) {
    // Negative sizes are refused before the product is formed, as the cast to size_t would turn
    // them into huge numbers. A plane without pixels is accepted and gives no code words.
    if (width < 0 || height < 0 || bits.size() != std::size_t(width) * height) {
        throw std::invalid_argument("plane size does not match its bits");
    }
    ZamPlaneCoder coder;
    // Words are kept in the order their runs open, which is the order the decoder reads them in.
    // Runs overlap and may close in another order, so nothing can be written until all values are
    // known.
    std::vector<ZamCodeWord> words;
    // The code word of each parameter value whose run is still open, and the
    // pixels that run has predicted so far.
    std::array<int, 16> open;
    open.fill(-1);
    std::array<std::uint32_t, 16> predicted{};
    int sinceClearing = 0;

    auto close = [&](int p, std::uint32_t v) {
        words[std::size_t(open[p])].v = v;
        open[p] = -1;
    };
    auto bitAt = [&](int x, int y) -> int {
        // Neighbours outside the plane count as 0. Only the left and top edges need a test, since
        // no pixel to the right or below is asked for.
        return x < 0 || y < 0 ? 0 : bits[std::size_t(y) * width + x];
    };

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The context comes from pixels already coded, which the decoder has too. Above-left
            // 1, above 0 and left 1 give c = 4 + 0 + 1 = 5.
            const int c = 4 * bitAt(x - 1, y - 1) + 2 * bitAt(x, y - 1) + bitAt(x - 1, y);
            // Runs belong to the parameter p, not to the context: contexts with equal k feed the
            // same open run.
            const int p = coder.k[c];
            const std::uint32_t full = 1u << p;
            const bool hit = bits[std::size_t(y) * width + x] == coder.pred[c];

            if (open[p] < 0) {
                // The decoder reads a code word here. Every 33rd one is
                // preceded by the clearing of all runs: an open run then ends
                // where it stands, which a full run (one bit) describes.
                if (sinceClearing == 32) {
                    // These closings leave k and pred alone, as no pixel ended the runs. The next
                    // pixel that needs one of these parameters opens a new word, just as the
                    // decoder reads a new one.
                    for (int q = 0; q < 16; ++q) {
                        if (open[q] >= 0) close(q, 1u << q);
                    }
                    sinceClearing = 0;
                }
                words.push_back({p, 0});
                // An index and not a pointer, because push_back may move the words.
                open[p] = int(words.size() - 1);
                predicted[p] = 0;
                ++sinceClearing;
            }
            if (hit) {
                // Only the context of the pixel that completes the run is raised. In a block of 64
                // zeros all pixels have context 0, and the runs are 1, 2, 4, 8, 16 and 32 pixels;
                // the 64th pixel opens a seventh word, closed after the loop.
                if (++predicted[p] == full) {
                    close(p, full);
                    coder.raise(c);
                }
            } else {
                // A run of exactly the pixels predicted so far, ended by this one.
                close(p, predicted[p]);
                coder.lower(c);
            }
        }
    }
    // Runs still open at the end are dropped by the decoder; any length that
    // covers them will do.
    for (int q = 0; q < 16; ++q) {
        if (open[q] >= 0) close(q, 1u << q);
    }

    for (const ZamCodeWord& word : words) {
        if (word.v == (1u << word.p)) {
            out.put(0, 1);
        } else {
            // Here v is below 1 << p, so p bits hold it. With p = 2 and three predicted pixels the
            // word is 1 followed by 11.
            out.put(1, 1);
            out.put(word.v, word.p);
        }
    }
    return int(words.size());
}

std::vector<std::uint8_t> ZamV2EncodeImage(const V2Picture& picture) {
    ZamCheckPicture(picture);
    BitWriter out;
    for (int plane = 0; plane < 2; ++plane) {
        // Both planes share one BitWriter, so plane 1 starts at the bit after plane 0's last.
        ZamV2EncodeBitPlane(out, ZamV2GrayPlane(picture, plane), picture.width(), picture.height());
    }
    return out.bytes();
}

void ZamV2PutHeader(std::vector<std::uint8_t>& out, const V2File& file) {
    out.insert(out.end(), {'Z', 'A', 'M'});
    ZamPutByte(out, file.versionByte, "version byte");
    ZamPutByte(out, file.byte4, "byte 4");
    ZamPutByte(out, file.byte5, "byte 5");
    // ZamPutByte would refuse 256, which is allowed here and becomes 0 under the mask.
    ZamCheckRange(file.width, 0, 256, "width");
    ZamCheckRange(file.height, 0, 256, "height");
    out.push_back(std::uint8_t(file.width & 0xFF));
    out.push_back(std::uint8_t(file.height & 0xFF));
    ZamPutByte(out, file.invertAll, "invertAll");
    ZamPutByte(out, int(file.frames.size()), "frameCount");
    ZamPutByte(out, file.reserved1, "reserved1");
    ZamPutByte(out, file.reserved2, "reserved2");
    ZamCheckRange(file.delay, 0, 127, "delay");
    // The top bit tells the reader whether a delay table follows: delay 5 gives 0x05 without it
    // and 0x85 with it.
    out.push_back(std::uint8_t((file.perFrameDelays ? 0x80 : 0) | file.delay));
    if (file.perFrameDelays) {
        // One byte per frame, which moves all later header fields back by frames.size().
        for (const V2Frame& frame : file.frames) ZamPutByte(out, frame.delay, "frame delay");
    }
    ZamPutByte(out, file.layerCount, "layerCount");
    ZamCheckRange(file.flagBits65, 0, 3, "flag bits 6 and 5");
    out.push_back(std::uint8_t((file.playOnce ? 0x80 : 0) | (file.flagBits65 << 5)));
    ZamPutByte(out, file.bitsPerPixel, "bitsPerPixel");
    ZamPutByte(out, file.coding, "coding");
    ZamPutByte(out, int(file.entries.size()), "imageCount");
}

void ZamV2PutPatch(std::vector<std::uint8_t>& out, const V2Patch& patch) {
    ZamPutByte(out, patch.a, "patch a");
    ZamPutByte(out, patch.b, "patch b");
    // The code carries no length of its own here. It consists of whole bytes, so the next patch
    // starts on a byte boundary.
    const std::vector<std::uint8_t> coded = patch.coded ? *patch.coded : ZamV2EncodeImage(patch.picture);
    out.insert(out.end(), coded.begin(), coded.end());
}

void ZamV2PutEntry(std::vector<std::uint8_t>& out, const V2Entry& entry) {
    ZamCheckRange(entry.firstByteRest, 0, 127, "first byte bits 6..0");
    out.push_back(std::uint8_t((entry.keep ? 0x80 : 0) | entry.firstByteRest));
    if (entry.reference) {
        ZamCheckRange(entry.refNumber, 0, 127, "refNumber");
        // Bit 7 of the second byte marks a reference; a definition leaves it clear.
        out.push_back(std::uint8_t(0x80 | entry.refNumber));
        out.push_back(std::uint8_t((entry.hasPatches ? 0x80 : 0) | (entry.thirdByteBit6 ? 0x40 : 0)));
        if (!entry.hasPatches) {
            // The third byte would announce no patch list, so the patches would be lost silently.
            if (!entry.patches.empty()) throw std::invalid_argument("patches without hasPatches");
            return;
        }
        // The patches are coded into their own buffer because their total length, a and b bytes
        // included, stands before them.
        std::vector<std::uint8_t> patches;
        for (const V2Patch& patch : entry.patches) ZamV2PutPatch(patches, patch);
        ZamPutWord(out, entry.patches.size(), "patchCount");
        ZamPutWord(out, patches.size(), "patch length");
        out.insert(out.end(), patches.begin(), patches.end());
        return;
    }
    const int mode = int(entry.cover);
    ZamCheckRange(mode, 0, 7, "cover mode");
    // The mode is at most 7, so the byte is at most 0x70 and bit 7 stays clear.
    out.push_back(std::uint8_t(mode << 4));
    if (entry.cover == V2Cover::Value) ZamPutByte(out, entry.coverValue, "cover value");
    ZamPutByte(out, entry.picture.blocksWide, "blocksWide");
    ZamPutByte(out, entry.picture.blocksHigh, "blocksHigh");
    // Given bytes skip ZamCheckPicture, so the picture then needs only its block counts.
    const std::vector<std::uint8_t> coded = entry.coded ? *entry.coded : ZamV2EncodeImage(entry.picture);
    ZamPutWord(out, coded.size(), "coded length");
    out.insert(out.end(), coded.begin(), coded.end());
}

void ZamV2PutFrameList(std::vector<std::uint8_t>& out, const V2Frame& frame) {
    out.push_back(std::uint8_t((frame.invertFrame ? 0x80 : 0) | (frame.flagBit6 ? 0x40 : 0) |
                               (frame.background ? 0x20 : 0)));
    if (frame.background) ZamPutByte(out, *frame.background, "background");
    ZamPutByte(out, int(frame.placements.size()), "placement count");
    for (const V2Placement& p : frame.placements) {
        ZamPutByte(out, p.image, "image number");
        ZamPutByte(out, p.layer, "layer");
        ZamCheckRange(p.x, -255, 255, "x");
        ZamCheckRange(p.y, -255, 255, "y");
        // The signs of x and y travel in this flag byte and their magnitudes follow: x = -3 sets
        // 0x80 and writes 3. An extra byte's flag follows its presence, so an extra byte of 0
        // still sets it.
        out.push_back(std::uint8_t((p.x < 0 ? 0x80 : 0) | (p.y < 0 ? 0x40 : 0) | (p.flipHorizontal ? 0x20 : 0) |
                                   (p.flipVertical ? 0x10 : 0) | (p.rotate ? 0x08 : 0) | (p.extra1 ? 0x04 : 0) |
                                   (p.extra2 ? 0x02 : 0)));
        out.push_back(std::uint8_t(std::abs(p.x)));
        out.push_back(std::uint8_t(std::abs(p.y)));
        if (p.extra1) ZamPutByte(out, *p.extra1, "first extra byte");
        if (p.extra2) ZamPutByte(out, *p.extra2, "second extra byte");
    }
}

std::vector<std::uint8_t> ZamV2Write(const V2File& file) {
    // A patch picture must be the rectangle its a and b name in the image it
    // is drawn over; checked wherever the chain to the root can be followed.
    for (std::size_t i = 0; i < file.entries.size(); ++i) {
        const V2Entry& entry = file.entries[i];
        if (!entry.reference) continue;
        std::size_t root = i;
        for (int links = 0; links <= 50 && file.entries[root].reference; ++links) {
            const int ref = file.entries[root].refNumber;
            // The number is 1-based, so ref > root means the entry itself or a later one. Accepted
            // links lead strictly backwards, which keeps the index in range; otherwise root
            // returns to i, a reference, and the check below skips the entry.
            if (ref < 1 || std::size_t(ref) > root) {
                root = i;
                break;
            }
            root = std::size_t(ref - 1);
        }
        if (file.entries[root].reference) continue;
        const int A = file.entries[root].picture.blocksWide;
        const int B = file.entries[root].picture.blocksHigh;
        for (const V2Patch& patch : entry.patches) {
            // Rectangles that do not exist in the image have no size to compare and are written as
            // given. A == 0 must be tested before the remainders, which would divide by zero.
            if (patch.coded || A == 0 || patch.b < patch.a || patch.b % A < patch.a % A || patch.b >= A * B) continue;
            // With A = 3, a = 0 and b = 4 the width is 1 - 0 + 1 = 2 and the height is 1 - 0 + 1 =
            // 2.
            const int X = patch.b % A - patch.a % A + 1;
            const int Y = patch.b / A - patch.a / A + 1;
            if (patch.picture.blocksWide != X || patch.picture.blocksHigh != Y) {
                throw std::invalid_argument("patch picture does not match its blocks a and b");
            }
        }
    }

    std::vector<std::uint8_t> out;
    ZamV2PutHeader(out, file);
    for (const V2Entry& entry : file.entries) ZamV2PutEntry(out, entry);
    for (const V2Frame& frame : file.frames) ZamV2PutFrameList(out, frame);
    return out;
}

V2Entry ZamV2Definition(const V2Picture& picture, V2Cover cover, bool keep) {
    // For V2Cover::Value the caller sets coverValue afterwards; it is 0 until then.
    return V2Entry{.keep = keep, .cover = cover, .picture = picture};
}

std::vector<V2Patch> ZamV2DiffPatches(const V2Picture& from, const V2Picture& to) {
    // differs() reads both pictures at the same coordinates, so their sizes must agree.
    if (from.blocksWide != to.blocksWide || from.blocksHigh != to.blocksHigh) {
        throw std::invalid_argument("patches between pictures of different sizes");
    }
    const int A = from.blocksWide;
    auto differs = [&](int bx, int by) {
        for (int y = by * 8; y < by * 8 + 8; ++y) {
            for (int x = bx * 8; x < bx * 8 + 8; ++x) {
                if (from.at(x, y) != to.at(x, y)) return true;
            }
        }
        return false;
    };
    std::vector<V2Patch> patches;
    for (int by = 0; by < from.blocksHigh; ++by) {
        for (int bx = 0; bx < A;) {
            if (!differs(bx, by)) {
                ++bx;
                continue;
            }
            int end = bx;
            while (end + 1 < A && differs(end + 1, by)) ++end;
            // Block numbers run row by row: with A = 4, row 2 and column 3 make block 11. Each
            // patch stays within one block row, and its pixels come from the target picture.
            patches.push_back({.a = by * A + bx, .b = by * A + end, .picture = ZamV2CropBlocks(to, bx, by, end - bx + 1, 1)});
            bx = end + 1;
        }
    }
    return patches;
}

V2Entry ZamV2Becoming(int refNumber, const V2Picture& from, const V2Picture& to, bool keep) {
    return V2Entry{.keep = keep,
                   .reference = true,
                   .refNumber = refNumber,
                   .hasPatches = true,
                   .patches = ZamV2DiffPatches(from, to)};
}

}  // namespace zamtest
