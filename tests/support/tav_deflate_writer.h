// Deflate writer for the tests: coding-1 object images (zlib streams whose
// dynamic blocks use a shared code carried by a tables chunk), the tables
// chunk payload itself, and plain zlib streams with dynamic blocks of our own
// making. Written from RFC 1950/1951; matches are found greedily with a hash
// chain over a 32 KiB window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zamtest {

// Bits least significant first, as deflate packs them.
class DeflateBitWriter {
public:
    void Put(std::uint32_t value, int count);
    // A Huffman code word, most significant bit first.
    void PutCode(std::uint32_t code, int length);
    void AlignToByte();
    std::vector<std::uint8_t> Take();

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t bits_ = 0;
    int count_ = 0;
};

// A literal (length 0, value the byte) or a back-reference (length 3..258,
// value the distance 1..32768).
struct DeflateToken {
    std::uint16_t length;
    std::uint16_t value;
};

std::vector<DeflateToken> DeflateFindMatches(const std::uint8_t* data, std::size_t size);

// Code lengths of a literal/length code (286 entries) and a distance code (30).
struct DeflateCode {
    std::vector<std::uint8_t> lit;
    std::vector<std::uint8_t> dist;
};

// Huffman code lengths, at most 15 bits, for the symbols of tokens. With
// everySymbol each of the 286 + 30 symbols gets a code (so that the code can
// encode any data, as a shared code must); otherwise only those used (and
// end of block) do: one distance symbol gives the single one-bit code, none
// the empty distance code.
DeflateCode DeflateCodeFor(const std::vector<DeflateToken>& tokens, bool everySymbol);

// Writes a code definition (HLIT, HDIST, HCLEN, the code-length code and the
// run-length coded lengths) with HLIT 29 and HDIST 29. The lengths form one
// sequence, so a run may cross from the literal/length lengths into the
// distance lengths; *crossed tells whether one did.
void DeflateWriteDefinition(DeflateBitWriter& bits, const DeflateCode& code, bool* crossed = nullptr);

// Writes tokens and the end-of-block code with the given code.
void DeflateWriteTokens(DeflateBitWriter& bits, const std::vector<DeflateToken>& tokens, const DeflateCode& code);

// The fixed code of RFC 1951.
DeflateCode DeflateFixedCode();

// The payload of a tables chunk defining code.
std::vector<std::uint8_t> DeflateTablesPayload(const DeflateCode& code);

enum class DeflateBlock { Stored, Fixed, Shared, Dynamic };

// A zlib stream of data cut into one block per entry of blocks (equal
// shares; stored blocks further cut at 65,535 bytes), each of its kind.
// Shared blocks are coded with shared and carry no definition (coding 1);
// Dynamic blocks carry their own (plain RFC 1951).
std::vector<std::uint8_t> DeflateZlib(const std::uint8_t* data, std::size_t size,
                                      const std::vector<DeflateBlock>& blocks, const DeflateCode* shared = nullptr);

std::uint32_t DeflateAdler32(const std::uint8_t* data, std::size_t size);

}  // namespace zamtest
