/*
 * Opens a file by decoding it into one image per frame, as a job that a runner may put on another
 * thread. The job reads a few of the document's settings but writes only to locals of
 * DecodeAllFrames; the members are filled after the runner has returned, on the thread that
 * opened. Decoder messages are held back until then too. m_bLoaded turns true as the last step, so
 * it, and not the presence of frames, tells whether the document can be shown.
 */
#include "zam_doc.h"

#include <cstdio>
#include <new>

#include "animation_core.h"
#include "platform/message_sink.h"

namespace {

constexpr char kFileOpenError[] = "File open error!";
constexpr char kHeaderFail[] = "ZAM Decoding fail!";
constexpr char kPrepareError[] = "ZAM Decoding ERROR\n";
constexpr char kFrameFail[] = "ZAM Decoding fail\n";

// The PNG-style decoder's diagnostics are lines on standard error, never
// shown to the user.
void DocPrintDiagnostic(void*, const char* line)
{
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
}

void DocShowMessage(void*, const char* message)
{
    ShowMessage(message);
}

// For SetDefaultPalette, whose messages appear at once; the decoding uses DocKeepMessage instead.
const AnimationMessages kDocMessages{DocShowMessage, nullptr};

// Messages that are no failure, kept while the decoding runs (perhaps on
// another thread) and shown once it is done, in their order.
void DocKeepMessage(void* context, const char* message)
{
    static_cast<std::vector<std::string>*>(context)->emplace_back(message);
}

struct DocProgressContext {
    const CZAMMultiViewDoc::DecodeProgress* progress;
    bool cancelled = false;
};

int DocTellProgress(void* context, int framesDecoded, int frameCount)
{
    auto* told = static_cast<DocProgressContext*>(context);
    // The flag sticks, so a later true cannot take a cancel back. It also lets the document tell a
    // cancel from a failure.
    if (!(*told->progress)(framesDecoded, frameCount))
        told->cancelled = true;
    return told->cancelled ? 0 : 1;
}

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
    // clear() alone would keep the vector's capacity.
    m_frames.shrink_to_fit();
    m_delays.clear();
    m_delays.shrink_to_fit();
}

void CZAMMultiViewDoc::SetDefaultPalette(int bitsPerPixel)
{
    ::SetDefaultPalette(m_palette, bitsPerPixel, GreyPaletteCandidates(), kDocMessages);
}

std::size_t CZAMMultiViewDoc::FramePictureBytes() const
{
    // Widened first so that the product does not overflow int. The stream's own depth counts, not
    // the image's: 100 by 50 at 2 bits is 1250 bytes.
    return static_cast<std::size_t>(static_cast<long long>(m_nWidth) * m_nHeight *
                                    m_nBitsPerPixel / 8);
}

bool CZAMMultiViewDoc::OnOpenDocument(const std::filesystem::path& path)
{
    if (!BaseOnOpenDocument(path))
        return false;

    m_nCompression = 0;
    // Frames of an earlier open remain until DecodeAllFrames clears them, so the flag has to fall
    // first.
    m_bLoaded = false;
    m_bRepeat = false;
    m_bCancelled = false;
    return DecodeAllFrames(path);
}

bool CZAMMultiViewDoc::DecodeAllFrames(const std::filesystem::path& path)
{
    // The file is only read; its bytes are gone when this returns.
    AnimationCore animation;
    // Filled by the job and read once the runner has returned, which is why it needs no lock.
    std::vector<std::string> notes;
    // Each frame becomes its image as it is decoded, from the indices of that
    // frame alone.
    std::vector<std::unique_ptr<CDibImage>> images;
    const auto makeImage = [&](int, const std::uint8_t* indices) {
        // A 2-bit frame becomes a 4-bit image of which 4 colours are used.
        const int imageBitCount = animation.BitsPerPixel() == 2 ? 4 : animation.BitsPerPixel();
        // Running out of memory gives null here, and so a false return instead of an exception.
        std::unique_ptr<CDibImage> image(new (std::nothrow) CDibImage);
        if (!image || !image->Create(animation.Width(), animation.Height(), imageBitCount, indices))
            return false;
        image->SetPalette(animation.Palette().data(), animation.ColourCount());
        // The exception is turned into false here, as this may run on another thread, where an
        // uncaught one would end the program.
        try {
            images.push_back(std::move(image));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    };
    bool cancelled = false;
    // Captures locals by reference, so a runner must not return before the job is done.
    const DecodeJob job = [&](const DecodeProgress& progress) {
        AnimationSettings settings;
        settings.options.diagnostics = DocPrintDiagnostic;
        settings.options.messages = DocKeepMessage;
        settings.options.messages_context = &notes;
        DocProgressContext told{&progress};
        // Without a progress function none is set, and cancelled stays false.
        if (progress) {
            settings.options.progress = DocTellProgress;
            settings.options.progress_context = &told;
        }
        settings.frontEnd = m_pFrontEnd;
        settings.frameObserver = m_frameObserver;
        settings.frameSink = makeImage;
        animation.OpenFile(path, settings);
        cancelled = told.cancelled;
    };
    if (m_decodeRunner)
        m_decodeRunner(job);
    else
        job(nullptr);
    for (const std::string& note : notes)
        ShowMessage(note);
    m_bCancelled = cancelled;
    // The user asked for it: nothing to tell.
    if (cancelled)
        return false;

    // Without a file there is no header to copy, so this returns before the properties below are
    // touched.
    if (animation.Message() == AnimationMessage::FileOpen) {
        ShowMessage(kFileOpenError, animation.Cause());
        return false;
    }
    // Copied even when the header or prepare step failed: a failed open can leave new properties
    // beside m_bLoaded false.
    m_nCompression = animation.Compression();
    m_nCurrentFrame = 0;
    m_nFrameCount = animation.FrameCount();
    m_nWidth = animation.Width();
    m_nHeight = animation.Height();
    m_nVariableDelay = animation.VariableDelay();
    m_nBitsPerPixel = animation.BitsPerPixel();
    m_nPlayOnce = animation.PlayOnce();
    m_nPaletteType = animation.PaletteKind();
    m_headerDelays.assign(animation.HeaderDelays().begin(), animation.HeaderDelays().end());
    // The cast holds because the enum takes its values from the library's kind constants.
    m_streamFormat = static_cast<StreamFormat>(animation.Kind());

    switch (animation.Message()) {
    case AnimationMessage::Header:
        ShowMessage(kHeaderFail, animation.Cause());
        return false;
    case AnimationMessage::Prepare:
        ShowMessage(kPrepareError, animation.Cause());
        return false;
    default:
        break;
    }
    m_palette = animation.Palette();
    // From here the old frames are gone, even if a frame failed; the images decoded up to that
    // point are then dropped as well.
    ClearFrames();
    if (animation.Message() == AnimationMessage::Frame) {
        ShowMessage(kFrameFail, animation.Cause());
        return false;
    }

    try {
        // Sized by the images made, not by the header's frame count, so that each image has its
        // delay at the same index.
        m_delays.reserve(images.size());
        for (std::size_t i = 0; i < images.size(); ++i)
            m_delays.push_back(animation.DelayTicks(static_cast<int>(i)));
    } catch (const std::bad_alloc&) {
        ShowMessage(kFrameFail, zam_error_text(ZAM_ERROR_NO_MEMORY));
        ClearFrames();
        return false;
    }
    m_frames = std::move(images);

    m_bRepeat = animation.Loops();
    m_bLoaded = true;
    return true;
}
