// Animated GIF with giflib. The colour table holds the palette's colours that
// the animation uses, the most used first, so that each image can be coded
// with the fewest bits its pixels need; colours stay exactly the palette's.
// Each frame is the rectangle that changed, kept over the previous frame (no
// disposal), coded as it is and, with a free index as transparent, with its
// unchanged pixels free to be transparent; the shortest coding is kept. The
// image data comes from our own coder (gif_lzw), which can use that freedom.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "frame_rows.h"
#include "gif_lzw.h"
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

// Bits for values 0..highest, at least 2 (GIF codes never use fewer).
int GifCodeBits(int highest)
{
    int bits = 2;
    while ((1 << bits) <= highest)
        ++bits;
    return bits;
}

class GifAnimationWriter {
public:
    GifAnimationWriter(const AnimationView& view, const Timeline& timeline, int zoom, ExportProgress* progress)
        : m_view(view), m_timeline(timeline), m_zoom(zoom), m_progress(progress),
          m_row(static_cast<std::size_t>(view.width) * zoom)
    {
        // The colours in use, the most frequent first.
        std::array<std::size_t, 256> counts{};
        for (const auto& frame : view.frames)
            for (std::uint8_t index : frame.first(static_cast<std::size_t>(view.width) * view.height))
                ++counts[index];
        std::vector<int> order(256);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return counts[a] > counts[b]; });
        int used = 0;
        while (used < 256 && counts[order[used]] > 0)
            ++used;
        for (int i = 0; i < used; ++i)
            m_remap[order[i]] = static_cast<std::uint8_t>(i);
        m_colours.assign(order.begin(), order.begin() + used);
        // A transparent index may lie past the table: it is never shown.
        m_tableSize = 2;
        while (m_tableSize < used)
            m_tableSize *= 2;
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
        std::vector<GifColorType> table(static_cast<std::size_t>(m_tableSize), GifColorType{255, 255, 255});
        for (std::size_t i = 0; i < m_colours.size(); ++i) {
            const int c = m_colours[i];
            table[i] = {m_view.palette[3 * c], m_view.palette[3 * c + 1], m_view.palette[3 * c + 2]};
        }
        ColorMapObject* map = GifMakeMapObject(m_tableSize, table.data());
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
            if (m_progress && !m_progress->Step())
                return kExportCancelled;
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
        const std::span<const std::uint8_t> frame = m_view.frames[m_timeline.frames[step]];
        FrameRect rect{0, 0, m_view.width, m_view.height};
        std::span<const std::uint8_t> previous;
        if (step > 0) {
            previous = m_view.frames[m_timeline.frames[step - 1]];
            rect = ExportChangedRect(previous, frame, m_view.width, m_view.height);
            if (rect.Empty())
                rect = {0, 0, 1, 1};  // a frame that only waits
        }
        const int delay = (m_timeline.durationsMs[step] + 5) / 10;  // centiseconds

        // The rectangle's pixels in table indices, and which did not change.
        const FrameRect zoomed = rect.Zoomed(m_zoom);
        const std::size_t width = static_cast<std::size_t>(zoomed.Width());
        m_pixels.resize(width * zoomed.Height());
        m_keyable.assign(previous.empty() ? 0 : m_pixels.size(), 0);
        for (int y = zoomed.top; y < zoomed.bottom; ++y) {
            std::uint8_t* row = m_pixels.data() + (y - zoomed.top) * width;
            ExportZoomRow(frame.data(), m_view.width, m_zoom, y, zoomed.left, zoomed.right, row);
            if (!previous.empty()) {
                ExportZoomRow(previous.data(), m_view.width, m_zoom, y, zoomed.left, zoomed.right, m_row.data());
                std::uint8_t* keyable = m_keyable.data() + (y - zoomed.top) * width;
                for (std::size_t x = 0; x < width; ++x)
                    keyable[x] = m_row[x] == row[x];
            }
            for (std::size_t x = 0; x < width; ++x)
                row[x] = m_remap[row[x]];
        }

        // As it is, with the bits its highest index needs.
        int highest = *std::max_element(m_pixels.begin(), m_pixels.end());
        Coding best{GifCodeBits(highest), -1, {}};
        best.data = GifLzwEncode(best.bits, m_pixels, {}, 0, GifLzwPreference::Colour);
        if (!previous.empty()) {
            // The lowest index no changed pixel has becomes transparent;
            // unchanged pixels above the code's values must take it.
            std::array<bool, 257> changed{};
            highest = 0;
            for (std::size_t i = 0; i < m_pixels.size(); ++i)
                if (!m_keyable[i]) {
                    changed[m_pixels[i]] = true;
                    highest = std::max<int>(highest, m_pixels[i]);
                }
            const int transparent = static_cast<int>(std::find(changed.begin(), changed.end(), false) - changed.begin());
            if (transparent > 255)  // every index changes: nothing is free to be transparent
                return PutImage(gif, zoomed, delay, best);
            const int bits = GifCodeBits(std::max(highest, transparent));
            m_forced = m_pixels;
            for (std::size_t i = 0; i < m_forced.size(); ++i)
                if (m_keyable[i] && m_forced[i] >= (1 << bits))
                    m_forced[i] = static_cast<std::uint8_t>(transparent);
            for (GifLzwPreference preference :
                 {GifLzwPreference::Colour, GifLzwPreference::Transparent, GifLzwPreference::Longest,
                  GifLzwPreference::LongestKey}) {
                std::vector<std::uint8_t> keyed = GifLzwEncode(bits, m_forced, m_keyable, transparent, preference);
                if (keyed.size() < best.data.size())
                    best = {bits, transparent, std::move(keyed)};
            }
        }
        return PutImage(gif, zoomed, delay, best);
    }

    struct Coding {
        int bits;
        int transparent;  // -1: none
        std::vector<std::uint8_t> data;
    };

    // One image: its control block, its descriptor and its coded data.
    std::string PutImage(GifFileType* gif, const FrameRect& zoomed, int delay, const Coding& coding)
    {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = delay;
        control.TransparentColor = coding.transparent >= 0 ? coding.transparent : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR)
            return GifFailure("frame control", gif->Error);
        // giflib writes the image's code size from the table's bit count: the
        // image's own here, fewer than the table's when its pixels allow.
        gif->SColorMap->BitsPerPixel = coding.bits;
        if (EGifPutImageDesc(gif, zoomed.left, zoomed.top, zoomed.Width(), zoomed.Height(), false,
                             nullptr) == GIF_ERROR)
            return GifFailure("image", gif->Error);
        GifByteType block[256];
        for (std::size_t at = 0; at < coding.data.size(); at += 255) {
            const std::size_t length = std::min<std::size_t>(255, coding.data.size() - at);
            block[0] = static_cast<GifByteType>(length);
            std::memcpy(block + 1, coding.data.data() + at, length);
            if ((at == 0 ? EGifPutCode(gif, 0, block) : EGifPutCodeNext(gif, block)) == GIF_ERROR)
                return GifFailure("image data", gif->Error);
        }
        if (EGifPutCodeNext(gif, nullptr) == GIF_ERROR)
            return GifFailure("image data", gif->Error);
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
    ExportProgress* m_progress;
    std::array<std::uint8_t, 256> m_remap{};
    std::vector<int> m_colours;  // palette index of each table entry
    int m_tableSize = 4;
    GifOutput m_output;
    std::vector<std::uint8_t> m_row;
    std::vector<std::uint8_t> m_pixels;
    std::vector<std::uint8_t> m_keyable;
    std::vector<std::uint8_t> m_forced;
};

}  // namespace

std::string ExportWriteGif(const AnimationView& view, const Timeline& timeline, int zoom, std::FILE* out,
                           ExportProgress* progress)
{
    return GifAnimationWriter(view, timeline, zoom, progress).Write(out);
}

}  // namespace zamexport
