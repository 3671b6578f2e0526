#include "info.h"

#include <cstdio>
#include <vector>

#include "frontend/decode.h"
#include "stream_format.h"

namespace {

const char* InfoImageLevel(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return "Black/White";
    case 2: return "4Gray";
    case 8: return "256Color";
    default: return "";
    }
}

const char* InfoPaletteType(int paletteType)
{
    switch (paletteType) {
    case 0: return "No Palette";
    case 1: return "Include TAV Palette";
    case 2: return "Grayscale Palette";
    default: return "Undefined";
    }
}

const char* InfoCompression(int compression)
{
    switch (compression) {
    case 1: return "RLA";
    case 2: return "MLZ";
    default: return "";
    }
}

template <typename T>
std::string InfoList(const std::vector<T>& values, const char* separator)
{
    std::string list;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            list += separator;
        list += std::to_string(values[i]);
    }
    return list;
}

// The object records of the stream the decoder scanned last, which is the
// document's when it was opened just before.
std::string InfoObjectsJson()
{
    std::string json = "[";
    for (int index = 0; index < 128; ++index) {
        DecodeObject object{};
        if (DecodeGetObject(index, &object) != 1)
            continue;
        if (json.size() > 1)
            json += ", ";
        json += "{\"index\": " + std::to_string(index) + ", \"width\": " + std::to_string(object.width) +
                ", \"height\": " + std::to_string(object.height) +
                ", \"coding\": " + std::to_string(object.coding) +
                ", \"keyColour\": " + std::to_string(object.keyColour) +
                ", \"decoded\": " + (object.decoded ? "true" : "false") + "}";
    }
    return json + "]";
}

}  // namespace

std::string ZamtoolInfoText(const std::string& file, const CZAMMultiViewDoc& document)
{
    std::string text = file + "\n";
    auto line = [&text](const char* label, const std::string& value) {
        text += "  ";
        text += label;
        if (!value.empty()) {
            text.append(16 - std::string_view(label).size(), ' ');
            text += value;
        }
        text += "\n";
    };
    line("Format", std::string(StreamFormatName(document.m_streamFormat)) + " (kind " +
                       std::to_string(StreamFormatKind(document.m_streamFormat)) + ")");
    line("Frame Size", std::to_string(document.m_nWidth) + " x " + std::to_string(document.m_nHeight));
    line("Frame Number", std::to_string(document.m_nFrameCount));
    std::string level = std::to_string(document.m_nBitsPerPixel) + " bpp";
    if (*InfoImageLevel(document.m_nBitsPerPixel))
        level += std::string(" (") + InfoImageLevel(document.m_nBitsPerPixel) + ")";
    line("Image Level", level);
    line("Repeat", document.m_bRepeat ? "ON" : "OFF");
    line("Variable Delay", document.m_nVariableDelay ? "ON" : "OFF");
    line("Header Delays", InfoList(document.m_headerDelays, " "));
    line("Frame Delays", InfoList(document.m_delays, " "));
    line("Palette Type", std::to_string(document.m_nPaletteType) + " (" +
                             InfoPaletteType(document.m_nPaletteType) + ")");
    line("Compression", InfoCompression(document.m_nCompression));
    return text;
}

std::string ZamtoolJsonString(const std::string& text)
{
    std::string json = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\b': json += "\\b"; break;
        case '\f': json += "\\f"; break;
        case '\n': json += "\\n"; break;
        case '\r': json += "\\r"; break;
        case '\t': json += "\\t"; break;
        default:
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

std::string ZamtoolInfoJson(const std::string& file, const CZAMMultiViewDoc& document)
{
    std::string json = "{";
    auto field = [&json](const char* name, const std::string& value) {
        if (json.size() > 1)
            json += ", ";
        json += "\"";
        json += name;
        json += "\": ";
        json += value;
    };
    field("file", ZamtoolJsonString(file));
    field("format", ZamtoolJsonString(StreamFormatName(document.m_streamFormat)));
    field("kind", std::to_string(StreamFormatKind(document.m_streamFormat)));
    field("frameCount", std::to_string(document.m_nFrameCount));
    field("width", std::to_string(document.m_nWidth));
    field("height", std::to_string(document.m_nHeight));
    field("variableDelay", std::to_string(document.m_nVariableDelay));
    field("delays", "[" + InfoList(document.m_headerDelays, ", ") + "]");
    field("frameDelays", "[" + InfoList(document.m_delays, ", ") + "]");
    field("bitsPerPixel", std::to_string(document.m_nBitsPerPixel));
    field("playOnce", std::to_string(document.m_nPlayOnce));
    field("paletteKind", std::to_string(document.m_nPaletteType));
    field("compression", ZamtoolJsonString(InfoCompression(document.m_nCompression)));
    if (document.m_streamFormat == StreamFormat::Tav)
        field("objects", InfoObjectsJson());
    return json + "}";
}
