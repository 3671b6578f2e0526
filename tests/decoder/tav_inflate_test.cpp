// The inflater: zlib's own streams at every level, fed in pieces of 1, 7 and
// 1,024 bytes, into a plain output and into the PNG ring; coding-1 images of
// our deflate writer with and without a tables chunk; RFC 1951's edge cases
// built bit by bit; and the fast loops against the per-symbol path.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <vector>

#include <zamdecoder/zamdecoder.h>

#include "decode_helpers.h"
#include "tav/tav_inflate.h"
#include "tav_deflate_writer.h"
#include "tav_inflate_lockstep.h"

namespace zamtest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An 8-bit picture of flat shapes with outlines and a little noise, the
// kind of thing object images are.
Bytes CartoonBytes(int w, int h, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(static_cast<std::size_t>(w) * h, 0);
    for (int shape = 0; shape < 6; ++shape) {
        const int cx = static_cast<int>(rng() % w), cy = static_cast<int>(rng() % h);
        const int r = 4 + static_cast<int>(rng() % (w / 3 + 1));
        const auto colour = static_cast<std::uint8_t>(rng());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d < r * r) b[y * w + x] = d > (r - 2) * (r - 2) ? 0 : colour;
            }
    }
    for (int i = 0; i < w * h / 50; ++i) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
    return b;
}

Bytes ZlibCompress(const Bytes& data, int level) {
    uLongf size = compressBound(data.size());
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), level), Z_OK);
    out.resize(size);
    return out;
}

struct Outcome {
    TavInflateStop stop;
    int fault;
    Bytes out;
};

// A plain zlib stream through the engine, each piece in a buffer of its own
// that is overwritten once used (as the stream machine reuses its buffer).
Outcome InflatePlain(const Bytes& stream, std::size_t room, std::size_t piece) {
    static TavInflater s;
    Outcome o{TavInflateStop::NeedInput, ZAM_OK, Bytes(room)};
    TavInflaterStart(s, TavInflateVariant::Zlib, o.out.data(), static_cast<std::uint32_t>(room));
    Bytes buffer(piece);
    for (std::size_t at = 0; at < stream.size() && o.stop == TavInflateStop::NeedInput; at += piece) {
        const std::size_t n = std::min(piece, stream.size() - at);
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), n, buffer.begin());
        TavInflaterFeed(s, buffer.data(), static_cast<int>(n));
        o.stop = TavInflaterRun(s, ~0u, static_cast<std::uint32_t>(room));
        std::fill(buffer.begin(), buffer.end(), 0xa5);
    }
    o.fault = s.fault;
    o.out.resize(s.total);
    return o;
}

// PNG data through the ring: the bytes are taken out in reads of `take` as
// the PNG-style decoder takes rows.
Outcome InflateRing(const Bytes& stream, std::size_t piece, std::uint32_t take) {
    static TavInflater s;
    static std::uint8_t ring[TavInflateRingBytes];
    Outcome o{TavInflateStop::NeedInput, ZAM_OK, {}};
    TavInflaterStart(s, TavInflateVariant::Png, ring, TavInflateRingBytes);
    std::uint32_t taken = 0;
    std::size_t at = 0;
    for (;;) {
        o.stop = TavInflaterRun(s, taken + take, ~0u);
        // A target is passed by one back-reference at most: the ring never
        // holds more than the reader can take before it is overwritten.
        EXPECT_LE(s.total - taken, take + 257);
        while (s.total - taken >= take || (o.stop == TavInflateStop::Ended && s.total > taken)) {
            const std::uint32_t n = std::min(take, s.total - taken);
            for (std::uint32_t i = 0; i < n; ++i) o.out.push_back(ring[(taken + i) % TavInflateRingBytes]);
            taken += n;
        }
        if (o.stop == TavInflateStop::NeedInput) {
            if (at >= stream.size()) break;
            const std::size_t n = std::min(piece, stream.size() - at);
            TavInflaterFeed(s, stream.data() + at, static_cast<int>(n));
            at += n;
        } else if (o.stop != TavInflateStop::Reached) {
            break;
        }
    }
    o.fault = s.fault;
    return o;
}

