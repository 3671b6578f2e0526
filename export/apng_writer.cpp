// APNG, written chunk by chunk (the system's libpng has no APNG support):
// an indexed PNG at the animation's depth whose IDAT is frame 0, then for each
// further frame an fcTL with the rectangle that changed and fdAT chunks with
// its rows, deflated with libdeflate. Rows carry filter 0: palette pictures
// gain nothing from the others.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "frame_rows.h"
#include "writers.h"

namespace zamexport {

namespace {

// libdeflate's strongest levels cost much time for a few per cent here.
constexpr int kDeflateLevel = 9;
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int kDisposeNone = 0;
constexpr int kBlendSource = 0;

// PNG stores numbers with the high byte first, so the bytes are taken by shifts whatever the
// machine's own order: 300 becomes 00 00 01 2C.
void PutUint32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void PutUint16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// Holds the stream, the compressor and the sequence counter of one picture. The counter is not
// reset, so an object serves for one Write.
class ApngWriter {
public:
    // The allocation may give null. A constructor has no message to return, so Write looks at it
    // before the first byte goes out.
    ApngWriter(const AnimationView& view, const Timeline& timeline, int zoom, std::FILE* out,
               ExportProgress* progress)
        : m_view(view), m_timeline(timeline), m_zoom(zoom), m_out(out), m_progress(progress),
          m_compressor(libdeflate_alloc_compressor(kDeflateLevel))
    {
    }

