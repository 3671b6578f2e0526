// Everything the "TAV" stream decoder keeps of one stream (the host's record
// of the run, the stream machine, its records, the object codings and the
// composer), held in the decoder object. Nothing of a stream lives anywhere
// else, so any number of these may be used side by side.
#pragma once

#include <cstddef>
#include <cstdint>

#include <zamdecoder/zamdecoder.h>

#include "common/decode_error.h"
#include "compose/tav_frame.h"
#include "tav/tav_inflate.h"
#include "tav/tav_png.h"
#include "tav/tav_range.h"
#include "tav/tav_records.h"
#include "tav/tav_stream.h"
#include "tav/tav_stream_state.h"

// The front end's record of the run it hosts: the file it serves requests
// from and what the machine's events handed it.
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

struct TavDecoderState {
    DecodeError error;
    // Where the PNG-style decoder's diagnostic lines go (none when null).
    zam_diagnostic_fn diagnostic;
    void* diagnosticContext;

    TavHostState host;
    TavMachine machine;
    TavRecords records;
    TavFrameGeometry geometry;
    TavRangeDecoder range;
    TavComposer composer;
    // Last: the codings whose tables and buffers are filled before they are
    // read, which a new stream need not clear.
    TavDeflateState deflate;
    TavPngDecoder png;
};

// Makes the state that of a fresh stream, as zeroed storage would be, but
// leaves the code tables and buffers of the inflaters and the PNG-style
// decoder as they are (every image fills them before it reads them), so
// that a reset costs the few kilobytes of records and control state, not
// the tens of kilobytes of tables. The diagnostics callback is cleared too.
void TavResetState(TavDecoderState& tav);
