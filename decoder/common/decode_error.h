// The cause of a failure as the decoders record it, for the decoder object's
// last error. The first cause raised in an operation is kept: the innermost
// decoder knows best what went wrong, and the callers that fail after it only
// pass the failure on.
#pragma once

#include <zamdecoder/zamdecoder.h>

struct DecodeError {
    int code;            // enum zam_error
    int object;          // object index, or -1
    long long offset;    // byte offset in the file, or -1
};

inline void DecodeClearError(DecodeError& error) { error = DecodeError{ZAM_OK, -1, -1}; }

// Records code unless a cause is already recorded. Returns false, so that a
// failing path can read `return DecodeRaise(...)`.
inline bool DecodeRaise(DecodeError& error, int code, long long offset = -1, int object = -1) {
    if (error.code == ZAM_OK) error = DecodeError{code, object, offset};
    return false;
}
