// Outputs of several files: PNG frames in a folder, and the sprite sheet.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include <zamexport/animation_view.h>

#include "timeline.h"
#include "writers.h"

namespace zamexport {

// "frame-007.png".
std::string ExportFrameFileName(int index);

// Every frame as a still PNG in folder (which exists and is ours alone), on
// up to threads threads (0: one a core, at most kMaxFrameThreads); messages
// name the files as under shownFolder.
inline constexpr int kMaxFrameThreads = 8;
std::string ExportWritePngFrames(const AnimationView& view, int zoom, const std::filesystem::path& folder,
                                 const std::filesystem::path& shownFolder, int threads = 0,
                                 ExportProgress* progress = nullptr);
int ExportFrameThreads(int requested, int frames);

// Where each frame lies on the sheet: columns chosen so that the sheet is
// as near square as the frames allow.
struct SheetLayout {
    int columns = 1;
    int rows = 1;
    int frameWidth = 0;   // zoomed
    int frameHeight = 0;
    int Width() const { return columns * frameWidth; }
    int Height() const { return rows * frameHeight; }
};
SheetLayout ExportSheetLayout(int frameCount, int frameWidth, int frameHeight);

// The sheet picture onto picture; its description (naming image as the
// sheet's file name) onto json.
std::string ExportWriteSheet(const AnimationView& view, const Timeline& timeline, int zoom,
                             const std::string& image, std::FILE* picture, std::FILE* json,
                             ExportProgress* progress = nullptr);

}  // namespace zamexport