// The deflate state of the images below.
TavDeflateState& Deflate() {
    static TavDeflateState state{};
    return state;
}

int LoadShared(const Bytes& payload, std::size_t length) {
    return TavLoadSharedCodes(Deflate(), payload.data(), static_cast<int>(length));
}
int LoadShared(const Bytes& payload) { return LoadShared(payload, payload.size()); }

// Why the last image or tables chunk failed.
int Fault() { return Deflate().inflater.fault; }

int InflateImage(TavInflateJob* job) { return TavInflateImage(Deflate(), job); }

// A coding-1 image fed as the stream machine feeds it; the result of the last call.
int InflateImage(const Bytes& stream, Bytes& out, std::size_t piece = 1024) {
    TavInflateJob job{nullptr, 0, out.data(), static_cast<int>(out.size()), 0};
    int result = TavInflateMoreInput;
    Bytes buffer(piece);
    for (std::size_t at = 0; at < stream.size() && result == TavInflateMoreInput; at += piece) {
        const std::size_t n = std::min(piece, stream.size() - at);
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), n, buffer.begin());
        job.input = buffer.data();
        job.inputLength = static_cast<int>(n);
        result = InflateImage(&job);
        job.continuing = 1;
    }
    return result;
}

// Stretches of short periods, 1 to 60 bytes, each repeated for a while: the
// references the copy loops treat each in their own way.
Bytes PeriodicBytes(std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b;
    for (int period = 1; period <= 60; ++period) {
        const Bytes pattern = RandomBytes(static_cast<std::size_t>(period), rng());
        for (int i = 0; i < 40 + static_cast<int>(rng() % 600); ++i) b.push_back(pattern[i % period]);
        b.push_back(static_cast<std::uint8_t>(rng()));
    }
    return b;
}

TEST(TavInflate, DecodesZlibAtEveryLevelInAnyPieces) {
    const std::vector<Bytes> inputs = {RandomBytes(1, 1),          RandomBytes(40000, 2),     CartoonBytes(32, 32, 3),
                                       CartoonBytes(256, 256, 4), CartoonBytes(200, 180, 5), Bytes(70000, 7),
                                       PeriodicBytes(8)};
    for (const Bytes& data : inputs)
        for (int level = 0; level <= 9; ++level) {
            const Bytes stream = ZlibCompress(data, level);
            for (std::size_t piece : {1, 7, 1024}) {
                SCOPED_TRACE(testing::Message() << data.size() << " bytes, level " << level << ", pieces of " << piece);
                const Outcome plain = InflatePlain(stream, data.size(), piece);
                EXPECT_EQ(plain.stop, TavInflateStop::Ended);
                EXPECT_TRUE(plain.out == data);
                const Outcome ring = InflateRing(stream, piece, 1025);
                EXPECT_EQ(ring.stop, TavInflateStop::Ended);
                EXPECT_TRUE(ring.out == data);
            }
        }
}

TEST(TavInflate, Coding1ImagesRoundTripThroughTheWriter) {
    std::mt19937 rng(11);
    const DeflateCode shared = DeflateCodeFor(DeflateFindMatches(nullptr, 0), true);
    ASSERT_EQ(LoadShared(DeflateTablesPayload(shared)), TavInflateComplete);
    const std::vector<std::vector<DeflateBlock>> layouts = {
        {DeflateBlock::Stored},
        {DeflateBlock::Fixed},
        {DeflateBlock::Shared},
        {DeflateBlock::Stored, DeflateBlock::Shared, DeflateBlock::Fixed},
        {DeflateBlock::Shared, DeflateBlock::Shared, DeflateBlock::Stored, DeflateBlock::Shared}};
    for (int i = 0; i < 1500; ++i) {
        const int w = 1 + static_cast<int>(rng() % 64), h = 1 + static_cast<int>(rng() % 64);
        const Bytes data = i % 2 ? CartoonBytes(w, h, rng()) : RandomBytes(static_cast<std::size_t>(w) * h, rng());
        const auto& layout = layouts[i % layouts.size()];
        const Bytes stream = DeflateZlib(data.data(), data.size(), layout, &shared);
        Bytes out(data.size(), 0);
        const std::size_t piece = i % 3 == 0 ? 1 : i % 3 == 1 ? 7 : 1024;
        ASSERT_EQ(InflateImage(stream, out, piece), TavInflateComplete) << "image " << i;
        ASSERT_TRUE(out == data) << "image " << i;
    }
}

