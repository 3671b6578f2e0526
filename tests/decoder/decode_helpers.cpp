/*
 * Gives decoder tests repeatable bytes, decoded files, lists of sample files, and short ways to
 * build stream entries and print frames. DecodeWhole takes a file through header, init, prepare,
 * palette and frames in that order and records how far it got, while DecodeV1Frame goes straight
 * from the header to one frame. The decode calls take no decoder object, so the work buffers
 * handed over at init must outlast the later calls.
 */
#include "decode_helpers.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "frontend/decode.h"

namespace zamtest {

// The generator's sequence is fixed by the C++ standard, so one seed gives the same bytes on every
// platform. Each byte is the low 8 bits of one draw.
std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> b(n);
    for (auto& v : b) v = static_cast<std::uint8_t>(rng());
    return b;
}

DecodedFile DecodeWhole(const std::vector<std::uint8_t>& file) {
    // Static and shared by every call, so two calls must not run at once.
    static std::uint8_t work1[65536], work2[34000], frame[65536];
    DecodedFile d;
    d.headerResult = DecodeReadHeader(file.data(), file.size(), &d.frameCount, &d.width, &d.height,
                                      &d.variableDelay, d.delays, 256, &d.bitsPerPixel, &d.playOnce);
    if (d.headerResult != 1) return d;
    const int width = d.width ? d.width : 256, height = d.height ? d.height : 256;
    DecodeInit(work1, sizeof work1, work2, sizeof work2, width, height);
    // Runs while the result is 0; the limit keeps a damaged stream from looping for ever.
    for (int calls = 0; d.prepareResult == 0 && calls < 1000000; ++calls)
        d.prepareResult = DecodePrepare(file.data(), file.size());
    if (d.prepareResult <= 0) return d;
    DecodeGetPalette(&d.paletteKind);
    // Packed size of a frame: 128 by 64 at 1 bit is 1024 bytes. The copy below is cut to the
    // buffer, which 256 by 256 at 8 bits fills exactly.
    const std::size_t bytes = static_cast<std::size_t>(width) * height * d.bitsPerPixel / 8;
    for (int i = 0; i < d.frameCount; ++i) {
        std::memset(frame, 0, sizeof frame);
        if (DecodeFrame(file.data(), file.size(), frame, sizeof frame, i) == 0) {
            // Keeps the index of the failed frame; the frames before it stay in the result.
            d.failedFrame = i;
            break;
        }
        d.frames.emplace_back(frame, frame + std::min(bytes, sizeof frame));
    }
    return d;
}

// Needs no init or prepare. An empty result means that the header or the frame was refused.
std::vector<std::uint8_t> DecodeV1Frame(const std::vector<std::uint8_t>& file, int index) {
    int frameCount = 0, width = 0, height = 0, variableDelay = 0, bpp = 0, playOnce = 0;
    int delays[256];
    if (DecodeReadHeader(file.data(), file.size(), &frameCount, &width, &height, &variableDelay,
                         delays, 256, &bpp, &playOnce) != 1)
        return {};
    // One bit a pixel, whatever depth the header gives.
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height / 8);
    if (DecodeFrame(file.data(), file.size(), frame.data(), frame.size(), index) == 0) return {};
    return frame;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::filesystem::path> SampleFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(ZAM_SAMPLES_DIR))
        if (entry.is_regular_file() && entry.path().extension() == ".zam")
            files.push_back(entry.path());
    // Directory order is unspecified; sorting gives the tests a steady order.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::filesystem::path> AllSampleFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(ZAM_SAMPLES_DIR))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Only the picture is set; the other fields keep the defaults of V1Entry.
V1Entry DefinitionOf(V1Picture picture) {
    V1Entry e;
    e.picture = std::move(picture);
    return e;
}

V1Entry ReferenceOf(std::vector<V1Update> updates, bool updateFlag) {
    V1Entry e;
    e.definition = false;
    e.updateFlag = updateFlag;
    e.updates = std::move(updates);
    return e;
}

// One character a pixel, top bit first: 0x81 with a width of 1 byte gives "#......#" and a line
// end. The width must not be 0, as it is a divisor.
std::string FrameArt(const std::vector<std::uint8_t>& frame, int widthBytes) {
    std::string art;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        for (int bit = 7; bit >= 0; --bit) art += (frame[i] >> bit) & 1 ? '#' : '.';
        if ((i + 1) % static_cast<std::size_t>(widthBytes) == 0) art += '\n';
    }
    return art;
}

}  // namespace zamtest
