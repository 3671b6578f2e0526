// The host of the TAV stream machine inside the front end.
#include "frontend/tav_host.h"

#include <cstring>

#include "tav/tav_records.h"
#include "tav/tav_stream.h"

namespace {

// Drives the resumable TAV machine from ordinary blocking calls. An operation starts a run or
// requests a frame, then resumes the machine until the wanted event arrives or the run is over.
// DecodeHostEvent is called back meanwhile: it copies requested file bytes and records the latest
// event, the step to resume and its token in TavHostState, which the loops then read. Preparation
// must reach the ready event before a frame can be requested or an object looked up.
void TavHostUseFile(TavHostState& host, const std::uint8_t* file, std::size_t fileSize) {
    // A null file keeps the pointer and size of the earlier call. Only the pointer is stored, so
    // the caller's memory must stay valid while the machine can still request data.
    if (file == nullptr) return;
    host.fileImage = file;
    host.fileSize = fileSize;
}

bool TavHostRunOver(const TavHostState& host) {
    return host.lastEvent == TavEventCancelled || host.lastEvent == TavEventFailed;
}

// One resumption. A resumption that sends no event at all ends the run as a
// failure, so that no loop below can wait for ever.
void TavHostResume(TavDecoderState& tav) {
    TavHostState& host = tav.host;
    // -1 stands for "no event yet". DecodeHostEvent overwrites it, so finding it again after the
    // call means that the machine stayed silent.
    host.lastEvent = -1;
    if (host.resume != nullptr) host.resume(tav, host.token);
    if (host.lastEvent == -1) {
        DecodeRaise(tav.error, ZAM_ERROR_INTERNAL);
        host.lastEvent = TavEventFailed;
    }
}

// A call that starts or resumes the machine and hears nothing back failed.
bool TavHostSilent(TavDecoderState& tav) {
    if (tav.host.lastEvent != -1) return false;
    DecodeRaise(tav.error, ZAM_ERROR_INTERNAL);
    return true;
}

template <typename T>
void TavHostStore(T* target, int value) {
    if (target != nullptr) *target = value;
}

}  // namespace

int DecodeHostEvent(int event, void* userArgument, void* record) {
    TavHostState& host = static_cast<TavDecoderState*>(userArgument)->host;
    // Recorded before the event is handled, so even a data request that is refused below counts as
    // a sign of life.
    host.lastEvent = event;
    switch (event) {
        case TavEventNeedData: {
            const auto* request = static_cast<const TavDataRequest*>(record);
            // A request without a step of its own leaves the earlier step and token in force.
            if (request->resume != nullptr) {
                host.resume = request->resume;
                host.token = request->token;
            }
            // The offset is checked before it is subtracted, so the unsigned difference cannot
            // wrap. In a file of 100 bytes, offset 90 with length 10 is served and length 11 is
            // refused; offset 100 with length 0 passes and copies nothing.
            if (request->offset < 0 || request->length < 0 || host.fileImage == nullptr ||
                static_cast<std::size_t>(request->offset) > host.fileSize ||
                static_cast<std::size_t>(request->length) >
                    host.fileSize - static_cast<std::size_t>(request->offset))
                return 0;
            if (request->length > 0)
                std::memcpy(request->dest, host.fileImage + request->offset,
                            static_cast<std::size_t>(request->length));
            return 1;
        }
        case TavEventHeader:
            // Only the pointer is kept, so the record must still be valid when TavHostReadHeader
            // reads it after its loop.
            host.headerInfo = static_cast<const TavHeaderInfo*>(record);
            return 1;
        case TavEventReady: {
            const auto* info = static_cast<const TavResumeInfo*>(record);
            // The frame entry point is kept apart from host.resume, which this event leaves
            // unchanged.
            host.requestFrame = info->requestFrame;
            host.token = info->token;
            return 1;
        }
        case TavEventYield: {
            const auto* info = static_cast<const TavResumeInfo*>(record);
            host.resume = info->step;
            host.token = info->token;
            return 1;
        }
        default:
            return 1;
    }
}

void TavHostReset(TavDecoderState& tav) {
    tav.geometry.frameDepth = 8;
    // With both flags cleared, the next TavHostPrepare starts a new run instead of resuming the
    // old stream's.
    tav.host.tavStarted = false;
    tav.host.ready = false;
}

