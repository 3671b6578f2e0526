/*
 * Builds streams byte by byte: free functions turn fields into records, commands and object data,
 * and TavWriter appends them to one growing buffer as chunks. Chunks appear in the order of the
 * calls, and nothing checks that order or the field values, so tests can also build malformed
 * streams. The length in the stream header stays 0 in the buffer and is filled in only in the copy
 * that Bytes returns.
 */
#include "tav_writer.h"

#include <png.h>

#include <algorithm>
#include <stdexcept>

#include "tav_deflate_writer.h"
#include "tav_range_encoder.h"

namespace zamtest {

namespace {

// High byte first. Only the low 16 bits are kept, so 0x12345 is stored as 0x23 0x45.
void TavPut16(TavBytes& out, int value) {
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// The io pointer is the TavBytes that TavPngWrite registered with png_set_write_fn.
void TavPngAppend(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<TavBytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A vector has nothing to flush, but with a null callback libpng would fall back on its own flush,
// which expects a FILE.
void TavPngFlush(png_structp) {}

// libpng requires that an error handler does not return; this one jumps to the setjmp in
// TavPngWrite and drops the message.
void TavPngOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Kept free of objects with destructors: libpng leaves it by longjmp.
bool TavPngWrite(TavBytes* out, int width, int height, const png_color* palette, int colours,
                 png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, TavPngOnError, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // Must be armed before the first call that can fail. Every later libpng error lands here, and
    // png and info are not changed after setjmp, so both can still be released.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, TavPngAppend, TavPngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before png_write_info, which writes the chunks that precede the
    // image data.
    if (palette) png_set_PLTE(png, info, palette, colours);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// The length is a single byte, so a payload can have at most 255 bytes to be described correctly.
TavBytes TavRecord(int tag, const TavBytes& payload) {
    TavBytes out{static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(payload.size())};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// len must be at least 3 for the fixed fields. Bytes without a field stay 0, and a record of 5
// bytes or fewer has no play mode. The default of 10 gives 12 bytes with tag and length.
TavBytes TavImageRecord(int width, int height, int depth, int playMode, int len) {
    TavBytes payload(static_cast<std::size_t>(len), 0);
    payload[0] = static_cast<std::uint8_t>(width);
    payload[1] = static_cast<std::uint8_t>(height);
    payload[2] = static_cast<std::uint8_t>(depth);
    if (len > 5) payload[5] = static_cast<std::uint8_t>(playMode);
    return TavRecord(1, payload);
}

// The length byte covers just the two bytes after it, the second holding the kind in bits 5 and 6
// (kind 3 gives 0x60). The count and the colour data follow outside that length, as 768 bytes
// would not fit it, so TavRecord is not used.
TavBytes TavPaletteRecord(int kind, const TavBytes& data) {
    TavBytes out{2, 2, 0, static_cast<std::uint8_t>((kind & 3) << 5)};
    if (kind == 1 || kind == 3) {
        TavPut16(out, static_cast<int>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

TavBytes TavFramesRecord(int frameCount) {
    return TavRecord(3, {static_cast<std::uint8_t>(frameCount), 0, 0});
}

// The first payload byte counts entries, not bytes: 6 bytes give 3.
TavBytes TavEntryTableRecord(const TavBytes& entries) {
    TavBytes payload{static_cast<std::uint8_t>(entries.size() / 2)};
    payload.insert(payload.end(), entries.begin(), entries.end());
    return TavRecord(9, payload);
}

// The one-byte record length has room for 126 delays in the list: 2 + 2 x 126 = 254.
TavBytes TavDelaysRecord(int common, const std::vector<int>& perFrame) {
    TavBytes payload;
    TavPut16(payload, common);
    for (int delay : perFrame) TavPut16(payload, delay);
    return TavRecord(10, payload);
}

TavBytes TavJoin(std::initializer_list<TavBytes> parts) {
    TavBytes out;
    for (const TavBytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Index and flag share the first byte: index 3 with the flag set gives 0x83. The padding zeros
// become part of the chunk's payload and so lengthen the chunk.
TavBytes TavObjectRecordBytes(const TavObjectFields& fields) {
    TavBytes out{static_cast<std::uint8_t>((fields.index & 0x7F) | (fields.flag ? 0x80 : 0)),
                 static_cast<std::uint8_t>(fields.width), static_cast<std::uint8_t>(fields.height),
                 static_cast<std::uint8_t>(fields.coding), static_cast<std::uint8_t>(fields.keyColour)};
    TavPut16(out, fields.codedSize);
    out.insert(out.end(), static_cast<std::size_t>(fields.padding), 0);
    return out;
}

// The image is rowBytes samples wide, whatever the object's depth, so packed rows pass through as
// plain bytes. Empty object bytes give height 0, which libpng rejects, and that ends in the
// runtime_error below.
TavBytes TavPngObjectData(const TavBytes& objectBytes, int rowBytes, const TavBytes& palette) {
    if (rowBytes <= 0 || objectBytes.size() % static_cast<std::size_t>(rowBytes) != 0)
        throw std::invalid_argument("object bytes are not whole rows");
    const int height = static_cast<int>(objectBytes.size()) / rowBytes;
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    TavBytes copy = objectBytes;  // libpng takes non-const rows
    // The row pointers point into copy, which must stay alive and unresized until the write is
    // done.
    for (int y = 0; y < height; ++y) rows[y] = copy.data() + static_cast<std::size_t>(y) * rowBytes;
    std::vector<png_color> colours;
    // Takes whole triples only, up to 256 colours: 8 palette bytes give 2 colours and the last 2
    // bytes are ignored. No colours at all means a greyscale image.
    for (std::size_t i = 0; i + 2 < palette.size() && colours.size() < 256; i += 3)
        colours.push_back(png_color{palette[i], palette[i + 1], palette[i + 2]});
    TavBytes out;
    // A libpng failure comes back as false and becomes an exception only here, outside the
    // function that longjmp leaves.
    if (!TavPngWrite(&out, rowBytes, height, colours.empty() ? nullptr : colours.data(),
                     static_cast<int>(colours.size()), rows.data()))
        throw std::runtime_error("libpng could not write the object");
    return out;
}

namespace {

// Keeps the low 8 bits, so -1 becomes 255.
std::uint8_t TavByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

TavBytes TavCommand(int code, const TavBytes& payload) {
    TavBytes out{TavByte(code), TavByte(static_cast<int>(payload.size()))};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Five fixed bytes, then the optional ones in a fixed order: scales, angle, clip edges, alpha. The
// flags and scale modes tell a reader which are there, so both must follow the same conditions. A
// doubled background with both scale modes 2 and mode 0 has 0xA0 as its third byte and 7 payload
// bytes.
TavBytes TavPlaceCommand(const TavPlaceFields& f) {
    const bool rotated = f.angle >= 0, translucent = f.alpha >= 0;
    const int flags = (f.x < 0 ? 0x80 : 0) | (f.y < 0 ? 0x40 : 0) | (f.mirrorHorizontal ? 0x20 : 0) |
                      (f.flipVertical ? 0x10 : 0) | (f.spareFlag ? 0x08 : 0) | (translucent ? 0x04 : 0) |
                      (f.clipped ? 0x02 : 0) | (rotated ? 0x01 : 0);
    TavBytes payload{TavByte(f.object), TavByte(flags),
                     TavByte(((f.scaleModeX & 3) << 6) | ((f.scaleModeY & 3) << 4) | (f.mode & 15)),
                     TavByte(f.x < 0 ? -f.x : f.x), TavByte(f.y < 0 ? -f.y : f.y)};
    if (f.scaleModeX != 0) payload.push_back(TavByte(f.scaleX));
    if (f.scaleModeY != 0) payload.push_back(TavByte(f.scaleY));
    if (rotated) payload.push_back(TavByte(f.angle));
    if (f.clipped)
        for (int edge : {f.clipLeft, f.clipRight, f.clipTop, f.clipBottom}) payload.push_back(TavByte(edge));
    if (translucent) payload.push_back(TavByte(f.alpha));
    TavBytes out = TavCommand(0, payload);
    // Replaces the length byte alone; the payload keeps its real size, so a test can make the two
    // disagree.
    if (f.length >= 0) out[1] = TavByte(f.length);
    return out;
}

// The payload is always 8 bytes, the last of them a fixed 0.
TavBytes TavLineCommand(int x0, int y0, int x1, int y1, int colour, int penWidth, int roundCaps) {
    return TavCommand(1, {TavByte(x0), TavByte(y0), TavByte(x1), TavByte(y1), TavByte(colour),
                          TavByte(penWidth), TavByte(roundCaps), 0});
}

TavBytes TavEllipseCommand(int centreX, int centreY, int radiusX, int radiusY, int startAngle,
                           int endAngle, int outlineColour, int fillColour, int penWidth,
                           int outlineOnly) {
    return TavCommand(2, {TavByte(centreX), TavByte(centreY), TavByte(radiusX), TavByte(radiusY),
                          TavByte(startAngle), TavByte(endAngle), TavByte(outlineColour),
                          TavByte(fillColour), TavByte(penWidth), TavByte(outlineOnly)});
}

TavBytes TavRectangleCommand(int x0, int y0, int x1, int y1, int outlineColour, int fillColour,
                             int penWidth, int outlineOnly) {
    return TavCommand(3, {TavByte(x0), TavByte(y0), TavByte(x1), TavByte(y1), TavByte(outlineColour),
                          TavByte(fillColour), TavByte(penWidth), TavByte(outlineOnly)});
}

// All x values come first, then all y values, and the fill colour and outline choice follow the
// coordinates. With 5 other bytes, the length byte covers up to 125 points: 5 + 250 = 255.
TavBytes TavPolygonCommand(const TavBytes& xs, const TavBytes& ys, int outlineColour, int penWidth,
                           int fillColour, int outlineOnly) {
    if (xs.size() != ys.size()) throw std::invalid_argument("polygon coordinates differ in count");
    TavBytes payload{TavByte(static_cast<int>(xs.size())), TavByte(outlineColour), TavByte(penWidth)};
    payload.insert(payload.end(), xs.begin(), xs.end());
    payload.insert(payload.end(), ys.begin(), ys.end());
    payload.push_back(TavByte(fillColour));
    payload.push_back(TavByte(outlineOnly));
    return TavCommand(4, payload);
}

// Laid out like the polygon but without the two trailing bytes, so up to 126 points fit the length
// byte.
TavBytes TavPolylineCommand(const TavBytes& xs, const TavBytes& ys, int colour, int penWidth) {
    if (xs.size() != ys.size()) throw std::invalid_argument("polyline coordinates differ in count");
    TavBytes payload{TavByte(static_cast<int>(xs.size())), TavByte(colour), TavByte(penWidth)};
    payload.insert(payload.end(), xs.begin(), xs.end());
    payload.insert(payload.end(), ys.begin(), ys.end());
    return TavCommand(5, payload);
}

TavBytes TavHalfPlaneCommand(int x0, int y0, int x1, int y1, int colour) {
    return TavCommand(17, {TavByte(x0), TavByte(y0), TavByte(x1), TavByte(y1), TavByte(colour)});
}

TavBytes TavOutsideEllipseCommand(int centreX, int centreY, int radiusX, int radiusY, int colour) {
    return TavCommand(18, {TavByte(centreX), TavByte(centreY), TavByte(radiusX), TavByte(radiusY),
                           TavByte(colour)});
}

TavBytes TavOutsideRectCommand(int x0, int y0, int x1, int y1, int colour) {
    return TavCommand(19, {TavByte(x0), TavByte(y0), TavByte(x1), TavByte(y1), TavByte(colour)});
}

TavBytes TavInvertCommand() { return TavCommand(20, {}); }

// A count of 0 or more is written even when it differs from the number of commands that follow.
TavBytes TavFrameProgram(int background, const std::vector<TavBytes>& commands, int count) {
    TavBytes out{TavByte(background), TavByte(count >= 0 ? count : static_cast<int>(commands.size()))};
    for (const TavBytes& command : commands) out.insert(out.end(), command.begin(), command.end());
    return out;
}

// The last two bytes hold the place of the declared length, which Bytes fills in.
TavWriter::TavWriter(int version) : m_bytes{'T', 'A', 'V', 0, static_cast<std::uint8_t>(version), 0, 0} {}

// A negative length brings back the automatic one.
TavWriter& TavWriter::DeclaredLength(int length) {
    m_declaredLength = length;
    return *this;
}

TavWriter& TavWriter::ByteThree(int value) {
    m_bytes[3] = static_cast<std::uint8_t>(value);
    return *this;
}

// The length counts the payload only, not the 3 bytes of type and length before it.
TavWriter& TavWriter::Chunk(int type, const TavBytes& payload) {
    m_bytes.push_back(static_cast<std::uint8_t>(type));
    TavPut16(m_bytes, static_cast<int>(payload.size()));
    m_bytes.insert(m_bytes.end(), payload.begin(), payload.end());
    return *this;
}

TavWriter& TavWriter::Raw(const TavBytes& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

// The chunk's own length covers just N and the extra zeros; the records follow outside it, and N
// is what tells a reader their size. Records of 12, 5 and 4 bytes give N = 21.
TavWriter& TavWriter::Header(const TavBytes& records, int extraPayload) {
    TavBytes payload;
    TavPut16(payload, static_cast<int>(records.size()));
    payload.insert(payload.end(), static_cast<std::size_t>(extraPayload), 0);
    Chunk(7, payload);
    return Raw(records);
}

// The chunk holds only the object record. D and the data come after its end, and codedSize is
// written as given, without being compared with the data.
TavWriter& TavWriter::Object(const TavObjectFields& fields, const TavBytes& data) {
    Chunk(4, TavObjectRecordBytes(fields));
    TavPut16(m_bytes, static_cast<int>(data.size()));
    return Raw(data);
}

// The coding given by the caller is replaced. The pixels are encoded before anything is appended,
// so a std::length_error from the encoder leaves the stream as it was.
TavWriter& TavWriter::RangeObject(const TavObjectFields& fields, const TavBytes& pixels) {
    TavObjectFields coded = fields;
    coded.coding = 0;
    return Object(coded, TavRangeEncode(pixels));
}

TavWriter& TavWriter::DeflateObject(const TavObjectFields& fields, const TavBytes& pixels) {
    const DeflateCode code = DeflateCodeFor(DeflateFindMatches(pixels.data(), pixels.size()), true);
    // The tables chunk goes in before the object, and both must come from the same code, because
    // the shared block is written with it. A Position taken before this call is therefore that of
    // the tables chunk, not of the object.
    Tables(DeflateTablesPayload(code));
    TavObjectFields coded = fields;
    coded.coding = 1;
    return Object(coded, DeflateZlib(pixels.data(), pixels.size(),
                                     {DeflateBlock::Shared, DeflateBlock::Fixed, DeflateBlock::Stored}, &code));
}

TavWriter& TavWriter::PngObject(const TavObjectFields& fields, const TavBytes& pixels, int rowBytes,
                                const TavBytes& palette) {
    const TavBytes png = TavPngObjectData(pixels, rowBytes, palette);
    TavObjectFields coded = fields;
    coded.coding = 16;
    // Unlike the other two codings, this one sets codedSize itself, to the size of the PNG
    // datastream, so it equals D.
    coded.codedSize = static_cast<int>(png.size());
    return Object(coded, png);
}

TavWriter& TavWriter::Frame(const TavBytes& program) { return Chunk(6, program); }

TavWriter& TavWriter::Frame(int background, const std::vector<TavBytes>& commands) {
    return Chunk(6, TavFrameProgram(background, commands));
}

TavWriter& TavWriter::Tables(const TavBytes& payload) { return Chunk(11, payload); }

TavWriter& TavWriter::End() { return Chunk(8, {}); }

// Works on a copy, so chunks can still be added afterwards and the length is worked out anew at
// each call. Without a set length, a stream of 70,000 bytes declares 65,535.
TavBytes TavWriter::Bytes() const {
    TavBytes out = m_bytes;
    const int declared = m_declaredLength >= 0 ? m_declaredLength
                                               : std::min<int>(static_cast<int>(out.size()), 0xFFFF);
    out[5] = static_cast<std::uint8_t>((declared >> 8) & 0xFF);
    out[6] = static_cast<std::uint8_t>(declared & 0xFF);
    return out;
}

}  // namespace zamtest
