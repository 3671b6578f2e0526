/*
 * Copies a loaded document's animation into plain arrays on construction, then describes them to
 * the conversion library through View. The constructor unpacks the frame images to one index per
 * byte, so the export needs nothing from the document afterwards.
 */
#include "doc_export.h"

#include "zam_doc.h"

namespace {

// A frame plays for its delay in 100 ms ticks.
constexpr int kTickMs = 100;

}  // namespace

CDocExportAnimation::CDocExportAnimation(const CZAMMultiViewDoc& document)
{
    if (!document.m_bLoaded)
        return;
    m_nWidth = document.m_nWidth;
    m_nHeight = document.m_nHeight;
    m_nBitsPerPixel = document.m_nBitsPerPixel;
    // 2-bit frames are 4-bit images of which four colours are used.
    m_nColourCount = m_nBitsPerPixel == 2 ? 4 : 1 << m_nBitsPerPixel;
    // Three bytes an entry, red first; the array has room for 256 entries.
    for (std::size_t i = 0; i < document.m_palette.size(); ++i) {
        m_palette[3 * i] = document.m_palette[i].red;
        m_palette[3 * i + 1] = document.m_palette[i].green;
        m_palette[3 * i + 2] = document.m_palette[i].blue;
    }
    const std::size_t pixels = static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(m_nHeight);
    for (std::size_t i = 0; i < document.m_frames.size() && i < document.m_delays.size(); ++i) {
        // GetPixelIndices writes the image's own width x height, so frames must have the
        // document's size to fit.
        std::vector<std::uint8_t> indices(pixels);
        if (!document.m_frames[i]->GetPixelIndices(indices.data()))
            break;
        // Frame and duration are added together, keeping both lists equally long; a delay of 5
        // becomes 500 ms.
        m_frames.push_back(std::move(indices));
        m_durationsMs.push_back(document.m_delays[i] * kTickMs);
    }
    m_bLoop = document.m_bRepeat;
}

zamexport::AnimationView CDocExportAnimation::View() const
{
    zamexport::AnimationView view;
    view.width = m_nWidth;
    view.height = m_nHeight;
    view.bitsPerPixel = m_nBitsPerPixel;
    view.palette = m_palette;
    view.colourCount = m_nColourCount;
    for (const auto& frame : m_frames)
        view.frames.emplace_back(frame);
    view.durationsMs = m_durationsMs;
    view.loop = m_bLoop;
    return view;
}
