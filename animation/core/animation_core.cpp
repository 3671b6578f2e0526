#include "animation_core.h"

#include <algorithm>
#include <new>

#include "error_cause.h"
#include "file_image.h"
#include "frame_view.h"

// The buffers lent to the decoder for one open, of the sizes the library names.
struct AnimationCore::Buffers {
    std::uint8_t workBuffer1[ZAM_WORK_BUFFER1_SIZE];
    std::uint8_t workBuffer2[ZAM_WORK_BUFFER2_SIZE];
    std::uint8_t frameBuffer[ZAM_FRAME_BUFFER_SIZE];
};

namespace {

// Only these depths have a palette, an image depth and a view as indices.
bool AnimationKnownDepth(int bitsPerPixel)
{
    return bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4 || bitsPerPixel == 8;
}

// What a frame needs of the frame buffer. A front end that reads a stream the
// library does not recognise gets the most that any kind needs.
std::size_t AnimationFrameBytes(int kind, int width, int height, int bitsPerPixel)
{
    if (kind != ZAM_KIND_NONE)
        return zam_frame_buffer_bytes(kind, width, height, bitsPerPixel);
    std::size_t most = 0;
    for (int each : {ZAM_KIND_ZAM_V1, ZAM_KIND_ZAM_V2, ZAM_KIND_TAV})
        most = std::max(most, zam_frame_buffer_bytes(each, width, height, bitsPerPixel));
    return most;
}

// The bytes of the frame buffer to clear before each frame, the whole buffer
// being cleared once at the start. The library's decoder rewrites a "ZAM" version-1
// frame and a "TAV" frame whole before it draws on them, but draws a
// version-2 frame over what the buffer holds unless its background is one of
// the four greys; none writes past its picture. A front end of the caller's
// gets the whole buffer cleared for every frame.
std::size_t AnimationBytesToClear(bool ownFrontEnd, int kind, int width, int height, int bitsPerPixel)
{
    if (!ownFrontEnd)
        return ZAM_FRAME_BUFFER_SIZE;
    switch (kind) {
    case ZAM_KIND_ZAM_V1:
    case ZAM_KIND_TAV:
        return 0;
    case ZAM_KIND_ZAM_V2:
        return zam_frame_buffer_bytes(kind, width, height, bitsPerPixel);
    default:
        return ZAM_FRAME_BUFFER_SIZE;
    }
}

// Frames' indices are allocated in blocks of at most this many bytes, so that
// a header that declares more frames than the stream holds costs little.
constexpr std::size_t kFrameBlockBytes = std::size_t{16} << 20;

}  // namespace

const char* AnimationMessageText(AnimationMessage message)
{
    switch (message) {
    case AnimationMessage::FileOpen: return "File open error!";
    case AnimationMessage::Header: return "ZAM Decoding fail!";
    case AnimationMessage::Prepare: return "ZAM Decoding ERROR";
    case AnimationMessage::Frame: return "ZAM Decoding fail";
    case AnimationMessage::None: break;
    }
    return "";
}

AnimationCore::AnimationCore() = default;
AnimationCore::~AnimationCore() = default;

void AnimationCore::Reset()
{
    m_status = ZAM_OK;
    m_message = AnimationMessage::None;
    m_cause.clear();
    m_errorInfo = zam_error_info{ZAM_OK, ZAM_STAGE_NONE, -1, -1, -1};
    m_headerRead = false;
    m_kind = ZAM_KIND_NONE;
    m_width = m_height = m_bitsPerPixel = m_frameCount = 0;
    m_variableDelay = m_playOnce = m_paletteKind = m_compression = 0;
    m_delays.fill(0);
    m_headerDelays.clear();
    m_paletteRead = false;
    m_palette = ColourTable{};
    m_frames.clear();
    m_frames.shrink_to_fit();
    m_decodedFrames = 0;
    m_frameBlocks.clear();
    m_frameBlocks.shrink_to_fit();
    m_framesLeftInBlock = 0;
    m_buffers.reset();
}

bool AnimationCore::Fail(AnimationMessage message, int stage, const zam_error_info& info,
                         int fallback)
{
    m_errorInfo = info;
    // A front end that failed without saying why.
    if (m_errorInfo.error == ZAM_OK)
        m_errorInfo.error = fallback;
    if (m_errorInfo.stage == ZAM_STAGE_NONE)
        m_errorInfo.stage = stage;
    m_status = m_errorInfo.error;
    m_message = message;
    m_cause = ErrorCauseText(m_errorInfo);
    return false;
}

bool AnimationCore::FailWith(AnimationMessage message, int stage, int error,
                             const std::string& detail)
{
    Fail(message, stage, zam_error_info{error, stage, -1, -1, -1}, error);
    m_cause = ErrorCauseText(m_errorInfo, detail);
    return false;
}