TEST(TavInflate, SharedCodesChangeOnlyLaterImages) {
    const Bytes data = CartoonBytes(48, 40, 21);
    const DeflateCode first = DeflateCodeFor(DeflateFindMatches(data.data(), data.size()), true);
    const DeflateCode second = DeflateCodeFor(DeflateFindMatches(nullptr, 0), true);
    const Bytes a = DeflateTablesPayload(first), b = DeflateTablesPayload(second);
    const Bytes stream = DeflateZlib(data.data(), data.size(), {DeflateBlock::Shared}, &first);
    Bytes out(data.size());

    TavClearSharedCodes(Deflate());
    EXPECT_EQ(InflateImage(stream, out), TavInflateFailed) << "a shared block before any tables chunk";
    EXPECT_EQ(Fault(), ZAM_ERROR_NO_SHARED_CODES);
    ASSERT_EQ(LoadShared(a), TavInflateComplete);
    // PNG data with codes of its own between the tables and the image leaves them be.
    const Bytes png = DeflateZlib(data.data(), data.size(), {DeflateBlock::Dynamic, DeflateBlock::Dynamic});
    EXPECT_TRUE(InflateRing(png, 1024, 100).out == data);
    EXPECT_EQ(InflateImage(stream, out), TavInflateComplete);
    EXPECT_TRUE(out == data);
    ASSERT_EQ(LoadShared(b), TavInflateComplete);
    std::fill(out.begin(), out.end(), 0);
    const int again = InflateImage(stream, out);
    EXPECT_TRUE(again != TavInflateComplete || out != data) << "decoded with the replaced codes";
}

TEST(TavInflate, TablesChunkFailures) {
    const DeflateCode code = DeflateCodeFor(DeflateFindMatches(nullptr, 0), true);
    const Bytes payload = DeflateTablesPayload(code);
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{5}, payload.size() / 2, payload.size() - 1}) {
        EXPECT_EQ(LoadShared(payload, cut), TavInflateFailed) << cut;
        EXPECT_EQ(Fault(), ZAM_ERROR_DEFLATE_TRUNCATED) << cut;
    }

    struct Case {
        const char* what;
        std::uint32_t hlit, hdist;
    };
    for (const Case& c : {Case{"HLIT 30", 30, 29}, Case{"HDIST 30", 29, 30}}) {
        Bytes bad = payload;
        bad[0] = static_cast<std::uint8_t>((bad[0] & 0xe0) | c.hlit);
        bad[0] = static_cast<std::uint8_t>((bad[0] & 0x1f) | (c.hdist & 7) << 5);
        bad[1] = static_cast<std::uint8_t>((bad[1] & 0xfc) | c.hdist >> 3);
        EXPECT_EQ(LoadShared(bad), TavInflateFailed) << c.what;
        EXPECT_EQ(Fault(), ZAM_ERROR_CODE_LENGTHS) << c.what;
    }

    // Codes are checked as in image data: over-subscribed and incomplete ones
    // are refused, the two distance forms RFC 1951 allows are not.
    const auto load = [](const DeflateCode& code) {
        DeflateBitWriter bits;
        DeflateWriteDefinition(bits, code);
        const Bytes payload = bits.Take();
        return LoadShared(payload) == TavInflateComplete ? ZAM_OK : Fault();
    };
    DeflateCode over{Bytes(286, 0), Bytes(30, 0)};
    over.lit['a'] = over.lit['b'] = over.lit[256] = 1;
    EXPECT_EQ(load(over), ZAM_ERROR_CODE_LENGTHS);
    DeflateCode incomplete{Bytes(286, 0), Bytes(30, 0)};
    incomplete.lit['a'] = 1;
    incomplete.lit[256] = 2;
    EXPECT_EQ(load(incomplete), ZAM_ERROR_CODE_LENGTHS);
    DeflateCode twoDistances{Bytes(286, 0), Bytes(30, 0)};
    twoDistances.lit['a'] = twoDistances.lit[256] = 1;
    twoDistances.dist[0] = 1;
    twoDistances.dist[1] = 2;
    EXPECT_EQ(load(twoDistances), ZAM_ERROR_CODE_LENGTHS);
    twoDistances.dist[1] = 0;
    EXPECT_EQ(load(twoDistances), ZAM_OK) << "a single one-bit distance code";
    twoDistances.dist[0] = 0;
    EXPECT_EQ(load(twoDistances), ZAM_OK) << "no distance code";
}

