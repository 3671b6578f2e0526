// The document's colour table, its default contents by bits per pixel, and the
// reader of palette text files such as "16gray.pal".
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

// One entry of the document's colour table; the bitmap image stores the same
// colours blue first.
struct PaletteEntry {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    std::uint8_t unused;
};
static_assert(sizeof(PaletteEntry) == 4);

using ColourTable = std::array<PaletteEntry, 256>;

inline constexpr const char kGreyPaletteFileName[] = "16gray.pal";

enum class PaletteFileResult {
    NotOpened,  // silent; the table is unchanged
    BadHeader,  // "Invalidate palette format!" was shown; the table is unchanged
    Read,       // header accepted; entries read until the count, a short line or the end
};

// Reads a palette text file into table. The file is only ever opened for
// reading. At most 256 entries are stored; a line with fewer than three fields,
// or the end of the file, stops the reading.
PaletteFileResult LoadPaletteFile(const std::filesystem::path& name, ColourTable& table);

// Fills table with the default palette for bitsPerPixel. For 4 bits per pixel
// "16gray.pal" is read from the current directory, else from programDirectory
// (skipped when empty); entries 0..15 start as the 16-grey ramp from white to
// black, so whatever no file supplies keeps the ramp. Other bit counts than
// 1, 2, 4 and 8 leave the table unchanged.
void SetDefaultPalette(ColourTable& table, int bitsPerPixel,
                       const std::filesystem::path& programDirectory);

// Copies a stream palette of 256 red, green, blue triples over all entries,
// leaving byte 3 of each as it is.
void ApplyStreamPalette(ColourTable& table, const std::uint8_t* streamPalette);

// The directory of the running executable, or an empty path when unknown.
std::filesystem::path ProgramDirectory();