bool AnimationCore::OpenFile(const std::filesystem::path& path, const AnimationSettings& settings)
{
    Reset();
    m_frontEnd = settings.frontEnd ? settings.frontEnd : &m_ownFrontEnd;
    std::vector<std::uint8_t> file;
    std::string why;
    const int read = ReadFileImage(path, file, why);
    if (read == ZAM_ERROR_FILE_OPEN || read == ZAM_ERROR_NO_MEMORY)
        return FailWith(AnimationMessage::FileOpen, ZAM_STAGE_NONE, read, why);
    // Refused for its size: no stream of the formats is that large.
    if (read != ZAM_OK)
        return FailWith(AnimationMessage::Header, ZAM_STAGE_HEADER, read);
    return Decode(file, settings);
}

bool AnimationCore::Decode(std::span<const std::uint8_t> file, const AnimationSettings& settings)
{
    const bool decoded = DecodeSteps(file, settings);
    if (!settings.keepDecoder && !settings.stopAfterPrepare)
        m_buffers.reset();
    return decoded;
}

bool AnimationCore::OpenMemory(std::span<const std::uint8_t> file, const AnimationSettings& settings)
{
    Reset();
    m_frontEnd = settings.frontEnd ? settings.frontEnd : &m_ownFrontEnd;
    if (file.size() > static_cast<std::size_t>(ZAM_MAX_FILE_SIZE))
        return FailWith(AnimationMessage::Header, ZAM_STAGE_HEADER,
                        zam_detect(file.data(), file.size()) != ZAM_KIND_NONE
                            ? ZAM_ERROR_FILE_TOO_LARGE
                            : ZAM_ERROR_UNKNOWN_FORMAT);
    return Decode(file, settings);
}

bool AnimationCore::DecodeSteps(std::span<const std::uint8_t> file, const AnimationSettings& settings)
{
    static constexpr std::uint8_t kNoBytes[1] = {};
    const std::uint8_t* image = file.empty() ? kNoBytes : file.data();
    const std::size_t imageSize = file.size();
    const zam_animation_options& options = settings.options;
    AnimationFrontEnd& frontEnd = *m_frontEnd;
    frontEnd.SetDiagnostics(options.diagnostics, options.diagnostics_context);

    // Byte 4 is the compression mark, whatever the format; shorter files have none.
    if (imageSize > 4 && (image[4] == 1 || image[4] == 2))
        m_compression = image[4];
    m_kind = zam_detect(image, imageSize);

    if (frontEnd.ReadHeader(image, imageSize, &m_frameCount, &m_width, &m_height, &m_variableDelay,
                            m_delays.data(), ZAM_DELAYS_CAPACITY, &m_bitsPerPixel,
                            &m_playOnce) != 1)
        return Fail(AnimationMessage::Header, ZAM_STAGE_HEADER, frontEnd.LastError(),
                    ZAM_ERROR_HEADER);
    m_headerRead = true;
    if (m_width == 0)
        m_width = 256;
    if (m_height == 0)
        m_height = 256;
    const int headerDelays =
        m_variableDelay == 1 ? std::clamp(m_frameCount, 0, static_cast<int>(ZAM_DELAYS_CAPACITY)) : 1;
    m_headerDelays.assign(m_delays.begin(), m_delays.begin() + headerDelays);

    if (!AnimationKnownDepth(m_bitsPerPixel))
        return FailWith(AnimationMessage::Header, ZAM_STAGE_HEADER, ZAM_ERROR_DEPTH);
    if (m_width < 0 || m_height < 0)
        return FailWith(AnimationMessage::Header, ZAM_STAGE_HEADER, ZAM_ERROR_FRAME_SIZE);
    if (AnimationFrameBytes(m_kind, m_width, m_height, m_bitsPerPixel) > ZAM_FRAME_BUFFER_SIZE)
        return FailWith(AnimationMessage::Header, ZAM_STAGE_HEADER, ZAM_ERROR_FRAME_BUFFER_SMALL);

    m_buffers.reset(new (std::nothrow) Buffers());
    if (!m_buffers)
        return FailWith(AnimationMessage::Prepare, ZAM_STAGE_PREPARE, ZAM_ERROR_NO_MEMORY);
    frontEnd.Init(m_buffers->workBuffer1, ZAM_WORK_BUFFER1_SIZE, m_buffers->workBuffer2,
                  ZAM_WORK_BUFFER2_SIZE, m_width, m_height);

    int prepared = 0;
    for (long calls = 0; prepared == 0 && calls < ZAM_PREPARE_CALL_LIMIT; ++calls)
        prepared = frontEnd.Prepare(image, imageSize);
    if (prepared <= 0) {
        // A stream still not ready after the limit has no cause of the decoder's.
        const zam_error_info info =
            prepared < 0 ? frontEnd.LastError() : zam_error_info{ZAM_OK, ZAM_STAGE_PREPARE, -1, -1, -1};
        return Fail(AnimationMessage::Prepare, ZAM_STAGE_PREPARE, info, ZAM_ERROR_INTERNAL);
    }

    const std::uint8_t* streamPalette = frontEnd.GetPalette(&m_paletteKind);
    SetDefaultPalette(m_palette, m_bitsPerPixel, GreyPaletteCandidates(options.grey_palette_path),
                      AnimationMessages{options.messages, options.messages_context});
    if (m_paletteKind == ZAM_PALETTE_STREAM && streamPalette)
        ApplyStreamPalette(m_palette, streamPalette);
    m_paletteRead = true;
    if (settings.stopAfterPrepare)
        return true;

    const std::size_t pixels = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    std::uint8_t* frameBuffer = m_buffers->frameBuffer;
    const std::size_t clearBytes =
        AnimationBytesToClear(m_frontEnd == &m_ownFrontEnd, m_kind, m_width, m_height, m_bitsPerPixel);
    // A sink takes the frames one at a time, through indices of one frame.
    std::unique_ptr<std::uint8_t[]> sinkIndices;
    if (settings.frameSink && m_frameCount > 0) {
        sinkIndices.reset(new (std::nothrow) std::uint8_t[pixels]);
        if (!sinkIndices)
            return FailWith(AnimationMessage::Frame, ZAM_STAGE_FRAME, ZAM_ERROR_NO_MEMORY);
    }
    bool failed = false;
    for (int i = 0; i < m_frameCount; ++i) {
        std::fill(frameBuffer, frameBuffer + clearBytes, 0);
        if (frontEnd.Frame(image, imageSize, frameBuffer, ZAM_FRAME_BUFFER_SIZE, i) != 0) {
            if (settings.frameObserver)
                settings.frameObserver(i, frameBuffer, ZAM_FRAME_BUFFER_SIZE);
            if (!KeepFrame(i, frameBuffer, sinkIndices.get(), settings)) {
                FailWith(AnimationMessage::Frame, ZAM_STAGE_FRAME, ZAM_ERROR_NO_MEMORY);
                failed = true;
                break;
            }
            ++m_decodedFrames;
        } else {
            if (!failed) {
                zam_error_info info = frontEnd.LastError();
                if (info.frame < 0)
                    info.frame = i;
                Fail(AnimationMessage::Frame, ZAM_STAGE_FRAME, info, ZAM_ERROR_INTERNAL);
                failed = true;
            }
            if (!options.keep_going)
                break;
            if (!settings.frameSink)
                m_frames.emplace_back();
        }
        if (options.progress && options.progress(options.progress_context, i + 1, m_frameCount) == 0) {
            if (!failed)
                FailWith(AnimationMessage::Frame, ZAM_STAGE_FRAME, ZAM_ERROR_CANCELLED);
            failed = true;
            break;
        }
    }
    return !failed;
}