// ---- RFC 1951 edge cases, bit by bit ----

constexpr int kFinal = 1;

Bytes ZlibOf(DeflateBitWriter& bits, const Bytes& expected, bool goodAdler = true) {
    Bytes body = bits.Take();
    Bytes out(body.size() + 2);
    out[0] = 0x78;
    out[1] = 0x01;
    std::copy(body.begin(), body.end(), out.begin() + 2);
    const std::uint32_t adler = DeflateAdler32(expected.data(), expected.size()) ^ (goodAdler ? 0 : 1);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(adler >> shift));
    return out;
}

DeflateCode LengthsOnly(std::vector<std::pair<int, int>> lit, std::vector<std::pair<int, int>> dist) {
    DeflateCode code{Bytes(286, 0), Bytes(30, 0)};
    for (auto [symbol, length] : lit) code.lit[symbol] = static_cast<std::uint8_t>(length);
    for (auto [symbol, length] : dist) code.dist[symbol] = static_cast<std::uint8_t>(length);
    return code;
}

// A dynamic block of the given code holding tokens.
Bytes DynamicStream(const DeflateCode& code, const std::vector<DeflateToken>& tokens, const Bytes& expected) {
    DeflateBitWriter bits;
    bits.Put(kFinal, 1);
    bits.Put(2, 2);
    DeflateWriteDefinition(bits, code);
    DeflateWriteTokens(bits, tokens, code);
    return ZlibOf(bits, expected);
}

TEST(TavInflate, DistanceCodesRfc1951Allows) {
    // No distance code at all: the data is all literals.
    const DeflateCode literals = LengthsOnly({{'a', 1}, {'b', 2}, {256, 2}}, {});
    const Bytes ab = {'a', 'b', 'a'};
    Outcome o = InflatePlain(DynamicStream(literals, {{0, 'a'}, {0, 'b'}, {0, 'a'}}, ab), 3, 1);
    EXPECT_EQ(o.stop, TavInflateStop::Ended);
    EXPECT_TRUE(o.out == ab);

    // A single distance code of one bit: "0" is the code, "1" is unused.
    const DeflateCode single = LengthsOnly({{'a', 1}, {256, 2}, {257, 2}}, {{0, 1}});
    const Bytes four = {'a', 'a', 'a', 'a'};
    o = InflatePlain(DynamicStream(single, {{0, 'a'}, {3, 1}}, four), 4, 7);
    EXPECT_EQ(o.stop, TavInflateStop::Ended);
    EXPECT_TRUE(o.out == four);

    // Taking the unused one-bit code "1" is invalid, as zlib has it; so is a
    // length where no distance code is defined.
    const DeflateCode noDistance = LengthsOnly({{'a', 1}, {256, 2}, {257, 2}}, {});
    for (const DeflateCode& code : {single, noDistance}) {
        DeflateBitWriter raw;
        raw.Put(kFinal, 1);
        raw.Put(2, 2);
        DeflateWriteDefinition(raw, code);
        raw.PutCode(0, 1);  // 'a'
        raw.PutCode(3, 2);  // 257: length 3
        raw.Put(1, 1);      // distance code "1"
        o = InflatePlain(ZlibOf(raw, {'a'}), 16, 1024);
        EXPECT_EQ(o.stop, TavInflateStop::Failed);
        EXPECT_EQ(o.fault, ZAM_ERROR_DISTANCE_SYMBOL);
    }
}

