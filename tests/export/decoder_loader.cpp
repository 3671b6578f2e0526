/*
 * Turns one file into a loaded animation by driving the decoder in a fixed order: header, init,
 * repeated prepare, palette, then one decode call a frame. Packed pixels are unpacked to one
 * palette index a byte, and the view is filled from the palette and frames that the same object
 * holds. A failed open, header, prepare or frame returns that object early, with a message and no
 * finished view.
 */
#include "decoder_loader.h"

#include <array>
#include <fstream>
#include <iterator>
#include <vector>

#include <zamdecoder/zamdecoder.h>

#include "test_animations.h"

namespace exporttest {

namespace {

struct DecodedFile : zamexport::LoadedAnimation {
    std::array<std::uint8_t, 768> palette{};
    std::vector<std::vector<std::uint8_t>> frames;
};

std::unique_ptr<zamexport::LoadedAnimation> Load(const std::filesystem::path& path)
{
    auto result = std::make_unique<DecodedFile>();
    // Moves result away, so its value has to be returned at once and result not used again.
    auto fail = [&](const char* message, const zam_decoder* decoder) {
        result->message = message;
        result->cause = decoder ? zam_error_text(zam_last_error(decoder)) : "";
        return std::unique_ptr<zamexport::LoadedAnimation>(std::move(result));
    };
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    if (!in.good() && !in.eof())
        return fail("File open error!", nullptr);

    // Elements of max_align_t give the decoder aligned memory, and the + 1 makes up for the
    // division rounding down: 100 bytes in units of 16 become 7 elements, 112 bytes.
    std::vector<std::max_align_t> storage(zam_decoder_size() / sizeof(std::max_align_t) + 1);
    zam_decoder* decoder = zam_decoder_init(storage.data(), storage.size() * sizeof(std::max_align_t));
    std::vector<std::uint8_t> work1(ZAM_WORK_BUFFER1_SIZE), work2(ZAM_WORK_BUFFER2_SIZE), frame(ZAM_FRAME_BUFFER_SIZE);
    int frameCount = 0, width = 0, height = 0, variableDelay = 0, bits = 0, playOnce = 0;
    int delays[ZAM_DELAYS_CAPACITY] = {};
    if (zam_read_header(decoder, file.data(), file.size(), &frameCount, &width, &height, &variableDelay, delays,
                        ZAM_DELAYS_CAPACITY, &bits, &playOnce) != 1)
        return fail("ZAM Decoding fail!", decoder);
    width = width ? width : 256;
    height = height ? height : 256;
    zam_init(decoder, work1.data(), ZAM_WORK_BUFFER1_SIZE, work2.data(), ZAM_WORK_BUFFER2_SIZE, width, height);
    int prepared = 0;
    // Zero means call again and a negative value is an error; still being at zero when the limit
    // is reached counts as a failure too.
    for (long calls = 0; prepared == 0 && calls < ZAM_PREPARE_CALL_LIMIT; ++calls)
        prepared = zam_prepare(decoder, file.data(), file.size());
    if (prepared <= 0)
        return fail("ZAM Decoding ERROR", decoder);
    int paletteKind = 0;
    const std::uint8_t* streamPalette = zam_get_palette(decoder, &paletteKind);
    // The default palette for the depth stands unless the stream brings its own 768 bytes.
    result->palette = TestPalette(bits);
    if (paletteKind == ZAM_PALETTE_STREAM)
        std::copy(streamPalette, streamPalette + 768, result->palette.begin());

    const int rowBytes = width * bits / 8;
    for (int k = 0; k < frameCount; ++k) {
        std::fill(frame.begin(), frame.end(), 0);
        if (!zam_decode_frame(decoder, file.data(), file.size(), frame.data(), frame.size(), k))
            return fail("ZAM Decoding fail", decoder);
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel sits in the highest bits: at 2 bits, x = 5 starts at bit 10,
                // so it is byte 1 shifted right by 4 and masked with 3.
                const int bit = x * bits;
                const int byte = frame[y * rowBytes + bit / 8];
                indices[y * width + x] = static_cast<std::uint8_t>((byte >> (8 - bits - bit % 8)) & ((1 << bits) - 1));
            }
        result->frames.push_back(std::move(indices));
        // One-bit files and those without variable delays use the first delay for every frame; a
        // tick is 100 ms.
        const int ticks = bits != 1 && variableDelay ? delays[k] : delays[0];
        result->view.durationsMs.push_back(ticks * 100);
    }
    result->view.width = width;
    result->view.height = height;
    result->view.bitsPerPixel = bits;
    result->view.palette = result->palette;
    result->view.colourCount = 1 << bits;
    for (const auto& f : result->frames)
        result->view.frames.emplace_back(f);
    result->view.loop = playOnce == 0;
    return result;
}

}  // namespace

zamexport::AnimationLoader DecoderLoader()
{
    return Load;
}

}  // namespace exporttest
