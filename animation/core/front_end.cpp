/*
 * Forwards each decoding step to the C library on a single decoder object, which lives in storage
 * the front end owns. The header, init, prepare, palette and frame calls create it on demand
 * through Decoder(); the error, object and diagnostics calls only use one that already exists.
 * AnimationCore::DecodeSteps makes the calls in the order header, init, prepare, palette, frames.
 */
#include "front_end.h"

#include <new>

AnimationFrontEnd::AnimationFrontEnd() = default;
AnimationFrontEnd::~AnimationFrontEnd() = default;

// The settings come along; the decoder object does not.
AnimationFrontEnd::AnimationFrontEnd(const AnimationFrontEnd& other)
    : m_diagnostics(other.m_diagnostics), m_diagnosticsContext(other.m_diagnosticsContext)
{
}

AnimationFrontEnd& AnimationFrontEnd::operator=(const AnimationFrontEnd& other)
{
    // The target keeps its own decoder and decoding state; SetDiagnostics also hands the new
    // callback to a decoder already made.
    if (this != &other)
        SetDiagnostics(other.m_diagnostics, other.m_diagnosticsContext);
    return *this;
}

zam_decoder* AnimationFrontEnd::Decoder()
{
    // A failed creation is final: later calls get null again without another try.
    if (m_decoder || m_noMemory)
        return m_decoder;
    const std::size_t size = zam_decoder_size();
    // Rounds up to whole aligned units: with 16-byte units, a size of 100 gives 7 units, 112
    // bytes.
    const std::size_t units = (size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    m_storage.reset(new (std::nothrow) std::max_align_t[units]);
    if (m_storage)
        m_decoder = zam_decoder_init(m_storage.get(), units * sizeof(std::max_align_t));
    // Covers both a failed allocation and a refused zam_decoder_init.
    m_noMemory = m_decoder == nullptr;
    if (m_decoder)
        zam_set_diagnostics(m_decoder, m_diagnostics, m_diagnosticsContext);
    return m_decoder;
}

int AnimationFrontEnd::ReadHeader(const std::uint8_t* file, std::size_t fileSize, int* frameCount,
                                  int* width, int* height, int* variableDelay, int* delays,
                                  int delaysCapacity, int* bitsPerPixel, int* playOnce)
{
    return zam_read_header(Decoder(), file, fileSize, frameCount, width, height, variableDelay,
                           delays, delaysCapacity, bitsPerPixel, playOnce);
}

int AnimationFrontEnd::Init(std::uint8_t* workBuffer1, int workBuffer1Size,
                            std::uint8_t* workBuffer2, int workBuffer2Size, int width, int height)
{
    // The buffers stay the caller's, and work buffer 1 must outlive later GetObject calls, since
    // the objects lie in it.
    return zam_init(Decoder(), workBuffer1, workBuffer1Size, workBuffer2, workBuffer2Size, width,
                    height);
}

int AnimationFrontEnd::Prepare(const std::uint8_t* file, std::size_t fileSize)
{
    return zam_prepare(Decoder(), file, fileSize);
}

const std::uint8_t* AnimationFrontEnd::GetPalette(int* paletteKind)
{
    return zam_get_palette(Decoder(), paletteKind);
}

int AnimationFrontEnd::Frame(const std::uint8_t* file, std::size_t fileSize,
                             std::uint8_t* frameBuffer, std::size_t frameBufferSize, int index)
{
    return zam_decode_frame(Decoder(), file, fileSize, frameBuffer, frameBufferSize, index);
}

zam_error_info AnimationFrontEnd::LastError() const
{
    // Without a decoder this ZAM_OK goes back unchanged, and AnimationCore::Fail puts its fallback
    // code in place.
    zam_error_info info{ZAM_OK, ZAM_STAGE_NONE, -1, -1, -1};
    if (m_noMemory)
        info.error = ZAM_ERROR_NO_MEMORY;
    else if (m_decoder)
        zam_last_error_info(m_decoder, &info);
    return info;
}

int AnimationFrontEnd::GetObject(int index, zam_object* object) const
{
    return m_decoder ? zam_get_object(m_decoder, index, object) : 0;
}

void AnimationFrontEnd::SetDiagnostics(zam_diagnostic_fn callback, void* context)
{
    // Stored even before a decoder exists, so that Decoder() can pass them on when it makes one.
    m_diagnostics = callback;
    m_diagnosticsContext = context;
    if (m_decoder)
        zam_set_diagnostics(m_decoder, callback, context);
}
