// The range decoder of coding 0: symbols worked out by hand from the coder's
// arithmetic, the counting rule, round trips through our encoder fed in
// windows the way the stream machine feeds them, and every refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <zamdecoder/zamdecoder.h>

#include "tav/tav_range.h"
#include "tav/tav_range_batch.h"
#include "tav_range_encoder.h"
#include "tav_range_reference.h"

namespace zamtest {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::uint8_t workBuffer2[34000];

TavRangeDecoder& Range() {
    static TavRangeDecoder decoder{};
    return decoder;
}

struct RangeRun {
    int type = TavRangeFailed;  // of the last call, or failed for a window at or past the end
    Bytes pixels;
    int outputCount = 0;
    int fault = ZAM_OK;              // the cause of a failure of the decoder's own
    std::vector<int> windowOffsets;  // of the windows after the first window of symbols
    std::vector<int> yieldConsumed;  // bytes read from the window at each yield
    std::vector<int> refillSteps;    // distance from one window of symbols to the next
};

// Serves the decoder as the stream machine does: min(length, D - offset)
// bytes from offset into a 2,048-byte chunk buffer, the same window again
// after a yield. A larger serve hands over more than was asked for.
RangeRun DecodeInWindows(const Bytes& data, int pixelsSize, int serve = TavRangeWindowBytes) {
    RangeRun run;
    run.pixels.assign(static_cast<std::size_t>(std::max(pixelsSize, 0)), 0);
    TavRangeSetup(Range(), workBuffer2, sizeof workBuffer2);
    TavRangeReset(Range());
    static std::uint8_t chunk[2048];
    int served = 0, symbolWindow = 0;
    TavRangeResult result{};
    for (int calls = 0; calls < 1000000; ++calls) {
        TavRangeDecode(Range(), chunk, served, run.pixels.data(), pixelsSize, &result);
        run.type = result.type;
        if (result.type == TavRangeYield) {
            run.yieldConsumed.push_back(Range().state.consumed);
            continue;
        }
        if (result.type != TavRangeNeedData) break;
        const int D = static_cast<int>(data.size());
        if (result.offset >= D) {
            run.type = TavRangeFailed;
            break;
        }
        if (result.offset > 0) {
            if (symbolWindow > 0) {
                run.refillSteps.push_back(result.offset - symbolWindow);
                run.windowOffsets.push_back(result.offset);
            }
            symbolWindow = result.offset;
        }
        served = std::min(std::max(result.length, serve), D - result.offset);
        std::copy_n(data.begin() + result.offset, served, chunk);
    }
    run.outputCount = Range().state.outputCount;
    run.fault = Range().fault;
    return run;
}

// Decodes coded data into storage of exactly the expected size and checks
// every byte.
void ExpectDecodes(const Bytes& data, const Bytes& expected, const std::string& what) {
    const RangeRun run = DecodeInWindows(data, static_cast<int>(expected.size()));
    ASSERT_EQ(run.type, TavRangeDone) << what;
    ASSERT_EQ(run.outputCount, static_cast<int>(expected.size())) << what;
    ASSERT_TRUE(run.pixels == expected) << what;
}

// ---- hand-worked arithmetic ---------------------------------------------------

// Code values worked out by hand. A fresh context table has total 1: its escape
// [0, 1) costs nothing. A fresh order-0 table has total 6 and, at range 65,536,
// r = 10,922: targets 0..4 give byte 255, 5 escapes. The uniform stage has 257
// slots; target 0 is the end.
//   end only: code 54,610 = 5 x 10,922 escapes; range 10,922, r = 42, code 0: end.
//   one 255: code 46,806 gives target 4: 255, range 54,610. Context 127 escapes;
//     order-0 now has total 7, r = 7,801, 46,806 = 6 x 7,801 escapes; range
//     7,801, r = 30, code 0: end.
//   three 255s and a fourth symbol 255, then the end: code 15,109 (targets 1, 1,
//     0 in context 127 of total 2, 1 in context 127 of total 3, then 3 of 4 and
//     7 of 8 escape and the uniform target is 0).
TEST(TavRangeArithmetic, HandWorkedCodesDecode) {
    const Bytes noRuns{0, 0, 0, 0};
    const Bytes fourSymbols{0x00, 0x3B, 0x05};
    struct Case {
        const char* what;
        Bytes data;
        int count;  // bytes of 255 decoded
    };
    const Case cases[] = {
        {"end symbol only", Cat(noRuns, {0x00, 0xD5, 0x52}), 0},
        {"one 255", Cat(noRuns, {0x00, 0xB6, 0xD6}), 1},
        // The same four symbols under different run channels:
        {"flag 0: the fourth repeats, the end stops", Cat({0, 1, 0, 0, 0x00}, fourSymbols), 4},
        {"flag 1, nibble 0 is like flag 0", Cat({0, 1, 0, 1, 0x80, 0x00}, fourSymbols), 4},
        {"flag 1, nibble 1: 8 copies", Cat({0, 1, 0, 1, 0x80, 0x10}, fourSymbols), 3 + 8 + 1},
        {"flag 1, nibble 14: 112 copies", Cat({0, 1, 0, 1, 0x80, 0xE0}, fourSymbols), 3 + 112 + 1},
        // After 120 copies exactly one symbol follows; the end is the next group's.
        {"flag 1, nibble 15: 120 copies", Cat({0, 1, 0, 1, 0x80, 0xF0}, fourSymbols), 3 + 120 + 1},
        // Flag bits are read from the most significant; the skipped byte is any byte.
        {"second flag unused, skip byte 0xA7", Cat({0, 2, 0, 1, 0xBF, 0xF0, 0xA7}, {0x3B, 0x05}), 124},
    };
    for (const Case& c : cases) ExpectDecodes(c.data, Bytes(static_cast<std::size_t>(c.count), 0xFF), c.what);
}

TEST(TavRangeArithmetic, EncoderWritesTheHandWorkedCodes) {
    EXPECT_EQ(TavRangeEncode({}), (Bytes{0, 0, 0, 0, 0x00, 0xD5, 0x52}));
    EXPECT_EQ(TavRangeEncode({255}), (Bytes{0, 0, 0, 0, 0x00, 0xB6, 0xD6}));
    EXPECT_EQ(TavRangeEncode(Bytes(124, 255)), (Bytes{0, 1, 0, 1, 0x80, 0xF0, 0x00, 0x3B, 0x05}));
    EXPECT_EQ(TavRangeEncode(Bytes(4, 255)), (Bytes{0, 1, 0, 0, 0x00, 0x00, 0x3B, 0x05}));
}

// A flat object of 60 groups of 3 + 120 + 1 bytes: the first call of symbols
// decodes 50 groups and yields in the same window, the second one ends.
TEST(TavRangeArithmetic, CallsDecodeBatchesOf50Groups) {
    const Bytes object(60 * 124, 0x3C);
    const Bytes data = TavRangeEncode(object);
    std::vector<std::uint8_t> pixels(object.size());
    TavRangeSetup(Range(), workBuffer2, sizeof workBuffer2);
    TavRangeReset(Range());
    TavRangeResult result{};
    ASSERT_EQ(TavRangeDecode(Range(), nullptr, 0, pixels.data(), 7440, &result), TavRangeNeedData);
    ASSERT_EQ(TavRangeDecode(Range(), data.data(), static_cast<int>(data.size()), pixels.data(), 7440, &result),
              TavRangeNeedData);
    const int codeStart = 4 + 8 + 30;  // 60 flags, 60 nibbles
    ASSERT_EQ(result.offset, codeStart + 2);
    const Bytes window(data.begin() + result.offset, data.end());
    ASSERT_EQ(TavRangeDecode(Range(), window.data(), static_cast<int>(window.size()), pixels.data(), 7440, &result),
              TavRangeYield);
    EXPECT_EQ(Range().state.outputCount, 50 * 124);
    ASSERT_EQ(TavRangeDecode(Range(), window.data(), static_cast<int>(window.size()), pixels.data(), 7440, &result),
              TavRangeDone);
    EXPECT_EQ(Range().state.outputCount, 7440);
    EXPECT_TRUE(pixels == object);
}

// ---- the model -------------------------------------------------------------------

// The table routines this processor runs, the plain ones first.
std::vector<TavRangeTables> AvailableTables() {
    std::vector<TavRangeTables> all;
    for (TavRangeTables t : {TavRangeTables::Plain, TavRangeTables::Sse2, TavRangeTables::Avx2})
        if (TavRangeTablesAvailable(t)) all.push_back(t);
    return all;
}

void ExpectCountingRule(TavRangeTables tables) {
    std::uint8_t t[TavRangeTableBytes] = {};
    t[257] = 1;
    TavRangeCount(tables, t, 254);
    EXPECT_EQ(t[254], 0);
    EXPECT_EQ(t[255], 1);
    EXPECT_EQ(t[256], 1);
    EXPECT_EQ(t[257], 2);

    // c[256] = 254 before the count: 255 after it, then every count halves,
    // rounding down: slot 11 of width 1 ([3, 4) becomes [1, 2)) keeps it,
    // slot 12 ([4, 5) becomes [2, 2)) is emptied.
    for (int i = 0; i <= 256; ++i) t[i] = 0;
    for (int i = 11; i <= 256; ++i) t[i] = 3;
    for (int i = 12; i <= 256; ++i) t[i] = 4;
    for (int i = 13; i <= 256; ++i) t[i] = 5;
    t[256] = 254;
    TavRangeCount(tables, t, 100);
    EXPECT_EQ(t[11], 1);
    EXPECT_EQ(t[12], 2);
    EXPECT_EQ(t[13], 2);
    EXPECT_EQ(t[100], 2);
    EXPECT_EQ(t[101], 3);  // 6 >> 1
    EXPECT_EQ(t[256], 127);
    EXPECT_EQ(t[257], 128);
    EXPECT_EQ(t[0], 0);
}

TEST(TavRangeModelTest, CountingAddsToTheTailAndHalvesAt255) {
    for (TavRangeTables tables : AvailableTables()) {
        SCOPED_TRACE(static_cast<int>(tables));
        ExpectCountingRule(tables);
    }
}

// ---- the fast arithmetic against the plain one -------------------------------------

// Every range the coder divides lies in 257..65,536 and every total in 1..257;
// twice that span of ranges is checked.
TEST(TavRangeFastPaths, DivisionByReciprocalIsExactOverEveryReachableRange) {
    for (std::uint32_t total = 1; total <= TavRangeMaxTotal; ++total)
        for (std::uint32_t range = 0; range <= 2 * 65536; ++range)
            if (TavRangeDivide(range, total) != TavRangeDivideReference(range, total))
                FAIL() << range << " / " << total << " gives " << TavRangeDivide(range, total);
}

// The escape is told by code >= r * c[256] instead of code / r >= c[256],
// and the bytes a range needs are shifted in at once: both against their
// plain forms at every r and count, and every range 1..65,536 that can come
// before a division.
TEST(TavRangeFastPaths, EscapeTestAndShiftingMatchDivisionAndTheByteLoop) {
    for (std::uint32_t r = 1; r <= 65536; ++r)
        for (std::uint32_t count = 0; count <= 254; ++count)
            for (std::uint32_t code : {r * count - 1, r * count, r * count + r - 1}) {
                if (count == 0 && code != 0 && code != r - 1) continue;
                if ((code >= r * count) != (code / r >= count)) FAIL() << code << " / " << r << " against " << count;
            }
    const std::uint8_t next[2] = {0xA5, 0x3C};
    for (std::uint32_t range = 1; range <= 65536; ++range)
        for (std::uint32_t code : {0u, range - 1, 0x00FFFFFFu, 0xFFFFFFFFu}) {
            std::uint32_t fastCode = code, fastRange = range, plainCode = code, plainRange = range;
            int fastPosition = 0, plainPosition = 0;
            tavrange::Shift(next, fastCode, fastRange, fastPosition);
            while (plainRange <= 256) {
                plainCode = (plainCode << 8) | next[plainPosition++];
                plainRange <<= 8;
            }
            ASSERT_EQ(fastCode, plainCode) << range << " " << code;
            ASSERT_EQ(fastRange, plainRange) << range << " " << code;
            ASSERT_EQ(fastPosition, plainPosition) << range << " " << code;
        }
}

// Tables grown by the counting of long symbol sequences, spread and skewed
// (the skewed ones halve every few hundred counts): after each count the table
// matches plain counting and every target finds the slot bisection finds.
TEST(TavRangeFastPaths, CountingAndFindingMatchThePlainFormsOnGrownTables) {
    std::mt19937 rng(14);
    for (TavRangeTables tables : AvailableTables()) {
        for (int spread : {256, 40, 3, 1}) {
            std::uint8_t fast[TavRangeTableBytes] = {}, plain[TavRangeTableBytes] = {};
            fast[257] = plain[257] = 1;
            const int first = static_cast<int>(rng() % static_cast<unsigned>(257 - spread));
            for (int n = 0; n < 3000; ++n) {
                const int slot = first + static_cast<int>(rng() % static_cast<unsigned>(spread));
                TavRangeCount(tables, fast, slot);
                TavRangeCountReference(plain, slot);
                ASSERT_TRUE(std::equal(fast, fast + 258, plain))
                    << "tables " << static_cast<int>(tables) << ", spread " << spread << ", count " << n;
                for (std::uint32_t target = 0; target < fast[256]; ++target)
                    ASSERT_EQ(TavRangeFind(tables, fast, target), TavRangeFindReference(plain, target))
                        << "tables " << static_cast<int>(tables) << ", spread " << spread << ", count " << n
                        << ", target " << target;
            }
        }
    }
}

// The context tables after decoding, checked against counts made by hand.
// Values 2k and 2k + 1 sit in slots 254 and 255 of context k, 254 and 255 in
// slots 2k and 2k + 1.
TEST(TavRangeModelTest, DecodedBytesTrainTheirContextsWithTheSwap) {
    const std::uint8_t* context0 = workBuffer2;
    const std::uint8_t* context127 = workBuffer2 + 127 * TavRangeTableBytes;
    {
        // 254 in context 0: slot 0, so c[1..256] count it; order 0 in slot 254.
        ExpectDecodes(TavRangeEncode({254}), {254}, "254");
        EXPECT_EQ(context0[0], 0);
        EXPECT_EQ(context0[1], 1);
        EXPECT_EQ(context0[257], 2);
        EXPECT_EQ(Range().model.order0[254], 0);
        EXPECT_EQ(Range().model.order0[255], 1);
        EXPECT_EQ(Range().model.order0[256], 6);
        EXPECT_EQ(Range().model.context, 127);
        EXPECT_EQ(context127[257], 1);  // the image ended before anything was coded there
    }
    {
        // 0, 1 alternating stay in context 0: 0 in slot 254, 1 in slot 255.
        // 254 symbols: 127 of each; the 255th (a 0) brings c[256] to 255 and halves.
        Bytes alternating(254);
        for (std::size_t i = 0; i < alternating.size(); ++i) alternating[i] = i & 1;
        ExpectDecodes(TavRangeEncode(alternating), alternating, "254 alternating");
        EXPECT_EQ(context0[254], 0);
        EXPECT_EQ(context0[255], 127);
        EXPECT_EQ(context0[256], 254);
        EXPECT_EQ(context0[257], 255);
        // Only the first 0 and the first 1 came through order 0 (uniform stage).
        EXPECT_EQ(Range().model.order0[1], 1);
        EXPECT_EQ(Range().model.order0[2], 2);
        EXPECT_EQ(Range().model.order0[256], 7);
        EXPECT_EQ(Range().model.order0[257], 8);

        alternating.push_back(0);
        ExpectDecodes(TavRangeEncode(alternating), alternating, "255 alternating");
        EXPECT_EQ(context0[255], 64);
        EXPECT_EQ(context0[256], 127);
        EXPECT_EQ(context0[257], 128);
    }
}

// ---- round trips -----------------------------------------------------------------

enum class Kind { Noise, Flat, Runs, Cartoon, FewValues };

Bytes MakeObject(Kind kind, std::size_t size, std::mt19937& rng) {
    Bytes b(size);
    std::uniform_int_distribution<int> byte(0, 255);
    switch (kind) {
        case Kind::Noise:
            for (auto& v : b) v = static_cast<std::uint8_t>(byte(rng));
            break;
        case Kind::Flat:
            std::fill(b.begin(), b.end(), static_cast<std::uint8_t>(byte(rng)));
            break;
        case Kind::Runs: {
            // Runs of every length around the 3, 8 and 120 thresholds.
            std::uniform_int_distribution<int> len(1, 300);
            for (std::size_t i = 0; i < size;) {
                const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len(rng)), size - i);
                std::fill_n(b.begin() + static_cast<long>(i), n, static_cast<std::uint8_t>(byte(rng) & 0x0F));
                i += n;
            }
            break;
        }
        case Kind::Cartoon: {
            // Rows of a few wide bands with noisy edges, and repeated rows.
            const std::size_t row = 1 + static_cast<std::size_t>(byte(rng)) % 64;
            for (std::size_t i = 0; i < size; ++i) {
                const std::size_t x = i % row, y = i / row;
                std::uint8_t v = static_cast<std::uint8_t>((x / 9 + y / 7) * 37);
                if (byte(rng) < 20) v = static_cast<std::uint8_t>(byte(rng));
                b[i] = v;
            }
            break;
        }
        case Kind::FewValues:
            for (auto& v : b) v = static_cast<std::uint8_t>(byte(rng) % 3 == 0 ? 0x55 : 0xAA);
            break;
    }
    return b;
}

