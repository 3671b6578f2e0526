// The host of the TAV stream machine inside the front end.
#include "frontend/tav_host.h"

#include <cstring>

#include "frontend/decode.h"
#include "tav/tav_records.h"
#include "tav/tav_stream.h"

namespace {

struct TavHostState {
    const std::uint8_t* fileImage;
    std::size_t fileSize;
    bool tavStarted;
    bool ready;
    int lastEvent;
    TavStepFunction resume;
    int token;
    TavRequestFrameFunction requestFrame;
    const TavHeaderInfo* headerInfo;
};

constinit thread_local TavHostState tavHost{};

void TavHostUseFile(const std::uint8_t* file, std::size_t fileSize) {
    if (file == nullptr) return;
    tavHost.fileImage = file;
    tavHost.fileSize = fileSize;
}

bool TavHostRunOver() {
    return tavHost.lastEvent == TavEventCancelled || tavHost.lastEvent == TavEventFailed;
}

// One resumption. A resumption that sends no event at all ends the run as a
// failure, so that no loop below can wait for ever.
void TavHostResume() {
    tavHost.lastEvent = -1;
    if (tavHost.resume != nullptr) tavHost.resume(tavHost.token);
    if (tavHost.lastEvent == -1) tavHost.lastEvent = TavEventFailed;
}

template <typename T>
void TavHostStore(T* target, int value) {
    if (target != nullptr) *target = value;
}

}  // namespace

int DecodeHostEvent(int event, int /*userArgument*/, void* record) {
    tavHost.lastEvent = event;
    switch (event) {
        case TavEventNeedData: {
            const auto* request = static_cast<const TavDataRequest*>(record);
            if (request->resume != nullptr) {
                tavHost.resume = request->resume;
                tavHost.token = request->token;
            }
            if (request->offset < 0 || request->length < 0 || tavHost.fileImage == nullptr ||
                static_cast<std::size_t>(request->offset) > tavHost.fileSize ||
                static_cast<std::size_t>(request->length) >
                    tavHost.fileSize - static_cast<std::size_t>(request->offset))
                return 0;
            if (request->length > 0)
                std::memcpy(request->dest, tavHost.fileImage + request->offset,
                            static_cast<std::size_t>(request->length));
            return 1;
        }
        case TavEventHeader:
            tavHost.headerInfo = static_cast<const TavHeaderInfo*>(record);
            return 1;
        case TavEventReady: {
            const auto* info = static_cast<const TavResumeInfo*>(record);
            tavHost.requestFrame = info->requestFrame;
            tavHost.token = info->token;
            return 1;
        }
        case TavEventYield: {
            const auto* info = static_cast<const TavResumeInfo*>(record);
            tavHost.resume = info->step;
            tavHost.token = info->token;
            return 1;
        }
        default:
            return 1;
    }
}

void TavHostReset() {
    tavFrameGeometry.frameDepth = 8;
    tavHost.tavStarted = false;
    tavHost.ready = false;
}

int TavHostReadHeader(const std::uint8_t* file, std::size_t fileSize, int* frameCount, int* width,
                      int* height, int* variableDelay, int* delays, int delaysCapacity,
                      int* bitsPerPixel, int* playOnce) {
    tavFrameGeometry.frameDepth = 8;
    tavHost = TavHostState{};
    TavHostUseFile(file, fileSize);
    tavHost.lastEvent = -1;
    TavStartHeader(0, DecodeHostEvent);
    if (TavHostRunOver() || tavHost.lastEvent == -1) return 0;
    TavHostResume();
    while (tavHost.lastEvent != TavEventHeader) {
        if (TavHostRunOver()) return 0;
        TavHostResume();
    }
    const TavHeaderInfo& info = *tavHost.headerInfo;
    TavHostStore(frameCount, info.frameCount);
    TavHostStore(width, info.width);
    TavHostStore(height, info.height);
    TavHostStore(variableDelay, tavHeader.variableDelay);
    if (delays != nullptr) {
        // The stream stores milliseconds; the summary gives 100 ms ticks.
        int count = tavHeader.variableDelay ? tavHeader.frameCount : 1;
        if (count > TavMaxDelays) count = TavMaxDelays;
        if (count > delaysCapacity) count = delaysCapacity;
        for (int i = 0; i < count; ++i)
            delays[i] = static_cast<int>(static_cast<unsigned>(tavHeader.delays[i]) / 100u);
    }
    TavHostStore(bitsPerPixel, info.depth);
    TavHostStore(playOnce, info.playMode == 1 ? 1 : 0);
    return 1;
}

void TavHostInit(std::uint8_t* workBuffer1, int workBuffer1Size, std::uint8_t* workBuffer2,
                 int workBuffer2Size, int width, int height, int kind) {
    tavHost.tavStarted = false;
    tavHost.ready = false;
    tavFrameGeometry.width = width;
    tavFrameGeometry.height = height;
    tavFrameGeometry.frameDepth = kind;
    TavInit(&tavFrameGeometry, workBuffer1, workBuffer1Size, workBuffer2, workBuffer2Size);
}

int TavHostPrepare(const std::uint8_t* file, std::size_t fileSize) {
    TavHostUseFile(file, fileSize);
    if (!tavHost.tavStarted) {
        tavHost.tavStarted = true;
        tavHost.lastEvent = -1;
        TavStart(0, DecodeHostEvent);
        if (TavHostRunOver() || tavHost.lastEvent == -1) return -1;
    }
    if (tavHost.ready) return 1;
    TavHostResume();
    if (TavHostRunOver()) return -1;
    if (tavHost.lastEvent == TavEventReady) {
        tavHost.ready = true;
        return 1;
    }
    return 0;
}

const std::uint8_t* TavHostGetPalette(int* paletteKind) {
    if (paletteKind != nullptr) *paletteKind = tavHeader.paletteKind;
    return tavPalette;
}

int TavHostDecodeFrame(const std::uint8_t* file, std::size_t fileSize, std::uint8_t* frameBuffer,
                       std::size_t frameBufferSize, int index) {
    TavHostUseFile(file, fileSize);
    int prepared = 0;
    while (!tavHost.ready && prepared == 0) prepared = TavHostPrepare(file, fileSize);
    if (!tavHost.ready || tavHost.requestFrame == nullptr || frameBuffer == nullptr) return 0;
    const auto frameBytes = static_cast<std::size_t>(tavFrameGeometry.width > 0 ? tavFrameGeometry.width : 0) *
                            static_cast<std::size_t>(tavFrameGeometry.height > 0 ? tavFrameGeometry.height : 0);
    if (frameBytes > frameBufferSize) return 0;
    tavHost.lastEvent = -1;
    tavHost.requestFrame(index, frameBuffer, tavHost.token);
    if (TavHostRunOver() || tavHost.lastEvent == -1) return 0;
    TavHostResume();
    while (tavHost.lastEvent != TavEventFrameDone) {
        if (TavHostRunOver()) return 0;
        TavHostResume();
    }
    return 1;
}

int TavHostGetObject(const zam_decoder& /*d*/, int index, zam_object* object) {
    if (!tavHost.ready || index < 0 || index >= TavMaxObjects || object == nullptr) return 0;
    const TavObject& entry = tavObjects[index];
    if (entry.width == 0) return 0;
    const bool decoded = TavObjectDecoded(index);
    *object = zam_object{entry.width,  entry.height, entry.coding,
                         entry.keyColour, decoded ? 1 : 0,
                         decoded ? entry.pixels : nullptr, decoded ? entry.size : 0};
    return 1;
}
