/*
 * Plays the host through one callback, with all its state in the TavPngMemoryHost passed as the
 * user argument. A data request is answered at once by a copy, but its resume is only stored. The
 * loop in TavPngRunFromMemory calls it once the callback has returned, so steps do not nest. Rows
 * and the end event collect in the same struct.
 */
#include "tav_png_host.h"

#include <cstring>

namespace {

int TavPngMemoryEvent(int event, void* userArgument, void* record) {
    TavPngMemoryHost& h = *static_cast<TavPngMemoryHost*>(userArgument);
    switch (event) {
        case TavPngEventBlock: {
            const auto* b = static_cast<const TavPngBlock*>(record);
            const auto length = static_cast<std::size_t>(b->length);
            if (b->row < 0) {
                if (h.descriptions != nullptr)
                    h.descriptions->emplace_back(reinterpret_cast<const char*>(b->data), length);
                return 1;
            }
            // A dropped row still counts here, so one drop does not make the rows after it look
            // out of order.
            if (b->row != h.rowCount) ++h.rowsOutOfOrder;
            ++h.rowCount;
            if (h.rowBytes + length > h.rowRoom) {
                ++h.rowsDropped;
                return 1;
            }
            std::memcpy(h.rows + h.rowBytes, b->data, length);
            h.rowBytes += length;
            return 1;
        }
        case TavPngEventHeader:
            h.header = *static_cast<const TavPngHeader*>(record);
            return 1;
        case TavPngEventTotalLength:
            *static_cast<std::int32_t*>(record) = static_cast<std::int32_t>(h.served);
            return 1;
        case TavPngEventNeedData: {
            const auto* q = static_cast<const TavPngRequest*>(record);
            if (h.requests != nullptr) h.requests->emplace_back(q->offset, q->length);
            if (q->offset < 0 || q->length < 0 || static_cast<std::size_t>(q->offset) >= h.served) return 0;
            const std::size_t left = h.served - static_cast<std::size_t>(q->offset);
            // A request across the end is cut short: with 100 bytes served, offset 90 and length
            // 20 copy 10.
            const std::size_t n = static_cast<std::size_t>(q->length) < left ? static_cast<std::size_t>(q->length) : left;
            std::memcpy(q->dest, h.data + q->offset, n);
            if (q->resume != nullptr) {
                if (h.resume != nullptr) ++h.doubleResumes;
                h.resume = q->resume;
                h.token = q->token;
            }
            return 1;
        }
        case TavPngEventPause: {
            const auto* p = static_cast<const TavPngResume*>(record);
            h.resume = p->resume;
            h.token = p->token;
            return 1;
        }
        case TavPngEventDone:
        case TavPngEventCancelled:
        case TavPngEventFailed:
            h.end = event;
            return 1;
        default:
            return 1;
    }
}

}  // namespace

// Resets only resume and end; the row counters carry over, so a reused host appends after its
// earlier rows.
int TavPngRunFromMemory(TavPngDecoder& png, TavPngMemoryHost& host, int maxSteps) {
    host.resume = nullptr;
    host.end = -1;
    TavPngStart(png, &host, &TavPngMemoryEvent);
    for (int steps = 0; host.resume != nullptr && steps < maxSteps; ++steps) {
        const TavPngStepFunction f = host.resume;
        // Cleared before the call, since the step may store the next resume; clearing afterwards
        // would lose it and end the loop.
        host.resume = nullptr;
        f(png, host.token);
    }
    return host.end;
}
