// A cause of failure in words, with where it was found.
#pragma once

#include <string>

#include <zamdecoder/zamdecoder.h>

// "frame 3: invalid run code (byte 77)", "object 3: invalid Huffman code
// lengths (byte 1234)": the frame and the object where known, the cause's
// text (or detail in its place: the system's words for a file that cannot
// be read), and the byte offset where known.
std::string ErrorCauseText(const zam_error_info& info, const std::string& detail = {});