TEST(TavInflate, RefusesBadCodesAndStreams) {
    struct Case {
        const char* what;
        Bytes stream;
        int fault;
    };
    const auto dynamic = [](const DeflateCode& code) {
        DeflateBitWriter bits;
        bits.Put(kFinal, 1);
        bits.Put(2, 2);
        DeflateWriteDefinition(bits, code);
        bits.Put(0, 16);
        return ZlibOf(bits, {});
    };
    const auto block = [](std::initializer_list<std::pair<std::uint32_t, int>> fields) {
        DeflateBitWriter bits;
        for (auto [value, count] : fields) bits.Put(value, count);
        return ZlibOf(bits, {});
    };
    std::vector<Case> cases = {
        {"over-subscribed literal/length code", dynamic(LengthsOnly({{'a', 1}, {'b', 1}, {256, 1}}, {{0, 1}})),
         ZAM_ERROR_CODE_LENGTHS},
        {"incomplete literal/length code", dynamic(LengthsOnly({{'a', 1}, {256, 2}}, {{0, 1}})),
         ZAM_ERROR_CODE_LENGTHS},
        {"over-subscribed distance code", dynamic(LengthsOnly({{'a', 1}, {256, 1}}, {{0, 1}, {1, 1}, {2, 1}})),
         ZAM_ERROR_CODE_LENGTHS},
        {"incomplete distance code of two", dynamic(LengthsOnly({{'a', 1}, {256, 1}}, {{0, 1}, {1, 2}})),
         ZAM_ERROR_CODE_LENGTHS},
        {"no end-of-block code", dynamic(LengthsOnly({{'a', 1}, {'b', 1}}, {})), ZAM_ERROR_CODE_LENGTHS},
        {"block type 3", block({{kFinal, 1}, {3, 2}}), ZAM_ERROR_BLOCK_TYPE},
        {"stored NLEN not the complement", block({{kFinal, 1}, {0, 2}, {0, 5}, {3, 16}, {0xfffd, 16}}),
         ZAM_ERROR_STORED_LENGTH},
        // Fixed code: literal/length 286 is 11000110 (8 bits, after 280 = 11000000).
        {"literal/length symbol 286", block({{kFinal, 1}, {1, 2}, {0x63, 8}}), ZAM_ERROR_LITERAL},
        // 'A' (0x41 -> code 0x71 of 8 bits), then length 3 (0000001), distance symbol 30 (11110).
        {"distance symbol 30", block({{kFinal, 1}, {1, 2}, {0x8e, 8}, {0x40, 7}, {0x0f, 5}}),
         ZAM_ERROR_DISTANCE_SYMBOL},
        {"distance too far", block({{kFinal, 1}, {1, 2}, {0x8e, 8}, {0x40, 7}, {0x08, 5}}),
         ZAM_ERROR_DISTANCE_TOO_FAR},
    };
    Bytes method = block({{kFinal, 1}, {1, 2}, {0, 7}});
    method[0] = 0x77;  // method 7; 0x77 0x01 is no multiple of 31 either, so mend the check
    method[1] = static_cast<std::uint8_t>((31 - 0x7700 % 31) % 31);
    cases.push_back({"method 7", method, ZAM_ERROR_ZLIB_METHOD});
    Bytes check = block({{kFinal, 1}, {1, 2}, {0, 7}});
    check[1] = 0x02;
    cases.push_back({"header check", check, ZAM_ERROR_ZLIB_CHECK});
    Bytes window = block({{kFinal, 1}, {1, 2}, {0, 7}});
    window[0] = 0x88;
    window[1] = static_cast<std::uint8_t>((31 - 0x8800 % 31) % 31);
    cases.push_back({"window of 64 KiB", window, ZAM_ERROR_ZLIB_WINDOW});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t piece : {1, 1024}) {
            const Outcome o = InflatePlain(c.stream, 64, piece);
            EXPECT_EQ(o.stop, TavInflateStop::Failed);
            EXPECT_EQ(o.fault, c.fault);
        }
        if (c.fault == ZAM_ERROR_LITERAL) {
            // PNG data tolerates it: a zero byte.
            const Outcome o = InflateRing(c.stream, 1024, 1);
            EXPECT_NE(o.stop, TavInflateStop::Failed);
            EXPECT_EQ(o.out, Bytes{0});
        }
    }
}

