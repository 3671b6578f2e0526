/*
 * Compresses bytes into DEFLATE blocks with a zlib wrapper, with each block's kind chosen by the
 * caller. Data is first turned into literals and matches; their frequencies give Huffman code
 * lengths, and canonical codes are derived from those lengths wherever they are needed. A block's
 * tokens must be written with a code that covers all their symbols, and a definition must precede
 * the tokens that rely on it. Everything passes through one bit writer, which carries unfinished
 * bytes from one block to the next.
 */
#include "tav_deflate_writer.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <stdexcept>

namespace zamtest {
namespace {

// Entry i is the shortest length of symbol 257 + i, and the extra bits count up from it. Length 20
// falls under base 19 at index 12, so it is symbol 269 with the value 1 in two extra bits.
constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                         33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Searching from the top gives 258 its own symbol without extra bits, not the one that starts at
// 227. The length must be at least 3, or the search would run off the front.
int LengthSymbol(int length) {
    int i = 28;
    while (kLengthBase[i] > length) --i;
    return i;
}

// The distance must be at least 1. A distance of 100 finds base 97 at index 13 and leaves 3 for
// the five extra bits.
int DistSymbol(int distance) {
    int i = 29;
    while (kDistBase[i] > distance) --i;
    return i;
}

// Huffman code lengths of frequencies, limited to maxLength bits.
std::vector<std::uint8_t> HuffmanLengths(std::vector<std::uint64_t> freq, int maxLength) {
    const std::size_t n = freq.size();
    std::vector<std::uint8_t> lengths(n, 0);
    // Each round builds a whole Huffman tree and measures it; if a leaf is too deep, the
    // frequencies are flattened and the tree is built again.
    for (;;) {
        std::vector<std::size_t> used;
        for (std::size_t i = 0; i < n; ++i)
            if (freq[i] > 0) used.push_back(i);
        if (used.empty()) return lengths;
        // A tree of one leaf has depth 0, which would read as "no code", so a lone symbol gets one
        // bit.
        if (used.size() == 1) {
            lengths[used[0]] = 1;
            return lengths;
        }
        // Nodes: leaves first, then inner nodes; parent links give depths.
        std::vector<std::uint64_t> weight;
        std::vector<int> parent;
        using Item = std::pair<std::uint64_t, int>;
        // Smallest weight first, and on equal weights the lower node number, so the same
        // frequencies give the same lengths on every run.
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
        for (std::size_t k = 0; k < used.size(); ++k) {
            weight.push_back(freq[used[k]]);
            parent.push_back(-1);
            heap.push({freq[used[k]], static_cast<int>(k)});
        }
        while (heap.size() > 1) {
            const Item a = heap.top();
            heap.pop();
            const Item b = heap.top();
            heap.pop();
            const int node = static_cast<int>(weight.size());
            weight.push_back(a.first + b.first);
            parent.push_back(-1);
            parent[a.second] = node;
            parent[b.second] = node;
            heap.push({a.first + b.first, node});
        }
        int longest = 0;
        for (std::size_t k = 0; k < used.size(); ++k) {
            int depth = 0;
            // The root keeps the parent -1, so the number of steps up to it is the length of the
            // leaf's code.
            for (int p = static_cast<int>(k); parent[p] != -1; p = parent[p]) ++depth;
            lengths[used[k]] = static_cast<std::uint8_t>(depth);
            longest = std::max(longest, depth);
        }
        if (longest <= maxLength) return lengths;
        // Halving narrows the gaps between frequencies, and adding 1 keeps used symbols above
        // zero. 1000 becomes 501, then 251, and settles at 2, while 1 stays 1, so the tree grows
        // flatter each round.
        for (auto& f : freq)
            if (f > 0) f = f / 2 + 1;
    }
}

// Codes of one length are consecutive in symbol order, and shorter codes come first, so the
// lengths alone are enough to rebuild them. Lengths 2, 1, 2 give the codes 10, 0 and 11. Lengths
// must not exceed 15.
std::vector<std::uint32_t> CanonicalCodes(const std::vector<std::uint8_t>& lengths) {
    int count[16] = {};
    for (auto l : lengths) ++count[l];
    // Symbols of length 0 have no code and must not push up the first code of length 1.
    count[0] = 0;
    std::uint32_t next[16] = {};
    std::uint32_t code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size(), 0);
    for (std::size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i] != 0) codes[i] = next[lengths[i]]++;
    return codes;
}

struct RunCode {
    int symbol;
    int extra;       // value of the extra bits
    // Indexes into the sequence, with end one past the last length covered.
    int start, end;  // the lengths it stands for
};

