// Opens a file image through the animation interface, as an embedder does,
// and reads everything it offers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <zamdecoder/zamanimation.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so that any read past the end is caught.
    const std::vector<std::uint8_t> file(data, data + size);
    zam_animation_options options{};
    // No palette file is read for 4-bit streams: the ramp stands in.
    options.grey_palette_path = "/nonexistent/16gray.pal";
    zam_animation* animation = zam_animation_open_memory(file.data(), file.size(), &options);
    if (animation == nullptr) return 0;
    unsigned sum = 0;
    const std::size_t pixels =
        static_cast<std::size_t>(zam_animation_width(animation)) * zam_animation_height(animation);
    for (int i = 0; i < zam_animation_decoded_frames(animation); ++i) {
        const std::uint8_t* frame = zam_animation_frame(animation, i);
        for (std::size_t p = 0; p < pixels; ++p) sum += frame[p];
        sum += static_cast<unsigned>(zam_animation_duration_ms(animation, i));
    }
    for (int i = 0; i < zam_animation_header_delay_count(animation); ++i)
        sum += static_cast<unsigned>(zam_animation_header_delay(animation, i));
    const std::uint8_t* palette = zam_animation_palette(animation);
    for (int i = 0; i < 3 * zam_animation_colour_count(animation); ++i) sum += palette[i];
    sum += zam_animation_message(animation)[0] + zam_animation_cause(animation)[0];
    zam_animation_free(animation);
    // The sum only keeps the reads from being optimised away.
    return sum == 0xFFFFFFFFu ? -1 : 0;
}