TEST(TavInflate, RepeatsAndStoredBlocks) {
    // A repeat may cross from the literal/length lengths into the distance
    // lengths: the writer's definitions of these codes do.
    const DeflateCode crossing = LengthsOnly({{'x', 1}, {256, 2}, {257, 2}}, {{5, 1}});
    DeflateBitWriter probe;
    bool crossed = false;
    DeflateWriteDefinition(probe, crossing, &crossed);
    ASSERT_TRUE(crossed);
    Bytes run(10, 'x');
    std::vector<DeflateToken> tokens(7, DeflateToken{0, 'x'});
    tokens.push_back({3, 7});
    Outcome o = InflatePlain(DynamicStream(crossing, tokens, run), run.size(), 1);
    EXPECT_EQ(o.stop, TavInflateStop::Ended);
    EXPECT_TRUE(o.out == run);

    // Code-length code "16" first, and a repeat past the last length.
    const auto lengthsStream = [](std::initializer_list<std::pair<std::uint32_t, int>> fields) {
        DeflateBitWriter bits;
        bits.Put(kFinal, 1);
        bits.Put(2, 2);
        bits.Put(0, 5);   // 257 literal/length codes
        bits.Put(0, 5);   // 1 distance code
        bits.Put(0, 4);   // 4 code-length codes: 16, 17, 18, 0
        bits.Put(1, 3);   // 16: 1 bit
        bits.Put(0, 3);   // 17: none
        bits.Put(1, 3);   // 18: 1 bit
        bits.Put(0, 3);   // 0: none
        for (auto [value, count] : fields) bits.Put(value, count);
        return ZlibOf(bits, {});
    };
    o = InflatePlain(lengthsStream({{0, 1}, {0, 2}}), 16, 1);  // 16 with nothing before it
    EXPECT_EQ(o.fault, ZAM_ERROR_CODE_LENGTHS);
    o = InflatePlain(lengthsStream({{1, 1}, {127, 7}, {1, 1}, {127, 7}, {1, 1}, {127, 7}}), 16, 1);  // 3 x 138 > 258
    EXPECT_EQ(o.fault, ZAM_ERROR_CODE_LENGTHS);

    // A stored block of 300 bytes, and a LEN of 0.
    const Bytes data = RandomBytes(300, 31);
    const Bytes stored = DeflateZlib(data.data(), data.size(), {DeflateBlock::Stored});
    o = InflatePlain(stored, data.size(), 7);
    EXPECT_EQ(o.stop, TavInflateStop::Ended);
    EXPECT_TRUE(o.out == data);
    const Bytes empty = DeflateZlib(nullptr, 0, {DeflateBlock::Stored});
    EXPECT_EQ(InflatePlain(empty, 0, 1).stop, TavInflateStop::Ended);
}

