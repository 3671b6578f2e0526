// The object codings as the stream machine drives them: range-coded data in
// windows, deflate data in pieces, and the PNG-style decoder through its
// adapter.
#include <cstring>

#include "tav/tav_decoder_state.h"
#include "tav/tav_inflate.h"
#include "tav/tav_png.h"
#include "tav/tav_range.h"
#include "tav/tav_stream_state.h"

namespace {

// The decoded size of the current object, used as the output limit for its decoder.
// TavFinishObject later adds the same amount to objectFill.
int TavObjectRoom(const TavDecoderState& tav) {
    const TavObject& object = tav.records.objects[tav.machine.currentObject];
    return TavObjectBytes(object.width, object.height, tav.records.header.depth);
}

}  // namespace

// The range decoder and the PNG-style decoder share work buffer 2. This works because objects are
// decoded one after the other, and each decoder is started afresh for each object.
void TavCodingsSetup(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    TavRangeSetup(tav.range, m.workBuffer2, m.workBuffer2Size);
    TavPngSetDiagnostics(tav.png, tav.diagnostic, tav.diagnosticContext);
    TavPngSetWindow(tav.png, m.workBuffer2, m.workBuffer2Size);
}

// ---- coding 0: range-coded data in windows of at most 2,000 bytes ----

bool TavRangeBegin(TavDecoderState& tav) {
    TavRangeReset(tav.range);
    // No data is requested yet: the decoder names the window it wants when TavRangeContinue first
    // calls it.
    tav.machine.state = TavState::RangeImage;
    return true;
}

bool TavRangeContinue(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    TavRangeResult result{};
    const TavObject& object = tav.records.objects[m.currentObject];
    switch (TavRangeDecode(tav.range, m.chunk, m.lastRequestLength, object.pixels, TavObjectRoom(tav), &result)) {
        case TavRangeDone:
            TavFinishObject(tav);
            return true;
        case TavRangeNeedData:
            // Offsets count from the start of the coded data. A window must begin inside that data
            // and must fit the 2048-byte chunk buffer it is read into.
            if (result.offset < 0 || result.offset >= m.dataLength || result.length < 0 ||
                result.length > TavChunkBufferBytes)
                return TavFail(tav, ZAM_ERROR_RANGE_DATA, static_cast<long long>(m.dataStart) + m.dataLength);
            // The decoder picks its own offsets, so position is set anew for each window;
            // TavRequestData reads from there.
            m.position = m.dataStart + result.offset;
            // A window is cut at the end of the data: of 5000 bytes, a request for 2000 at 4000
            // becomes 1000. The decoder learns the real size through lastRequestLength.
            TavRequestData(tav, m.chunk,
                           result.length < m.dataLength - result.offset ? result.length
                                                                        : m.dataLength - result.offset,
                           TavState::RangeImage);
            return true;
        case TavRangeYield:
            // The chunk buffer and lastRequestLength are untouched by a pause, so the next step
            // hands the decoder the same window again.
            TavYield(tav);
            return false;
        default:
            return TavFail(tav, tav.range.fault != ZAM_OK ? tav.range.fault : ZAM_ERROR_RANGE_DATA,
                           static_cast<long long>(m.dataStart) + tav.range.faultOffset);
    }
}

// ---- coding 1: deflate data in pieces of at most 1,024 bytes ----

void TavDeflateReset(TavDecoderState& tav) { TavClearSharedCodes(tav.deflate); }

bool TavDeflateBegin(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    TavObject& object = tav.records.objects[m.currentObject];
    // The job lives in the machine because it has to last over several pieces, with the host
    // getting control in between.
    m.inflateJob = TavInflateJob{m.chunk, 0, object.pixels, TavObjectRoom(tav), 0};
    TavRequestData(tav, m.chunk, m.dataLength < TavDeflatePieceBytes ? m.dataLength : TavDeflatePieceBytes,
                   TavState::DeflateImage);
    return true;
}

// Feeds one piece and asks for the next when the inflater wants more. Data of 2500 bytes arrives
// as 1024, 1024 and 452.
bool TavDeflateContinue(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    m.inflateJob.input = m.chunk;
    m.inflateJob.inputLength = m.lastRequestLength;
    switch (TavInflateImage(tav.deflate, &m.inflateJob)) {
        case TavInflateComplete:
            TavFinishObject(tav);
            return true;
        case TavInflateMoreInput: {
            m.inflateJob.continuing = 1;
            const int left = m.dataStart + m.dataLength - m.position;
            // The inflater wants more than the object's data holds. Reading on would give it the
            // bytes of the next chunk.
            if (left <= 0) return TavFail(tav, ZAM_ERROR_DEFLATE_TRUNCATED, m.position);
            TavRequestData(tav, m.chunk, left < TavDeflatePieceBytes ? left : TavDeflatePieceBytes,
                           TavState::DeflateImage);
            return true;
        }
        default:
            // Where the inflater stopped: the bytes of the piece it had not taken.
            return TavFail(tav, tav.deflate.inflater.fault,
                           m.position - TavInflaterUnread(tav.deflate.inflater));
    }
}

// The codes stay in the deflate state, where later deflate objects can use them, until the next
// start clears them. Tables must therefore precede the objects that need them.
bool TavTablesLoad(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    if (TavLoadSharedCodes(tav.deflate, m.chunk, m.chunkLength) != TavInflateComplete)
        return TavFail(tav, tav.deflate.inflater.fault, m.position - m.chunkLength);
    m.state = TavState::ChunkHeader;
    return true;
}

