// A thin C++ wrapper over the C interface: a decoder object that owns its
// storage and its work buffers, spans for the file and the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <zamdecoder/zamdecoder.h>

namespace zam {

// The header summary of a stream.
struct Header {
    int frameCount = 0;
    int width = 0;   // 256 where the stream says 0
    int height = 0;
    int variableDelay = 0;
    int bitsPerPixel = 0;
    int playOnce = 0;
    std::vector<int> delays;  // 100 ms ticks: one, or one a frame
};

class Decoder {
public:
    Decoder()
        : m_storage(new std::max_align_t[(zam_decoder_size() + sizeof(std::max_align_t) - 1) /
                                         sizeof(std::max_align_t)]),
          m_decoder(zam_decoder_init(m_storage.get(), zam_decoder_size())) {}
    // The object holds pointers into itself while a stream is open.
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Header, buffers and the whole scan: true when frames can be decoded.
    // The file must stay valid and unchanged while frames are decoded.
    bool Open(std::span<const std::uint8_t> file, Header& header) {
        m_file = file;
        int delays[ZAM_DELAYS_CAPACITY] = {};
        header = Header{};
        if (zam_read_header(m_decoder, file.data(), file.size(), &header.frameCount, &header.width,
                            &header.height, &header.variableDelay, delays, ZAM_DELAYS_CAPACITY,
                            &header.bitsPerPixel, &header.playOnce) != 1)
            return false;
        if (header.width == 0) header.width = 256;
        if (header.height == 0) header.height = 256;
        const int count = header.variableDelay == 1 ? header.frameCount : 1;
        header.delays.assign(delays, delays + (count < ZAM_DELAYS_CAPACITY ? count : ZAM_DELAYS_CAPACITY));
        m_work1.assign(ZAM_WORK_BUFFER1_SIZE, 0);
        m_work2.assign(ZAM_WORK_BUFFER2_SIZE, 0);
        zam_init(m_decoder, m_work1.data(), ZAM_WORK_BUFFER1_SIZE, m_work2.data(), ZAM_WORK_BUFFER2_SIZE,
                 header.width, header.height);
        int prepared = 0;
        for (long calls = 0; prepared == 0 && calls < ZAM_PREPARE_CALL_LIMIT; ++calls)
            prepared = zam_prepare(m_decoder, file.data(), file.size());
        return prepared == 1;
    }

    // The stream's palette (768 bytes) when it has one of its own, else empty.
    std::span<const std::uint8_t> StreamPalette() {
        int kind = ZAM_PALETTE_NONE;
        const std::uint8_t* palette = zam_get_palette(m_decoder, &kind);
        if (palette == nullptr || kind != ZAM_PALETTE_STREAM) return {};
        return {palette, ZAM_PALETTE_BYTES};
    }

    // Frame index into frame (ZAM_FRAME_BUFFER_SIZE bytes serve every stream).
    bool DecodeFrame(int index, std::span<std::uint8_t> frame) {
        return zam_decode_frame(m_decoder, m_file.data(), m_file.size(), frame.data(), frame.size(),
                                index) != 0;
    }

    bool Object(int index, zam_object& object) const {
        return zam_get_object(m_decoder, index, &object) == 1;
    }

    zam_error_info LastError() const {
        zam_error_info info{};
        zam_last_error_info(m_decoder, &info);
        return info;
    }

    zam_decoder* Get() const { return m_decoder; }

private:
    std::unique_ptr<std::max_align_t[]> m_storage;
    zam_decoder* m_decoder;
    std::span<const std::uint8_t> m_file;
    std::vector<std::uint8_t> m_work1, m_work2;
};

}  // namespace zam