TEST(TavInflate, Coding1Results) {
    const Bytes data = CartoonBytes(64, 64, 41);
    Bytes stream = DeflateZlib(data.data(), data.size(), {DeflateBlock::Fixed});
    Bytes out(data.size());

    // The Adler-32 alone in the next piece: result 1, then 0.
    TavInflateJob job{stream.data(), static_cast<int>(stream.size() - 4), out.data(), static_cast<int>(out.size()), 0};
    EXPECT_EQ(InflateImage(&job), TavInflateMoreInput);
    job.input = stream.data() + stream.size() - 4;
    job.inputLength = 4;
    job.continuing = 1;
    EXPECT_EQ(InflateImage(&job), TavInflateComplete);
    EXPECT_TRUE(out == data);

    Bytes badAdler = stream;
    badAdler.back() ^= 1;
    EXPECT_EQ(InflateImage(badAdler, out), TavInflateFailed);
    EXPECT_EQ(Fault(), ZAM_ERROR_ADLER);

    // One byte too little room is invalid data, and nothing is written past it.
    Bytes small(data.size() + 16, 0xee);
    TavInflateJob tight{stream.data(), static_cast<int>(stream.size()), small.data(), static_cast<int>(data.size() - 1), 0};
    EXPECT_EQ(InflateImage(&tight), TavInflateFailed);
    EXPECT_EQ(Fault(), ZAM_ERROR_OUTPUT_FULL);
    for (std::size_t i = data.size() - 1; i < small.size(); ++i) ASSERT_EQ(small[i], 0xee) << i;

    // More room than the image needs: what lies past it stays zero, also
    // when a reference copied in words ahead of the output comes shortly
    // before the end.
    {
        const Bytes head = RandomBytes(300, 45), tail = RandomBytes(18, 46);
        std::vector<DeflateToken> tokens;
        Bytes image;
        for (std::uint8_t b : head) tokens.push_back({0, b}), image.push_back(b);
        tokens.push_back({3, 100});
        for (int k = 0; k < 3; ++k) image.push_back(image[image.size() - 100]);
        for (std::uint8_t b : tail) tokens.push_back({0, b}), image.push_back(b);
        DeflateBitWriter bits;
        bits.Put(kFinal, 1);
        bits.Put(1, 2);
        DeflateWriteTokens(bits, tokens, DeflateFixedCode());
        Bytes roomy(image.size() + 300, 0);
        ASSERT_EQ(InflateImage(ZlibOf(bits, image), roomy), TavInflateComplete);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), roomy.begin()));
        EXPECT_TRUE(std::all_of(roomy.begin() + static_cast<std::ptrdiff_t>(image.size()), roomy.end(),
                                [](std::uint8_t b) { return b == 0; }));
    }

    // Truncated streams ask for more and never complete.
    for (std::size_t cut = 0; cut < stream.size(); cut += 13) {
        TavInflateJob prefix{stream.data(), static_cast<int>(cut), out.data(), static_cast<int>(out.size()), 0};
        EXPECT_EQ(InflateImage(&prefix), TavInflateMoreInput) << cut;
    }
    // A continuing call with no image begun is an error of its own.
    TavInflateJob stray{stream.data(), 4, out.data(), static_cast<int>(out.size()), 1};
    TavInflateJob done{stream.data(), static_cast<int>(stream.size()), out.data(), static_cast<int>(out.size()), 0};
    ASSERT_EQ(InflateImage(&done), TavInflateComplete);
    EXPECT_EQ(InflateImage(&stray), TavInflateFailed);
    EXPECT_EQ(Fault(), ZAM_ERROR_INTERNAL);
}

TEST(TavInflate, AnyBytesEndCleanly) {
    std::mt19937 rng(51);
    Bytes out(4096);
    const DeflateCode shared = DeflateCodeFor(DeflateFindMatches(nullptr, 0), true);
    const Bytes payload = DeflateTablesPayload(shared);
    ASSERT_EQ(LoadShared(payload), TavInflateComplete);
    const Bytes good = DeflateZlib(out.data(), 1000, {DeflateBlock::Shared, DeflateBlock::Fixed}, &shared);
    for (int i = 0; i < 3000; ++i) {
        Bytes stream = i % 2 ? RandomBytes(2 + rng() % 600, rng()) : good;
        if (i % 2 == 0)
            for (int flips = 0; flips < 3; ++flips) stream[2 + rng() % (stream.size() - 2)] ^= 1 << (rng() % 8);
        else
            stream[0] = 0x78, stream[1] = 0x01;
        const int result = InflateImage(stream, out, 1 + rng() % 64);
        EXPECT_TRUE(result >= TavInflateFailed && result <= TavInflateMoreInput);
        EXPECT_EQ(result == TavInflateFailed, Fault() != ZAM_OK);
        InflatePlain(stream, 4096, 1 + rng() % 64);
        InflateRing(stream, 1 + rng() % 64, 1 + rng() % 300);
    }
}

// ---- the fast loops against one symbol at a time ----

Bytes ZlibStream(const Bytes& data, int level, int strategy, bool raw) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, raw ? -15 : 15, 8, strategy), Z_OK);
    Bytes out(deflateBound(&z, data.size()));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Shading with noise: mostly literals and short references.