// Zeros are packed as symbol 18 for 11 to 138 and 17 for 3 to 10; other values are written once
// and then repeated with 16, three to six at a time. 150 zeros become 138 and 12, both as symbol
// 18, with extra values 127 and 1. Eight fives become a 5, a repeat of six and another 5.
std::vector<RunCode> RunLengthCode(const std::vector<std::uint8_t>& seq) {
    std::vector<RunCode> out;
    std::size_t i = 0;
    while (i < seq.size()) {
        const std::uint8_t v = seq[i];
        std::size_t run = 1;
        while (i + run < seq.size() && seq[i + run] == v) ++run;
        std::size_t at = i;
        if (v == 0) {
            while (run >= 11) {
                const std::size_t n = std::min<std::size_t>(run, 138);
                out.push_back({18, static_cast<int>(n - 11), static_cast<int>(at), static_cast<int>(at + n)});
                at += n;
                run -= n;
            }
            if (run >= 3) {
                out.push_back({17, static_cast<int>(run - 3), static_cast<int>(at), static_cast<int>(at + run)});
                at += run;
                run = 0;
            }
        } else {
            // Symbol 16 repeats the length before it, so the value itself has to be written first.
            out.push_back({v, 0, static_cast<int>(at), static_cast<int>(at + 1)});
            ++at;
            --run;
            while (run >= 3) {
                const std::size_t n = std::min<std::size_t>(run, 6);
                out.push_back({16, static_cast<int>(n - 3), static_cast<int>(at), static_cast<int>(at + n)});
                at += n;
                run -= n;
            }
        }
        // What is left is a run of one or two, too short for a repeat symbol.
        for (; run > 0; --run, ++at) out.push_back({v, 0, static_cast<int>(at), static_cast<int>(at + 1)});
        i += static_cast<std::size_t>(at - i);
    }
    return out;
}

}  // namespace

// Fills each byte from its lowest bit. Fewer than 8 bits stay pending between calls, so a count of
// up to 32 fits the 64-bit store. Putting 1 in one bit and then 2 in two bits leaves binary 101.
void DeflateBitWriter::Put(std::uint32_t value, int count) {
    bits_ |= static_cast<std::uint64_t>(value & ((1ull << count) - 1)) << count_;
    count_ += count;
    while (count_ >= 8) {
        bytes_.push_back(static_cast<std::uint8_t>(bits_));
        bits_ >>= 8;
        count_ -= 8;
    }
}

// DEFLATE sends Huffman codes from their highest bit, unlike other values, so the code is reversed
// before Put: 110 goes in as 011.
void DeflateBitWriter::PutCode(std::uint32_t code, int length) {
    std::uint32_t reversed = 0;
    for (int b = 0; b < length; ++b)
        if (code & (1u << b)) reversed |= 1u << (length - 1 - b);
    Put(reversed, length);
}

void DeflateBitWriter::AlignToByte() {
    if (count_ > 0) Put(0, 8 - count_);
}

// Pads the last byte with zero bits and hands the bytes over by swapping, which leaves the writer
// empty and ready for new output.
std::vector<std::uint8_t> DeflateBitWriter::Take() {
    AlignToByte();
    std::vector<std::uint8_t> out;
    out.swap(bytes_);
    return out;
}

// Greedy search through hash chains: head holds the latest position for a hash, and previous links
// each position to the one before it with the same hash. Different triples of bytes can share a
// hash, so candidates are compared byte by byte.
std::vector<DeflateToken> DeflateFindMatches(const std::uint8_t* data, std::size_t size) {
    std::vector<DeflateToken> tokens;
    constexpr std::size_t kHashSize = 1 << 15;
    std::vector<std::int64_t> head(kHashSize, -1), previous(size, -1);
    const auto hash = [&](std::size_t i) {
        return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & (kHashSize - 1);
    };
    const auto insert = [&](std::size_t i) {
        // The last two positions have no three bytes to hash.
        if (i + 2 >= size) return;
        const std::size_t h = hash(i);
        previous[i] = head[h];
        head[h] = static_cast<std::int64_t>(i);
    };
    std::size_t i = 0;
    while (i < size) {
        std::size_t bestLength = 0, bestDistance = 0;
        if (i + 2 < size) {
            // At most 64 candidates are tried per position, which bounds the time on repetitive
            // data at the cost of some longer matches.
            int chain = 64;
            for (std::int64_t c = head[hash(i)]; c >= 0 && chain-- > 0; c = previous[c]) {
                const std::size_t distance = i - static_cast<std::size_t>(c);
                // Candidates only get older along the chain, so once one is out of the 32,768-byte
                // window the rest are as well.
                if (distance > 32768) break;
                std::size_t n = 0;
                while (n < 258 && i + n < size && data[c + n] == data[i + n]) ++n;
                // Only a longer match replaces the best, so among equal lengths the nearest one
                // stays. A match may overlap the bytes it produces: "aaaa" becomes one literal and
                // a match of length 3 at distance 1.
                if (n > bestLength) {
                    bestLength = n;
                    bestDistance = distance;
                }
            }
        }
        if (bestLength >= 3) {
            tokens.push_back({static_cast<std::uint16_t>(bestLength), static_cast<std::uint16_t>(bestDistance)});
            // Positions inside the match are entered too, so that later matches can begin there.
            for (std::size_t k = 0; k < bestLength; ++k) insert(i + k);
            i += bestLength;
        } else {
            tokens.push_back({0, data[i]});
            insert(i);
            ++i;
        }
    }
    return tokens;
}

