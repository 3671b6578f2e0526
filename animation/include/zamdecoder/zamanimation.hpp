// The animation for C++ programs: an owning handle over zam_animation.
//
//     zam::Animation animation = zam::Animation::OpenFile("walk.zam");
//     if (!animation.Ok())
//         std::cerr << animation.Message() << ": " << animation.Cause() << "\n";
//     for (int i = 0; i < animation.DecodedFrames(); ++i)
//         show(animation.Frame(i), animation.Palette(), animation.DurationMs(i));
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include <zamdecoder/zamanimation.h>

namespace zam {

// Move-only owner of one zam_animation: the factories wrap the pointer from the C open functions
// and the destructor frees it. The getters may pass a null pointer on, because the C functions
// check for it and answer with a neutral value such as 0, -1, "" or null. Palette() views memory
// inside the animation, so its span must not outlive the handle.
class Animation {
public:
    Animation() = default;
    // Takes over an animation of the C interface (null makes an empty handle).
    explicit Animation(zam_animation* animation) : m_animation(animation) {}
    // Empty and moved-from handles get here with null, which the C function's delete accepts.
    ~Animation() { zam_animation_free(m_animation); }
    // The source is set to null, so only one of the two destructors frees the animation.
    Animation(Animation&& other) noexcept : m_animation(std::exchange(other.m_animation, nullptr)) {}
    // Swapping hands the old animation to other, which frees it when destroyed; for a temporary
    // that is at the end of the statement. Moving a handle onto itself changes nothing.
    Animation& operator=(Animation&& other) noexcept
    {
        std::swap(m_animation, other.m_animation);
        return *this;
    }
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // A failed open still gives a non-empty handle if memory sufficed, so test Ok() rather than
    // the bool conversion.
    static Animation OpenFile(const char* path, const zam_animation_options* options = nullptr)
    {
        return Animation(zam_animation_open_file(path, options));
    }
    static Animation OpenMemory(std::span<const std::uint8_t> file,
                                const zam_animation_options* options = nullptr)
    {
        return Animation(zam_animation_open_memory(file.data(), file.size(), options));
    }

    // False only for an empty handle (memory ran out at the open).
    explicit operator bool() const { return m_animation != nullptr; }
    // Ownership stays with the handle; the caller must not free the result.
    zam_animation* Get() const { return m_animation; }

    // Every frame decoded.
    bool Ok() const { return m_animation && Status() == ZAM_OK; }
    // The C function would answer ZAM_ERROR_ARGUMENT for null. Here null is reported as a failed
    // allocation, also for a default-constructed or moved-from handle.
    int Status() const { return m_animation ? zam_animation_status(m_animation) : ZAM_ERROR_NO_MEMORY; }
    // Empty for an empty handle too, although Ok() is false then.
    std::string_view Message() const { return zam_animation_message(m_animation); }
    std::string_view Cause() const { return zam_animation_cause(m_animation); }
    zam_error_info ErrorInfo() const
    {
        // These values stand for an empty handle; otherwise the C call overwrites the whole
        // struct.
        zam_error_info info{ZAM_ERROR_NO_MEMORY, ZAM_STAGE_NONE, -1, -1, -1};
        if (m_animation)
            zam_animation_error_info(m_animation, &info);
        return info;
    }

    bool HeaderRead() const { return zam_animation_header_read(m_animation) == 1; }
    int Kind() const { return zam_animation_kind(m_animation); }
    int Width() const { return zam_animation_width(m_animation); }
    int Height() const { return zam_animation_height(m_animation); }
    int BitsPerPixel() const { return zam_animation_bits_per_pixel(m_animation); }
    int FrameCount() const { return zam_animation_frame_count(m_animation); }
    int DecodedFrames() const { return zam_animation_decoded_frames(m_animation); }
    bool Loops() const { return zam_animation_loop(m_animation) == 1; }
    int VariableDelay() const { return zam_animation_variable_delay(m_animation); }
    int PaletteKind() const { return zam_animation_palette_kind(m_animation); }
    int Compression() const { return zam_animation_compression(m_animation); }
    int HeaderDelayCount() const { return zam_animation_header_delay_count(m_animation); }
    int HeaderDelay(int index) const { return zam_animation_header_delay(m_animation, index); }

    // 256 red, green, blue triples.
    std::span<const std::uint8_t> Palette() const
    {
        const std::uint8_t* palette = zam_animation_palette(m_animation);
        return palette ? std::span<const std::uint8_t>(palette, 3 * 256) : std::span<const std::uint8_t>();
    }
    int ColourCount() const { return zam_animation_colour_count(m_animation); }

    // Width x height palette indices, rows top first; empty for a frame not decoded.
    std::span<const std::uint8_t> Frame(int index) const
    {
        const std::uint8_t* frame = zam_animation_frame(m_animation, index);
        if (!frame)
            return {};
        // The C function returns no length, so it comes from the header's size. Both factors are
        // widened first, as 65536 x 65536 would overflow int.
        return {frame, static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height())};
    }
    int DurationMs(int index) const { return zam_animation_duration_ms(m_animation, index); }
    int DelayTicks(int index) const { return zam_animation_delay_ticks(m_animation, index); }

private:
    zam_animation* m_animation = nullptr;
};

}  // namespace zam
