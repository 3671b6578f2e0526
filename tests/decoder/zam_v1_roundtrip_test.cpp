// Random files through our writer decode exactly as the reference composition says.
#include <gtest/gtest.h>

#include <random>

#include "decode_helpers.h"
#include "zam_v1_reference.h"
#include "zam_v1_writer.h"

namespace zamtest {
namespace {

// Draws files that stay within what the format can express. The content depends on the seed and on
// the sequence of draws, so adding or reordering a draw changes the files of all seeds. The
// standard does not fix the algorithm of uniform_int_distribution, so another library may produce
// other files from the same seed.
class RandomV1 {
public:
    explicit RandomV1(unsigned seed) : rng_(seed) {}

    // Both ends are included, and lo must not exceed hi.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // Chance(0) is always false and Chance(100) always true, which the densities below rely on for
    // uniform pictures.
    bool Chance(int percent) { return Int(1, 100) <= percent; }

    V1Picture Picture(int maxWide, int maxHigh) {
        int wide = Int(1, maxWide), high = Int(1, maxHigh);
        while (wide * high > 128) --wide;
        // The width has been reduced until the picture has at most 128 blocks: 31 x 12 becomes 10
        // x 12, 120 blocks.
        V1Picture p = ZamV1BlankPicture(wide, high);
        // Noise of some density, or filled rectangles, so that both codings occur.
        const int density = Int(0, 4) * 25;
        if (Chance(50)) {
            for (auto& px : p.pixels) px = Chance(density) ? 1 : 0;
        } else {
            // Rectangles may overlap, and a later one also writes zeros, so about a tenth of its
            // pixels become holes even in an earlier one.
            for (int n = Int(1, 4); n > 0; --n) {
                const int x0 = Int(0, p.width() - 1), y0 = Int(0, p.height() - 1);
                const int x1 = Int(x0, p.width() - 1), y1 = Int(y0, p.height() - 1);
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x) p.set(x, y, Chance(90) ? 1 : 0);
            }
        }
        return p;
    }

    V1Block Block() {
        V1Block b{};
        const int density = Int(0, 2) * 50;
        for (auto& px : b) px = Chance(density) ? 1 : 0;
        return b;
    }

    // Relies on the enumerators of BlockCoding having the values 0 to 2.
    BlockCoding Coding() { return static_cast<BlockCoding>(Int(0, 2)); }

