/*
 * Describes an animation as indented text lines or as one JSON object. Both builders read the same
 * AnimationCore and return a string, leaving the printing to the caller; small helpers turn
 * numeric codes into names. Neither needs a file that decoded completely: when Status is not
 * ZAM_OK an error entry is added at the end, and the JSON form leaves out the header's fields if
 * the header was not read.
 */
#include "info.h"

#include <cstdio>
#include <vector>

#include "json_text.h"
#include "open_file.h"

namespace {

// For an empty result ZamtoolInfoText leaves out the brackets after the bpp figure.
const char* InfoImageLevel(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return "Black/White";
    case 2: return "4Gray";
    case 8: return "256Color";
    default: return "";
    }
}

// Takes the same PaletteKind number as InfoPaletteKindName but gives the wording of the text form;
// a value without a case becomes "Undefined" here and an empty string there.
const char* InfoPaletteType(int paletteType)
{
    switch (paletteType) {
    case 0: return "No Palette";
    case 1: return "Include TAV Palette";
    case 2: return "Grayscale Palette";
    default: return "Undefined";
    }
}

// For other values the text form shows the label alone and the JSON form an empty string.
const char* InfoCompression(int compression)
{
    switch (compression) {
    case 1: return "RLA";
    case 2: return "MLZ";
    default: return "";
    }
}

// The separator goes between values only, so 3 and 5 with ", " give "3, 5". No values give an
// empty string, which the brackets added for JSON turn into a valid [].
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

// A coding without a case gets an empty name; the JSON carries its number as well.
const char* InfoCodingName(int coding)
{
    switch (coding) {
    case 0: return "range";
    case 1: return "deflate";
    case 16: return "png";
    default: return "";
    }
}

const char* InfoPaletteKindName(int paletteKind)
{
    switch (paletteKind) {
    case ZAM_PALETTE_NONE: return "none";
    case ZAM_PALETTE_STREAM: return "stream";
    case ZAM_PALETTE_GREY_RAMP: return "greyRamp";
    case ZAM_PALETTE_NOT_TAKEN: return "notTaken";
    default: return "";
    }
}

// The object records the scan found.
std::string InfoObjectsJson(const AnimationCore& animation)
{
    std::string json = "[";
    for (int index = 0; index < ZAM_MAX_OBJECTS; ++index) {
        zam_object object{};
        // Slots without a record are left out, so the index values can have gaps, as in 0 then 3.
        if (animation.ObjectOf(index, &object) != 1)
            continue;
        // Tests for text after the opening bracket, not for index 0, because slot 0 may have been
        // skipped.
        if (json.size() > 1)
            json += ", ";
        json += "{\"index\": " + std::to_string(index) + ", \"width\": " + std::to_string(object.width) +
                ", \"height\": " + std::to_string(object.height) +
                ", \"coding\": " + std::to_string(object.coding) +
                ", \"codingName\": " + zamexport::ExportJsonString(InfoCodingName(object.coding)) +
                ", \"keyColour\": " + std::to_string(object.keyColour) +
                ", \"decoded\": " + zamexport::ExportJsonBool(object.decoded) + "}";
    }
    return json + "]";
}

// The delays the decoded frames play for.
std::vector<int> InfoFrameDelays(const AnimationCore& animation)
{
    std::vector<int> delays;
    // The list can be shorter than FrameCount when decoding stops early.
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
            // Pads the label to 16 characters, so "Repeat" gets 10 spaces. A label must not be
            // longer than that, since the subtraction is unsigned. An empty value adds no trailing
            // spaces.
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

std::string ZamtoolInfoJson(const std::string& file, const AnimationCore& animation)
{
    std::string json = "{";
    auto field = [&json](const char* name, const std::string& value) {
        // A length above 1 means a field already follows the opening brace, so a comma is due. The
        // value is added as it stands and must already be JSON.
        if (json.size() > 1)
            json += ", ";
        json += "\"";
        json += name;
        json += "\": ";
        json += value;
    };
    field("file", zamexport::ExportJsonString(file));
    // JSON text is Unicode, so a name that is not UTF-8 is given a second time from its bytes.
    if (!zamexport::ExportIsUtf8(file))
        field("fileBytes", zamexport::ExportJsonBytes(file));
    field("headerRead", zamexport::ExportJsonBool(animation.HeaderRead()));
    if (animation.HeaderRead()) {
        field("format", zamexport::ExportJsonString(zam_kind_name(animation.Kind())));
        field("kind", std::to_string(animation.Kind()));
        field("kindName", zamexport::ExportJsonString(zam_kind_name(animation.Kind())));
        field("frameCount", std::to_string(animation.FrameCount()));
        field("width", std::to_string(animation.Width()));
        field("height", std::to_string(animation.Height()));
        field("variableDelay", zamexport::ExportJsonBool(animation.VariableDelay()));
        field("delays", "[" + InfoList(animation.HeaderDelays(), ", ") + "]");
        field("frameDelays", "[" + InfoList(InfoFrameDelays(animation), ", ") + "]");
        std::vector<int> durations;
        // One tick counts as 100 ms, so a delay of 3 becomes 300.
        for (int i = 0; i < animation.DecodedFrames(); ++i)
            durations.push_back(animation.DelayTicks(i) * 100);
        field("durationsMs", "[" + InfoList(durations, ", ") + "]");
        field("bitsPerPixel", std::to_string(animation.BitsPerPixel()));
        field("playOnce", zamexport::ExportJsonBool(animation.PlayOnce()));
        field("loop", zamexport::ExportJsonBool(animation.Loops()));
        field("paletteKind", std::to_string(animation.PaletteKind()));
        field("paletteKindName", zamexport::ExportJsonString(InfoPaletteKindName(animation.PaletteKind())));
        field("compression", zamexport::ExportJsonString(InfoCompression(animation.Compression())));
        // The field is absent for other kinds and for a TAV whose palette was not read, while an
        // empty array means that no object record was found.
        if (animation.Kind() == ZAM_KIND_TAV && animation.PaletteRead())
            field("objects", InfoObjectsJson(animation));
    }
    if (animation.Status() != ZAM_OK)
        field("error", "{\"message\": " + zamexport::ExportJsonString(AnimationMessageText(animation.Message())) +
                           ", \"cause\": " + zamexport::ExportJsonString(animation.Cause()) + "}");
    return json + "}";
}
