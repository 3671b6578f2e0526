// The object codings as the stream machine drives them: range-coded data in
// windows, deflate data in pieces, and the PNG-style decoder through its
// adapter.
#include <cstring>

#include "tav/tav_inflate.h"
#include "tav/tav_png.h"
#include "tav/tav_range.h"
#include "tav/tav_stream_state.h"

namespace {

TavMachine& m = tavMachine;

int TavObjectRoom() {
    const TavObject& object = tavObjects[m.currentObject];
    return TavObjectBytes(object.width, object.height);
}

bool TavFailed() {
    TavFail();
    return false;
}

}  // namespace

void TavCodingsSetup(std::uint8_t* workBuffer2, int workBuffer2Size) {
    TavRangeSetup(workBuffer2, workBuffer2Size);
    TavPngSetWindow(workBuffer2, workBuffer2Size);
}

void TavSetDiagnostics(bool enabled) {
    TavPngSetDiagnostics(enabled ? TavPngWriteStandardError : nullptr);
}

// ---- coding 0: range-coded data in windows of at most 2,000 bytes ----

bool TavRangeBegin() {
    TavRangeReset();
    m.state = TavState::RangeImage;
    return true;
}

bool TavRangeContinue() {
    TavRangeResult result{};
    const TavObject& object = tavObjects[m.currentObject];
    switch (TavRangeDecode(m.chunk, m.lastRequestLength, object.pixels, TavObjectRoom(), &result)) {
        case TavRangeDone:
            TavFinishObject();
            return true;
        case TavRangeNeedData:
            if (result.offset < 0 || result.offset >= m.dataLength || result.length < 0 ||
                result.length > TavChunkBufferBytes)
                return TavFailed();
            m.position = m.dataStart + result.offset;
            TavRequestData(m.chunk, result.length < m.dataLength - result.offset ? result.length
                                                                                 : m.dataLength - result.offset,
                           TavState::RangeImage);
            return true;
        case TavRangeYield:
            TavYield();
            return false;
        default:
            return TavFailed();
    }
}

// ---- coding 1: deflate data in pieces of at most 1,024 bytes ----

namespace {
constinit thread_local TavInflateJob tavInflateJob{};
}  // namespace

void TavDeflateReset() {
    TavClearSharedCodes();
}

bool TavDeflateBegin() {
    TavObject& object = tavObjects[m.currentObject];
    tavInflateJob = TavInflateJob{m.chunk, 0, object.pixels, TavObjectRoom(), 0};
    TavRequestData(m.chunk, m.dataLength < TavDeflatePieceBytes ? m.dataLength : TavDeflatePieceBytes,
                   TavState::DeflateImage);
    return true;
}

bool TavDeflateContinue() {
    tavInflateJob.input = m.chunk;
    tavInflateJob.inputLength = m.lastRequestLength;
    switch (TavInflateImage(&tavInflateJob)) {
        case TavInflateComplete:
            TavFinishObject();
            return true;
        case TavInflateMoreInput: {
            tavInflateJob.continuing = 1;
            const int left = m.dataStart + m.dataLength - m.position;
            if (left <= 0) return TavFailed();
            TavRequestData(m.chunk, left < TavDeflatePieceBytes ? left : TavDeflatePieceBytes,
                           TavState::DeflateImage);
            return true;
        }
        default:
            return TavFailed();
    }
}

bool TavTablesLoad() {
    if (TavLoadSharedCodes(m.chunk, m.chunkLength) != TavInflateComplete) return TavFailed();
    m.state = TavState::ChunkHeader;
    return true;
}

// ---- coding 16: the PNG-style decoder through its adapter ----

// The adapter between the PNG-style decoder and the stream machine: the
// decoder's requests go to the machine's host at the object's data start, its
// pauses become yields, and its rows are appended to the object's pixels.
// Descriptive blocks are told from rows by the decoder itself, never by their
// bytes, so a row beginning "tran" or "plte" is kept like any other.
namespace {

struct TavPngAdapter {
    bool starting;  // until the new image asks for its length: a cancel is the old image's
    int outputOffset;
    int room;
    TavPngStepFunction resume;
    int token;
};

constinit thread_local TavPngAdapter tavPngAdapter{};

int TavPngForward(const TavPngRequest& request) {
    if (request.offset < 0 || request.offset >= m.dataLength || request.length < 0) {
        m.failPending = true;
        return 0;
    }
    const int left = m.dataLength - request.offset;
    const int length = request.length < left ? request.length : left;
    m.request = TavDataRequest{request.dest, m.dataStart + request.offset, length,
                               request.resume != nullptr ? TavStep : nullptr, m.token};
    m.position = m.dataStart + request.offset + length;
    m.lastRequestLength = length;
    m.state = TavState::PngImage;
    if (TavSendEvent(TavEventNeedData, &m.request) == 0) {
        m.failPending = true;
        return 0;
    }
    return 1;
}

}  // namespace

int TavPngHost(int event, int /*userArgument*/, void* record) {
    TavPngAdapter& a = tavPngAdapter;
    switch (event) {
        case TavPngEventBlock: {
            const auto* block = static_cast<const TavPngBlock*>(record);
            if (block->row < 0) return 1;
            if (block->length < 0 || block->length > a.room - a.outputOffset) {
                m.failPending = true;  // rows past the object's storage
                return 1;
            }
            std::memcpy(tavObjects[m.currentObject].pixels + a.outputOffset, block->data,
                        static_cast<std::size_t>(block->length));
            a.outputOffset += block->length;
            return 1;
        }
        case TavPngEventTotalLength:
            a.starting = false;
            *static_cast<std::int32_t*>(record) = m.dataLength;
            return 1;
        case TavPngEventNeedData: {
            const auto* request = static_cast<const TavPngRequest*>(record);
            if (request->resume != nullptr) {
                a.resume = request->resume;
                a.token = request->token;
            }
            return TavPngForward(*request);
        }
        case TavPngEventPause: {
            const auto* pause = static_cast<const TavPngResume*>(record);
            a.resume = pause->resume;
            a.token = pause->token;
            m.state = TavState::PngImage;
            TavYield();
            return 1;
        }
        case TavPngEventDone:
            m.state = TavState::PngFinished;
            return 1;
        case TavPngEventCancelled:  // also: no window to decode with
            if (!a.starting) m.failPending = true;
            return 1;
        case TavPngEventFailed:
            m.failPending = true;
            return 1;
        default:
            return 1;
    }
}

bool TavPngBegin() {
    if (m.workBuffer2Size < TavPngWindowBytes) return TavFailed();
    tavPngAdapter = TavPngAdapter{true, 0, TavObjectRoom(), nullptr, 0};
    m.state = TavState::PngImage;
    TavPngStart(0, TavPngHost);
    return m.state == TavState::PngFinished;
}

bool TavPngContinue() {
    if (tavPngAdapter.resume == nullptr) return TavFailed();
    tavPngAdapter.resume(tavPngAdapter.token);
    return m.state == TavState::PngFinished;
}
