// The front end: recognises the stream kind and routes every call by it.
#include "frontend/decode.h"

#include "frontend/tav_host.h"
#include "zam/zam_header.h"
#include "zam/zam_v1.h"
#include "zam/zam_v2.h"

namespace {

struct DecoderState {
    std::uint8_t kind;
    bool headerRead;
    bool prepared;
    bool ready;
    std::uint8_t* workBuffer1;
    int workBuffer1Size;
    std::uint8_t* workBuffer2;
    int workBuffer2Size;
    int frameWidth;
    int frameHeight;
};

thread_local DecoderState decoderState;
thread_local std::uint8_t decoderPalette[768];

template <typename T>
void DecodeStore(T* target, int value) {
    if (target != nullptr) *target = value;
}

int DecodeReadZamV1(const std::uint8_t* file, std::size_t fileSize, int* frameCount, int* width,
                    int* height, int* variableDelay, int* delays, int delaysCapacity,
                    int* bitsPerPixel, int* playOnce) {
    decoderState.kind = DecodeKindZamV1;
    zamHeader.bitsPerPixel = DecodeKindZamV1;
    ZamBitReader reader;
    if (ZamV1ReadHeader(file, fileSize, reader) == nullptr) return 0;
    DecodeStore(frameCount, zamHeader.frameCount);
    DecodeStore(width, zamHeader.widthBlocks * 8);
    DecodeStore(height, zamHeader.heightBlocks * 8);
    DecodeStore(variableDelay, 0);
    if (delays != nullptr && delaysCapacity > 0) delays[0] = zamHeader.delay;
    DecodeStore(bitsPerPixel, 1);
    DecodeStore(playOnce, zamHeader.playOnce);
    return 1;
}

int DecodeReadZamV2(const std::uint8_t* file, std::size_t fileSize, int* frameCount, int* width,
                    int* height, int* variableDelay, int* delays, int delaysCapacity,
                    int* bitsPerPixel, int* playOnce) {
    decoderState.kind = DecodeKindZamV2;
    zamHeader.bitsPerPixel = DecodeKindZamV2;
    if (ZamV2ReadHeader(file, fileSize) == nullptr) return 0;
    // The kind is what the file declares; only two bits per pixel has a picture.
    decoderState.kind = zamHeader.bitsPerPixel;
    if (decoderState.kind != DecodeKindZamV2) {
        decoderState.kind = DecodeKindNone;
        return 0;
    }
    DecodeStore(frameCount, zamHeader.frameCount);
    DecodeStore(width, zamHeader.widthBlocks * 8);
    DecodeStore(height, zamHeader.heightBlocks * 8);
    DecodeStore(variableDelay, static_cast<int>(zamHeader.variableDelay));
    constexpr int tableEntries = sizeof zamHeader.delays / sizeof zamHeader.delays[0];
    int count = zamHeader.variableDelay ? zamHeader.frameCount : 1;
    if (count > tableEntries) count = tableEntries;
    if (delays != nullptr)
        for (int i = 0; i < count && i < delaysCapacity; ++i)
            delays[i] = static_cast<int>(zamHeader.delays[i]);
    DecodeStore(bitsPerPixel, zamHeader.bitsPerPixel);
    DecodeStore(playOnce, zamHeader.playOnce);
    return 1;
}

void DecodeFirstUse() {
    // Version 2 keeps its image cache in work buffer 1 and decodes in work
    // buffer 2; buffers lent anew invalidate what was parsed and cached.
    ZamV2UseWorkBuffers(decoderState.workBuffer1,
                        decoderState.workBuffer1Size > 0 ? static_cast<std::size_t>(decoderState.workBuffer1Size) : 0,
                        decoderState.workBuffer2,
                        decoderState.workBuffer2Size > 0 ? static_cast<std::size_t>(decoderState.workBuffer2Size) : 0);
    if (decoderState.kind == DecodeKindZamV2) decoderState.ready = false;
    decoderState.prepared = true;
}

}  // namespace

int DecodeReadHeader(const std::uint8_t* file, std::size_t fileSize, int* frameCount, int* width,
                     int* height, int* variableDelay, int* delays, int delaysCapacity,
                     int* bitsPerPixel, int* playOnce) {
    decoderState.ready = false;
    decoderState.headerRead = true;
    decoderState.prepared = false;
    TavHostReset();
    if (file == nullptr || fileSize < 4) return 0;
    if (file[0] == 'Z' && file[1] == 'A' && file[2] == 'M') {
        switch (ZamSelectVersion(file[3])) {
            case ZamVersion::V1:
                return DecodeReadZamV1(file, fileSize, frameCount, width, height, variableDelay,
                                       delays, delaysCapacity, bitsPerPixel, playOnce);
            case ZamVersion::V2:
                return DecodeReadZamV2(file, fileSize, frameCount, width, height, variableDelay,
                                       delays, delaysCapacity, bitsPerPixel, playOnce);
            case ZamVersion::Refused:
                return 0;
        }
    }
    if (file[0] == 'T' && file[1] == 'A' && file[2] == 'V') {
        decoderState.kind = DecodeKindTav;
        return TavHostReadHeader(file, fileSize, frameCount, width, height, variableDelay, delays,
                                 delaysCapacity, bitsPerPixel, playOnce);
    }
    return 0;
}

int DecodeInit(std::uint8_t* workBuffer1, int workBuffer1Size, std::uint8_t* workBuffer2,
               int workBuffer2Size, int width, int height) {
    decoderState.prepared = false;
    decoderState.workBuffer1 = workBuffer1;
    decoderState.workBuffer1Size = workBuffer1Size;
    decoderState.workBuffer2 = workBuffer2;
    decoderState.workBuffer2Size = workBuffer2Size;
    decoderState.frameWidth = width;
    decoderState.frameHeight = height;
    TavHostInit(workBuffer1, workBuffer1Size, workBuffer2, workBuffer2Size, width, height,
                decoderState.kind);
    return 1;
}

int DecodePrepare(const std::uint8_t* file, std::size_t fileSize) {
    if (!decoderState.prepared) DecodeFirstUse();
    switch (decoderState.kind) {
        case DecodeKindZamV1:
        case DecodeKindZamV2:
            return 1;  // version 2 parses its tables at the first frame
        case DecodeKindTav:
            return TavHostPrepare(file, fileSize);
        default:
            return -1;
    }
}

const std::uint8_t* DecodeGetPalette(int* paletteKind) {
    if (!decoderState.headerRead) return nullptr;
    if (decoderState.kind == DecodeKindTav) return TavHostGetPalette(paletteKind);
    if (paletteKind != nullptr) *paletteKind = DecodePaletteNone;
    return decoderPalette;
}

int DecodeFrame(const std::uint8_t* file, std::size_t fileSize, std::uint8_t* frameBuffer,
                std::size_t frameBufferSize, int index) {
    if (!decoderState.prepared) DecodeFirstUse();
    switch (decoderState.kind) {
        case DecodeKindZamV1:
            return ZamV1DecodeFrame(file, fileSize, frameBuffer, frameBufferSize, index);
        case DecodeKindZamV2:
            if (!decoderState.ready) {
                if (ZamV2Prepare(file, fileSize) == 0) return 0;
                decoderState.ready = true;
            }
            return ZamV2DecodeFrame(file, fileSize, frameBuffer, frameBufferSize, index);
        case DecodeKindTav:
            return TavHostDecodeFrame(file, fileSize, frameBuffer, frameBufferSize, index);
        default:
            return 0;
    }
}