const char* KindName(Kind k) {
    switch (k) {
        case Kind::Noise: return "noise";
        case Kind::Flat: return "flat";
        case Kind::Runs: return "runs";
        case Kind::Cartoon: return "cartoon";
        case Kind::FewValues: return "few values";
    }
    return "?";
}

// One object through the encoder and the decoder; the windows the decoder asks
// for are those the encoder planned. Counts the objects that needed padding.
void ExpectRoundTrip(const Bytes& object, const std::string& what, int* padded = nullptr) {
    const TavRangeCoded coded = TavRangeEncodeDetailed(object.data(), object.size());
    if (padded != nullptr) *padded += coded.paddedSymbols > 0;
    const RangeRun run = DecodeInWindows(coded.data, static_cast<int>(object.size()));
    ASSERT_EQ(run.type, TavRangeDone) << what;
    ASSERT_EQ(run.outputCount, static_cast<int>(object.size())) << what;
    ASSERT_TRUE(run.pixels == object) << what;
    ASSERT_EQ(run.windowOffsets, coded.windowOffsets) << what;
    for (int c : run.yieldConsumed) ASSERT_LT(c, TavRangeRefillAt) << what;
    for (int step : run.refillSteps) ASSERT_GE(step, TavRangeRefillAt) << what;
}

