// The sprite sheet: every frame on one PNG, left to right and wrapping, with
// the JSON array layout that sprite-sheet tools and game engines read.
#include <cmath>
#include <cstring>

#include "frame_rows.h"
#include "json_text.h"
#include "png_frames.h"
#include "writers.h"

namespace zamexport {

namespace {

std::string JsonSize(int w, int h)
{
    return "{\"w\": " + std::to_string(w) + ", \"h\": " + std::to_string(h) + "}";
}

std::string JsonRect(int x, int y, int w, int h)
{
    return "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + ", \"w\": " +
           std::to_string(w) + ", \"h\": " + std::to_string(h) + "}";
}

}  // namespace

// Tries each column count and keeps the one whose width to height ratio has the smallest absolute
// logarithm, so twice as wide counts as badly as twice as tall. Ten frames of 100 by 100 give 3
// columns and 4 rows (300 by 400).
SheetLayout ExportSheetLayout(int frameCount, int frameWidth, int frameHeight)
{
    // With no frames the loop never runs and this stands: one column, no rows, height 0.
    SheetLayout best{1, frameCount, frameWidth, frameHeight};
    double bestSkew = INFINITY;
    for (int columns = 1; columns <= frameCount; ++columns) {
        // Rounded up, so that a last row only partly filled still gets its place.
        const int rows = (frameCount + columns - 1) / columns;
        const double skew = std::fabs(std::log(static_cast<double>(columns) * frameWidth /
                                               (static_cast<double>(rows) * frameHeight)));
        // The margin keeps rounding noise from deciding a tie, so the fewer columns win: for ten
        // square frames, 4 by 3 is as skewed as 3 by 4 and is passed over.
        if (skew < bestSkew - 1e-9) {
            bestSkew = skew;
            best = {columns, rows, frameWidth, frameHeight};
        }
    }
    return best;
}

std::string ExportWriteSheet(const AnimationView& view, const Timeline& timeline, int zoom,
                             const std::string& image, std::FILE* picture, std::FILE* json,
                             ExportProgress* progress)
{
    const int count = static_cast<int>(view.frames.size());
    const SheetLayout layout = ExportSheetLayout(count, view.width * zoom, view.height * zoom);
    PngImage sheet;
    sheet.width = layout.Width();
    sheet.height = layout.Height();
    sheet.bits = view.bitsPerPixel;
    sheet.palette = view.palette;
    sheet.colourCount = view.colourCount;
    bool stopped = false;
    // Composes one pixel row across all columns, so the whole sheet is never held in memory.
    // ExportWritePngImage asks for the rows from top to bottom, and the progress count relies on
    // each being asked for once.
    sheet.row = [&](int y, std::uint8_t* indices) {
        const int gridRow = y / layout.frameHeight;
        // A row of frames is done with its last pixel row. Once stopped, the
        // rest of the sheet is left blank: libpng has no way out but the end.
        if (progress && !stopped && y % layout.frameHeight == layout.frameHeight - 1)
            for (int column = 0; column < layout.columns && gridRow * layout.columns + column < count; ++column)
                stopped = stopped || !progress->Step();
        for (int column = 0; column < layout.columns; ++column) {
            std::uint8_t* out = indices + static_cast<std::size_t>(column) * layout.frameWidth;
            const int k = gridRow * layout.columns + column;
            // With ten frames in 3 columns, the last grid row holds frame 9 and then cells 10 and
            // 11, which have no frame and are filled with palette index 0.
            if (k < count && !stopped)
                ExportZoomRow(view.frames[k].data(), view.width, zoom, y % layout.frameHeight, 0,
                              layout.frameWidth, out);
            else
                std::memset(out, 0, static_cast<std::size_t>(layout.frameWidth));  // an empty cell
        }
    };
    // A PNG failure is reported ahead of a cancellation; in both cases the JSON stream is left
    // untouched.
    if (std::string failure = ExportWritePngImage(sheet, picture); !failure.empty())
        return failure;
    if (stopped)
        return kExportCancelled;

    const int w = layout.frameWidth, h = layout.frameHeight;
    std::string text = "{\"frames\": [\n";
    for (int k = 0; k < count; ++k) {
        // Must match the cell that the row callback fills: frame 9 in 3 columns of 100 by 100 lies
        // at x 0, y 300.
        const int x = k % layout.columns * w, y = k / layout.columns * h;
        // Frames are placed whole, hence the fixed false values and a source size equal to the
        // cell. The duration is looked up by frame number, so step k of the timeline has to show
        // frame k, as ExportTimeline arranges; a merged timeline may have fewer steps. The closing
        // repeat of frame 0 is not listed.
        text += "  {\"filename\": " + ExportJsonString(ExportFrameFileName(k)) + ", \"frame\": " + JsonRect(x, y, w, h) +
                ", \"rotated\": false, \"trimmed\": false, \"spriteSourceSize\": " + JsonRect(0, 0, w, h) +
                ", \"sourceSize\": " + JsonSize(w, h) +
                ", \"duration\": " + std::to_string(timeline.durationsMs[k]) + "}" +
                (k + 1 < count ? ",\n" : "\n");
    }
    // The scale is written as a string, the other numbers as plain JSON numbers.
    text += "],\n\"meta\": {\"app\": \"zamtool\", \"image\": " + ExportJsonString(image) +
            ", \"size\": " + JsonSize(layout.Width(), layout.Height()) + ", \"scale\": \"" +
            std::to_string(zoom) + "\", \"loop\": " + (view.loop ? "true" : "false") +
            ", \"frameCount\": " + std::to_string(count) + ", \"columns\": " + std::to_string(layout.columns) +
            ", \"bitsPerPixel\": " + std::to_string(view.bitsPerPixel) + "}\n}\n";
    // Neither stream is closed here, so an error that shows only when buffered data is flushed is
    // for the caller to catch.
    if (std::fwrite(text.data(), 1, text.size(), json) != text.size())
        return "cannot write the sheet's JSON";
    return {};
}

}  // namespace zamexport
