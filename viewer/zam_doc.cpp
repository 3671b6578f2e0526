#include "zam_doc.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <new>
#include <stdexcept>

#include "frame_convert.h"
#include "frontend/decode.h"
#include "platform/message_sink.h"

namespace {

constexpr char kFileOpenError[] = "File open error!";
constexpr char kHeaderFail[] = "ZAM Decoding fail!";
constexpr char kPrepareError[] = "ZAM Decoding ERROR\n";
constexpr char kFrameFail[] = "ZAM Decoding fail\n";

// The whole file in one piece; false when it is no regular file, cannot be
// opened, its length cannot be told, the buffer cannot be had or the read
// comes up short.
bool DocReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    if (length < 0)
        return false;
    in.seekg(0, std::ios::beg);
    try {
        file.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    in.read(reinterpret_cast<char*>(file.data()), length);
    return in.gcount() == length;
}

// What DecodeFrame needs of the frame buffer: width x height bytes for TAV
// streams, width x height x bits per pixel / 8 for ZAM files.
bool DocFrameFitsBuffer(StreamFormat format, int width, int height, int bitsPerPixel)
{
    if (width < 0 || height < 0)
        return false;
    long long pixels = static_cast<long long>(width) * height;
    long long needed = format == StreamFormat::Tav ? pixels : (pixels * bitsPerPixel + 7) / 8;
    return needed <= static_cast<long long>(CZAMMultiViewDoc::kFrameBufferSize);
}

// The buffers lent to the decoder for one open.
struct DocDecodeBuffers {
    std::uint8_t workBuffer1[CZAMMultiViewDoc::kWorkBuffer1Size];
    std::uint8_t workBuffer2[CZAMMultiViewDoc::kWorkBuffer2Size];
    std::uint8_t frameBuffer[CZAMMultiViewDoc::kFrameBufferSize];
};

}  // namespace

CZAMMultiViewDoc::CZAMMultiViewDoc() = default;

CZAMMultiViewDoc::~CZAMMultiViewDoc()
{
    ClearFrames();
}

bool CZAMMultiViewDoc::OnNewDocument()
{
    if (!BaseOnNewDocument())
        return false;
    SetTitle("ZAM");
    m_bLoaded = false;
    return true;
}

void CZAMMultiViewDoc::OnCloseDocument()
{
    ClearFrames();
    BaseOnCloseDocument();
}

void CZAMMultiViewDoc::ClearFrames()
{
    m_frames.clear();
    m_frames.shrink_to_fit();
    m_delays.clear();
    m_delays.shrink_to_fit();
}

void CZAMMultiViewDoc::SetDefaultPalette(int bitsPerPixel)
{
    ::SetDefaultPalette(m_palette, bitsPerPixel, ProgramDirectory());
}

std::size_t CZAMMultiViewDoc::FramePictureBytes() const
{
    return static_cast<std::size_t>(static_cast<long long>(m_nWidth) * m_nHeight *
                                    m_nBitsPerPixel / 8);
}

bool CZAMMultiViewDoc::OnOpenDocument(const std::filesystem::path& path)
{
    if (!BaseOnOpenDocument(path))
        return false;

    m_nCompression = 0;
    m_bLoaded = false;
    m_bRepeat = false;

    // The file is only read; the stream is closed when this returns.
    std::vector<std::uint8_t> file;
    if (!DocReadWholeFile(path, file)) {
        ShowMessage(kFileOpenError);
        return false;
    }
    return DecodeAllFrames(file);
}

