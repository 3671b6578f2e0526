// The one table of the causes' texts.
#include <zamdecoder/zamdecoder.h>

namespace {

// Turns an error code into a fixed English text for the C interface. A constant table pairs codes
// with string literals, and zam_error_text searches it from the top, answering with a general text
// when no row has the code. Nothing is written or allocated, so calls do not affect one another
// and the answers outlive any decoder object.
struct ErrorText {
    // The key of the row, compared for equality and not used as an array index. Codes may
    // therefore have gaps and rows may stand in a different order from the constants. Should two
    // rows carry the same code, the earlier one would win and the later text would never be seen.
    int error;
    // Points at a string literal, which has static storage: the pointer stays valid for the whole
    // run of the program, and callers must neither free it nor write through it.
    const char* text;
};

// The PNG-style decoder's causes keep the texts of its diagnostic lines.
constexpr ErrorText kErrorTexts[] = {
    {ZAM_OK, "no error"},
    {ZAM_ERROR_ARGUMENT, "invalid argument"},
    {ZAM_ERROR_CALL_ORDER, "operation called out of order"},
    {ZAM_ERROR_TRUNCATED, "file ends before the data it declares"},
    {ZAM_ERROR_FRAME_BUFFER_SMALL, "frame does not fit the frame buffer"},
    {ZAM_ERROR_WORK_BUFFER_SMALL, "work buffer too small for the stream"},
    {ZAM_ERROR_FRAME_INDEX, "no such frame"},
    {ZAM_ERROR_FILE_TOO_LARGE, "file larger than any stream of the formats"},
    {ZAM_ERROR_UNKNOWN_FORMAT, "not a ZAM or TAV stream"},
    {ZAM_ERROR_VERSION, "unknown ZAM version"},
    {ZAM_ERROR_DEPTH, "unsupported bits per pixel"},
    {ZAM_ERROR_FRAME_SIZE, "invalid frame size"},
    {ZAM_ERROR_FRAME_COUNT, "invalid frame count"},
    {ZAM_ERROR_HEADER, "invalid header"},
    {ZAM_ERROR_IMAGE_COUNT, "too many images"},
    {ZAM_ERROR_IMAGE_TABLE, "invalid image table"},
    {ZAM_ERROR_IMAGE_SIZE, "image larger than the format allows"},
    {ZAM_ERROR_RUN_CODE, "invalid run code"},
    {ZAM_ERROR_BLOCK, "block overruns its image"},
    {ZAM_ERROR_IMAGE_REFERENCE, "reference to no earlier image"},
    {ZAM_ERROR_IMAGE_CODER, "invalid coded image data"},
    {ZAM_ERROR_IMAGE_CACHE_FULL, "image cache full"},
    {ZAM_ERROR_FRAME_LIST, "invalid frame list"},
    {ZAM_ERROR_PLACEMENT, "invalid image placement"},
    {ZAM_ERROR_PATCH, "patch outside its image"},
    {ZAM_ERROR_STREAM_HEADER, "invalid stream header"},
    {ZAM_ERROR_CHUNK, "invalid chunk"},
    {ZAM_ERROR_HEADER_RECORD, "invalid header record"},
    {ZAM_ERROR_HEADER_MISMATCH, "header chunks disagree"},
    {ZAM_ERROR_PALETTE_RECORD, "invalid palette record"},
    {ZAM_ERROR_OBJECT_RECORD, "invalid object record"},
    {ZAM_ERROR_OBJECT_INDEX, "object index out of range"},
    {ZAM_ERROR_OBJECT_STORAGE, "objects do not fit work buffer 1"},
    {ZAM_ERROR_OBJECT_CODING, "unknown object coding"},
    {ZAM_ERROR_FRAME_CHUNKS, "too many frame chunks"},
    {ZAM_ERROR_NO_HEADER, "stream has no header chunk"},
    {ZAM_ERROR_NO_END, "stream ends without its end chunk"},
    {ZAM_ERROR_RANGE_DATA, "range-coded data ends before the image"},
    {ZAM_ERROR_RANGE_MODEL, "range coder model does not fit work buffer 2"},
    {ZAM_ERROR_ZLIB_METHOD, "zlib header: compression method not deflate"},
    {ZAM_ERROR_ZLIB_CHECK, "zlib header: check bits wrong"},
    {ZAM_ERROR_ZLIB_WINDOW, "zlib header: window larger than 32 KiB"},
    {ZAM_ERROR_ZLIB_DICTIONARY, "zlib header: preset dictionary"},
    {ZAM_ERROR_BLOCK_TYPE, "invalid deflate block type"},
    {ZAM_ERROR_STORED_LENGTH, "stored block length check fails"},
    {ZAM_ERROR_CODE_LENGTHS, "invalid Huffman code lengths"},
    {ZAM_ERROR_LITERAL, "invalid Huffman literal value"},
    {ZAM_ERROR_DISTANCE_SYMBOL, "invalid Huffman distance value"},
    {ZAM_ERROR_DISTANCE_TOO_FAR, "Huffman distance too far back"},
    {ZAM_ERROR_OUTPUT_FULL, "more data than the image holds"},
    {ZAM_ERROR_ADLER, "Adler-32 check fails"},
    {ZAM_ERROR_NO_SHARED_CODES, "dynamic block before any code tables chunk"},
    {ZAM_ERROR_CODE_STORAGE, "code tables do not fit"},
    {ZAM_ERROR_DEFLATE_TRUNCATED, "deflate data ends before the image"},
    {ZAM_ERROR_PNG_SIGNATURE, "Invalid PNG signature"},
    {ZAM_ERROR_PNG_DEPTH, "Invalid Image Depth"},
    {ZAM_ERROR_PNG_WIDTH, "IMAGE WIDTH > MAX WIDTH"},
    {ZAM_ERROR_PNG_HEIGHT, "IMAGE HEIGHT > MAX HEIGHT"},
    {ZAM_ERROR_PNG_INTERLACED, "Interlaced Images Not Supported"},
    {ZAM_ERROR_PNG_COMPRESSION, "Invalid Compression Method"},
    {ZAM_ERROR_PNG_FILTER_METHOD, "Invalid Filter Method"},
    {ZAM_ERROR_PNG_COLOUR_TYPE, "Invalid Color Type"},
    {ZAM_ERROR_PNG_SIZE, "Invalid Image Size"},
    {ZAM_ERROR_PNG_PALETTE, "invalid PLTE chunk"},
    {ZAM_ERROR_PNG_TRANSPARENCY, "invalid tRNS chunk"},
    {ZAM_ERROR_PNG_BACKGROUND, "invalid bKGD chunk"},
    {ZAM_ERROR_PNG_CRC, "Invalid CRC"},
    {ZAM_ERROR_PNG_BYTE_COUNT, "PNG file byte count exceeds file size"},
    {ZAM_ERROR_PNG_CHUNK, "invalid PNG chunk order"},
    {ZAM_ERROR_PNG_FILTER, "invalid row filter"},
    {ZAM_ERROR_PNG_DATA, "Error in Processing Image Data"},
    {ZAM_ERROR_FRAME_CHUNK, "invalid frame chunk"},
    {ZAM_ERROR_FRAME_COMMAND, "unknown drawing command"},
    {ZAM_ERROR_COMMAND_TRUNCATED, "drawing command passes the end of its chunk"},
    {ZAM_ERROR_PLACE_OBJECT, "placement of an object not decoded"},
    {ZAM_ERROR_VECTOR, "invalid vector command"},
    {ZAM_ERROR_FILE_OPEN, "cannot open or read the file"},
    {ZAM_ERROR_NO_MEMORY, "out of memory"},
    {ZAM_ERROR_CANCELLED, "cancelled"},
    {ZAM_ERROR_INTERNAL, "internal error"},
};

}  // namespace

// C linkage keeps the name unmangled, so C programs can link to it. The result is never null as
// long as each row has a text, which lets callers print it without a test. It depends on the code
// alone, so details such as a file offset have to come from the error record.
extern "C" const char* zam_error_text(int error) {
    // A linear search is enough for a table of this size. ZAM_OK is the first row, so it is
    // answered with "no error" after one comparison, while ZAM_ERROR_INTERNAL, the last row, is
    // found only after the others have been passed.
    for (const ErrorText& entry : kErrorTexts)
        if (entry.error == error) return entry.text;
    // Reached when no row has the code, for example a number that is none of the constants. A
    // constant added to the interface also ends here until it gets a row in the table.
    return "unknown error";
}