TEST(TavRangeRoundTrip, RandomObjectsOfEveryDepth) {
    std::mt19937 rng(20261222);
    const int depths[] = {1, 2, 4, 8};
    const Kind kinds[] = {Kind::Noise, Kind::Flat, Kind::Runs, Kind::Cartoon, Kind::FewValues};
    int padded = 0;
    for (int i = 0; i < 3000; ++i) {
        const Kind kind = kinds[i % 5];
        const int depth = depths[(i / 5) % 4];
        // Noise of more than about 30,000 bytes does not fit the 2-byte data length.
        const int most = kind == Kind::Noise ? 96 : 255;
        std::uniform_int_distribution<int> side(1, i % 50 == 0 ? most : std::min(most, 48));
        const int w = side(rng), h = side(rng);
        const Bytes object = MakeObject(kind, static_cast<std::size_t>(w * h * depth / 8), rng);
        const std::string what = std::string(KindName(kind)) + " " + std::to_string(w) + "x" +
                                 std::to_string(h) + " depth " + std::to_string(depth);
        ASSERT_NO_FATAL_FAILURE(ExpectRoundTrip(object, what, &padded));
    }
    EXPECT_GT(padded, 0);  // some objects needed their windows fitted
}

TEST(TavRangeRoundTrip, LargestObjects) {
    std::mt19937 rng(7);
    for (Kind kind : {Kind::Flat, Kind::Runs, Kind::Cartoon, Kind::FewValues})
        ASSERT_NO_FATAL_FAILURE(ExpectRoundTrip(MakeObject(kind, 255 * 255, rng),
                                                std::string(KindName(kind)) + " 255x255 depth 8"));
    ASSERT_NO_FATAL_FAILURE(ExpectRoundTrip(MakeObject(Kind::Noise, 24000, rng), "noise of 24,000 bytes"));
    // A flat object of the most bytes: 529 full runs, and the remainder.
    ASSERT_NO_FATAL_FAILURE(ExpectRoundTrip(Bytes(65536, 0x3C), "flat 65,536 bytes"));
}

