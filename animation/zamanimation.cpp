// The C interface of the animation, over the animation core.
#include <zamdecoder/zamanimation.h>

#include <array>
#include <climits>
#include <new>

#include "animation_core.h"

// What the opaque C handle points to. The core's table has four bytes an entry while the C
// interface hands out packed triples, so a converted copy is kept here and lives as long as the
// animation.
struct zam_animation {
    AnimationCore core;
    // The palette as red, green, blue triples.
    std::array<std::uint8_t, 3 * 256> palette{};
};

namespace {

// Null options leave the settings at their defaults. The struct is copied, but not the strings and
// contexts it points to.
AnimationSettings AnimationSettingsOf(const zam_animation_options* options)
{
    AnimationSettings settings;
    if (options)
        settings.options = *options;
    return settings;
}

// Has to run after the core's open, whether that succeeded or not, since it takes the table as the
// open left it. Entry k goes to bytes 3k to 3k + 2, so entry 255 ends at byte 767; the fourth byte
// is dropped.
zam_animation* AnimationFinish(zam_animation* animation)
{
    const ColourTable& table = animation->core.Palette();
    for (std::size_t i = 0; i < table.size(); ++i) {
        animation->palette[3 * i] = table[i].red;
        animation->palette[3 * i + 1] = table[i].green;
        animation->palette[3 * i + 2] = table[i].blue;
    }
    return animation;
}

// Gives null for a null animation, an index out of range and a frame whose span is empty, so
// callers need just one test.
const std::span<const std::uint8_t>* AnimationFrameAt(const zam_animation* animation, int index)
{
    if (!animation || index < 0)
        return nullptr;
    const auto& frames = animation->core.Frames();
    if (static_cast<std::size_t>(index) >= frames.size() || frames[index].empty())
        return nullptr;
    return &frames[index];
}

}  // namespace

extern "C" {

zam_animation* zam_animation_open_memory(const uint8_t* data, size_t size,
                                         const zam_animation_options* options)
{
    // With nothrow, a failed allocation of the object becomes a null result instead of an
    // exception leaving a C function.
    auto* animation = new (std::nothrow) zam_animation;
    if (!animation)
        return nullptr;
    // Null data with a nonzero size would make a span over no memory; it is passed on as an empty
    // image instead.
    if (!data)
        size = 0;
    animation->core.OpenMemory(std::span<const std::uint8_t>(data, size), AnimationSettingsOf(options));
    return AnimationFinish(animation);
}

zam_animation* zam_animation_open_file(const char* path, const zam_animation_options* options)
{
    auto* animation = new (std::nothrow) zam_animation;
    if (!animation)
        return nullptr;
    // The core gets an empty string instead of a null path.
    animation->core.OpenFile(path ? path : "", AnimationSettingsOf(options));
    return AnimationFinish(animation);
}

void zam_animation_free(zam_animation* animation)
{
    // Ends the life of the palette returned by zam_animation_palette as well; null does nothing.
    delete animation;
}

int zam_animation_status(const zam_animation* animation)
{
    return animation ? animation->core.Status() : ZAM_ERROR_ARGUMENT;
}

const char* zam_animation_message(const zam_animation* animation)
{
    // A null animation gives "", the same as a success; only the status tells them apart.
    return animation ? AnimationMessageText(animation->core.Message()) : "";
}

const char* zam_animation_cause(const zam_animation* animation)
{
    // The text belongs to the animation, so the caller must copy it to keep it past the free.
    return animation ? animation->core.Cause().c_str() : "";
}

int zam_animation_error_info(const zam_animation* animation, zam_error_info* info)
{
    // For a null animation info is left untouched, so the caller has to preset it if it reads it
    // regardless.
    if (!animation)
        return ZAM_ERROR_ARGUMENT;
    if (info)
        *info = animation->core.ErrorInfo();
    return animation->core.Status();
}

int zam_animation_header_read(const zam_animation* animation)
{
    return animation && animation->core.HeaderRead() ? 1 : 0;
}

int zam_animation_kind(const zam_animation* animation)
{
    return animation ? animation->core.Kind() : ZAM_KIND_NONE;
}

int zam_animation_width(const zam_animation* animation)
{
    return animation ? animation->core.Width() : 0;
}

int zam_animation_height(const zam_animation* animation)
{
    return animation ? animation->core.Height() : 0;
}

int zam_animation_bits_per_pixel(const zam_animation* animation)
{
    return animation ? animation->core.BitsPerPixel() : 0;
}

int zam_animation_frame_count(const zam_animation* animation)
{
    return animation ? animation->core.FrameCount() : 0;
}

int zam_animation_decoded_frames(const zam_animation* animation)
{
    return animation ? animation->core.DecodedFrames() : 0;
}

int zam_animation_loop(const zam_animation* animation)
{
    return animation && animation->core.Loops() ? 1 : 0;
}

int zam_animation_variable_delay(const zam_animation* animation)
{
    // The core's value is passed on as it is, not reduced to 0 or 1 as for the loop.
    return animation ? animation->core.VariableDelay() : 0;
}

int zam_animation_palette_kind(const zam_animation* animation)
{
    return animation ? animation->core.PaletteKind() : ZAM_PALETTE_NONE;
}

int zam_animation_compression(const zam_animation* animation)
{
    return animation ? animation->core.Compression() : 0;
}

int zam_animation_header_delay_count(const zam_animation* animation)
{
    return animation ? static_cast<int>(animation->core.HeaderDelays().size()) : 0;
}

int zam_animation_header_delay(const zam_animation* animation, int index)
{
    // The range is checked here because operator[] below does no check that can be relied on.
    if (!animation || index < 0 ||
        static_cast<std::size_t>(index) >= animation->core.HeaderDelays().size())
        return -1;
    return animation->core.HeaderDelays()[index];
}

const uint8_t* zam_animation_palette(const zam_animation* animation)
{
    return animation ? animation->palette.data() : nullptr;
}

int zam_animation_colour_count(const zam_animation* animation)
{
    return animation ? animation->core.ColourCount() : 0;
}

const uint8_t* zam_animation_frame(const zam_animation* animation, int index)
{
    const std::span<const std::uint8_t>* frame = AnimationFrameAt(animation, index);
    return frame ? frame->data() : nullptr;
}

int zam_animation_duration_ms(const zam_animation* animation, int index)
{
    const int ticks = zam_animation_delay_ticks(animation, index);
    // Covers a null animation too, for which the tick count is -1.
    if (ticks < 0)
        return -1;
    // 7 ticks give 700 ms. The largest count that fits is 21474836, giving 2147483600; from
    // 21474837 on the result stays at INT_MAX instead of overflowing.
    return ticks > INT_MAX / 100 ? INT_MAX : ticks * 100;
}

int zam_animation_delay_ticks(const zam_animation* animation, int index)
{
    // The index goes to the core unchecked; zam_animation_duration_ms relies on a negative answer
    // for one past the frames.
    return animation ? animation->core.DelayTicks(index) : -1;
}

}  // extern "C"
