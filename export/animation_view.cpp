/*
 * Checks a view before conversion, from its size, depth and palette to every pixel, and returns
 * the first problem as text or an empty string when there is none.
 */
#include <zamexport/animation_view.h>

namespace zamexport {

std::string ExportCheckView(const AnimationView& view)
{
    if (view.width < 1 || view.height < 1)
        return "the animation has no frame size";
    if (view.bitsPerPixel != 1 && view.bitsPerPixel != 2 && view.bitsPerPixel != 4 && view.bitsPerPixel != 8)
        return "the animation's depth is not 1, 2, 4 or 8 bits";
    // Two bits allow at most 4 colours, yet the palette must hold all 768 bytes at any depth.
    if (view.colourCount < 1 || view.colourCount > (1 << view.bitsPerPixel) || view.palette.size() < 768)
        return "the animation has no palette for its depth";
    if (view.frames.empty())
        return "the animation has no frames";
    const std::size_t pixels = static_cast<std::size_t>(view.width) * view.height;
    for (const auto& frame : view.frames) {
        // Comes first so that the pixel loop stays inside the frame.
        if (frame.size() < pixels)
            return "a frame is smaller than the frame size";
        for (std::size_t i = 0; i < pixels; ++i)
            if (frame[i] >= view.colourCount)
                return "a frame has a pixel past the palette";
    }
    return {};
}

}  // namespace zamexport