// Windows are asked for after a batch that leaves the consumed count at 1,800 or
// more, at exactly that many bytes on; a batch ending at 1,799 yields instead.
TEST(TavRangeRoundTrip, WindowRuleAtTheBoundary) {
    bool yieldAt1799 = false, refillAt1800 = false;
    std::mt19937 rng(99);
    for (int i = 0; i < 400 && !(yieldAt1799 && refillAt1800); ++i) {
        const Bytes object = MakeObject(i % 2 ? Kind::Cartoon : Kind::FewValues, 30000 + i % 4000, rng);
        const TavRangeCoded coded = TavRangeEncodeDetailed(object.data(), object.size());
        const RangeRun run = DecodeInWindows(coded.data, static_cast<int>(object.size()));
        ASSERT_EQ(run.type, TavRangeDone);
        ASSERT_TRUE(run.pixels == object);
        for (int consumed : run.yieldConsumed) yieldAt1799 |= consumed == 1799;
        for (int step : run.refillSteps) refillAt1800 |= step == 1800;
    }
    EXPECT_TRUE(yieldAt1799);
    EXPECT_TRUE(refillAt1800);
}

// ---- the whole decoder against its plain form --------------------------------------

// Both decoders served the same windows, call by call: every result, the
// output, the cause and offset of a failure and the model at the end match.
void ExpectSameAsPlain(const Bytes& data, int pixelsSize, TavRangeTables tables, const std::string& what) {
    static std::uint8_t plainWork[34000], chunk[2048];
    static TavRangeDecoder plain{};
    TavRangeDecoder& fast = Range();
    TavRangeSetup(fast, workBuffer2, sizeof workBuffer2);
    TavRangeSetup(plain, plainWork, sizeof plainWork);
    fast.tables = tables;
    TavRangeReset(fast);
    TavRangeReset(plain);
    Bytes fastPixels(static_cast<std::size_t>(pixelsSize) + 1), plainPixels(fastPixels.size());
    const int D = static_cast<int>(data.size());
    int served = 0;
    for (int calls = 0; calls < 1000000; ++calls) {
        TavRangeResult f{}, p{};
        TavRangeDecode(fast, chunk, served, fastPixels.data(), pixelsSize, &f);
        TavRangeDecodeReference(plain, chunk, served, plainPixels.data(), pixelsSize, &p);
        ASSERT_EQ(f.type, p.type) << what << ", call " << calls;
        ASSERT_EQ(f.offset, p.offset) << what << ", call " << calls;
        ASSERT_EQ(f.length, p.length) << what << ", call " << calls;
        ASSERT_EQ(fast.state.outputCount, plain.state.outputCount) << what << ", call " << calls;
        ASSERT_EQ(fast.state.consumed, plain.state.consumed) << what << ", call " << calls;
        if (f.type == TavRangeYield) continue;
        if (f.type != TavRangeNeedData || f.offset >= D) break;
        served = std::min(f.length, D - f.offset);
        std::copy_n(data.begin() + f.offset, served, chunk);
    }
    ASSERT_EQ(fast.fault, plain.fault) << what;
    ASSERT_EQ(fast.faultOffset, plain.faultOffset) << what;
    ASSERT_TRUE(fastPixels == plainPixels) << what;
    ASSERT_TRUE(std::equal(workBuffer2, workBuffer2 + TavRangeModelBytes, plainWork)) << what;
    ASSERT_TRUE(std::equal(fast.model.order0, fast.model.order0 + 258, plain.model.order0)) << what;
    ASSERT_EQ(fast.model.context, plain.model.context) << what;
}

