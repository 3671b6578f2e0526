// Converting one animation into a file that browsers, chat programs and
// editors play: animated GIF, APNG, animated WebP (lossless), still PNG
// frames or a sprite sheet with its JSON description.
//
// What every format keeps of the viewer: the colours of its palette exactly,
// frame k shown for its duration, a loop for ever or one play that ends on
// frame 0, and the zoom as whole-pixel enlargement. Every output is written
// under a temporary name in its folder and renamed when complete; an existing
// output is left alone unless force is set.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zamexport/animation_view.h>

namespace zamexport {

enum class Format {
    Gif,        // x.gif
    Apng,       // x.png
    Webp,       // x.webp
    PngFrames,  // x/frame-000.png, x/frame-001.png, ...
    Sheet,      // x.png and x.json
};

// "gif", "apng", "webp", "png", "sheet".
const char* ExportFormatName(Format format);
std::optional<Format> ExportFormatFromName(std::string_view name);

inline constexpr int kMinZoom = 1;
inline constexpr int kMaxZoom = 10;

// The error of an export stopped by its progress callback.
inline constexpr char kExportCancelled[] = "cancelled";

struct ExportOptions {
    int zoom = 1;        // kMinZoom..kMaxZoom: every pixel becomes zoom x zoom
    bool force = false;  // replace outputs that exist
    int threads = 0;     // PNG frames written side by side: 0 one a core (at most 8)
    // Told after each frame written, with the frames done and the frames to
    // write in all (an animation's steps, which may differ a little from its
    // frames); false stops the export, which then fails with the error
    // kExportCancelled and leaves no output. Called on the exporting thread,
    // or for PNG frames on its workers, one call at a time.
    std::function<bool(int done, int total)> progress = nullptr;
};

struct ExportResult {
    enum class Status { Written, Skipped, Failed };
    Status status = Status::Failed;
    std::string error;                  // why it failed, or what was skipped
    std::vector<std::string> warnings;  // such as frames of delay 0 written as 100 ms
};

// The output for an input of this path under a folder: the extension becomes
// the format's (x.zam -> x.gif), or for PNG frames is dropped (the folder x).
std::filesystem::path ExportOutputPath(const std::filesystem::path& input, Format format);
// Every file or folder an output of this path creates (the sheet's two files).
std::vector<std::filesystem::path> ExportOutputFiles(const std::filesystem::path& output,
                                                     Format format);

// Writes view as format to output (a file; for PNG frames the folder). The
// folder that holds it must exist.
ExportResult ExportWrite(const AnimationView& view, Format format,
                         const std::filesystem::path& output, const ExportOptions& options);

}  // namespace zamexport