// With everySymbol each count starts at 1, so the code can also write tokens other than the ones
// counted. Without it, symbols that do not occur get length 0, and tokens without matches leave
// all distance lengths at 0.
DeflateCode DeflateCodeFor(const std::vector<DeflateToken>& tokens, bool everySymbol) {
    std::vector<std::uint64_t> lit(286, everySymbol ? 1 : 0), dist(30, everySymbol ? 1 : 0);
    for (const auto& t : tokens) {
        if (t.length == 0) {
            ++lit[t.value];
        } else {
            ++lit[257 + LengthSymbol(t.length)];
            ++dist[DistSymbol(t.value)];
        }
    }
    // Every block ends with symbol 256, which is not among the tokens.
    lit[256] += 1;
    // A literal/length code must be complete: two symbols at least.
    if (std::count_if(lit.begin(), lit.end(), [](std::uint64_t f) { return f > 0; }) < 2) lit[lit[0] ? 1 : 0] += 1;
    return {HuffmanLengths(lit, 15), HuffmanLengths(dist, 15)};
}

void DeflateWriteDefinition(DeflateBitWriter& bits, const DeflateCode& code, bool* crossed) {
    if (code.lit.size() != 286 || code.dist.size() != 30) throw std::invalid_argument("code of 286 + 30 lengths");
    // Both sets of lengths are coded as one sequence, so a run may start in the first and end in
    // the second. crossed, if given, tells whether one did; index 286 is the first distance
    // length.
    std::vector<std::uint8_t> seq(code.lit);
    seq.insert(seq.end(), code.dist.begin(), code.dist.end());
    const std::vector<RunCode> runs = RunLengthCode(seq);
    if (crossed != nullptr) {
        *crossed = false;
        for (const auto& r : runs)
            if (r.start < 286 && r.end > 286) *crossed = true;
    }
    std::vector<std::uint64_t> freq(19, 0);
    for (const auto& r : runs) ++freq[r.symbol];
    std::vector<std::uint8_t> precode = HuffmanLengths(freq, 7);
    if (std::count_if(precode.begin(), precode.end(), [](std::uint8_t l) { return l > 0; }) < 2) {
        // One symbol alone would make an incomplete code: give it a partner.
        freq[freq[0] ? 1 : 0] += 1;
        precode = HuffmanLengths(freq, 7);
    }
    const std::vector<std::uint32_t> precodeCodes = CanonicalCodes(precode);
    // Lengths are sent in an order that puts the rarer ones last, so zeros at the end can be
    // dropped, down to the minimum of four.
    int hclen = 19;
    while (hclen > 4 && precode[kCodeLengthOrder[hclen - 1]] == 0) --hclen;
    // The header holds the counts less their minimums: 286 - 257 and 30 - 1 are both 29.
    bits.Put(29, 5);
    bits.Put(29, 5);
    bits.Put(static_cast<std::uint32_t>(hclen - 4), 4);
    for (int i = 0; i < hclen; ++i) bits.Put(precode[kCodeLengthOrder[i]], 3);
    for (const auto& r : runs) {
        bits.PutCode(precodeCodes[r.symbol], precode[r.symbol]);
        if (r.symbol == 16) bits.Put(static_cast<std::uint32_t>(r.extra), 2);
        if (r.symbol == 17) bits.Put(static_cast<std::uint32_t>(r.extra), 3);
        if (r.symbol == 18) bits.Put(static_cast<std::uint32_t>(r.extra), 7);
    }
}

void DeflateWriteTokens(DeflateBitWriter& bits, const std::vector<DeflateToken>& tokens, const DeflateCode& code) {
    const std::vector<std::uint32_t> lit = CanonicalCodes(code.lit), dist = CanonicalCodes(code.dist);
    const auto put = [&](const std::vector<std::uint32_t>& codes, const std::vector<std::uint8_t>& lengths,
                         int symbol) {
        // A code made for other tokens may lack a symbol. Writing it with zero bits would silently
        // lose it, so this throws, though earlier tokens are already in the writer.
        if (static_cast<std::size_t>(symbol) >= lengths.size() || lengths[symbol] == 0)
            throw std::invalid_argument("symbol without a code");
        bits.PutCode(codes[symbol], lengths[symbol]);
    };
    for (const auto& t : tokens) {
        if (t.length == 0) {
            put(lit, code.lit, t.value);
            continue;
        }
        const int ls = LengthSymbol(t.length), ds = DistSymbol(t.value);
        put(lit, code.lit, 257 + ls);
        bits.Put(static_cast<std::uint32_t>(t.length - kLengthBase[ls]), kLengthExtra[ls]);
        put(dist, code.dist, ds);
        bits.Put(static_cast<std::uint32_t>(t.value - kDistBase[ds]), kDistExtra[ds]);
    }
    put(lit, code.lit, 256);
}

