// Random, valid files of every kind, for tests that need many different
// streams rather than particular pictures: "ZAM" versions 1 and 2, and "TAV"
// streams of each depth with objects of every coding and drawing programs.
#pragma once

#include <cstdint>
#include <vector>

namespace zamtest {

enum class RandomKind { ZamV1, ZamV2, Tav1, Tav2, Tav4, Tav8 };

inline constexpr RandomKind kEveryRandomKind[] = {RandomKind::ZamV1, RandomKind::ZamV2, RandomKind::Tav1,
                                                  RandomKind::Tav2,  RandomKind::Tav4,  RandomKind::Tav8};

// The same seed gives the same file.
std::vector<std::uint8_t> RandomStream(RandomKind kind, unsigned seed);

const char* RandomKindName(RandomKind kind);

}  // namespace zamtest