// ---- coding 16: the PNG-style decoder through its adapter ----

// Descriptive blocks are told from rows by the decoder itself, never by their
// bytes, so a row beginning "tran" or "plte" is kept like any other.
namespace {

// The file offset of a byte of the PNG data.
long long TavPngAt(const TavMachine& m, int offset) { return static_cast<long long>(m.dataStart) + offset; }

// Passes a request of the PNG-style decoder to the host from inside the decoder's call, so it
// cannot go through the AwaitData state. The decoder's offsets count from dataStart, and a length
// past the object's data is cut to what is left.
int TavPngForward(TavDecoderState& tav, const TavPngRequest& request) {
    TavMachine& m = tav.machine;
    if (request.offset < 0 || request.offset >= m.dataLength || request.length < 0) {
        TavFailLater(tav, ZAM_ERROR_TRUNCATED, TavPngAt(m, request.offset));
        return 0;
    }
    const int left = m.dataLength - request.offset;
    const int length = request.length < left ? request.length : left;
    // The host is given TavStep and not the decoder's own resume function, so the decoder is
    // re-entered through TavPngContinue and under the token check. A null resume stays null: the
    // host only copies, and the decoder goes on in the same call.
    m.request = TavDataRequest{request.dest, m.dataStart + request.offset, length,
                               request.resume != nullptr ? TavStep : nullptr, m.token};
    m.position = m.dataStart + request.offset + length;
    m.lastRequestLength = length;
    // Set before the event, so the step that follows leads to TavPngContinue.
    m.state = TavState::PngImage;
    if (TavSendEvent(tav, TavEventNeedData, &m.request) == 0) {
        TavFailLater(tav, ZAM_ERROR_TRUNCATED, m.request.offset);
        return 0;
    }
    return 1;
}

}  // namespace

int TavPngHost(int event, void* userArgument, void* record) {
    TavDecoderState& tav = *static_cast<TavDecoderState*>(userArgument);
    TavMachine& m = tav.machine;
    TavPngAdapter& a = m.pngAdapter;
    switch (event) {
        case TavPngEventBlock: {
            const auto* block = static_cast<const TavPngBlock*>(record);
            // A negative row marks a descriptive block, which holds no pixels for the object.
            if (block->row < 0) return 1;
            // Compares with the room still free instead of adding to outputOffset, so a large
            // length cannot overflow the sum.
            if (block->length < 0 || block->length > a.room - a.outputOffset) {
                // Rows past the object's storage.
                TavFailLater(tav, ZAM_ERROR_OUTPUT_FULL, TavPngAt(m, tav.png.position));
                return 1;
            }
            std::memcpy(tav.records.objects[m.currentObject].pixels + a.outputOffset, block->data,
                        static_cast<std::size_t>(block->length));
            a.outputOffset += block->length;
            return 1;
        }
        case TavPngEventTotalLength:
            // From now on, a cancel counts as a failure of this object. One that arrives while
            // starting is still set is passed over.
            a.starting = false;
            *static_cast<std::int32_t*>(record) = m.dataLength;
            return 1;
        case TavPngEventNeedData: {
            const auto* request = static_cast<const TavPngRequest*>(record);
            // A copy order brings no resume function and must not wipe out the one kept from an
            // earlier request.
            if (request->resume != nullptr) {
                a.resume = request->resume;
                a.token = request->token;
            }
            return TavPngForward(tav, *request);
        }
        case TavPngEventPause: {
            const auto* pause = static_cast<const TavPngResume*>(record);
            a.resume = pause->resume;
            a.token = pause->token;
            m.state = TavState::PngImage;
            TavYield(tav);
            return 1;
        }
        case TavPngEventDone:
            // Only the state changes here, as the decoder is still inside its call.
            // TavFinishObject runs from the PngFinished state after it has returned.
            m.state = TavState::PngFinished;
            return 1;
        case TavPngEventCancelled:  // also: no window to decode with
            if (!a.starting) TavFailLater(tav, ZAM_ERROR_WORK_BUFFER_SMALL, m.dataStart);
            return 1;
        case TavPngEventFailed:
            TavFailLater(tav, tav.png.fault != ZAM_OK ? tav.png.fault : ZAM_ERROR_PNG_DATA,
                         TavPngAt(m, tav.png.faultOffset));
            return 1;
        default:
            return 1;
    }
}

bool TavPngBegin(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    if (m.workBuffer2Size < TavPngWindowBytes) return TavFail(tav, ZAM_ERROR_WORK_BUFFER_SMALL, m.dataStart);
    // Must be in place before TavPngStart, which can already send events to TavPngHost; those use
    // the room, the output offset and the starting mark.
    m.pngAdapter = TavPngAdapter{true, 0, TavObjectRoom(tav), nullptr, 0};
    m.state = TavState::PngImage;
    TavPngSetDiagnostics(tav.png, tav.diagnostic, tav.diagnosticContext);
    TavPngStart(tav.png, &tav, TavPngHost);
    // True only when the image was finished within this one call. Otherwise the machine waits for
    // the host's step, or TavStep finds the recorded failure.
    return m.state == TavState::PngFinished;
}

bool TavPngContinue(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    // Without a stored resume function, the decoder has left no point to go on from, and the call
    // below would go through a null pointer.
    if (m.pngAdapter.resume == nullptr) return TavFail(tav, ZAM_ERROR_INTERNAL, m.position);
    m.pngAdapter.resume(tav.png, m.pngAdapter.token);
    return m.state == TavState::PngFinished;
}
