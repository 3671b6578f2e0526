// The scan of a TAV stream: stream header, chunks, header records, objects and
// the frame index, and the frame requests that follow it.
#include "tav/tav_stream.h"

#include <climits>

#include "compose/tav_frame.h"
#include "compose/tav_mask.h"
#include "tav/tav_stream_state.h"

constinit thread_local TavMachine tavMachine{};

namespace {

TavMachine& m = tavMachine;

int TavRead16(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }

void TavStartRun(int userArgument, TavHostCallback host, bool headerOnly) {
    if (m.running && m.host != nullptr) m.host(TavEventCancelled, m.userArgument, nullptr);
    m.token += 4;
    m.running = true;
    m.composing = false;
    m.headerOnly = headerOnly;
    m.host = host;
    m.userArgument = userArgument;
    m.state = TavState::Start;
    TavStep(m.token);
}

bool TavDoStart() {
    m.position = 0;
    m.objectFill = 0;
    m.headerSeen = false;
    m.failPending = false;
    TavClearRecords();
    TavDeflateReset();
    for (bool& decoded : m.decoded) decoded = false;
    TavRequestData(m.chunk, TavStreamHeaderBytes, TavState::StreamHeader);
    return true;
}

bool TavDoStreamHeader() {
    const std::uint8_t* h = m.chunk;
    if (h[0] != 'T' || h[1] != 'A' || h[2] != 'V' || h[3] != 0 || (h[4] != 1 && h[4] != 2)) {
        TavFail();
        return false;
    }
    tavHeader.declaredLength = TavRead16(h + 5);
    m.state = TavState::ChunkHeader;
    return true;
}

bool TavDoChunkDispatch() {
    const int type = m.chunk[0];
    const int length = TavRead16(m.chunk + 1);
    m.chunkLength = length;
    switch (type) {
        case TavChunkHeader:
            if (length < 2 || length > TavChunkBufferBytes) break;
            TavRequestData(m.chunk, length, TavState::HeaderLength);
            return true;
        case TavChunkObject:
            // Object sizes depend on the depth the header gives.
            if (!m.headerSeen || length > TavChunkBufferBytes) break;
            TavRequestData(m.chunk, length, TavState::ObjectRecord);
            return true;
        case TavChunkFrame:
            if (length < 2 || length + TavChunkHeaderBytes > TavChunkBufferBytes) break;
            TavAddFrame(m.position - TavChunkHeaderBytes, length + TavChunkHeaderBytes);
            TavRequestData(m.chunk, length, TavState::ChunkSkipped);
            return true;
        case TavChunkEnd:
            m.state = TavState::EndOfStream;
            return true;
        case TavChunkTables:
            if (length > TavChunkBufferBytes) break;
            TavRequestData(m.chunk, length, TavState::DeflateTables);
            return true;
        default:
            if (m.position >= tavHeader.declaredLength) break;
            if (length > TavSkipPieceBytes) {
                m.skipRemainder = length - TavSkipPieceBytes;
                TavRequestData(m.chunk, TavSkipPieceBytes, TavState::SkipRest);
            } else {
                TavRequestData(m.chunk, length, TavState::ChunkHeader);
            }
            return true;
    }
    TavFail();
    return false;
}

bool TavDoSkipRest() {
    if (m.skipRemainder > TavSkipPieceBytes) {
        m.skipRemainder -= TavSkipPieceBytes;
        TavRequestData(m.chunk, TavSkipPieceBytes, TavState::SkipRest);
    } else {
        TavRequestData(m.chunk, m.skipRemainder, TavState::ChunkHeader);
    }
    return true;
}

bool TavDoHeaderLength() {
    m.recordBytes = TavRead16(m.chunk);
    if (m.recordBytes > TavChunkBufferBytes) {
        TavFail();
        return false;
    }
    TavRequestData(m.chunk, m.recordBytes, TavState::HeaderRecords);
    return true;
}

bool TavDoHeaderRecords() {
    const int frameDepth = m.geometry != nullptr ? m.geometry->frameDepth : 8;
    // Frame rows are whole bytes, or the composer could not address them.
    if (TavParseHeaderRecords(m.chunk, m.recordBytes, frameDepth) < 0 ||
        tavHeader.width * tavHeader.depth % 8 != 0) {
        TavFail();
        return false;
    }
    if (!m.headerSeen) {
        m.headerSeen = true;
        m.firstWidth = tavHeader.width;
        m.firstHeight = tavHeader.height;
        m.firstDepth = tavHeader.depth;
        m.firstFrameCount = tavHeader.frameCount;
    } else if (tavHeader.width != m.firstWidth || tavHeader.height != m.firstHeight ||
               tavHeader.depth != m.firstDepth || tavHeader.frameCount != m.firstFrameCount) {
        TavFail();
        return false;
    }
    TavFillHeaderInfo(&m.headerInfo);
    TavSendEvent(TavEventHeader, &m.headerInfo);
    if (m.headerOnly) {
        m.headerOnly = false;
        m.running = false;
        m.host = nullptr;
        m.state = TavState::Start;
        return false;
    }
    m.state = TavState::ChunkHeader;
    return true;
}

bool TavDoObjectRecord() {
    const int index = TavParseObjectRecord(m.chunk, m.chunkLength, tavObjects, m.objectFill,
                                           m.workBuffer1 != nullptr ? m.workBuffer1Size : 0);
    // Object rows are whole bytes, as the blits read them.
    if (index < 0 || tavObjects[index].width * tavHeader.depth % 8 != 0) {
        TavFail();
        return false;
    }
    m.currentObject = index;
    m.decoded[index] = false;
    TavRequestData(m.chunk, 2, TavState::ObjectDataLength);
    return true;
}

bool TavDoObjectDataLength() {
    m.dataLength = TavRead16(m.chunk);
    m.dataStart = m.position;
    TavObject& object = tavObjects[m.currentObject];
    object.pixels = m.workBuffer1 + m.objectFill;
    switch (object.coding) {
        case TavCodingRange:
            return TavRangeBegin();
        case TavCodingDeflate:
            return TavDeflateBegin();
        case TavCodingPng:
            return TavPngBegin();
        default:
            m.position += m.dataLength;
            m.state = TavState::ChunkHeader;
            return true;
    }
}

bool TavDoEndOfStream() {
    if (!m.headerSeen) {
        // Nothing to report: a header-only run would start over for ever.
        TavFail();
        return false;
    }
    m.state = TavState::Start;
    m.running = false;
    m.resumeInfo = TavResumeInfo{nullptr, TavRequestFrame, m.token};
    TavSendEvent(TavEventReady, &m.resumeInfo);
    return false;
}

bool TavDoFrameStart() {
    // The chunk must still be the one the scan indexed.
    const int length = tavFrameIndex.entries[m.frameNumber].length;
    if (TavFrameBegin(m.chunk, m.frameBuffer) != length) {
        TavFail();
        return false;
    }
    m.state = TavState::FrameCommands;
    return true;
}

bool TavDoFrameCommands() {
    const std::int32_t result = TavFrameNextCommand();
    if (result < -1) {
        TavFail();
        return false;
    }
    if (result == -1) return true;
    if (result > 0) {
        TavYield();
        return false;
    }
    const TavFrameGeometry& g = *m.geometry;
    m.composing = false;
    m.frameInfo = TavFrameInfo{static_cast<int>(static_cast<long>(g.width) * g.height * g.frameDepth / 8),
                               m.frameBuffer,
                               tavHeader.variableDelay ? tavHeader.delays[m.frameNumber] : tavHeader.delays[0],
                               m.frameNumber == m.headerInfo.frameCount - 1 ? 1 : 0};
    TavSendEvent(TavEventFrameDone, &m.frameInfo);
    return false;
}

bool TavRunState() {
    switch (m.state) {
        case TavState::Start:
            return TavDoStart();
        case TavState::AwaitData:
            m.state = m.nextState;
            if (TavSendEvent(TavEventNeedData, &m.request) == 0) TavFail();
            return false;
        case TavState::StreamHeader:
            return TavDoStreamHeader();
        case TavState::ChunkHeader:
            TavRequestData(m.chunk, TavChunkHeaderBytes, TavState::ChunkDispatch);
            return true;
        case TavState::ChunkDispatch:
            return TavDoChunkDispatch();
        case TavState::SkipRest:
            return TavDoSkipRest();
        case TavState::ChunkSkipped:
            m.state = TavState::ChunkHeader;
            return true;
        case TavState::HeaderLength:
            return TavDoHeaderLength();
        case TavState::HeaderRecords:
            return TavDoHeaderRecords();
        case TavState::ObjectRecord:
            return TavDoObjectRecord();
        case TavState::ObjectDataLength:
            return TavDoObjectDataLength();
        case TavState::RangeImage:
            return TavRangeContinue();
        case TavState::DeflateImage:
            return TavDeflateContinue();
        case TavState::PngImage:
            return TavPngContinue();
        case TavState::PngFinished:
            TavFinishObject();
            return true;
        case TavState::DeflateTables:
            return TavTablesLoad();
        case TavState::EndOfStream:
            return TavDoEndOfStream();
        case TavState::FrameStart:
            return TavDoFrameStart();
        case TavState::FrameCommands:
            return TavDoFrameCommands();
    }
    TavFail();
    return false;
}

std::uint8_t* TavAlign4(std::uint8_t* p) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    return p + ((4 - (address & 3)) & 3);
}