bool CZAMMultiViewDoc::DecodeAllFrames(const std::vector<std::uint8_t>& file)
{
    CDecoderFrontEnd& frontEnd = m_pFrontEnd ? *m_pFrontEnd : CDecoderFrontEnd::Library();
    const std::uint8_t* image = file.data();
    const std::size_t imageSize = file.size();

    // Byte 4 is the compression mark, whatever the format; shorter files have none.
    if (imageSize > 4 && (file[4] == 1 || file[4] == 2))
        m_nCompression = file[4];

    m_nCurrentFrame = 0;
    m_nFrameCount = 0;
    m_nWidth = 0;
    m_nHeight = 0;
    m_nVariableDelay = 0;
    m_nBitsPerPixel = 0;
    m_nPlayOnce = 0;
    m_nPaletteType = 0;
    m_headerDelays.clear();
    m_streamFormat = DetectStreamFormat(image, imageSize);

    std::array<int, kDelayListSize> delays{};
    if (frontEnd.ReadHeader(image, imageSize, &m_nFrameCount, &m_nWidth, &m_nHeight,
                            &m_nVariableDelay, delays.data(), kDelayListSize, &m_nBitsPerPixel,
                            &m_nPlayOnce) != 1) {
        ShowMessage(kHeaderFail);
        return false;
    }
    if (m_nWidth == 0)
        m_nWidth = 256;
    if (m_nHeight == 0)
        m_nHeight = 256;

    // Only these depths have a palette, an image depth and a conversion; and
    // the frame buffer has a fixed size.
    const bool knownDepth = m_nBitsPerPixel == 1 || m_nBitsPerPixel == 2 ||
                            m_nBitsPerPixel == 4 || m_nBitsPerPixel == 8;
    if (!knownDepth || !DocFrameFitsBuffer(m_streamFormat, m_nWidth, m_nHeight,
                                           m_nBitsPerPixel)) {
        ShowMessage(kHeaderFail);
        return false;
    }

    std::unique_ptr<DocDecodeBuffers> buffers(new (std::nothrow) DocDecodeBuffers());
    if (!buffers) {
        ShowMessage(kPrepareError);
        return false;
    }
    try {
        int headerDelays = m_nVariableDelay == 1 ? std::clamp(m_nFrameCount, 0, kDelayListSize) : 1;
        m_headerDelays.assign(delays.begin(), delays.begin() + headerDelays);
    } catch (const std::bad_alloc&) {
        ShowMessage(kPrepareError);
        return false;
    }

    frontEnd.Init(buffers->workBuffer1, kWorkBuffer1Size, buffers->workBuffer2, kWorkBuffer2Size,
                  m_nWidth, m_nHeight);

    int prepared = 0;
    for (long calls = 0; prepared == 0 && calls < kPrepareCallLimit; ++calls)
        prepared = frontEnd.Prepare(image, imageSize);
    if (prepared <= 0) {
        ShowMessage(kPrepareError);
        return false;
    }

    const std::uint8_t* streamPalette = frontEnd.GetPalette(&m_nPaletteType);
    SetDefaultPalette(m_nBitsPerPixel);
    if (m_nPaletteType == DecodePaletteStream && streamPalette)
        ApplyStreamPalette(m_palette, streamPalette);

    ClearFrames();

    // A 2-bit frame becomes a 4-bit image of which 4 colours are used.
    const int imageBitCount = m_nBitsPerPixel == 2 ? 4 : m_nBitsPerPixel;
    const int colourCount = m_nBitsPerPixel == 2 ? 4 : 1 << m_nBitsPerPixel;

    for (int i = 0; i < m_nFrameCount; ++i) {
        std::fill(std::begin(buffers->frameBuffer), std::end(buffers->frameBuffer), 0);
        bool ok = frontEnd.Frame(image, imageSize, buffers->frameBuffer, kFrameBufferSize, i) != 0;
        if (ok && m_frameObserver)
            m_frameObserver(i, buffers->frameBuffer, kFrameBufferSize);

        std::unique_ptr<CDibImage> frame;
        if (ok) {
            frame.reset(new (std::nothrow) CDibImage);
            ok = frame && frame->Create(m_nWidth, m_nHeight, imageBitCount);
        }
        if (ok) {
            frame->SetPalette(m_palette.data(), colourCount);
            ConvertFrameRows(buffers->frameBuffer, m_nWidth, m_nHeight, m_nBitsPerPixel,
                             frame->GetBits(), frame->GetRowBytes());
            int delay = delays[0];
            // A 1-bit animation plays every frame with the first delay.
            if (m_nBitsPerPixel != 1 && m_nVariableDelay == 1 && i < kDelayListSize)
                delay = delays[i];
            try {
                m_frames.push_back(std::move(frame));
                m_delays.push_back(delay);
            } catch (const std::bad_alloc&) {
                ok = false;
            }
        }
        if (!ok) {
            ShowMessage(kFrameFail);
            ClearFrames();
            return false;
        }
    }

    m_bRepeat = m_nPlayOnce == 0;
    m_bLoaded = true;
    return true;
}
