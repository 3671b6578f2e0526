// The animation's colour table, its default contents by bits per pixel, and
// the reader of palette text files such as "16gray.pal".
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include <zamdecoder/zamanimation.h>

// One entry of the colour table; the viewer's bitmap image stores the same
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

// Where the document's messages that are no failure go ("Invalidate palette
// format!"): the embedder's callback, or nowhere.
struct AnimationMessages {
    zam_message_fn show = nullptr;
    void* context = nullptr;

    void Show(const char* message) const
    {
        if (show)
            show(context, message);
    }
};

enum class PaletteFileResult {
    NotOpened,  // silent; the table is unchanged
    BadHeader,  // "Invalidate palette format!" was shown; the table is unchanged
    Read,       // header accepted; entries read until the count, a short line or the end
};

// Reads a palette text file into table. The file is only ever opened for
// reading. At most 256 entries are stored; a line with fewer than three fields,
// or the end of the file, stops the reading.
PaletteFileResult LoadPaletteFile(const std::filesystem::path& name, ColourTable& table,
                                  const AnimationMessages& messages = {});

// The files tried for the 4-bit palette, in this order: "16gray.pal" in the
// current folder, beside the running program, then in the installed data
// folder (share/zamview/). An explicit path replaces the search.
std::vector<std::filesystem::path> GreyPaletteCandidates(const char* explicitPath = nullptr);

// Fills table with the default palette for bitsPerPixel. For 4 bits per pixel
// the first of greyPaletteFiles that can be opened is read (a bad one ends
// the search); entries 0..15 start as the 16-grey ramp from white to black,
// so whatever no file supplies keeps the ramp. Other bit counts than 1, 2, 4
// and 8 leave the table unchanged.
void SetDefaultPalette(ColourTable& table, int bitsPerPixel,
                       const std::vector<std::filesystem::path>& greyPaletteFiles,
                       const AnimationMessages& messages = {});

// Copies a stream palette of 256 red, green, blue triples over all entries,
// leaving byte 3 of each as it is.
void ApplyStreamPalette(ColourTable& table, const std::uint8_t* streamPalette);

// The directory of the running executable, or an empty path when unknown.
std::filesystem::path ProgramDirectory();