// The decoded frame index as indices, handed to the sink or kept; false
// when memory runs out.
bool AnimationCore::KeepFrame(int index, const std::uint8_t* frameBuffer, std::uint8_t* sinkIndices,
                              const AnimationSettings& settings)
{
    if (settings.frameSink) {
        FrameToIndices(frameBuffer, m_width, m_height, m_bitsPerPixel, sinkIndices);
        return settings.frameSink(index, sinkIndices);
    }
    const std::size_t pixels = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    std::uint8_t* indices = NewFrameIndices(pixels, m_frameCount - index);
    if (!indices)
        return false;
    try {
        m_frames.emplace_back(indices, pixels);
    } catch (const std::bad_alloc&) {
        return false;
    }
    FrameToIndices(frameBuffer, m_width, m_height, m_bitsPerPixel, indices);
    return true;
}

// Room for one more frame's indices; a new block, when the last is full,
// holds the frames still to come. Null when memory runs out.
std::uint8_t* AnimationCore::NewFrameIndices(std::size_t pixels, int framesToCome)
{
    if (m_framesLeftInBlock == 0) {
        const std::size_t frames =
            std::clamp<std::size_t>(static_cast<std::size_t>(framesToCome), 1,
                                    std::max<std::size_t>(1, kFrameBlockBytes / pixels));
        // Not cleared: every index of a frame is written once.
        std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[frames * pixels]);
        if (!block)
            return nullptr;
        try {
            m_frameBlocks.push_back(std::move(block));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        m_framesLeftInBlock = frames;
        m_nextFrameIndices = m_frameBlocks.back().get();
    }
    std::uint8_t* indices = m_nextFrameIndices;
    m_nextFrameIndices += pixels;
    --m_framesLeftInBlock;
    return indices;
}

int AnimationCore::ColourCount() const
{
    switch (m_bitsPerPixel) {
    case 1: return 2;
    case 2: return 4;  // four greys, shown through a 16-colour image
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

int AnimationCore::DelayTicks(int index) const
{
    if (index < 0 || index >= m_frameCount)
        return -1;
    // A 1-bit animation plays every frame with the first delay.
    if (m_bitsPerPixel != 1 && m_variableDelay == 1 && index < ZAM_DELAYS_CAPACITY)
        return m_delays[index];
    return m_delays[0];
}

int AnimationCore::ObjectOf(int index, zam_object* object) const
{
    return m_buffers && m_paletteRead ? m_frontEnd->GetObject(index, object) : 0;
}