// Places the mask planes behind the objects; false when they do not fit.
bool TavPlaceMasks() {
    TavFrameGeometry& g = *m.geometry;
    const long pixels = static_cast<long>(g.width) * g.height;
    long need = 0;
    int planeDepth = 0;
    if (tavHeader.depth == 1) {
        planeDepth = 1;
        need = pixels / 4 + 8;
    } else if (tavHeader.depth == 2 || tavHeader.depth == 4) {
        planeDepth = 2;
        need = pixels / 2 + 8;
    } else {
        g.maskA = g.maskB = nullptr;
        return true;
    }
    if (m.workBuffer1 == nullptr || need > m.workBuffer1Size - m.objectFill) return false;
    // Plane B starts behind the whole of plane A, its padding included, so
    // the two never share a byte. The room asked for above leaves no margin
    // for the alignment of both planes: the end is checked as well.
    g.maskA = TavAlign4(m.workBuffer1 + m.objectFill);
    const int planeBytes = TavMaskPlaneBytes(g.width, g.height, planeDepth);
    g.maskB = TavAlign4(g.maskA + planeBytes);
    return g.maskB + planeBytes <= m.workBuffer1 + m.workBuffer1Size;
}

}  // namespace

void TavRequestData(std::uint8_t* dest, int length, TavState next) {
    // Offsets are 32-bit: a stream that would pass them is refused.
    if (length < 0 || m.position > INT_MAX - length) m.failPending = true;
    m.request = TavDataRequest{dest, m.position, length, TavStep, m.token};
    m.position += length;
    m.lastRequestLength = length;
    m.nextState = next;
    m.state = TavState::AwaitData;
}

