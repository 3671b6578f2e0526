// Drives the front end over a file image the way the viewer's document does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "zam_v1_writer.h"

namespace zamtest {

struct DecodedFile {
    int headerResult = 0;
    int prepareResult = 0;
    int frameCount = 0, width = 0, height = 0, variableDelay = 0, bitsPerPixel = 0, playOnce = 0;
    int delays[256] = {};
    int paletteKind = -1;
    std::vector<std::vector<std::uint8_t>> frames;  // picture bytes of each decoded frame
    int failedFrame = -1;                           // first frame DecodeFrame refused
};

// Header, init, prepare, palette, then every frame into a zeroed 65,536-byte buffer.
DecodedFile DecodeWhole(const std::vector<std::uint8_t>& file);

// One frame of a version-1 file, or an empty vector when decoding fails.
std::vector<std::uint8_t> DecodeV1Frame(const std::vector<std::uint8_t>& file, int index);

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
// The ".zam" samples.
std::vector<std::filesystem::path> SampleFiles();
// Every sample, of every kind.
std::vector<std::filesystem::path> AllSampleFiles();

// Image-table entries: a definition of a picture, or a reference with its updates.
V1Entry DefinitionOf(V1Picture picture);
V1Entry ReferenceOf(std::vector<V1Update> updates = {}, bool updateFlag = true);

// n bytes from a seeded generator: incompressible data, the same on every run.
std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed);

// A frame as rows of '#' and '.', for readable failure messages.
std::string FrameArt(const std::vector<std::uint8_t>& frame, int widthBytes);

}  // namespace zamtest