// Whole objects, damaged and cut ones and bytes at random, through every set
// of table routines: damage drives the code value past the range, where the
// coder's states are no longer those of coded data.
TEST(TavRangeFastPaths, DecoderMatchesItsPlainForm) {
    std::mt19937 rng(1414);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::pair<std::string, Bytes>> inputs;
    for (Kind kind : {Kind::Noise, Kind::Cartoon, Kind::Runs, Kind::FewValues, Kind::Flat}) {
        const Bytes object = MakeObject(kind, kind == Kind::Noise ? 5000 : 20000, rng);
        const Bytes data = TavRangeEncode(object);
        inputs.emplace_back(KindName(kind), data);
        for (int i = 0; i < 12; ++i) {
            Bytes damaged = data;
            for (int flips = 0; flips < 1 + i % 4; ++flips)
                damaged[4 + static_cast<std::size_t>(rng() % (damaged.size() - 4))] ^=
                    static_cast<std::uint8_t>(1 + byte(rng) % 255);
            inputs.emplace_back(std::string(KindName(kind)) + " damaged " + std::to_string(i), damaged);
        }
        inputs.emplace_back(std::string(KindName(kind)) + " cut", Bytes(data.begin(), data.begin() + data.size() / 2));
    }
    for (int i = 0; i < 20; ++i) {
        Bytes random(static_cast<std::size_t>(100 + byte(rng) * 30));
        for (auto& b : random) b = static_cast<std::uint8_t>(byte(rng));
        random[0] = random[2] = 0;  // a short run channel
        inputs.emplace_back("random " + std::to_string(i), random);
    }
    for (TavRangeTables tables : AvailableTables())
        for (const auto& [what, data] : inputs)
            for (int pixelsSize : {30000, 700}) {
                const std::string label = what + ", tables " + std::to_string(static_cast<int>(tables)) +
                                          ", storage " + std::to_string(pixelsSize);
                ASSERT_NO_FATAL_FAILURE(ExpectSameAsPlain(data, pixelsSize, tables, label));
            }
}

