// The format writers, each onto an open stream. They return "" when the
// animation was written, else why not.
#pragma once

#include <cstdint>
#include <cstdio>
#include <atomic>
#include <functional>
#include <mutex>
#include <span>
#include <string>

#include <zamexport/animation_view.h>
#include <zamexport/export.h>

#include "timeline.h"

namespace zamexport {

// The writers' frames done, told to the caller's progress callback (none:
// nothing is told and nothing stops). Once the callback asked to stop, every
// further Step is false and the writer returns kExportCancelled.
class ExportProgress {
public:
    ExportProgress(const std::function<bool(int done, int total)>& report, int total)
        : m_report(report), m_total(total)
    {
    }
    // One more frame written; false when the export is to stop. Safe on
    // several threads at once.
    bool Step()
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopped && m_report && !m_report(++m_done, m_total))
            m_stopped = true;
        return !m_stopped;
    }
    bool Stopped() const { return m_stopped; }

private:
    const std::function<bool(int, int)>& m_report;
    const int m_total;
    std::mutex m_mutex;
    int m_done = 0;
    std::atomic<bool> m_stopped{false};
};

std::string ExportWriteGif(const AnimationView& view, const Timeline& timeline, int zoom,
                           std::FILE* out, ExportProgress* progress = nullptr);
std::string ExportWriteApng(const AnimationView& view, const Timeline& timeline, int zoom,
                            std::FILE* out, ExportProgress* progress = nullptr);
std::string ExportWriteWebp(const AnimationView& view, const Timeline& timeline, int zoom,
                            std::FILE* out, ExportProgress* progress = nullptr);

// One indexed still picture for libpng: row(y, out) gives its width indices.
struct PngImage {
    int width = 0;
    int height = 0;
    int bits = 8;
    std::span<const std::uint8_t> palette;  // red, green, blue
    int colourCount = 0;
    std::function<void(int y, std::uint8_t* indices)> row;
};
std::string ExportWritePngImage(const PngImage& image, std::FILE* out);

// The view's frame k as a still picture, zoomed.
PngImage ExportFrameImage(const AnimationView& view, int frame, int zoom);

}  // namespace zamexport
