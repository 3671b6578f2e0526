// The scan of a TAV stream: stream header, chunks, header records, objects and
// the frame index, and the frame requests that follow it.
#include "tav/tav_stream.h"

#include <climits>

#include "compose/tav_frame.h"
#include "compose/tav_mask.h"
#include "tav/tav_decoder_state.h"

namespace {

// The higher byte comes first: 0x01 0x2C gives 300. The result lies in 0 to 65535 and is never
// negative, so the length checks in the states need mainly an upper bound.
int TavRead16(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }

// The file offset of the chunk whose header the chunk buffer holds.
int TavChunkStart(const TavMachine& m) { return m.position - TavChunkHeaderBytes; }

// Replaces whatever the machine was doing. The old host hears of the cancel with its own
// userArgument, so the event must go out before host and userArgument are overwritten; a stream
// that is fully scanned and merely waits for frame requests gets no cancel. Raising the token
// makes steps and frame requests kept from the earlier run fail the comparison in TavStep and
// TavRequestFrame. The closing TavStep carries the new run as far as its first data request.
void TavStartRun(TavDecoderState& tav, void* userArgument, TavHostCallback host, bool headerOnly) {
    TavMachine& m = tav.machine;
    if (m.running && m.host != nullptr) m.host(TavEventCancelled, m.userArgument, nullptr);
    m.token += 4;
    m.running = true;
    m.composing = false;
    m.headerOnly = headerOnly;
    m.host = host;
    m.userArgument = userArgument;
    m.state = TavState::Start;
    TavStep(tav, m.token);
}

// The resets come before the first request because TavRequestData works from position and may set
// failPending. Clearing objectFill gives all of work buffer 1 back to the new stream, and
// resetting the shared deflate codes keeps those of the previous stream out of this one.
bool TavDoStart(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    m.position = 0;
    m.objectFill = 0;
    m.headerSeen = false;
    m.failPending = false;
    TavClearRecords(tav.records);
    TavDeflateReset(tav);
    for (bool& decoded : m.decoded) decoded = false;
    TavRequestData(tav, m.chunk, TavStreamHeaderBytes, TavState::StreamHeader);
    return true;
}

bool TavDoStreamHeader(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    const std::uint8_t* h = m.chunk;
    if (h[0] != 'T' || h[1] != 'A' || h[2] != 'V' || h[3] != 0 || (h[4] != 1 && h[4] != 2))
        return TavFail(tav, ZAM_ERROR_STREAM_HEADER, 0);
    // Bytes 5 and 6, the last of the seven. The scan uses this value only to decide whether a
    // chunk of unknown type may still be passed over.
    tav.records.header.declaredLength = TavRead16(h + 5);
    m.state = TavState::ChunkHeader;
    return true;
}

// Runs with position already behind the 3-byte chunk header. Each break leads to the chunk error
// at the bottom. A length can reach 65535 while the chunk buffer holds 2048 bytes, so a payload
// read in one request is checked against the buffer first.
bool TavDoChunkDispatch(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    const int type = m.chunk[0];
    const int length = TavRead16(m.chunk + 1);
    m.chunkLength = length;
    switch (type) {
        case TavChunkHeader:
            // At least two bytes are needed, as TavDoHeaderLength reads the size of the records
            // from them.
            if (length < 2 || length > TavChunkBufferBytes) break;
            TavRequestData(tav, m.chunk, length, TavState::HeaderLength);
            return true;
        case TavChunkObject:
            // Object sizes depend on the depth the header gives.
            if (!m.headerSeen) return TavFail(tav, ZAM_ERROR_NO_HEADER, TavChunkStart(m));
            if (length > TavChunkBufferBytes) break;
            TavRequestData(tav, m.chunk, length, TavState::ObjectRecord);
            return true;
        case TavChunkFrame:
            // A frame request later reads the chunk again together with its header, so payload
            // plus 3 must fit the buffer: 2045 payload bytes are the most accepted.
            if (length < 2 || length + TavChunkHeaderBytes > TavChunkBufferBytes) break;
            // The result is left unused on purpose of the scan going on: a frame that finds the
            // index full is not recorded, and asking for it fails in TavRequestFrame.
            TavAddFrame(tav.records.frameIndex, TavChunkStart(m), length + TavChunkHeaderBytes);
            // The payload is read and not used here, which moves position on and lets a file that
            // ends inside a frame fail during the scan.
            TavRequestData(tav, m.chunk, length, TavState::ChunkSkipped);
            return true;
        case TavChunkEnd:
            m.state = TavState::EndOfStream;
            return true;
        case TavChunkTables:
            if (length > TavChunkBufferBytes) break;
            TavRequestData(tav, m.chunk, length, TavState::DeflateTables);
            return true;
        default:
            // From the declared length on, an unknown type is an error and not something to skip.
            if (m.position >= tav.records.header.declaredLength) break;
            if (length > TavSkipPieceBytes) {
                // Long chunks are passed in pieces that fit the chunk buffer. A length of 5000
                // asks for 2048 here and leaves 2952; TavDoSkipRest then asks for 2048 and for the
                // last 904.
                m.skipRemainder = length - TavSkipPieceBytes;
                TavRequestData(tav, m.chunk, TavSkipPieceBytes, TavState::SkipRest);
            } else {
                TavRequestData(tav, m.chunk, length, TavState::ChunkHeader);
            }
            return true;
    }
    return TavFail(tav, ZAM_ERROR_CHUNK, TavChunkStart(m));
}

bool TavDoSkipRest(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    if (m.skipRemainder > TavSkipPieceBytes) {
        m.skipRemainder -= TavSkipPieceBytes;
        TavRequestData(tav, m.chunk, TavSkipPieceBytes, TavState::SkipRest);
    } else {
        TavRequestData(tav, m.chunk, m.skipRemainder, TavState::ChunkHeader);
    }
    return true;
}

bool TavDoHeaderLength(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    // The header records lie behind the chunk's payload, not in it: position already stands after
    // the payload, of which only the first two bytes count. They give the size of the records,
    // which the next request fetches.
    m.recordBytes = TavRead16(m.chunk);
    if (m.recordBytes > TavChunkBufferBytes)
        return TavFail(tav, ZAM_ERROR_CHUNK, m.position - m.lastRequestLength);
    TavRequestData(tav, m.chunk, m.recordBytes, TavState::HeaderRecords);
    return true;
}

bool TavDoHeaderRecords(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    const TavHeader& header = tav.records.header;
    // position was moved on when the records were requested, so their start is found by going back
    // over them. The other states find their error offsets in the same way.
    const int recordsStart = m.position - m.recordBytes;
    if (TavParseHeaderRecords(tav.records, m.chunk, m.recordBytes, tav.geometry.frameDepth, tav.error,
                              recordsStart) < 0)
        return TavFail(tav, ZAM_ERROR_HEADER_RECORD, recordsStart);
    // Frame rows are whole bytes, or the composer could not address them.
    if (header.width * header.depth % 8 != 0) return TavFail(tav, ZAM_ERROR_FRAME_SIZE, recordsStart);
    // The first header fixes size, depth and frame count. A later header chunk may change other
    // fields, such as the delays, but not these: objects already decoded were laid out at that
    // depth.
    if (!m.headerSeen) {
        m.headerSeen = true;
        m.firstWidth = header.width;
        m.firstHeight = header.height;
        m.firstDepth = header.depth;
        m.firstFrameCount = header.frameCount;
    } else if (header.width != m.firstWidth || header.height != m.firstHeight ||
               header.depth != m.firstDepth || header.frameCount != m.firstFrameCount) {
        return TavFail(tav, ZAM_ERROR_HEADER_MISMATCH, recordsStart);
    }
    TavFillHeaderInfo(tav.records, &m.headerInfo);
    TavSendEvent(tav, TavEventHeader, &m.headerInfo);
    // A header-only run ends here. With host cleared, a late step or frame request holding this
    // token finds nothing to do.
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

bool TavDoObjectRecord(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    const int recordStart = m.position - m.chunkLength;
    const int depth = tav.records.header.depth;
    // A missing work buffer 1 counts as one of 0 bytes, so the parser refuses the object for want
    // of room before a pixel address is formed from a null pointer.
    const int index = TavParseObjectRecord(m.chunk, m.chunkLength, tav.records.objects, depth, m.objectFill,
                                           m.workBuffer1 != nullptr ? m.workBuffer1Size : 0, tav.error,
                                           recordStart);
    if (index < 0) return TavFail(tav, ZAM_ERROR_OBJECT_RECORD, recordStart);
    // Object rows are whole bytes, as the blits read them.
    if (tav.records.objects[index].width * depth % 8 != 0) {
        DecodeRaise(tav.error, ZAM_ERROR_OBJECT_RECORD, recordStart, index);
        return TavFail(tav, ZAM_ERROR_OBJECT_RECORD, recordStart);
    }
    m.currentObject = index;
    // Should an index come a second time, the mark of the earlier image must go, as the table
    // entry now describes the new one.
    m.decoded[index] = false;
    // The length of the coded data is a 2-byte field behind the chunk, with the data directly
    // after it.
    TavRequestData(tav, m.chunk, 2, TavState::ObjectDataLength);
    return true;
}

// dataStart is the zero point for the offsets the range and PNG decoders ask for. The image goes
// behind the objects decoded so far, but objectFill moves only in TavFinishObject.
bool TavDoObjectDataLength(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    m.dataLength = TavRead16(m.chunk);
    m.dataStart = m.position;
    TavObject& object = tav.records.objects[m.currentObject];
    object.pixels = m.workBuffer1 + m.objectFill;
    switch (object.coding) {
        case TavCodingRange:
            return TavRangeBegin(tav);
        case TavCodingDeflate:
            return TavDeflateBegin(tav);
        case TavCodingPng:
            return TavPngBegin(tav);
        default:
            // An unknown coding is stepped over without reading its data. Its decoded mark stays
            // false and objectFill stays put, so the next object takes the same place in work
            // buffer 1.
            m.position += m.dataLength;
            m.state = TavState::ChunkHeader;
            return true;
    }
}

bool TavDoEndOfStream(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    // Nothing to report: a header-only run would start over for ever.
    if (!m.headerSeen) return TavFail(tav, ZAM_ERROR_NO_HEADER, TavChunkStart(m));
    // The scan is over, but host and token are kept: TavRequestFrame needs both and also requires
    // running to be false. A stray TavStep does nothing now, since neither running nor composing
    // is set.
    m.state = TavState::Start;
    m.running = false;
    m.resumeInfo = TavResumeInfo{nullptr, TavRequestFrame, m.token};
    TavSendEvent(tav, TavEventReady, &m.resumeInfo);
    return false;
}

TavFrameScene TavSceneOf(TavDecoderState& tav) {
    const TavMachine& m = tav.machine;
    return TavFrameScene{&tav.geometry, tav.records.header.depth, tav.records.objects, m.decoded,
                         m.workBuffer2, m.workBuffer2Size};
}

bool TavDoFrameStart(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    // The chunk must still be the one the scan indexed.
    const TavFrameIndexEntry& entry = tav.records.frameIndex.entries[m.frameNumber];
    if (TavFrameBegin(tav.composer, TavSceneOf(tav), m.chunk, m.frameBuffer) != entry.length)
        return TavFail(tav, ZAM_ERROR_FRAME_CHUNK, entry.offset);
    m.state = TavState::FrameCommands;
    return true;
}

// The composer's result steers the loop: -1 goes straight on with the next command, a positive
// value hands control back to the host first, 0 means the frame is complete, and anything below -1
// is an error. For a chunk at offset 1000 with the cursor at 12, the error offset is 1017.
bool TavDoFrameCommands(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    const std::int32_t result = TavFrameNextCommand(tav.composer, TavSceneOf(tav));
    if (result < -1) {
        // The command's offset: behind the chunk header, the background and the count.
        const long long at = tav.records.frameIndex.entries[m.frameNumber].offset + 5 + tav.composer.script.cursor;
        if (result == TavFrameBadObject) {
            DecodeRaise(tav.error, ZAM_ERROR_OBJECT_INDEX, at, tav.composer.placement.objectIndex);
            return TavFail(tav, ZAM_ERROR_OBJECT_INDEX, at);
        }
        return TavFail(tav, ZAM_ERROR_COMMAND_TRUNCATED, at);
    }
    if (result == -1) return true;
    if (result > 0) {
        TavYield(tav);
        return false;
    }
    const TavFrameGeometry& g = tav.geometry;
    const TavHeader& header = tav.records.header;
    // Cleared before the event, so a step that arrives after the finished frame is ignored.
    m.composing = false;
    // Without variable delays, entry 0 serves every frame. The index into delays stays in range
    // because TavRequestFrame has held frameNumber below the frame index count, which is at most
    // 128. Of 5 frames, number 4 is reported as the last.
    m.frameInfo = TavFrameInfo{static_cast<int>(static_cast<long>(g.width) * g.height * g.frameDepth / 8),
                               m.frameBuffer,
                               header.variableDelay ? header.delays[m.frameNumber] : header.delays[0],
                               m.frameNumber == m.headerInfo.frameCount - 1 ? 1 : 0};
    TavSendEvent(tav, TavEventFrameDone, &m.frameInfo);
    return false;
}

// A data request the host could not serve: a chunk header that is not there
// means the stream ends without its end chunk; any other missing bytes mean
// the file ends inside the data it declares.
void TavRequestRefused(TavDecoderState& tav) {
    // The state is already the one that was to use the bytes, which is how a missing chunk header
    // is told from other data.
    const TavMachine& m = tav.machine;
    const bool chunkHeader = m.state == TavState::ChunkDispatch;
    TavFail(tav, chunkHeader ? ZAM_ERROR_NO_END : ZAM_ERROR_TRUNCATED, m.request.offset);
}

// Runs one state. True means the next state can run at once; false means control goes back to the
// host, because it was asked for data, was offered a pause, or the run or frame has ended.
bool TavRunState(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    switch (m.state) {
        case TavState::Start:
            return TavDoStart(tav);
        case TavState::AwaitData:
            // The follow-up state is set before the event, so the host's later TavStep enters the
            // state that uses the bytes.
            m.state = m.nextState;
            if (TavSendEvent(tav, TavEventNeedData, &m.request) == 0) TavRequestRefused(tav);
            return false;
        case TavState::StreamHeader:
            return TavDoStreamHeader(tav);
        case TavState::ChunkHeader:
            TavRequestData(tav, m.chunk, TavChunkHeaderBytes, TavState::ChunkDispatch);
            return true;
        case TavState::ChunkDispatch:
            return TavDoChunkDispatch(tav);
        case TavState::SkipRest:
            return TavDoSkipRest(tav);
        case TavState::ChunkSkipped:
            m.state = TavState::ChunkHeader;
            return true;
        case TavState::HeaderLength:
            return TavDoHeaderLength(tav);
        case TavState::HeaderRecords:
            return TavDoHeaderRecords(tav);
        case TavState::ObjectRecord:
            return TavDoObjectRecord(tav);
        case TavState::ObjectDataLength:
            return TavDoObjectDataLength(tav);
        case TavState::RangeImage:
            return TavRangeContinue(tav);
        case TavState::DeflateImage:
            return TavDeflateContinue(tav);
        case TavState::PngImage:
            return TavPngContinue(tav);
        case TavState::PngFinished:
            TavFinishObject(tav);
            return true;
        case TavState::DeflateTables:
            return TavTablesLoad(tav);
        case TavState::EndOfStream:
            return TavDoEndOfStream(tav);
        case TavState::FrameStart:
            return TavDoFrameStart(tav);
        case TavState::FrameCommands:
            return TavDoFrameCommands(tav);
    }
    return TavFail(tav, ZAM_ERROR_INTERNAL, m.position);
}

std::uint8_t* TavAlign4(std::uint8_t* p) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    // Moves up by 0 to 3 bytes: an address ending in binary 01 gains 3, and the outer mask turns
    // the 4 of an aligned address into 0.
    return p + ((4 - (address & 3)) & 3);
}

// Places the mask planes behind the objects; false when they do not fit.
bool TavPlaceMasks(TavDecoderState& tav) {
    // The planes are not added to objectFill, so each frame request of a stream puts them in the
    // same bytes.
    const TavMachine& m = tav.machine;
    TavFrameGeometry& g = tav.geometry;
    const int depth = tav.records.header.depth;
    const long pixels = static_cast<long>(g.width) * g.height;
    long need = 0;
    int planeDepth = 0;
    // The room asked for is two planes at planeDepth bits a pixel, plus 8 bytes. For 320 by 200
    // pixels that is 16008 bytes at depth 1 and 32008 at depth 2 or 4. Other depths get null
    // planes and need no room.
    if (depth == 1) {
        planeDepth = 1;
        need = pixels / 4 + 8;
    } else if (depth == 2 || depth == 4) {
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

void TavRequestData(TavDecoderState& tav, std::uint8_t* dest, int length, TavState next) {
    TavMachine& m = tav.machine;
    // Offsets are 32-bit: a stream that would pass them is refused.
    if (length < 0 || m.position > INT_MAX - length) TavFailLater(tav, ZAM_ERROR_TRUNCATED, m.position);
    // The request is only prepared here; the AwaitData state sends it. It is kept in the machine,
    // so the record still exists after the handler has returned.
    m.request = TavDataRequest{dest, m.position, length, TavStep, m.token};
    // position counts the bytes as read from now on, before the host has delivered them.
    m.position += length;
    m.lastRequestLength = length;
    m.nextState = next;
    m.state = TavState::AwaitData;
}

int TavSendEvent(TavDecoderState& tav, int event, void* record) {
    TavMachine& m = tav.machine;
    // Without a host, the event counts as answered, since 0 would mean a refused data request.
    if (m.host == nullptr) return 1;
    return m.host(event, m.userArgument, record);
}

bool TavFail(TavDecoderState& tav, int cause, long long offset) {
    TavMachine& m = tav.machine;
    // This relies on the order of TavState: the states from ObjectDataLength to PngFinished must
    // stay together, or errors would name a wrong object.
    const bool object = m.state >= TavState::ObjectDataLength && m.state <= TavState::PngFinished;
    DecodeRaise(tav.error, cause, offset, object ? m.currentObject : -1);
    // The event goes out before host is cleared, or nobody would receive it. The false result lets
    // a state end the run with a plain return.
    TavSendEvent(tav, TavEventFailed, nullptr);
    m.state = TavState::Start;
    m.running = false;
    m.composing = false;
    m.failPending = false;
    m.host = nullptr;
    return false;
}

// For places that cannot end the run themselves, such as the PNG decoder's host handler, which
// runs in the middle of the decoder's call. It leaves state and host alone; TavStep ends the run
// once the current state has returned.
void TavFailLater(TavDecoderState& tav, int cause, long long offset) {
    TavMachine& m = tav.machine;
    const bool object = m.state >= TavState::ObjectDataLength && m.state <= TavState::PngFinished;
    DecodeRaise(tav.error, cause, offset, object ? m.currentObject : -1);
    m.failPending = true;
}

// The state stays as it is, so the step resumes the same work. Callers in the state functions
// return false afterwards to leave the loop.
void TavYield(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    m.resumeInfo = TavResumeInfo{TavStep, nullptr, m.token};
    TavSendEvent(tav, TavEventYield, &m.resumeInfo);
}

void TavFinishObject(TavDecoderState& tav) {
    TavMachine& m = tav.machine;
    TavObject& object = tav.records.objects[m.currentObject];
    // From here on, size is the decoded byte count and no longer the coded size of the record.
    object.size = TavObjectBytes(object.width, object.height, tav.records.header.depth);
    m.objectFill += object.size;
    m.decoded[m.currentObject] = true;
    // Set from the data length and not from what was read, because a decoder may stop early or
    // jump about in its data. With data of 300 bytes at 500, the next chunk header is at 800.
    m.position = m.dataStart + m.dataLength;
    m.state = TavState::ChunkHeader;
}

void TavInit(TavDecoderState& tav, std::uint8_t* workBuffer1, int workBuffer1Size,
             std::uint8_t* workBuffer2, int workBuffer2Size) {
    TavMachine& m = tav.machine;
    m.workBuffer1 = workBuffer1;
    m.workBuffer1Size = workBuffer1 != nullptr && workBuffer1Size > 0 ? workBuffer1Size : 0;
    m.workBuffer2 = workBuffer2;
    m.workBuffer2Size = workBuffer2 != nullptr && workBuffer2Size > 0 ? workBuffer2Size : 0;
    // Must come last, as it passes work buffer 2 and its checked size on to the decoders.
    TavCodingsSetup(tav);
}

void TavStart(TavDecoderState& tav, void* userArgument, TavHostCallback host) {
    TavStartRun(tav, userArgument, host, false);
}

void TavStartHeader(TavDecoderState& tav, void* userArgument, TavHostCallback host) {
    TavStartRun(tav, userArgument, host, true);
}

void TavStep(TavDecoderState& tav, int token) {
    TavMachine& m = tav.machine;
    if (token != m.token || m.host == nullptr || (!m.running && !m.composing)) return;
    for (;;) {
        const bool goOn = TavRunState(tav);
        // Looked at before goOn, because a state can record a failure and return either value. A
        // state that called TavFail itself has cleared the mark, so the host gets one failure
        // event, not two.
        if (m.failPending) {
            TavFail(tav, ZAM_ERROR_INTERNAL, m.position);
            return;
        }
        if (!goOn) return;
    }
}

// Works only after a complete scan. A refused request ends the run through TavFail, which clears
// host: further frame requests are then ignored until the stream is started again.
void TavRequestFrame(TavDecoderState& tav, int frameNumber, std::uint8_t* frameBuffer, int token) {
    TavMachine& m = tav.machine;
    if (token != m.token || m.host == nullptr || m.running) return;
    const TavFrameIndex& index = tav.records.frameIndex;
    // As unsigned, a negative number becomes very large, so the upper bounds below refuse it too.
    const auto frame = static_cast<unsigned>(frameNumber);
    if (frameBuffer == nullptr) {
        TavFail(tav, ZAM_ERROR_ARGUMENT, -1);
        return;
    }
    // Both bounds are needed: the header may promise more frames than the scan indexed, or fewer.
    if (frame >= static_cast<unsigned>(m.headerInfo.frameCount) || frame >= static_cast<unsigned>(index.count)) {
        TavFail(tav, ZAM_ERROR_FRAME_INDEX, -1);
        return;
    }
    // The width checked here is the one in the geometry, which the scan's check of the header
    // width does not cover.
    if (tav.geometry.width * tav.records.header.depth % 8 != 0) {
        TavFail(tav, ZAM_ERROR_FRAME_SIZE, -1);
        return;
    }
    if (!TavPlaceMasks(tav)) {
        TavFail(tav, ZAM_ERROR_OBJECT_STORAGE, -1);
        return;
    }
    m.frameNumber = frameNumber;
    m.frameBuffer = frameBuffer;
    m.composing = true;
    m.position = index.entries[frame].offset;
    TavRequestData(tav, m.chunk, index.entries[frame].length, TavState::FrameStart);
    // Sends the prepared request at once; composing starts with the TavStep that follows.
    TavRunState(tav);
}

bool TavObjectDecoded(const TavDecoderState& tav, int index) {
    return index >= 0 && index < TavMaxObjects && tav.machine.decoded[index];
}