    std::string Write()
    {
        if (!m_compressor)
            return "APNG: out of memory";
        Put(kSignature, sizeof kSignature);
        std::vector<std::uint8_t> data;
        PutUint32(data, static_cast<std::uint32_t>(m_view.width * m_zoom));
        PutUint32(data, static_cast<std::uint32_t>(m_view.height * m_zoom));
        // The bit depth, then colour type 3 for a palette; the zeros choose deflate, the standard
        // filter set and no interlacing.
        data.insert(data.end(), {static_cast<std::uint8_t>(m_view.bitsPerPixel), 3, 0, 0, 0});
        PutChunk("IHDR", data);
        data.assign(m_view.palette.begin(), m_view.palette.begin() + 3 * m_view.colourCount);
        PutChunk("PLTE", data);
        data.clear();
        // This count has to equal the number of fcTL chunks written below, and the chunk has to
        // come before IDAT for the picture to count as animated.
        PutUint32(data, static_cast<std::uint32_t>(m_timeline.frames.size()));
        PutUint32(data, static_cast<std::uint32_t>(m_timeline.loopCount));
        PutChunk("acTL", data);
        for (std::size_t step = 0; step < m_timeline.frames.size(); ++step) {
            if (std::string failure = PutFrame(step); !failure.empty())
                return failure;
            if (m_progress && !m_progress->Step())
                return kExportCancelled;
        }
        PutChunk("IEND", {});
        // Bytes may still wait in the stream's buffer, so success is not certain until the file
        // has been closed.
        return std::ferror(m_out) ? "cannot write the APNG data" : "";
    }

private:
    std::string PutFrame(std::size_t step)
    {
        const std::span<const std::uint8_t> frame = m_view.frames[m_timeline.frames[step]];
        FrameRect rect{0, 0, m_view.width, m_view.height};
        // Frame 0 has to cover the full canvas, as IDAT takes its size from IHDR. Later frames are
        // compared with the step shown just before, which is what the canvas holds when nothing is
        // disposed of.
        if (step > 0) {
            rect = ExportChangedRect(m_view.frames[m_timeline.frames[step - 1]], frame, m_view.width,
                                     m_view.height);
            // An fcTL may not have a zero width or height, so one unchanged pixel is sent again to
            // carry the duration.
            if (rect.Empty())
                rect = {0, 0, 1, 1};  // a frame that only waits
        }
        // The change is found on unzoomed pixels and scaled afterwards: at zoom 3, columns 2 up to
        // 5 become 6 up to 15.
        const FrameRect zoomed = rect.Zoomed(m_zoom);
        std::vector<std::uint8_t> control;
        // fcTL and fdAT share one counter in file order: frame 0 takes 0, frame 1 takes 1 and 2,
        // frame 2 takes 3 and 4.
        PutUint32(control, m_sequence++);
        PutUint32(control, static_cast<std::uint32_t>(zoomed.Width()));
        PutUint32(control, static_cast<std::uint32_t>(zoomed.Height()));
        PutUint32(control, static_cast<std::uint32_t>(zoomed.left));
        PutUint32(control, static_cast<std::uint32_t>(zoomed.top));
        // In ms where it fits 16 bits, else in hundredths.
        const int ms = m_timeline.durationsMs[step];
        // 70000 ms becomes 7000 over 100; from 655350 ms on, the delay stays at 65535 hundredths.
        PutUint16(control, static_cast<unsigned>(ms <= 65535 ? ms : std::min(ms / 10, 65535)));
        PutUint16(control, ms <= 65535 ? 1000 : 100);
        control.insert(control.end(), {kDisposeNone, kBlendSource});
        PutChunk("fcTL", control);

        // Filter byte 0 and the packed row, for every row of the rectangle.
        const int rowBytes = ExportPackedRowBytes(zoomed.Width(), m_view.bitsPerPixel);
        // With rowBytes 10 and 3 rows this is 33 bytes, the rows starting at 0, 11 and 22.
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(rowBytes + 1) * zoomed.Height());
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(zoomed.Width()));
        for (int y = 0; y < zoomed.Height(); ++y) {
            ExportZoomRow(frame.data(), m_view.width, m_zoom, zoomed.top + y, zoomed.left, zoomed.right,
                          indices.data());
            std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * (rowBytes + 1);
            row[0] = 0;
            ExportPackRow(indices.data(), zoomed.Width(), m_view.bitsPerPixel, row + 1);
        }
        std::vector<std::uint8_t> data;
        if (step > 0)
            PutUint32(data, m_sequence++);
        const std::size_t header = data.size();
        // The bound is the worst case for this input size, so the output fits behind the sequence
        // number; the surplus is cut off below.
        data.resize(header + libdeflate_zlib_compress_bound(m_compressor.get(), rows.size()));
        const std::size_t size = libdeflate_zlib_compress(m_compressor.get(), rows.data(), rows.size(),
                                                          data.data() + header, data.size() - header);
        if (size == 0)
            return "APNG: the frame data cannot be compressed";
        data.resize(header + size);
        PutChunk(step == 0 ? "IDAT" : "fdAT", data);
        return {};
    }

    // The length put first counts the data alone, not the type or the checksum; for fdAT that
    // includes the sequence number.
    void PutChunk(const char type[5], const std::vector<std::uint8_t>& data)
    {
        std::vector<std::uint8_t> head;
        PutUint32(head, static_cast<std::uint32_t>(data.size()));
        head.insert(head.end(), type, type + 4);
        Put(head.data(), head.size());
        if (!data.empty())
            Put(data.data(), data.size());
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
        std::vector<std::uint8_t> tail;
        PutUint32(tail, static_cast<std::uint32_t>(crc));
        Put(tail.data(), tail.size());
    }

    // A short write is not reported here; the stream's error flag stays set and Write reads it at
    // the end.
    void Put(const std::uint8_t* data, std::size_t size) { std::fwrite(data, 1, size, m_out); }

    const AnimationView& m_view;
    const Timeline& m_timeline;
    const int m_zoom;
    std::FILE* m_out;
    ExportProgress* m_progress;
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> m_compressor;
    std::uint32_t m_sequence = 0;
};

}  // namespace

std::string ExportWriteApng(const AnimationView& view, const Timeline& timeline, int zoom,
                            std::FILE* out, ExportProgress* progress)
{
    return ApngWriter(view, timeline, zoom, out, progress).Write();
}

}  // namespace zamexport