// ---- refusals ---------------------------------------------------------------------

TEST(TavRangeRefusal, ModelNeedsWorkBuffer2Of33280Bytes) {
    TavRangeResult result{};
    EXPECT_EQ(TavRangeSetup(Range(), workBuffer2, TavRangeModelBytes - 1), 1);
    TavRangeReset(Range());
    EXPECT_EQ(TavRangeDecode(Range(), nullptr, 0, nullptr, 0, &result), TavRangeFailed);
    EXPECT_EQ(result.type, TavRangeFailed);
    EXPECT_EQ(Range().fault, ZAM_ERROR_RANGE_MODEL);
    EXPECT_EQ(TavRangeSetup(Range(), nullptr, 34000), 1);
    EXPECT_EQ(TavRangeDecode(Range(), nullptr, 0, nullptr, 0, &result), TavRangeFailed);

    EXPECT_EQ(TavRangeSetup(Range(), workBuffer2, TavRangeModelBytes), 0);
    TavRangeReset(Range());
    EXPECT_EQ(TavRangeDecode(Range(), nullptr, 0, nullptr, 0, &result), TavRangeNeedData);
    EXPECT_EQ(result.offset, 0);
    EXPECT_EQ(result.length, 2000);
}

// The first window must hold the header, the flag and nibble bytes and the two
// starting bytes of the coder.
TEST(TavRangeRefusal, RunChannelMustFitTheFirstWindowAndItsStorage) {
    auto header = [](int F, int M) {
        Bytes b{static_cast<std::uint8_t>(F >> 8), static_cast<std::uint8_t>(F),
                static_cast<std::uint8_t>(M >> 8), static_cast<std::uint8_t>(M)};
        b.resize(4 + (F + 7) / 8 + (M + 1) / 2 + 2 + 10, 0);  // any code bytes after
        return b;
    };
    struct Case {
        int F, M;
        bool fits;
    };
    const Case cases[] = {
        {8000, 0, true},     // 1,000 flag bytes
        {8001, 0, false},    // 1,001
        {0, 3988, true},     // 4 + 1,994 + 2 = 2,000
        {0, 3989, false},    // 4 + 1,995 + 2
        {7999, 1978, true},  // 4 + 1,000 + 989 + 2 = 1,995
        {8000, 1988, true},  // exactly 2,000
        {8000, 1989, false},
        {65535, 65535, false},
    };
    for (const Case& c : cases) {
        const Bytes data = header(c.F, c.M);
        TavRangeSetup(Range(), workBuffer2, sizeof workBuffer2);
        TavRangeReset(Range());
        TavRangeResult result{};
        ASSERT_EQ(TavRangeDecode(Range(), nullptr, 0, nullptr, 0, &result), TavRangeNeedData);
        const int served = std::min<int>(2000, static_cast<int>(data.size()));
        const int type = TavRangeDecode(Range(), data.data(), served, nullptr, 0, &result);
        EXPECT_EQ(type, c.fits ? TavRangeNeedData : TavRangeFailed) << c.F << " " << c.M;
        EXPECT_EQ(Range().fault, c.fits ? ZAM_OK : c.F > 8000 || c.M > 3999 ? ZAM_ERROR_RANGE_RUNS : ZAM_ERROR_RANGE_DATA)
            << c.F << " " << c.M;
        if (c.fits) {
            EXPECT_EQ(result.offset, 4 + (c.F + 7) / 8 + (c.M + 1) / 2 + 2);
        }
    }
    // A first window shorter than its header.
    for (const Bytes& data : {Bytes{}, Bytes{0, 0, 0}, Bytes{0, 0, 0, 0, 0}, Bytes{0, 9, 0, 0, 0, 0, 0}}) {
        const RangeRun run = DecodeInWindows(data, 10);
        EXPECT_EQ(run.type, TavRangeFailed) << data.size();
        // An empty object has no first window at all: the machine finds that.
        if (!data.empty()) {
            EXPECT_EQ(run.fault, ZAM_ERROR_RANGE_DATA) << data.size();
        }
    }
}

