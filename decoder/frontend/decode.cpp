// The front end: recognises the stream kind and routes every call by it.
#include "frontend/decode.h"

#include "zam/zam_header.h"
#include "zam/zam_v1.h"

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

void DecodeFirstUse() {
    // The ZAM decoders would take work buffer 2 as their working buffer here;
    // version 1 composes in its own planes and needs none.
    decoderState.prepared = true;
}

}  // namespace

int DecodeReadHeader(const std::uint8_t* file, std::size_t fileSize, int* frameCount, int* width,
                     int* height, int* variableDelay, int* delays, int delaysCapacity,
                     int* bitsPerPixel, int* playOnce) {
    decoderState.ready = false;
    decoderState.headerRead = true;
    decoderState.prepared = false;
    if (file == nullptr || fileSize < 4) return 0;
    if (file[0] == 'Z' && file[1] == 'A' && file[2] == 'M') {
        switch (ZamSelectVersion(file[3])) {
            case ZamVersion::V1:
                return DecodeReadZamV1(file, fileSize, frameCount, width, height, variableDelay,
                                       delays, delaysCapacity, bitsPerPixel, playOnce);
            case ZamVersion::V2:
                decoderState.kind = DecodeKindZamV2;
                return 0;  // version 2 is not decoded yet
            case ZamVersion::Refused:
                return 0;
        }
    }
    if (file[0] == 'T' && file[1] == 'A' && file[2] == 'V') {
        decoderState.kind = DecodeKindTav;
        return 0;  // TAV streams are not decoded yet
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
    return 1;
}

int DecodePrepare(const std::uint8_t* /*file*/, std::size_t /*fileSize*/) {
    if (!decoderState.prepared) DecodeFirstUse();
    switch (decoderState.kind) {
        case DecodeKindZamV1:
            return 1;
        default:
            return -1;
    }
}

const std::uint8_t* DecodeGetPalette(int* paletteKind) {
    if (!decoderState.headerRead) return nullptr;
    if (paletteKind != nullptr) *paletteKind = DecodePaletteNone;
    return decoderPalette;
}

int DecodeFrame(const std::uint8_t* file, std::size_t fileSize, std::uint8_t* frameBuffer,
                std::size_t frameBufferSize, int index) {
    if (!decoderState.prepared) DecodeFirstUse();
    switch (decoderState.kind) {
        case DecodeKindZamV1:
            return ZamV1DecodeFrame(file, fileSize, frameBuffer, frameBufferSize, index);
        default:
            return 0;
    }
}