int TavSendEvent(int event, void* record) {
    if (m.host == nullptr) return 1;
    return m.host(event, m.userArgument, record);
}

void TavFail() {
    TavSendEvent(TavEventFailed, nullptr);
    m.state = TavState::Start;
    m.running = false;
    m.composing = false;
    m.failPending = false;
    m.host = nullptr;
}

void TavYield() {
    m.resumeInfo = TavResumeInfo{TavStep, nullptr, m.token};
    TavSendEvent(TavEventYield, &m.resumeInfo);
}

void TavFinishObject() {
    TavObject& object = tavObjects[m.currentObject];
    object.size = TavObjectBytes(object.width, object.height);
    m.objectFill += object.size;
    m.decoded[m.currentObject] = true;
    m.position = m.dataStart + m.dataLength;
    m.state = TavState::ChunkHeader;
}

void TavInit(TavFrameGeometry* geometry, std::uint8_t* workBuffer1, int workBuffer1Size,
             std::uint8_t* workBuffer2, int workBuffer2Size) {
    m.geometry = geometry != nullptr ? geometry : &tavFrameGeometry;
    m.workBuffer1 = workBuffer1;
    m.workBuffer1Size = workBuffer1 != nullptr && workBuffer1Size > 0 ? workBuffer1Size : 0;
    m.workBuffer2 = workBuffer2;
    m.workBuffer2Size = workBuffer2 != nullptr && workBuffer2Size > 0 ? workBuffer2Size : 0;
    TavCodingsSetup(m.workBuffer2, m.workBuffer2Size);
    TavFrameBind(m.geometry, m.workBuffer2, m.workBuffer2Size);
}

void TavStart(int userArgument, TavHostCallback host) { TavStartRun(userArgument, host, false); }

void TavStartHeader(int userArgument, TavHostCallback host) {
    TavStartRun(userArgument, host, true);
}

void TavStep(int token) {
    if (token != m.token || m.host == nullptr || (!m.running && !m.composing)) return;
    for (;;) {
        const bool goOn = TavRunState();
        if (m.failPending) {
            TavFail();
            return;
        }
        if (!goOn) return;
    }
}

void TavRequestFrame(int frameNumber, std::uint8_t* frameBuffer, int token) {
    if (token != m.token || m.host == nullptr || m.running) return;
    if (m.geometry == nullptr) m.geometry = &tavFrameGeometry;
    const auto frame = static_cast<unsigned>(frameNumber);
    if (m.geometry->width * tavHeader.depth % 8 != 0 || !TavPlaceMasks() ||
        frame >= static_cast<unsigned>(m.headerInfo.frameCount) ||
        frame >= static_cast<unsigned>(tavFrameIndex.count) || frameBuffer == nullptr) {
        TavFail();
        return;
    }
    m.frameNumber = frameNumber;
    m.frameBuffer = frameBuffer;
    m.composing = true;
    m.position = tavFrameIndex.entries[frame].offset;
    TavRequestData(m.chunk, tavFrameIndex.entries[frame].length, TavState::FrameStart);
    TavRunState();
}

bool TavObjectDecoded(int index) {
    return index >= 0 && index < TavMaxObjects && tavMachine.decoded[index];
}

int TavCurrentToken() { return tavMachine.token; }
