// The animation as the viewer shows it, decoded from a file image: the
// document's sequence of decoder calls, the palette rule, frames as palette
// indices, the delays rule and the play rule. The C interface, the viewer's
// document and zamtool are all built on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <zamdecoder/zamanimation.h>

#include "front_end.h"
#include "palette.h"

// Where an open stopped, and the document's message for it.
enum class AnimationMessage {
    None,     // ""
    FileOpen, // "File open error!"
    Header,   // "ZAM Decoding fail!"
    Prepare,  // "ZAM Decoding ERROR"
    Frame,    // "ZAM Decoding fail"
};

// The message's text, without the line feed some of the viewer's texts end in.
const char* AnimationMessageText(AnimationMessage message);

struct AnimationSettings {
    zam_animation_options options{};
    // Null: the animation's own front end, on a decoder object of its own.
    AnimationFrontEnd* frontEnd = nullptr;
    // Sees the whole frame buffer as each successful frame decode left it,
    // before the frame becomes indices: as if it had been cleared before the
    // frame (it is, for a front end of the caller's).
    std::function<void(int index, const std::uint8_t* frameBuffer, std::size_t size)> frameObserver;
    // Takes each decoded frame as width x height indices, valid for the call,
    // in place of the animation keeping it: Frames() then stays empty, and
    // DecodedFrames() still counts them. False stops the open for want of
    // memory.
    std::function<bool(int index, const std::uint8_t* indices)> frameSink;
    // Stop once the stream is prepared and the palette known: no frame is
    // decoded. Implies keepDecoder.
    bool stopAfterPrepare = false;
    // Keep the decoder's work buffers after the open, so that the objects of
    // a prepared stream stay readable through ObjectOf.
    bool keepDecoder = false;
};

class AnimationCore {
public:
    AnimationCore();
    ~AnimationCore();
    AnimationCore(const AnimationCore&) = delete;
    AnimationCore& operator=(const AnimationCore&) = delete;

    // Both return true when every step succeeded (and every frame was
    // decoded unless stopAfterPrepare). On failure the status, message and
    // cause say why, and what was read before stays readable.
    bool OpenFile(const std::filesystem::path& path, const AnimationSettings& settings = {});
    bool OpenMemory(std::span<const std::uint8_t> file, const AnimationSettings& settings = {});

    int Status() const { return m_status; }
    AnimationMessage Message() const { return m_message; }
    // "frame 3: invalid run code (byte 77)"; empty after a success.
    const std::string& Cause() const { return m_cause; }
    const zam_error_info& ErrorInfo() const { return m_errorInfo; }

    bool HeaderRead() const { return m_headerRead; }
    int Kind() const { return m_kind; }  // enum zam_kind, from the file's first bytes
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int BitsPerPixel() const { return m_bitsPerPixel; }
    int FrameCount() const { return m_frameCount; }
    int VariableDelay() const { return m_variableDelay; }
    int PlayOnce() const { return m_playOnce; }
    bool Loops() const { return m_playOnce == 0; }
    int PaletteKind() const { return m_paletteKind; }
    int Compression() const { return m_compression; }
    // The header's delays in 100 ms ticks: entry 0, or one a frame when the
    // delay is variable.
    const std::vector<int>& HeaderDelays() const { return m_headerDelays; }

    // True once the palette is known (the stream was prepared).
    bool PaletteRead() const { return m_paletteRead; }
    const ColourTable& Palette() const { return m_palette; }
    // 2, 4, 16 or 256; 0 for a depth without a palette.
    int ColourCount() const;

    // Frames tried, each width x height indices; a frame that failed is empty.
    const std::vector<std::span<const std::uint8_t>>& Frames() const { return m_frames; }
    int DecodedFrames() const { return m_decodedFrames; }
    // The delay frame index plays for, in 100 ms ticks, as the viewer plays
    // it: 1-bit animations use the first delay for every frame. -1 when
    // index is no frame of the header.
    int DelayTicks(int index) const;

    // After an open that kept the decoder and got past the scan: the
    // decoder's object record of index (zam_get_object); 0 otherwise.
    int ObjectOf(int index, zam_object* object) const;

private:
    struct Buffers;

    void Reset();
    bool Decode(std::span<const std::uint8_t> file, const AnimationSettings& settings);
    bool DecodeSteps(std::span<const std::uint8_t> file, const AnimationSettings& settings);
    bool Fail(AnimationMessage message, int stage, const zam_error_info& info, int fallback);
    bool FailWith(AnimationMessage message, int stage, int error, const std::string& detail = {});
    std::uint8_t* NewFrameIndices(std::size_t pixels, int framesToCome);
    bool KeepFrame(int index, const std::uint8_t* frameBuffer, std::uint8_t* sinkIndices,
                   const AnimationSettings& settings);

    int m_status = ZAM_OK;
    AnimationMessage m_message = AnimationMessage::None;
    std::string m_cause;
    zam_error_info m_errorInfo{};

    bool m_headerRead = false;
    int m_kind = ZAM_KIND_NONE;
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    int m_frameCount = 0;
    int m_variableDelay = 0;
    int m_playOnce = 0;
    int m_paletteKind = 0;
    int m_compression = 0;
    std::array<int, ZAM_DELAYS_CAPACITY> m_delays{};
    std::vector<int> m_headerDelays;

    bool m_paletteRead = false;
    ColourTable m_palette{};
    std::vector<std::span<const std::uint8_t>> m_frames;
    int m_decodedFrames = 0;
    // The frames' indices, many frames to a block: a block holds as many
    // frames as the header declares unless that would be very large.
    std::vector<std::unique_ptr<std::uint8_t[]>> m_frameBlocks;
    std::size_t m_framesLeftInBlock = 0;
    std::uint8_t* m_nextFrameIndices = nullptr;

    AnimationFrontEnd m_ownFrontEnd;
    AnimationFrontEnd* m_frontEnd = &m_ownFrontEnd;
    // Kept after an open that keeps the decoder: the objects lie in work buffer 1.
    std::unique_ptr<Buffers> m_buffers;
};
