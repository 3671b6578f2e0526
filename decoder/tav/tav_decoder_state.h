// Everything the "TAV" stream decoder keeps of one stream (the host's record of
// the run, the stream machine, its records, the object codings and the
// composer), held in the decoder object.
#pragma once

#include <zamdecoder/zamdecoder.h>

#include "common/decode_error.h"

struct TavDecoderState {
    DecodeError error;
    // Where the PNG-style decoder's diagnostic lines go (none when null).
    zam_diagnostic_fn diagnostic;
    void* diagnosticContext;
};
