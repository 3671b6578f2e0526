// Animated GIF with giflib: the palette as the global colour table, each
// frame as the rectangle that changed, kept over the previous frame (no
// disposal). Each changed rectangle is coded twice, with its unchanged pixels
// as they are and as the transparent index where a free one exists, and the
// shorter coding is kept.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "frame_rows.h"
#include "writers.h"

namespace zamexport {

namespace {

struct GifOutput {
    std::vector<std::uint8_t> bytes;
};

int GifOnWrite(GifFileType* gif, const GifByteType* data, int length)
{
    auto* output = static_cast<GifOutput*>(gif->UserData);
    output->bytes.insert(output->bytes.end(), data, data + length);
    return length;
}

std::string GifFailure(const char* what, int error)
{
    return std::string("GIF ") + what + ": " + GifErrorString(error);
}

// The colour table: a power of two of at least 4 entries, so that a 1-bit
// animation has free indices for transparency at no cost in code size (GIF
// codes never use fewer than 2 bits).
int GifTableSize(int colourCount)
{
    int size = 4;
    while (size < colourCount)
        size *= 2;
    return std::min(size, 256);
}

class GifAnimationWriter {
public:
    GifAnimationWriter(const AnimationView& view, const Timeline& timeline, int zoom)
        : m_view(view), m_timeline(timeline), m_zoom(zoom),
          m_tableSize(GifTableSize(view.colourCount)),
          m_row(static_cast<std::size_t>(view.width) * zoom)
    {
    }

    std::string Write(std::FILE* out)
    {
        int error = 0;
        GifFileType* gif = EGifOpen(&m_output, GifOnWrite, &error);
        if (!gif)
            return GifFailure("encoder", error);
        std::string failure = WriteAll(gif, out);
        if (EGifCloseFile(gif, &error) == GIF_ERROR && failure.empty())
            failure = GifFailure("trailer", error);
        if (failure.empty())
            failure = Flush(out);
        return failure;
    }

private:
    std::string WriteAll(GifFileType* gif, std::FILE* out)
    {
        std::vector<GifColorType> colours(static_cast<std::size_t>(m_tableSize), GifColorType{255, 255, 255});
        for (int i = 0; i < std::min(m_view.colourCount, m_tableSize); ++i)
            colours[i] = {m_view.palette[3 * i], m_view.palette[3 * i + 1], m_view.palette[3 * i + 2]};
        ColorMapObject* map = GifMakeMapObject(m_tableSize, colours.data());
        if (!map)
            return "GIF colour table: out of memory";
        EGifSetGifVersion(gif, true);
        const bool described = EGifPutScreenDesc(gif, m_view.width * m_zoom, m_view.height * m_zoom,
                                                 8, 0, map) != GIF_ERROR;
        GifFreeMapObject(map);
        if (!described)
            return GifFailure("screen", gif->Error);
        if (m_timeline.loopCount == 0 && !PutLoop(gif))
            return GifFailure("loop extension", gif->Error);
        const int steps = static_cast<int>(m_timeline.frames.size());
        for (int step = 0; step < steps; ++step) {
            std::string failure = PutFrame(gif, step);
            if (failure.empty())
                failure = Flush(out);
            if (!failure.empty())
                return failure;
        }
        return {};
    }

    // NETSCAPE2.0 with a loop count of 0: for ever.
    static bool PutLoop(GifFileType* gif)
    {
        static const GifByteType name[] = "NETSCAPE2.0";
        static const GifByteType loop[] = {1, 0, 0};
        return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
               EGifPutExtensionBlock(gif, 11, name) != GIF_ERROR &&
               EGifPutExtensionBlock(gif, 3, loop) != GIF_ERROR &&
               EGifPutExtensionTrailer(gif) != GIF_ERROR;
    }

