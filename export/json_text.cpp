/*
 * Turns arbitrary bytes into JSON text. Utf8Length decides what is well formed for both
 * ExportIsUtf8 and ExportJsonString, so the two agree on which text is malformed. ExportJsonBytes
 * bypasses it and keeps the exact byte values, which the string form loses wherever it substitutes
 * U+FFFD.
 */
#include "json_text.h"

#include <cstdio>

namespace zamexport {

namespace {

// Length of the UTF-8 sequence at text[i], or 0 when none starts there.
std::size_t Utf8Length(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char first = byte(i);
    std::size_t length;
    // The smallest code that needs this length: C0 80 decodes to 0, below 0x80, and is refused as
    // overlong.
    unsigned minimum;
    unsigned code;
    if (first < 0x80)
        return 1;
    if ((first & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, code = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, code = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, code = first & 0x07;
    } else {
        return 0;
    }
    // Must precede the loop, which would otherwise read past the end of a cut-off sequence.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if (code < minimum || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

}  // namespace

bool ExportIsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8Length(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string ExportJsonString(std::string_view text)
{
    std::string json = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8Length(text, i);
        if (length == 0) {
            json += "\xEF\xBF\xBD";  // U+FFFD
            // Skips one byte only, so a valid character right after a bad lead byte survives; a
            // trailing E2 82 yields two replacements.
            ++i;
            continue;
        }
        if (length > 1) {
            json.append(text.substr(i, length));
            i += length;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i++]);
        switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\b': json += "\\b"; break;
        case '\f': json += "\\f"; break;
        case '\n': json += "\\n"; break;
        case '\r': json += "\\r"; break;
        case '\t': json += "\\t"; break;
        default:
            // DEL is escaped along with the control characters; the six characters and terminator
            // fit the buffer.
            if (c < 0x20 || c == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                json += escaped;
            } else {
                json += static_cast<char>(c);
            }
        }
    }
    return json + "\"";
}

std::string ExportJsonBytes(std::string_view text)
{
    std::string json = "[";
    // The unsigned cast makes byte FF print as 255 rather than -1 where char is signed; empty text
    // gives [].
    for (std::size_t i = 0; i < text.size(); ++i)
        json += (i ? ", " : "") + std::to_string(static_cast<unsigned char>(text[i]));
    return json + "]";
}

}  // namespace zamexport