Bytes LiteralHeavyBytes(int side, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(static_cast<std::size_t>(side) * side);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i % side / 4 + rng() % 24);
    return b;
}

std::vector<std::size_t> RandomPieces(std::mt19937& rng) {
    std::vector<std::size_t> pieces(1 + rng() % 6);
    for (auto& p : pieces) p = rng() % 3 ? 1 + rng() % 2048 : 1 + rng() % 16;
    return pieces;
}

// Every stop, fault, count and byte the same, whatever the stream, the
// variant, the pieces and the room: stored, fixed and dynamic blocks of
// every level and strategy, each also cut short and with bits flipped.
TEST(TavInflatePaths, FastLoopsDecodeAsThePerSymbolPath) {
    std::mt19937 rng(77);
    const std::vector<Bytes> inputs = {RandomBytes(3000, 1),       CartoonBytes(128, 128, 2), CartoonBytes(90, 70, 3),
                                       PeriodicBytes(4),           LiteralHeavyBytes(64, 5),  Bytes(5000, 9)};
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE, Z_FILTERED};
    static InflateLockstep l;
    int runs = 0;
    for (const Bytes& data : inputs)
        for (int level = 0; level <= 9; ++level)
            for (int strategy : strategies) {
                if (level == 0 && strategy != Z_DEFAULT_STRATEGY) continue;
                const bool raw = rng() % 3 == 0;
                const Bytes whole = ZlibStream(data, level, strategy, raw);
                for (int form = 0; form < 3; ++form) {
                    Bytes stream = whole;
                    if (form == 1) stream.resize(rng() % stream.size());
                    if (form == 2)
                        for (int flips = 0; flips < 2; ++flips)
                            stream[rng() % stream.size()] ^= static_cast<std::uint8_t>(1 << (rng() % 8));
                    // Plain output with all the room, a little short of it,
                    // or (raw streams) none of the zlib wrapper.
                    const TavInflateVariant variant = raw ? TavInflateVariant::Raw : TavInflateVariant::Zlib;
                    const auto room = static_cast<std::uint32_t>(data.size() - (rng() % 4 == 0 ? rng() % 64 : 0));
                    TavInflateStop stop;
                    ASSERT_EQ(InflateLockstepRun(l, variant, stream.data(), stream.size(), room, RandomPieces(rng), 0,
                                                 &stop),
                              -1)
                        << "level " << level << " strategy " << strategy << " form " << form;
                    if (form == 0 && room == data.size()) {
                        EXPECT_EQ(stop, TavInflateStop::Ended);
                        EXPECT_TRUE(std::equal(data.begin(), data.end(), l.fastOut.begin()));
                    }
                    if (!raw) {
                        ASSERT_EQ(InflateLockstepRun(l, TavInflateVariant::Png, stream.data(), stream.size(), 0,
                                                     RandomPieces(rng), 1 + rng() % 5000),
                                  -1)
                            << "ring: level " << level << " strategy " << strategy << " form " << form;
                    }
                    ++runs;
                }
            }
    EXPECT_GT(runs, 400);
}

// Random bytes behind a valid zlib header: mostly bad blocks and codes,
// which both paths refuse with the same cause at the same place.
TEST(TavInflatePaths, AnyBytesFailAlike) {
    std::mt19937 rng(78);
    static InflateLockstep l;
    for (int i = 0; i < 2000; ++i) {
        Bytes stream = RandomBytes(3 + rng() % 3000, rng());
        stream[0] = 0x78, stream[1] = 0x01;
        stream[2] = static_cast<std::uint8_t>((stream[2] & ~6) | (rng() % 2 ? 4 : 2));  // dynamic or fixed
        ASSERT_EQ(InflateLockstepRun(l, TavInflateVariant::Zlib, stream.data(), stream.size(), 4096,
                                     RandomPieces(rng), 0),
                  -1)
            << i;
        ASSERT_EQ(InflateLockstepRun(l, TavInflateVariant::Png, stream.data(), stream.size(), 0, RandomPieces(rng),
                                     1 + rng() % 700),
                  -1)
            << i;
    }
}

}  // namespace
}  // namespace zamtest