    V1File File() {
        V1File f;
        f.widthBlocks = Int(1, 31);
        f.heightBlocks = Int(1, 15);
        f.invertAll = Chance(20);
        f.updateNumberBits = Int(0, 7);
        f.delay = Int(0, 15);
        f.layerCount = Chance(40) ? 1 : Int(0, 7);
        f.playOnce = Chance(30);
        f.reserved1 = Int(0, 31);
        const int images = Int(1, 20);
        // Size of the latest definition in blocks; it stays in force for the references that
        // follow, whose updates must address blocks of that picture.
        int blockCount = 0;
        for (int i = 0; i < images; ++i) {
            V1Entry e;
            // The first entry has to be a definition, as there is nothing yet for a reference to
            // build on.
            e.definition = i == 0 || Chance(50);
            if (e.definition) {
                e.picture = Picture(Int(1, 31), Int(1, 12));
                blockCount = e.picture.blocksWide * e.picture.blocksHigh;
                if (Chance(50))
                    for (int b = 0; b < blockCount; ++b) e.codings.push_back(Coding());
            } else {
                e.updateFlag = Chance(70);
                // The highest number is the end mark and cannot name a block. With 3 bits and 20
                // blocks, 0 to 6 can be updated; with 0 bits none can, and the loop below adds
                // nothing.
                const int numbers = std::min(blockCount, (1 << f.updateNumberBits) - 1);
                for (int n = Int(0, 3); e.updateFlag && numbers > 0 && n > 0; --n)
                    e.updates.push_back({Int(0, numbers - 1), Block(), Coding()});
            }
            f.entries.push_back(std::move(e));
        }
        const int frames = Int(1, 20);
        // For layer count 3 this allows 0 to 3, so placements one past the last layer occur as
        // well. Counts 0 and 1 leave layer 0 alone.
        const int maxLayer = std::max(0, f.layerCount == 1 ? 0 : std::min(7, f.layerCount));
        for (int i = 0; i < frames; ++i) {
            V1Frame frame;
            frame.invertFrame = Chance(20);
            // Entries are visited in order, so a frame places an entry at most once and in
            // ascending order; it may also end up with no placements.
            for (int e = 0; e < images; ++e) {
                if (!Chance(40)) continue;
                V1Placement p;
                p.entry = e;
                p.layer = f.layerCount == 1 ? 0 : Int(0, maxLayer);
                p.x = Int(-127, 127);
                p.y = Int(-63, 63);
                if (Chance(60)) {  // mostly near the frame, so that something shows
                    // The limits 127 and 63 matter for large frames: 31 blocks are 248 pixels
                    // wide, more than a placement's x is allowed here.
                    p.x = Int(-16, std::min(127, f.widthBlocks * 8));
                    p.y = Int(-16, std::min(63, f.heightBlocks * 8));
                }
                p.flipVertical = Chance(30);
                p.flipHorizontal = Chance(30);
                p.rotate = Chance(30);
                p.extra = Chance(20);
                p.extraValue = p.extra ? Int(0, 3) : 0;
                frame.placements.push_back(p);
            }
            f.frames.push_back(std::move(frame));
        }
        return f;
    }

private:
    std::mt19937 rng_;
};

TEST(ZamV1RoundTrip, RandomFilesDecodeAsComposed) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        RandomV1 random(seed);
        const V1File file = random.File();
        const auto bytes = ZamV1Write(file);
        const DecodedFile decoded = DecodeWhole(bytes);
        // The assertions stop at the first bad file, and the seed they print is enough to build it
        // again.
        ASSERT_EQ(decoded.headerResult, 1) << "seed " << seed;
        ASSERT_EQ(decoded.failedFrame, -1) << "seed " << seed;
        ASSERT_EQ(decoded.frames.size(), file.frames.size());
        for (std::size_t i = 0; i < file.frames.size(); ++i) {
            // The expected frame is composed from the V1File itself, not from the written bytes,
            // so writer and decoder are checked together against a separate result.
            const auto expected = ZamV1ReferenceFrame(file, static_cast<int>(i));
            ASSERT_TRUE(expected.has_value());
            ASSERT_EQ(FrameArt(decoded.frames[i], file.widthBlocks),
                      FrameArt(*expected, file.widthBlocks))
                << "seed " << seed << " frame " << i;
        }
    }
}

TEST(ZamV1RoundTrip, ForcedCodingsGiveTheSamePicture) {
    RandomV1 random(7);
    for (int n = 0; n < 50; ++n) {
        V1File f;
        f.widthBlocks = 4;
        f.heightBlocks = 4;
        const V1Picture picture = random.Picture(4, 4);
        std::vector<std::uint8_t> first;
        for (BlockCoding coding : {BlockCoding::Raw, BlockCoding::Run, BlockCoding::Auto}) {
            V1Entry e = DefinitionOf(picture);
            // One coding per block, so the whole picture is forced into the same one.
            e.codings.assign(static_cast<std::size_t>(picture.blocksWide * picture.blocksHigh), coding);
            f.entries = {e};
            f.frames = {{false, {{0, 0, 0, 0}}}};
            const auto frame = DecodeV1Frame(ZamV1Write(f), 0);
            // An empty frame would leave first empty and then be compared with itself, so it has
            // to end the test here.
            ASSERT_FALSE(frame.empty());
            // The raw coding comes first and sets the standard for the other two.
            if (first.empty()) first = frame;
            EXPECT_EQ(frame, first);
        }
        // Agreement among the codings would not reveal a mistake they share, so the result is also
        // compared with the reference. f holds the last file of the loop, which has the same
        // picture.
        EXPECT_EQ(first, ZamV1ReferenceFrame(f, 0).value());
    }
}

}  // namespace
}  // namespace zamtest