// All 288 lengths are needed although symbols 286 and 287 are never written: without them the
// 9-bit codes would start at 396, not 400. DeflateWriteDefinition refuses this code because of its
// size.
DeflateCode DeflateFixedCode() {
    DeflateCode code{std::vector<std::uint8_t>(288), std::vector<std::uint8_t>(30, 5)};
    for (int i = 0; i < 288; ++i) code.lit[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    return code;
}

std::vector<std::uint8_t> DeflateTablesPayload(const DeflateCode& code) {
    DeflateBitWriter bits;
    DeflateWriteDefinition(bits, code);
    return bits.Take();
}

// Reduces after each byte, so the sums cannot overflow. Empty input gives 1.
std::uint32_t DeflateAdler32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t a = 1, b = 0;
    for (std::size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

std::vector<std::uint8_t> DeflateZlib(const std::uint8_t* data, std::size_t size,
                                      const std::vector<DeflateBlock>& blocks, const DeflateCode* shared) {
    if (blocks.empty()) throw std::invalid_argument("no blocks");
    // Matches are searched over the whole input, so one block may refer back to data of an earlier
    // one.
    const std::vector<DeflateToken> tokens = DeflateFindMatches(data, size);
    DeflateBitWriter bits;
    // The two bytes name DEFLATE with a 32 KiB window; read as one number, 0x7801 is a multiple of
    // 31, as zlib requires.
    bits.Put(0x78, 8);
    bits.Put(0x01, 8);
    const DeflateCode fixed = DeflateFixedCode();
    std::size_t token = 0, position = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const bool last = b + 1 == blocks.size();
        // Ten bytes in three blocks aim for ends at 3, 6 and 10. A match is not split, so a block
        // can run past its end and the next one then starts later or is empty.
        const std::size_t end = last ? size : size * (b + 1) / blocks.size();
        std::vector<DeflateToken> mine;
        const std::size_t start = position;
        while (token < tokens.size() && position < end) {
            mine.push_back(tokens[token]);
            position += tokens[token].length == 0 ? 1 : tokens[token].length;
            ++token;
        }
        switch (blocks[b]) {
            case DeflateBlock::Stored: {
                std::size_t at = start;
                // Runs at least once, so that an empty block still gets its header, which matters
                // when it is the last.
                do {
                    const std::size_t n = std::min<std::size_t>(position - at, 65535);
                    // A long stretch becomes several stored blocks, as the length field has 16
                    // bits. Only the final piece of the last block may carry the end mark.
                    bits.Put(last && at + n == position ? 1 : 0, 1);
                    bits.Put(0, 2);
                    bits.AlignToByte();
                    bits.Put(static_cast<std::uint32_t>(n), 16);
                    bits.Put(static_cast<std::uint32_t>(n ^ 0xffff), 16);
                    for (std::size_t k = 0; k < n; ++k) bits.Put(data[at + k], 8);
                    at += n;
                } while (at < position);
                break;
            }
            case DeflateBlock::Fixed:
                bits.Put(last ? 1 : 0, 1);
                bits.Put(1, 2);
                DeflateWriteTokens(bits, mine, fixed);
                break;
            case DeflateBlock::Shared:
                if (shared == nullptr) throw std::invalid_argument("shared block without a code");
                bits.Put(last ? 1 : 0, 1);
                // Announced as a dynamic block, but no definition follows: a reader must already
                // have the shared code, and an ordinary inflater would take the tokens for a
                // definition.
                bits.Put(2, 2);
                DeflateWriteTokens(bits, mine, *shared);
                break;
            case DeflateBlock::Dynamic: {
                const DeflateCode own = DeflateCodeFor(mine, false);
                bits.Put(last ? 1 : 0, 1);
                bits.Put(2, 2);
                DeflateWriteDefinition(bits, own);
                DeflateWriteTokens(bits, mine, own);
                break;
            }
        }
    }
    std::vector<std::uint8_t> out = bits.Take();
    const std::uint32_t adler = DeflateAdler32(data, size);
    // The checksum covers the uncompressed data and goes highest byte first, after Take has filled
    // up the last byte of the blocks.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(adler >> shift));
    return out;
}

}  // namespace zamtest
