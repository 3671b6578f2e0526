// Drives a decoder object the way the viewer's document drives the front end:
// header, init with the viewer's buffer sizes, a bounded prepare loop,
// palette, every frame. Every failing operation must leave its cause.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <zamdecoder/zamdecoder.h>

namespace {

// A failure without a cause of the decoders' own would show the front end's
// stand-ins: "invalid header" for a header no route explained, "internal
// error" for the rest. The "TAV" decoder names every cause itself.
void FuzzExpectCause(const zam_decoder* decoder, int kind) {
    const int error = zam_last_error(decoder);
    if (error == ZAM_OK) __builtin_trap();
    if (kind == ZAM_KIND_TAV && (error == ZAM_ERROR_HEADER || error == ZAM_ERROR_INTERNAL)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so that any read past the end is caught.
    std::vector<std::uint8_t> file(data, data + size);
    static std::vector<std::max_align_t> storage((zam_decoder_size() + sizeof(std::max_align_t) - 1) /
                                                 sizeof(std::max_align_t));
    zam_decoder* decoder = zam_decoder_init(storage.data(), storage.size() * sizeof(std::max_align_t));
    if (decoder == nullptr) __builtin_trap();
    static std::uint8_t work1[ZAM_WORK_BUFFER1_SIZE], work2[ZAM_WORK_BUFFER2_SIZE], frame[ZAM_FRAME_BUFFER_SIZE];
    const int kind = zam_detect(file.data(), file.size());
    int delays[ZAM_DELAYS_CAPACITY];
    int frameCount = 0, width = 0, height = 0, variableDelay = 0, bitsPerPixel = 0, playOnce = 0;
    if (zam_read_header(decoder, file.data(), file.size(), &frameCount, &width, &height, &variableDelay, delays,
                        ZAM_DELAYS_CAPACITY, &bitsPerPixel, &playOnce) != 1) {
        FuzzExpectCause(decoder, kind);
        return 0;
    }
    if (width == 0) width = 256;
    if (height == 0) height = 256;
    zam_init(decoder, work1, sizeof work1, work2, sizeof work2, width, height);
    int prepared = 0;
    for (int calls = 0; prepared == 0 && calls < 100000; ++calls)
        prepared = zam_prepare(decoder, file.data(), file.size());
    if (prepared < 0) FuzzExpectCause(decoder, kind);
    if (prepared <= 0) return 0;
    int paletteKind = 0;
    zam_get_palette(decoder, &paletteKind);
    for (int i = 0; i < frameCount && i < ZAM_DELAYS_CAPACITY; ++i) {
        std::memset(frame, 0, sizeof frame);
        if (zam_decode_frame(decoder, file.data(), file.size(), frame, sizeof frame, i) == 0) {
            FuzzExpectCause(decoder, kind);
            break;
        }
    }
    return 0;
}
