// Animations opened with the animation library, as the converters see them.
#include <cstdio>
#include <vector>

#include <zamdecoder/zamanimation.h>
#include <zamexport/animation_view.h>
#include <zamexport/batch.h>

namespace zamexport {

namespace {

struct AnimationDeleter {
    void operator()(zam_animation* animation) const { zam_animation_free(animation); }
};

// Keeps the library's object alive as long as the view, whose palette and frames point into its
// memory.
struct OpenedAnimation : LoadedAnimation {
    std::unique_ptr<zam_animation, AnimationDeleter> animation;
};

}  // namespace

// Copies no pixels, so the view must not be used after the animation is freed.
AnimationView ExportViewOf(const zam_animation* animation)
{
    AnimationView view;
    view.width = zam_animation_width(animation);
    view.height = zam_animation_height(animation);
    view.bitsPerPixel = zam_animation_bits_per_pixel(animation);
    // A missing palette leaves the span empty, which ExportCheckView refuses. The 768 bytes are
    // 256 colours of three bytes, whatever the depth.
    if (const std::uint8_t* palette = zam_animation_palette(animation))
        view.palette = std::span<const std::uint8_t>(palette, 768);
    view.colourCount = zam_animation_colour_count(animation);
    view.loop = zam_animation_loop(animation) != 0;
    const std::size_t pixels = static_cast<std::size_t>(view.width) * view.height;
    // Only decoded frames are listed, so each k has pixels to point to.
    const int frames = zam_animation_decoded_frames(animation);
    for (int k = 0; k < frames; ++k) {
        view.frames.emplace_back(zam_animation_frame(animation, k), pixels);
        view.durationsMs.push_back(zam_animation_duration_ms(animation, k));
    }
    return view;
}

// The options are copied into the loader, which may be called after the caller's struct is gone.
// Null gives options with all members zeroed or at their defaults.
AnimationLoader ExportAnimationLoader(const zam_animation_options* options)
{
    const zam_animation_options copied = options ? *options : zam_animation_options{};
    // Null is returned only for lack of memory in the library; other failures come back as an
    // object with message and cause set and the view left unfilled.
    return [copied](const std::filesystem::path& path) -> std::unique_ptr<LoadedAnimation> {
        auto opened = std::make_unique<OpenedAnimation>();
        // The path "-" stands for standard input.
        if (path == "-") {
            std::vector<std::uint8_t> bytes;
            std::uint8_t buffer[65536];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
                bytes.insert(bytes.end(), buffer, buffer + n);
                // Tested after each chunk, so an endless input is cut off at most 65536 bytes past
                // the limit.
                if (bytes.size() > static_cast<std::size_t>(ZAM_MAX_FILE_SIZE))
                    break;  // larger than any stream: the open refuses it
            }
            opened->animation.reset(zam_animation_open_memory(bytes.data(), bytes.size(), &copied));
        } else {
            opened->animation.reset(zam_animation_open_file(path.c_str(), &copied));
        }
        if (!opened->animation)
            return nullptr;  // out of memory
        zam_animation* animation = opened->animation.get();
        if (zam_animation_status(animation) != ZAM_OK) {
            opened->message = zam_animation_message(animation);
            opened->cause = zam_animation_cause(animation);
            return opened;
        }
        opened->view = ExportViewOf(animation);
        return opened;
    };
}

}  // namespace zamexport