    std::string PutFrame(GifFileType* gif, int step)
    {
        const int index = m_timeline.frames[step];
        const std::span<const std::uint8_t> frame = m_view.frames[index];
        FrameRect rect{0, 0, m_view.width, m_view.height};
        std::span<const std::uint8_t> previous;
        if (step > 0) {
            previous = m_view.frames[m_timeline.frames[step - 1]];
            rect = ExportChangedRect(previous, frame, m_view.width, m_view.height);
            if (rect.Empty())
                rect = {0, 0, 1, 1};  // a frame that only waits
        }
        const int delay = (m_timeline.durationsMs[step] + 5) / 10;  // centiseconds
        const int transparent = previous.empty() ? -1 : FreeIndex(previous, frame, rect);

        const std::size_t start = m_output.bytes.size();
        if (std::string failure = PutImage(gif, frame, {}, rect, delay, -1); !failure.empty())
            return failure;
        if (transparent >= 0) {
            const std::size_t middle = m_output.bytes.size();
            if (std::string failure = PutImage(gif, frame, previous, rect, delay, transparent);
                !failure.empty())
                return failure;
            const std::size_t opaqueSize = middle - start;
            const std::size_t keyedSize = m_output.bytes.size() - middle;
            auto at = m_output.bytes.begin();
            if (keyedSize < opaqueSize)
                m_output.bytes.erase(at + static_cast<std::ptrdiff_t>(start), at + static_cast<std::ptrdiff_t>(middle));
            else
                m_output.bytes.resize(middle);
        }
        return {};
    }

    // An index of the colour table that no changed pixel of the rectangle
    // has, or -1.
    int FreeIndex(std::span<const std::uint8_t> previous, std::span<const std::uint8_t> frame,
                  const FrameRect& rect) const
    {
        std::array<bool, 256> used{};
        for (int y = rect.top; y < rect.bottom; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * m_view.width;
            for (int x = rect.left; x < rect.right; ++x)
                if (previous[row + x] != frame[row + x])
                    used[frame[row + x]] = true;
        }
        for (int i = m_tableSize - 1; i >= 0; --i)
            if (!used[i])
                return i;
        return -1;
    }

    // With previous given, the pixels equal to it become the transparent index.
    std::string PutImage(GifFileType* gif, std::span<const std::uint8_t> frame,
                         std::span<const std::uint8_t> previous, const FrameRect& rect, int delay,
                         int transparent)
    {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = delay;
        control.TransparentColor = transparent >= 0 ? transparent : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR)
            return GifFailure("frame control", gif->Error);
        const FrameRect zoomed = rect.Zoomed(m_zoom);
        if (EGifPutImageDesc(gif, zoomed.left, zoomed.top, zoomed.Width(), zoomed.Height(), false,
                             nullptr) == GIF_ERROR)
            return GifFailure("image", gif->Error);
        std::vector<std::uint8_t> before(previous.empty() ? 0 : m_row.size());
        for (int y = zoomed.top; y < zoomed.bottom; ++y) {
            ExportZoomRow(frame.data(), m_view.width, m_zoom, y, zoomed.left, zoomed.right, m_row.data());
            if (!previous.empty()) {
                ExportZoomRow(previous.data(), m_view.width, m_zoom, y, zoomed.left, zoomed.right,
                              before.data());
                for (int x = 0; x < zoomed.Width(); ++x)
                    if (before[x] == m_row[x])
                        m_row[x] = static_cast<std::uint8_t>(transparent);
            }
            if (EGifPutLine(gif, m_row.data(), zoomed.Width()) == GIF_ERROR)
                return GifFailure("image data", gif->Error);
        }
        return {};
    }

    std::string Flush(std::FILE* out)
    {
        if (!m_output.bytes.empty() &&
            std::fwrite(m_output.bytes.data(), 1, m_output.bytes.size(), out) != m_output.bytes.size())
            return "cannot write the GIF data";
        m_output.bytes.clear();
        return {};
    }

    const AnimationView& m_view;
    const Timeline& m_timeline;
    const int m_zoom;
    const int m_tableSize;
    GifOutput m_output;
    std::vector<std::uint8_t> m_row;
};

}  // namespace

std::string ExportWriteGif(const AnimationView& view, const Timeline& timeline, int zoom,
                           std::FILE* out)
{
    return GifAnimationWriter(view, timeline, zoom).Write(out);
}

}  // namespace zamexport
