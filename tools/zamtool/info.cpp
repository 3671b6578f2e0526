#include "info.h"

#include <cstdio>
#include <vector>

#include "open_file.h"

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

// The object records the scan found.
std::string InfoObjectsJson(const AnimationCore& animation)
{
    std::string json = "[";
    for (int index = 0; index < ZAM_MAX_OBJECTS; ++index) {
        zam_object object{};
        if (animation.ObjectOf(index, &object) != 1)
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

// The delays the decoded frames play for.
std::vector<int> InfoFrameDelays(const AnimationCore& animation)
{
    std::vector<int> delays;
    for (int i = 0; i < animation.DecodedFrames(); ++i)
        delays.push_back(animation.DelayTicks(i));
    return delays;
}

}  // namespace

std::string ZamtoolInfoText(const std::string& file, const AnimationCore& animation)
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
    line("Format", std::string(zam_kind_name(animation.Kind())) + " (kind " +
                       std::to_string(animation.Kind()) + ")");
    line("Frame Size", std::to_string(animation.Width()) + " x " + std::to_string(animation.Height()));
    line("Frame Number", std::to_string(animation.FrameCount()));
    std::string level = std::to_string(animation.BitsPerPixel()) + " bpp";
    if (*InfoImageLevel(animation.BitsPerPixel()))
        level += std::string(" (") + InfoImageLevel(animation.BitsPerPixel()) + ")";
    line("Image Level", level);
    line("Repeat", animation.Loops() ? "ON" : "OFF");
    line("Variable Delay", animation.VariableDelay() ? "ON" : "OFF");
    line("Header Delays", InfoList(animation.HeaderDelays(), " "));
    line("Frame Delays", InfoList(InfoFrameDelays(animation), " "));
    line("Palette Type", std::to_string(animation.PaletteKind()) + " (" +
                             InfoPaletteType(animation.PaletteKind()) + ")");
    line("Compression", InfoCompression(animation.Compression()));
    if (animation.Status() != ZAM_OK)
        line("Error", ZamtoolFailureText(animation));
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

std::string ZamtoolInfoJson(const std::string& file, const AnimationCore& animation)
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
    field("format", ZamtoolJsonString(zam_kind_name(animation.Kind())));
    field("kind", std::to_string(animation.Kind()));
    field("frameCount", std::to_string(animation.FrameCount()));
    field("width", std::to_string(animation.Width()));
    field("height", std::to_string(animation.Height()));
    field("variableDelay", std::to_string(animation.VariableDelay()));
    field("delays", "[" + InfoList(animation.HeaderDelays(), ", ") + "]");
    field("frameDelays", "[" + InfoList(InfoFrameDelays(animation), ", ") + "]");
    field("bitsPerPixel", std::to_string(animation.BitsPerPixel()));
    field("playOnce", std::to_string(animation.PlayOnce()));
    field("paletteKind", std::to_string(animation.PaletteKind()));
    field("compression", ZamtoolJsonString(InfoCompression(animation.Compression())));
    if (animation.Kind() == ZAM_KIND_TAV && animation.PaletteRead())
        field("objects", InfoObjectsJson(animation));
    if (animation.Status() != ZAM_OK)
        field("error", "{\"message\": " + ZamtoolJsonString(AnimationMessageText(animation.Message())) +
                           ", \"cause\": " + ZamtoolJsonString(animation.Cause()) + "}");
    return json + "}";
}
