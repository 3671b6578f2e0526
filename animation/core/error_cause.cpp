/*
 * Builds a failure's text from left to right, place, cause, then byte offset, where a negative
 * frame, object or offset counts as unknown and adds nothing.
 */
#include "error_cause.h"

std::string ErrorCauseText(const zam_error_info& info, const std::string& detail)
{
    std::string text;
    if (info.frame >= 0)
        text += "frame " + std::to_string(info.frame) + ": ";
    if (info.object >= 0)
        text += "object " + std::to_string(info.object) + ": ";
    text += detail.empty() ? zam_error_text(info.error) : detail;
    if (info.offset >= 0)
        text += " (byte " + std::to_string(info.offset) + ")";
    return text;
}
