// Animated WebP with libwebp's animation encoder, lossless: each frame as
// ARGB from the palette; the encoder itself finds what changed.
#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>
#include <vector>

#include "frame_rows.h"
#include "writers.h"

namespace zamexport {

namespace {

// Lets unique_ptr release the encoder on every early return.
struct EncoderDeleter {
    void operator()(WebPAnimEncoder* encoder) const { WebPAnimEncoderDelete(encoder); }
};

// Frees the pixel memory that the picture owns, not the struct, which lives on the stack of
// ExportWriteWebp.
struct PictureFree {
    void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};

// Adds the encoder's own error text when there is one, so it must be called while the encoder
// still exists.
std::string WebpFailure(WebPAnimEncoder* encoder, const char* what)
{
    const char* detail = encoder ? WebPAnimEncoderGetError(encoder) : nullptr;
    return std::string("WebP ") + what + (detail && *detail ? std::string(": ") + detail : "");
}

}  // namespace

std::string ExportWriteWebp(const AnimationView& view, const Timeline& timeline, int zoom,
                            std::FILE* out, ExportProgress* progress)
{
    const int width = view.width * zoom;
    const int height = view.height * zoom;
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options))
        return "WebP: library version mismatch";
    options.anim_params.loop_count = timeline.loopCount;
    options.anim_params.bgcolor = 0xFFFFFFFF;
    std::unique_ptr<WebPAnimEncoder, EncoderDeleter> encoder(WebPAnimEncoderNew(width, height, &options));
    if (!encoder)
        return "WebP: out of memory";

    WebPConfig config;
    if (!WebPConfigInit(&config))
        return "WebP: library version mismatch";
    config.lossless = 1;
    // Keeps colour values under transparent pixels as they are, instead of letting the encoder
    // alter them.
    config.exact = 1;

    // All 256 entries are filled, so any index byte can be looked up without a check; those past
    // the palette are opaque white. Red 0x12, green 0x34, blue 0x56 become 0xFF123456.
    std::uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = i < view.colourCount
                         ? 0xFF000000u | view.palette[3 * i] << 16 | view.palette[3 * i + 1] << 8 |
                               view.palette[3 * i + 2]
                         : 0xFFFFFFFFu;
    WebPPicture picture;
    if (!WebPPictureInit(&picture))
        return "WebP: library version mismatch";
    // Has to be set before WebPPictureAlloc, which then allocates the ARGB buffer that the loop
    // below fills.
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    if (!WebPPictureAlloc(&picture))
        return "WebP: out of memory";
    std::unique_ptr<WebPPicture, PictureFree> pictureOwner(&picture);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));

    // The encoder takes start times, not durations: steps of 40 and 100 ms start at 0 and 40, and
    // the end is given as 140.
    int timestamp = 0;
    for (std::size_t step = 0; step < timeline.frames.size(); ++step) {
        const std::uint8_t* frame = view.frames[timeline.frames[step]].data();
        for (int y = 0; y < height; ++y) {
            ExportZoomRow(frame, view.width, zoom, y, 0, width, row.data());
            // The stride counts pixels, not bytes, and may exceed the width. One picture serves
            // all steps, since every pixel is overwritten each time.
            std::uint32_t* argb = picture.argb + static_cast<std::size_t>(y) * picture.argb_stride;
            for (int x = 0; x < width; ++x)
                argb[x] = colours[row[x]];
        }
        if (!WebPAnimEncoderAdd(encoder.get(), &picture, timestamp, &config))
            return WebpFailure(encoder.get(), "frame");
        timestamp += timeline.durationsMs[step];
        // Nothing has gone to out at this point, so cancelling leaves the stream as it was.
        if (progress && !progress->Step())
            return kExportCancelled;
    }
    // The null frame marks the end; its timestamp is what gives the last step its duration.
    if (!WebPAnimEncoderAdd(encoder.get(), nullptr, timestamp, nullptr))
        return WebpFailure(encoder.get(), "end");
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder.get(), &data))
        return WebpFailure(encoder.get(), "assembly");
    // The finished animation is in memory as a whole and is written in one go. The result is kept
    // so that data is released whether or not the write succeeded.
    const bool written = std::fwrite(data.bytes, 1, data.size, out) == data.size;
    WebPDataClear(&data);
    return written ? "" : "cannot write the WebP data";
}

}  // namespace zamexport
