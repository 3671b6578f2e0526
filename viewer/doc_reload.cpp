/*
 * Opens the changed file in a temporary document with its messages captured, then either moves the
 * contents across or returns the first message and leaves the open document untouched. Views are
 * not told here; the caller must do that after a success.
 */
#include "doc_reload.h"

#include <utility>

#include "platform/message_sink.h"
#include "zam_doc.h"

namespace {

void DocAdoptContents(CZAMMultiViewDoc& into, CZAMMultiViewDoc& from)
{
    into.ClearFrames();
    into.m_palette = from.m_palette;
    into.m_frames = std::move(from.m_frames);
    into.m_delays = std::move(from.m_delays);
    into.m_nFrameCount = from.m_nFrameCount;
    into.m_nWidth = from.m_nWidth;
    into.m_nHeight = from.m_nHeight;
    into.m_nVariableDelay = from.m_nVariableDelay;
    into.m_nBitsPerPixel = from.m_nBitsPerPixel;
    into.m_nPlayOnce = from.m_nPlayOnce;
    into.m_nPaletteType = from.m_nPaletteType;
    into.m_nCompression = from.m_nCompression;
    into.m_bLoaded = from.m_bLoaded;
    into.m_bRepeat = from.m_bRepeat;
    into.m_headerDelays = std::move(from.m_headerDelays);
    into.m_streamFormat = from.m_streamFormat;
    const int frames = static_cast<int>(into.m_frames.size());
    // Frame 3 stays current if the new file has 5 frames; frame 7 would lie past the end and
    // becomes 0.
    if (into.m_nCurrentFrame < 0 || into.m_nCurrentFrame >= frames)
        into.m_nCurrentFrame = 0;
}

}  // namespace

DocReloadResult DocReloadFile(CZAMMultiViewDoc& document, const std::string& path,
                              CDecoderFrontEnd* frontEnd)
{
    CZAMMultiViewDoc fresh;
    fresh.SetFrontEnd(frontEnd);
    RecordingMessageSink held;
    bool opened = false;
    {
        // The inner scope limits the capture to the opening itself.
        const ScopedMessageSink quiet(held);
        opened = fresh.OnOpenDocument(path);
    }
    DocReloadResult result;
    if (!opened) {
        const std::vector<std::string> messages = held.Messages();
        const std::vector<std::string> details = held.Details();
        // Without any message the result is a failure with empty text, which the caller passes
        // over silently.
        if (!messages.empty()) {
            result.message = messages.front();
            result.detail = details.front();
        }
        return result;
    }
    DocAdoptContents(document, fresh);
    result.reloaded = true;
    return result;
}
