/*
 * Decodes one file and writes its frames as pictures. While ZamtoolOpen runs, an observer copies
 * the picture part of each frame buffer it is given; afterwards those copies are paired by index
 * with the animation's own frames and passed to ZamtoolWritePictures in one go. Writing starts
 * only after the open has succeeded.
 */
#include "frames.h"

#include <algorithm>
#include <cstdio>

#include "open_file.h"

namespace {

std::string FramesStem(int index)
{
    char name[32];
    // Three digits at least: 7 gives frame-007, 1234 gives frame-1234.
    std::snprintf(name, sizeof name, "frame-%03d", index);
    return name;
}

}  // namespace

int ZamtoolExportFrames(const std::string& file, const std::string& outputDirectory,
                        const ZamtoolOutputFormat& format, bool verbose, bool force)
{
    AnimationCore animation;
    // The picture part of each frame buffer, as the decoder wrote it.
    std::vector<std::vector<std::uint8_t>> decoded;
    ZamtoolOpenOptions options;
    options.verbose = verbose;
    options.settings.frameObserver = [&](int, const std::uint8_t* frameBuffer, std::size_t size) {
        // A 320 x 240 frame at 2 bits a pixel takes 19200 bytes; the min below keeps the copy
        // inside a smaller buffer.
        const long long picture = static_cast<long long>(animation.Width()) * animation.Height() *
                                  animation.BitsPerPixel() / 8;
        decoded.emplace_back(frameBuffer, frameBuffer + std::min<long long>(picture, size));
    };
    if (!ZamtoolOpen(animation, file, options)) {
        ZamtoolReportOpenFailure(file, animation);
        return 1;
    }

    // A span owns nothing, so the animation's palette has to stay in place while the pictures use
    // it.
    const std::span<const PaletteEntry> palette(animation.Palette().data(),
                                                static_cast<std::size_t>(animation.ColourCount()));
    std::vector<ZamtoolPicture> pictures;
    const auto& frames = animation.Frames();
    // decoded[i] relies on the observer having run once for each frame, in frame order.
    for (std::size_t i = 0; i < frames.size(); ++i)
        pictures.push_back(ZamtoolPicture{FramesStem(static_cast<int>(i)), animation.Width(),
                                          animation.Height(), animation.BitsPerPixel(),
                                          {frames[i].begin(), frames[i].end()}, palette,
                                          std::move(decoded[i])});
    if (!ZamtoolWritePictures(outputDirectory, format, pictures, force))
        return 1;

    const std::size_t count = pictures.size();
    // front and back below need at least one picture.
    if (count == 0)
        std::printf("%s: no frames\n", file.c_str());
    else
        std::printf("%s: %zu frame%s written to %s (%s .. %s)\n", file.c_str(), count,
                    count == 1 ? "" : "s", outputDirectory.c_str(),
                    ZamtoolPictureName(pictures.front(), format).c_str(),
                    ZamtoolPictureName(pictures.back(), format).c_str());
    return 0;
}