TEST(TavRangeRefusal, RunChannelIsReadNoFurtherThanItsCounts) {
    const Bytes symbols{0x00, 0x3B, 0x05};  // 255 three times: a flag is due
    EXPECT_EQ(DecodeInWindows(Cat({0, 0, 0, 0}, symbols), 200).fault, ZAM_ERROR_RANGE_RUNS);
    // Flag 1 but M = 0: no nibble to read.
    EXPECT_EQ(DecodeInWindows(Cat({0, 1, 0, 0, 0x80}, symbols), 200).fault, ZAM_ERROR_RANGE_RUNS);
    EXPECT_EQ(DecodeInWindows(Cat({0, 1, 0, 1, 0x80, 0xF0}, symbols), 200).type, TavRangeDone);
}

TEST(TavRangeRefusal, OutputStopsAtTheObjectsStorage) {
    std::mt19937 rng(5);
    struct Case {
        const char* what;
        Bytes object;
    };
    Bytes endsInCopies(3 + 120, 9);  // the last bytes come from the run channel
    endsInCopies.insert(endsInCopies.begin(), 1);
    const Case cases[] = {
        {"noise", MakeObject(Kind::Noise, 300, rng)},
        {"copies", endsInCopies},
        {"one byte", {42}},
    };
    for (const Case& c : cases) {
        const Bytes data = TavRangeEncode(c.object);
        const int n = static_cast<int>(c.object.size());
        EXPECT_EQ(DecodeInWindows(data, n).type, TavRangeDone) << c.what;
        const RangeRun run = DecodeInWindows(data, n - 1);
        EXPECT_EQ(run.type, TavRangeFailed) << c.what;
        EXPECT_EQ(run.fault, ZAM_ERROR_RANGE_OUTPUT) << c.what;
        EXPECT_LE(run.outputCount, n - 1) << c.what;
    }
    // Fewer bytes than the storage is fine: the rest stays as it was.
    const RangeRun run = DecodeInWindows(TavRangeEncode({1, 2, 3}), 10);
    EXPECT_EQ(run.type, TavRangeDone);
    EXPECT_EQ(run.outputCount, 3);
    EXPECT_EQ(run.pixels, (Bytes{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
}

// Data whose batches run past their window is refused, also when the machine
// hands over more than the 2,000 bytes asked for; fitted data of the same
// object decodes.
TEST(TavRangeRefusal, BatchReadingPastItsWindow) {
    std::mt19937 rng(11);
    int seen = 0;
    for (int i = 0; i < 200 && seen < 5; ++i) {
        const Bytes object = MakeObject(Kind::Noise, 6000, rng);
        const TavRangeCoded natural = TavRangeEncodeDetailed(object.data(), object.size(), false);
        if (natural.overflowingWindows == 0) continue;
        ++seen;
        EXPECT_EQ(DecodeInWindows(natural.data, 6000).type, TavRangeFailed);
        EXPECT_EQ(DecodeInWindows(natural.data, 6000, 2048).type, TavRangeFailed);
        ExpectRoundTrip(object, "fitted noise");
    }
    EXPECT_EQ(seen, 5);
}

TEST(TavRangeRefusal, TruncatedDataFailsCleanly) {
    std::mt19937 rng(3);
    for (Kind kind : {Kind::Noise, Kind::Cartoon, Kind::Runs}) {
        const Bytes object = MakeObject(kind, kind == Kind::Noise ? 1500 : 6000, rng);
        const Bytes data = TavRangeEncode(object);
        for (std::size_t cut = 0; cut < data.size(); ++cut) {
            const Bytes truncated(data.begin(), data.begin() + static_cast<long>(cut));
            const RangeRun run = DecodeInWindows(truncated, static_cast<int>(object.size()));
            ASSERT_EQ(run.type, TavRangeFailed) << KindName(kind) << " cut at " << cut;
        }
    }
}

// Any bytes at all: every call ends, nothing is written past the storage.
TEST(TavRangeRefusal, DamagedDataEndsWithinItsStorage) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 300; ++i) {
        Bytes data = TavRangeEncode(MakeObject(i % 2 ? Kind::Runs : Kind::Cartoon, 3000, rng));
        for (int flips = 0; flips < 1 + i % 4; ++flips)
            data[static_cast<std::size_t>(byte(rng)) % data.size()] ^= static_cast<std::uint8_t>(1 + byte(rng) % 255);
        const RangeRun run = DecodeInWindows(data, 3000);
        EXPECT_TRUE(run.type == TavRangeDone || run.type == TavRangeFailed);
        EXPECT_LE(run.outputCount, 3000);
    }
}

}  // namespace
}  // namespace zamtest
