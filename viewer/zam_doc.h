// The viewer's document: opening a file decodes every frame up front into
// bitmap images with the colour table of the file, and keeps one delay per
// frame and the header properties. The decoding, palettes and delays are the
// animation core's (animation/); the document makes the images and shows the
// messages. The document never writes a file.
//
// The Base* hooks stand for the application framework's own steps; the Qt
// layer overrides them when it wraps the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <zamdecoder/zamdecoder.h>

#include "decoder_front_end.h"
#include "dib_image.h"
#include "palette.h"

// The decoder a file's first bytes call for: the library's stream kinds.
enum class StreamFormat {
    Unknown = ZAM_KIND_NONE,
    ZamV1 = ZAM_KIND_ZAM_V1,
    ZamV2 = ZAM_KIND_ZAM_V2,
    Tav = ZAM_KIND_TAV,
};

class CZAMMultiViewDoc {
public:
    static constexpr int kWorkBuffer1Size = ZAM_WORK_BUFFER1_SIZE;
    static constexpr int kWorkBuffer2Size = ZAM_WORK_BUFFER2_SIZE;
    static constexpr std::size_t kFrameBufferSize = ZAM_FRAME_BUFFER_SIZE;
    static constexpr int kDelayListSize = ZAM_DELAYS_CAPACITY;
    // Prepare is called at most this often; a stream still not ready after
    // that is a failure.
    static constexpr long kPrepareCallLimit = ZAM_PREPARE_CALL_LIMIT;

    // Called once for each decoded frame with the whole zero-filled frame
    // buffer as the decoder left it, before the frame becomes an image. It
    // runs where the decoding runs.
    using FrameObserver =
        std::function<void(int index, const std::uint8_t* frameBuffer, std::size_t frameBufferSize)>;
    // Told after each frame decoded: the frames done of the frames the header
    // declares. False cancels the open, which then fails without a message.
    using DecodeProgress = std::function<bool(int framesDecoded, int frameCount)>;
    // The decoding of one open, with nothing of the document's own in it:
    // call it once, on any thread, with the progress to tell (or none).
    using DecodeJob = std::function<void(const DecodeProgress& progress)>;
    // Runs an open's decoding and returns once it is done. Without one, the
    // job runs at once on the thread that opens.
    using DecodeRunner = std::function<void(const DecodeJob& job)>;

    CZAMMultiViewDoc();
    virtual ~CZAMMultiViewDoc();
    CZAMMultiViewDoc(const CZAMMultiViewDoc&) = delete;
    CZAMMultiViewDoc& operator=(const CZAMMultiViewDoc&) = delete;

    virtual bool OnNewDocument();
    // Reads and decodes the file; false (after one message) leaves the
    // document unloaded.
    virtual bool OnOpenDocument(const std::filesystem::path& path);
    virtual void OnCloseDocument();
    // The document has no stored form: a save request writes nothing and is refused.
    virtual bool OnSaveDocument(const std::filesystem::path&) { return false; }
    void Serialize() {}

    void ClearFrames();
    void SetDefaultPalette(int bitsPerPixel);

    void SetFrameObserver(FrameObserver observer) { m_frameObserver = std::move(observer); }
    void SetDecodeRunner(DecodeRunner runner) { m_decodeRunner = std::move(runner); }
    // True after an open that its progress cancelled.
    bool WasCancelled() const { return m_bCancelled; }
    // Null puts the decoding library back (a decoder object of each open's own).
    void SetFrontEnd(CDecoderFrontEnd* frontEnd) { m_pFrontEnd = frontEnd; }

    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(std::string title) { m_strTitle = std::move(title); }

    // Bytes of a decoded frame's picture at the start of the frame buffer.
    std::size_t FramePictureBytes() const;

    ColourTable m_palette{};
    std::vector<std::unique_ptr<CDibImage>> m_frames;
    std::vector<std::int32_t> m_delays;
    int m_nCurrentFrame = 0;
    int m_nFrameCount = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nVariableDelay = 0;
    int m_nBitsPerPixel = 0;
    int m_nPlayOnce = 0;
    int m_nPaletteType = 0;
    int m_nCompression = 0;
    bool m_bLoaded = false;
    bool m_bRepeat = false;
    // The header summary's delays as the front end reported them: entry 0, or
    // one per frame when m_nVariableDelay is 1.
    std::vector<std::int32_t> m_headerDelays;
    // The decoder the file's first bytes call for.
    StreamFormat m_streamFormat = StreamFormat::Unknown;

protected:
    virtual bool BaseOnNewDocument() { return true; }
    virtual bool BaseOnOpenDocument(const std::filesystem::path&) { return true; }
    virtual void BaseOnCloseDocument() {}

private:
    bool DecodeAllFrames(const std::filesystem::path& path);

    std::string m_strTitle;
    FrameObserver m_frameObserver;
    DecodeRunner m_decodeRunner;
    bool m_bCancelled = false;
    CDecoderFrontEnd* m_pFrontEnd = nullptr;
};
