// Every Adler-32 form this CPU runs against the plain one: every length up
// past two reduction blocks, misaligned starts, runs of 0xFF (the largest
// sums between reductions), start values up to the largest unreduced, and
// chained calls against one call. The plain form itself against zlib's.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tav/tav_adler32.h"
#include "decode_helpers.h"
#include "tav_adler32_reference.h"

namespace zamtest {
namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const kAdlerForms[] = {"portable", "sse2", "avx2", "avx512bw", "avx512vnni"};

const TavAdler32Variant* AdlerFind(const std::string& name) {
    for (const TavAdler32Variant& v : TavAdler32Variants())
        if (name == v.name) return &v;
    return nullptr;
}

TEST(TavAdler32Reference, AgreesWithZlib) {
    const Bytes data = RandomBytes(20000, 1);
    for (const std::size_t n : {0u, 1u, 5552u, 5553u, 20000u})
        EXPECT_EQ(TavAdler32Reference(1, data.data(), n), adler32(1, data.data(), static_cast<uInt>(n))) << n;
    const Bytes wiki = {'W', 'i', 'k', 'i', 'p', 'e', 'd', 'i', 'a'};
    EXPECT_EQ(TavAdler32Reference(1, wiki.data(), wiki.size()), 0x11E60398u);
}

TEST(TavAdler32Dispatch, RunsAnAvailableFormAndThePortableOneIsThere) {
    const auto all = TavAdler32Variants();
    ASSERT_FALSE(all.empty());
    EXPECT_STREQ(all[0].name, "portable");
    EXPECT_TRUE(all[0].available);
    // Every form built is among those the tests below run.
    for (const TavAdler32Variant& v : all)
        EXPECT_NE(std::find_if(std::begin(kAdlerForms), std::end(kAdlerForms),
                               [&](const char* name) { return std::string(name) == v.name; }),
                  std::end(kAdlerForms))
            << v.name;
    const Bytes data = RandomBytes(70000, 2);
    EXPECT_EQ(TavAdler32(1, data.data(), data.size()), TavAdler32Reference(1, data.data(), data.size()));
}

class TavAdler32Form : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        form_ = AdlerFind(GetParam());
        if (form_ == nullptr) GTEST_SKIP() << GetParam() << " is not built for this target";
        if (!form_->available) GTEST_SKIP() << "this CPU has no " << GetParam();
    }
    std::uint32_t Run(std::uint32_t adler, const std::uint8_t* data, std::size_t n) const {
        return form_->run(adler, data, n);
    }
    const TavAdler32Variant* form_ = nullptr;
};

// Each prefix of 0 to 12,000 bytes (past two blocks of 5,552), from several
// start values: the plain form is chained byte by byte to get every prefix's
// expected sum in one pass.
TEST_P(TavAdler32Form, EveryLengthMatchesThePlainForm) {
    constexpr std::size_t kMax = 12000;
    struct Case {
        const char* name;
        Bytes data;
        std::uint32_t start;
    };
    const Case cases[] = {
        {"random from 1", RandomBytes(kMax, 3), 1},
        {"0xFF from 1", Bytes(kMax, 0xFF), 1},
        {"0xFF from the largest reduced", Bytes(kMax, 0xFF), 0xFFF0FFF0u},
        {"0xFF from the largest unreduced", Bytes(kMax, 0xFF), 0xFFFFFFFFu},
        {"zeros from 0", Bytes(kMax, 0), 0},
    };
    for (const Case& c : cases) {
        std::uint32_t expected = TavAdler32Reference(c.start, nullptr, 0);
        for (std::size_t n = 0; n <= kMax; ++n) {
            const std::uint32_t got = Run(c.start, c.data.data(), n);
            if (got != expected) {
                ADD_FAILURE() << c.name << ", length " << n << ": " << std::hex << got << " != " << expected;
                break;
            }
            if (n < kMax) expected = TavAdler32Reference(expected, c.data.data() + n, 1);
        }
    }
}

// Starts off every vector alignment, each copied into a buffer of exactly its
// length so that the sanitizers see any read past it.
TEST_P(TavAdler32Form, MisalignedStartsMatchThePlainForm) {
    const Bytes data = RandomBytes(12000, 4);
    const Bytes ones(12000, 0xFF);
    for (const Bytes* source : {&data, &ones})
        for (std::size_t offset = 1; offset < 64; ++offset)
            for (const std::size_t n : {1u, 31u, 33u, 63u, 65u, 127u, 129u, 5551u, 5553u, 11104u, 11105u}) {
                const std::uint8_t* at = source->data() + offset;
                const Bytes exact(at, at + n);
                ASSERT_EQ(Run(0x12345678u, at, n), TavAdler32Reference(0x12345678u, at, n))
                    << "offset " << offset << ", length " << n;
                ASSERT_EQ(Run(1, exact.data(), n), TavAdler32Reference(1, exact.data(), n))
                    << "exact buffer, offset " << offset << ", length " << n;
            }
}

TEST_P(TavAdler32Form, ChainedCallsEqualOneCall) {
    const Bytes data = RandomBytes(40000, 5);
    const std::uint32_t whole = TavAdler32Reference(1, data.data(), data.size());
    for (const std::size_t piece : {1u, 7u, 64u, 1000u, 5552u, 5553u, 16384u}) {
        std::uint32_t adler = 1;
        for (std::size_t at = 0; at < data.size(); at += piece)
            adler = Run(adler, data.data() + at, std::min(piece, data.size() - at));
        EXPECT_EQ(adler, whole) << "pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, TavAdler32Form,
                         testing::ValuesIn(kAdlerForms),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace zamtest
