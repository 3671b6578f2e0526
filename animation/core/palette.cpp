/*
 * Fills a 256-entry colour table by bit depth, from a text file or from a stream's palette.
 * SetDefaultPalette chooses the contents; for 4 bits per pixel it lays down a grey ramp, then lets
 * LoadPaletteFile overwrite entries from the first candidate that opens. The file reader goes line
 * by line and leaves entries it doesn't reach as the caller set them, so the ramp has to come
 * first. ApplyStreamPalette replaces the colours of the whole table, so a default filled in after
 * it would overwrite them.
 */
#include "palette.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>


namespace {

constexpr char kPaletteHeader[] = "JBW ZAM PAL";
constexpr int kPaletteLineBytes = 256;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// atoi's reading (white space, sign, digits up to the first non-digit, 0 when
// none) without its undefined result on overflow.
int PaletteAtoi(const char* text)
{
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

// The '\r' goes only when a '\n' was removed after it, so files with either line ending match the
// header.
void PaletteStripLineEnding(char* line)
{
    std::size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') {
        line[--length] = '\0';
        if (length > 0 && line[length - 1] == '\r')
            line[--length] = '\0';
    }
}

void PaletteSet(PaletteEntry& entry, int red, int green, int blue)
{
    // Values outside 0..255 wrap modulo 256: 256 is stored as 0, -1 as 255.
    entry.red = static_cast<std::uint8_t>(red);
    entry.green = static_cast<std::uint8_t>(green);
    entry.blue = static_cast<std::uint8_t>(blue);
    entry.unused = 0;
}

void PaletteFillGreyRamp(ColourTable& table)
{
    for (int i = 0; i < 16; ++i) {
        // Runs from 255 at entry 0 through 238 at entry 1 to 0 at entry 15.
        int level = 255 - 17 * i;
        PaletteSet(table[i], level, level, level);
    }
}

}  // namespace

PaletteFileResult LoadPaletteFile(const std::filesystem::path& name, ColourTable& table,
                                  const AnimationMessages& messages)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.c_str(), "r"));
    if (!file)
        return PaletteFileResult::NotOpened;

    char line[kPaletteLineBytes];
    // An empty file leaves the buffer unset, so it is made an empty string, which then fails the
    // header comparison.
    if (!std::fgets(line, sizeof line, file.get()))
        line[0] = '\0';
    PaletteStripLineEnding(line);
    if (std::strcmp(line, kPaletteHeader) != 0) {
        messages.Show("Invalidate palette format!");
        return PaletteFileResult::BadHeader;
    }

    // A file that ends after its header counts as read, so the caller's search stops there with
    // the table unchanged.
    if (!std::fgets(line, sizeof line, file.get()))
        return PaletteFileResult::Read;
    int count = PaletteAtoi(line);
    // Only the upper bound needs a clamp: a zero or negative count makes the loop run no times.
    if (count > static_cast<int>(table.size()))
        count = static_cast<int>(table.size());

    for (int k = 0; k < count; ++k) {
        if (!std::fgets(line, sizeof line, file.get()))
            break;
        // The line ending is no field: "1 2 \n" has two fields, not three.
        PaletteStripLineEnding(line);
        // strtok skips runs of spaces, so "10  20 30" has three fields; a fourth field is ignored.
        const char* red = std::strtok(line, " ");
        const char* green = red ? std::strtok(nullptr, " ") : nullptr;
        const char* blue = green ? std::strtok(nullptr, " ") : nullptr;
        if (!blue)
            break;
        PaletteSet(table[k], PaletteAtoi(red), PaletteAtoi(green), PaletteAtoi(blue));
    }
    return PaletteFileResult::Read;
}

std::vector<std::filesystem::path> GreyPaletteCandidates(const char* explicitPath)
{
    if (explicitPath && *explicitPath)
        return {explicitPath};
    std::vector<std::filesystem::path> files = {kGreyPaletteFileName};
    // An unknown program directory is skipped, as joining it would only repeat the bare file name.
    if (std::filesystem::path program = ProgramDirectory(); !program.empty())
        files.push_back(program / kGreyPaletteFileName);
#ifdef ZAM_DATA_DIR
    files.push_back(std::filesystem::path(ZAM_DATA_DIR) / kGreyPaletteFileName);
#endif
    return files;
}

void SetDefaultPalette(ColourTable& table, int bitsPerPixel,
                       const std::vector<std::filesystem::path>& greyPaletteFiles,
                       const AnimationMessages& messages)
{
    switch (bitsPerPixel) {
    case 1:
        for (auto& entry : table)
            PaletteSet(entry, 255, 255, 255);
        PaletteSet(table[1], 0, 0, 0);
        break;
    case 2:
        for (auto& entry : table)
            PaletteSet(entry, 255, 255, 255);
        PaletteSet(table[1], 192, 192, 192);
        PaletteSet(table[2], 128, 128, 128);
        PaletteSet(table[3], 0, 0, 0);
        break;
    case 4:
        PaletteFillGreyRamp(table);
        for (const std::filesystem::path& file : greyPaletteFiles)
            if (LoadPaletteFile(file, table, messages) != PaletteFileResult::NotOpened)
                break;
        // A file may supply up to 256 entries, but 4-bit pixels reach only 16, so the rest are
        // made white after the load.
        for (std::size_t i = 16; i < table.size(); ++i)
            PaletteSet(table[i], 255, 255, 255);
        break;
    case 8: {
        static constexpr std::uint8_t kLevels3[8] = {0, 36, 73, 109, 146, 182, 219, 255};
        static constexpr std::uint8_t kLevels2[4] = {0, 85, 170, 255};
        // The index is read as bits rrrgggbb: 182 is 101 101 10, giving red 182, green 182 and
        // blue 170.
        for (int i = 0; i < 256; ++i) {
            // Byte 3 is left as it is.
            table[i].red = kLevels3[i >> 5];
            table[i].green = kLevels3[(i >> 2) & 7];
            table[i].blue = kLevels2[i & 3];
        }
        break;
    }
    default:
        break;
    }
}

void ApplyStreamPalette(ColourTable& table, const std::uint8_t* streamPalette)
{
    // The caller must supply 768 readable bytes; the last one read is at 3 * 255 + 2 = 767.
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i].red = streamPalette[3 * i];
        table[i].green = streamPalette[3 * i + 1];
        table[i].blue = streamPalette[3 * i + 2];
    }
}

std::filesystem::path ProgramDirectory()
{
    std::error_code error;
    // The error_code overload reports a missing link without throwing.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return program.parent_path();
}
