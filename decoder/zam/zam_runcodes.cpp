/*
 * Turns run-length code words into run lengths with one table access, and run lengths back into
 * code words. At compile time the code texts are expanded into one 4096-entry table per colour,
 * indexed by the next 12 bits of the stream; ZamRunLookup only unpacks an entry, while
 * ZamRunCodeOf parses the text again. Both directions draw on the same texts, so a changed word
 * changes them together.
 */
#include "zam/zam_runcodes.h"

#include <array>
#include <string_view>

namespace {

// Index is the run length.
constexpr std::string_view kWhiteCodes[65] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",
    "1111",     "10011",    "10100",    "00111",    "01000",    "001000",   "000011",
    "110100",   "110101",   "101010",   "101011",   "0100111",  "0001100",  "0001000",
    "0010111",  "0000011",  "0000100",  "0101000",  "0101011",  "0010011",  "0100100",
    "0011000",  "00000010", "00000011", "00011010", "00011011", "00010010", "00010011",
    "00010100", "00010101", "00010110", "00010111", "00101000", "00101001", "00101010",
    "00101011", "00101100", "00101101", "00000100", "00000101", "00001010", "00001011",
    "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011",
    "00110100", "11011",
};

// Index is the run length; there is no black word for 0.
constexpr std::string_view kBlackCodes[65] = {
    "",             "010",          "11",           "10",           "011",
    "0011",         "0010",         "00011",        "000101",       "000100",
    "0000100",      "0000101",      "0000111",      "00000100",     "00000001",
    "000011000",    "0000010111",   "0000001000",   "00001100111",  "00001101000",
    "00001101100",  "00001101110",  "00000110111",  "00000101000",  "00000010111",
    "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010",
    "000011010011", "000011010100", "000011010101", "000011010110", "000011010111",
    "000001101100", "000001101101", "000011011010", "000011011011", "000001010100",
    "000001010101", "000001010110", "000001010111", "000001100100", "000001100101",
    "000001010010", "000001010011", "000000100100", "000000110111", "000000111000",
    "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111", "000001111",
};

// The length is kept beside the bits because leading zeros count: "0111" gives bits 7 and length
// 4, and 7 alone could as well be "111".
constexpr ZamRunCode ZamRunParse(std::string_view text) {
    ZamRunCode code{0, static_cast<std::uint8_t>(text.size())};
    for (char c : text) code.bits = static_cast<std::uint16_t>((code.bits << 1) | (c == '1'));
    return code;
}

// Entry: run << 4 | code length; 0 means no code word starts these 12 bits.
// The white zero-run word is stored with run 0 and its length 8.
using ZamRunTable = std::array<std::uint16_t, 4096>;

// A word shorter than 12 bits owns all indexes that begin with it. White run 2, "0111", has 8
// spare bits, so 0x700 to 0x7FF all get 0x24. No word may begin another, or the later run would
// overwrite entries of the earlier one.
constexpr ZamRunTable ZamRunBuild(const std::string_view (&codes)[65], int firstRun) {
    ZamRunTable table{};
    for (int run = firstRun; run <= 64; ++run) {
        const ZamRunCode code = ZamRunParse(codes[run]);
        // A word over 12 bits would make this negative, and the shifts below would then stop the
        // compilation.
        const int spare = 12 - code.length;
        const int start = code.bits << spare;
        for (int i = 0; i < (1 << spare); ++i)
            table[static_cast<std::size_t>(start + i)] =
                static_cast<std::uint16_t>((run << 4) | code.length);
    }
    return table;
}

constexpr ZamRunTable kWhiteTable = ZamRunBuild(kWhiteCodes, 0);
constexpr ZamRunTable kBlackTable = ZamRunBuild(kBlackCodes, 1);

}  // namespace

// For white, 0x7A5 finds entry 0x24: run 2, length 4, and the other 8 bits belong to what follows.
// On failure run is 0 and codeLength is 0, or 8 for the white zero-run word.
bool ZamRunLookup(std::uint32_t next12, int colour, int& run, int& codeLength) {
    const std::uint16_t entry = (colour == ZamColourWhite ? kWhiteTable : kBlackTable)[next12 & 0xFFF];
    run = entry >> 4;
    codeLength = entry & 0xF;
    return run != 0;  // covers both "no word" and the white zero-run word
}

ZamRunCode ZamRunCodeOf(int run, int colour) {
    if (run < 0 || run > 64 || (colour == ZamColourBlack && run == 0)) return {0, 0};
    return ZamRunParse(colour == ZamColourWhite ? kWhiteCodes[run] : kBlackCodes[run]);
}