int TavHostReadHeader(TavDecoderState& tav, const std::uint8_t* file, std::size_t fileSize,
                      int* frameCount, int* width, int* height, int* variableDelay, int* delays,
                      int delaysCapacity, int* bitsPerPixel, int* playOnce) {
    TavHostState& host = tav.host;
    tav.geometry.frameDepth = 8;
    // This wipes the whole record, so it must come before TavHostUseFile, whose file pointer and
    // size would otherwise be lost.
    host = TavHostState{};
    TavHostUseFile(host, file, fileSize);
    host.lastEvent = -1;
    TavStartHeader(tav, &tav, DecodeHostEvent);
    if (TavHostRunOver(host) || TavHostSilent(tav)) return 0;
    TavHostResume(tav);
    while (host.lastEvent != TavEventHeader) {
        if (TavHostRunOver(host)) return 0;
        TavHostResume(tav);
    }
    const TavHeaderInfo& info = *host.headerInfo;
    const TavHeader& header = tav.records.header;
    TavHostStore(frameCount, info.frameCount);
    TavHostStore(width, info.width);
    TavHostStore(height, info.height);
    TavHostStore(variableDelay, header.variableDelay);
    if (delays != nullptr) {
        // The stream stores milliseconds; the summary gives 100 ms ticks.
        int count = header.variableDelay ? header.frameCount : 1;
        if (count > TavMaxDelays) count = TavMaxDelays;
        // A capacity of zero or less makes the loop below write nothing.
        if (count > delaysCapacity) count = delaysCapacity;
        // The division drops the remainder: 250 ms becomes 2 ticks and 99 ms becomes 0.
        for (int i = 0; i < count; ++i)
            delays[i] = static_cast<int>(static_cast<unsigned>(header.delays[i]) / 100u);
    }
    TavHostStore(bitsPerPixel, info.depth);
    TavHostStore(playOnce, info.playMode == 1 ? 1 : 0);
    return 1;
}

void TavHostInit(TavDecoderState& tav, std::uint8_t* workBuffer1, int workBuffer1Size,
                 std::uint8_t* workBuffer2, int workBuffer2Size, int width, int height, int kind) {
    // Newly lent buffers do not hold the results of an earlier scan, so the stream has to be
    // prepared again from the start.
    tav.host.tavStarted = false;
    tav.host.ready = false;
    tav.geometry.width = width;
    tav.geometry.height = height;
    tav.geometry.frameDepth = kind;
    TavInit(tav, workBuffer1, workBuffer1Size, workBuffer2, workBuffer2Size);
}

int TavHostPrepare(TavDecoderState& tav, const std::uint8_t* file, std::size_t fileSize) {
    TavHostState& host = tav.host;
    TavHostUseFile(host, file, fileSize);
    // The first call both starts the run and resumes it once; later calls resume it once each. The
    // scan is thus spread over several calls, with 0 returned in between.
    if (!host.tavStarted) {
        host.tavStarted = true;
        host.lastEvent = -1;
        TavStart(tav, &tav, DecodeHostEvent);
        if (TavHostRunOver(host) || TavHostSilent(tav)) return -1;
    }
    if (host.ready) return 1;
    TavHostResume(tav);
    if (TavHostRunOver(host)) return -1;
    if (host.lastEvent == TavEventReady) {
        host.ready = true;
        return 1;
    }
    return 0;
}

const std::uint8_t* TavHostGetPalette(TavDecoderState& tav, int* paletteKind) {
    if (paletteKind != nullptr) *paletteKind = tav.records.header.paletteKind;
    return tav.records.palette;
}

int TavHostDecodeFrame(TavDecoderState& tav, const std::uint8_t* file, std::size_t fileSize,
                       std::uint8_t* frameBuffer, std::size_t frameBufferSize, int index) {
    TavHostState& host = tav.host;
    TavHostUseFile(host, file, fileSize);
    // 0 means "call again", so the loop finishes a preparation that the caller left incomplete. A
    // failure gives -1 and ends the loop with ready still false, which the next test catches.
    int prepared = 0;
    while (!host.ready && prepared == 0) prepared = TavHostPrepare(tav, file, fileSize);
    if (!host.ready || host.requestFrame == nullptr) return DecodeRaise(tav.error, ZAM_ERROR_CALL_ORDER), 0;
    if (frameBuffer == nullptr) return DecodeRaise(tav.error, ZAM_ERROR_ARGUMENT), 0;
    const TavFrameGeometry& g = tav.geometry;
    // Negative sizes count as 0, since a cast to size_t would make them huge. One byte per pixel
    // is required.
    const auto frameBytes = static_cast<std::size_t>(g.width > 0 ? g.width : 0) *
                            static_cast<std::size_t>(g.height > 0 ? g.height : 0);
    if (frameBytes > frameBufferSize) return DecodeRaise(tav.error, ZAM_ERROR_FRAME_BUFFER_SMALL), 0;
    // Cleared so that an event left from preparation is not taken for an answer to this request.
    host.lastEvent = -1;
    host.requestFrame(tav, index, frameBuffer, host.token);
    if (TavHostRunOver(host) || TavHostSilent(tav)) return 0;
    TavHostResume(tav);
    while (host.lastEvent != TavEventFrameDone) {
        if (TavHostRunOver(host)) return 0;
        TavHostResume(tav);
    }
    return 1;
}

int TavHostGetObject(const TavDecoderState& tav, int index, zam_object* object) {
    if (!tav.host.ready || index < 0 || index >= TavMaxObjects || object == nullptr) return 0;
    const TavObject& entry = tav.records.objects[index];
    // A width of 0 marks an index that no record has defined.
    if (entry.width == 0) return 0;
    // An object can be defined without its image having been decoded; its sizes and coding are
    // then still given, but pixels is null and size is 0.
    const bool decoded = TavObjectDecoded(tav, index);
    *object = zam_object{entry.width,  entry.height, entry.coding,
                         entry.keyColour, decoded ? 1 : 0,
                         decoded ? entry.pixels : nullptr, decoded ? entry.size : 0};
    return 1;
}
