// The document's animation as the conversion library takes it: the frames
// as palette indices, the colours, each frame's duration and the play rule,
// copied from the document's frame images. The copy belongs to the export, so
// that the document may be reloaded or closed while the export is written.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <zamexport/animation_view.h>

class CZAMMultiViewDoc;

class CDocExportAnimation {
public:
    // Without frames for a document that is not loaded.
    explicit CDocExportAnimation(const CZAMMultiViewDoc& document);

    // Borrows from this object, which must outlive it.
    zamexport::AnimationView View() const;
    int FrameCount() const { return static_cast<int>(m_frames.size()); }

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBitsPerPixel = 8;
    int m_nColourCount = 0;
    std::array<std::uint8_t, 768> m_palette{};
    std::vector<std::vector<std::uint8_t>> m_frames;
    std::vector<int> m_durationsMs;
    bool m_bLoop = true;
};
