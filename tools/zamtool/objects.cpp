#include "objects.h"

#include <algorithm>
#include <cstdio>

#include "frame_view.h"
#include "open_file.h"

namespace {

std::string ObjectStem(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "object-%03d", index);
    return name;
}

}  // namespace

int ZamtoolExportObjects(const std::string& file, const std::string& outputDirectory,
                         const ZamtoolOutputFormat& format, bool verbose, bool quiet, bool force)
{
    AnimationCore animation;
    ZamtoolOpenOptions options;
    options.verbose = verbose;
    options.settings.stopAfterPrepare = true;
    const bool scanned = ZamtoolOpen(animation, file, options);
    // A header that reads as another kind says more than the scan could.
    if (animation.HeaderRead() && animation.Kind() != ZAM_KIND_TAV) {
        ZamtoolReportFailure(file, "not a TAV stream: it has no objects");
        return 1;
    }
    if (!scanned) {
        ZamtoolReportOpenFailure(file, animation);
        return 1;
    }

    // Objects are shown as the viewer shows a frame of the same depth.
    const int depth = animation.BitsPerPixel();
    const std::span<const PaletteEntry> palette(animation.Palette().data(),
                                                static_cast<std::size_t>(animation.ColourCount()));
    std::vector<ZamtoolPicture> pictures;
    for (int index = 0; index < ZAM_MAX_OBJECTS; ++index) {
        zam_object object{};
        if (animation.ObjectOf(index, &object) != 1)
            continue;  // no record defines it
        if (!object.decoded || object.width <= 0 || object.height <= 0) {
            if (!quiet)  // a note, not a failure: on standard output
                std::printf("%s: object %d passed over: %s\n", file.c_str(), index,
                            !object.decoded ? "the scan did not decode its image" : "it has no pixels");
            continue;
        }
        const std::size_t pixels = static_cast<std::size_t>(object.width) * object.height;
        ZamtoolPicture picture{ObjectStem(index), object.width, object.height,
                               depth, std::vector<std::uint8_t>(pixels), palette,
                               std::vector<std::uint8_t>(object.pixels, object.pixels + object.size),
                               object.keyColour};
        // Read from a copy of at least the bytes the object's size implies.
        std::vector<std::uint8_t> packed = picture.decoded;
        packed.resize(std::max(packed.size(), (pixels * depth + 7) / 8));
        FrameToIndices(packed.data(), object.width, object.height, depth, picture.indices.data());
        pictures.push_back(std::move(picture));
    }
    if (!ZamtoolWritePictures(outputDirectory, format, pictures, force))
        return 1;
    const std::size_t count = pictures.size();
    std::printf("%s: %zu object%s written to %s\n", file.c_str(), count, count == 1 ? "" : "s",
                outputDirectory.c_str());
    return 0;
}
