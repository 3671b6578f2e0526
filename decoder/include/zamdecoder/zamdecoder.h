/* The decoding library's C interface: "ZAM" files (versions 1 and 2) and
 * "TAV" streams, decoded into a caller's frame buffer.
 *
 * All state of one stream lives in a zam_decoder object whose storage the
 * caller provides (zam_decoder_size() bytes, aligned to max_align_t). The
 * library allocates nothing; any number of decoder objects may be used on
 * one thread, interleaved, and on any number of threads (one object is
 * used by one thread at a time).
 *
 * Order of calls for one file, per decoder object:
 *   zam_read_header  recognises the stream and fills the header summary
 *   zam_init         lends the two work buffers and gives the frame size
 *   zam_prepare      until it returns non-zero (a "TAV" stream is scanned
 *                    one resumption per call; allow ZAM_PREPARE_CALL_LIMIT)
 *   zam_get_palette  the stream's palette, when it has one
 *   zam_decode_frame once per frame, in any order
 *
 * Work buffers: the file image and both work buffers must stay valid and
 * unchanged from zam_init until the last zam_decode_frame of the stream.
 *   work buffer 1: ZAM_WORK_BUFFER1_SIZE bytes (the version-2 image cache;
 *                  a "TAV" stream's decoded objects and its two mask planes)
 *   work buffer 2: ZAM_WORK_BUFFER2_SIZE bytes (scratch of every decoder)
 *
 * A decoder object keeps pointers into itself while a stream is open (as
 * zlib's stream state does): do not copy or move its bytes between
 * zam_read_header and the last zam_decode_frame. A C++ wrapper that owns
 * the storage and the work buffers is zamdecoder/zamdecoder.hpp.
 *
 * Frame buffer layout: rows top row first, width * bitsPerPixel / 8 bytes a
 * row without padding, the leftmost pixel in the most significant bits;
 * values are palette indices. "ZAM" streams need width * height *
 * bitsPerPixel / 8 bytes; "TAV" streams need width * height bytes whatever
 * their depth (the composer works in a byte a pixel before packing). A
 * frame buffer of ZAM_FRAME_BUFFER_SIZE bytes serves every stream.
 *
 * Every read is bounded by fileSize; no write passes the frame buffer, a
 * work buffer or the library's own tables, whatever the input says.
 */
#ifndef ZAMDECODER_ZAMDECODER_H
#define ZAMDECODER_ZAMDECODER_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define ZAM_API
#elif defined(__GNUC__)
#define ZAM_API __attribute__((visibility("default")))
#else
#define ZAM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define ZAM_VERSION_MAJOR 1
#define ZAM_VERSION_MINOR 0
#define ZAM_VERSION_PATCH 0

/* Sizes a caller provides. The version-2 image cache fills work buffer 1 up
 * to 64 KiB; work buffer 2 holds the range coder's model (33,280 bytes) and
 * the other decoders' scratch; frames are at most 256 x 256 bytes. */
enum {
    ZAM_WORK_BUFFER1_SIZE = 65536,
    ZAM_WORK_BUFFER2_SIZE = 34000,
    ZAM_FRAME_BUFFER_SIZE = 65536,
    ZAM_DELAYS_CAPACITY = 256,
    ZAM_PALETTE_BYTES = 768,
    ZAM_MAX_OBJECTS = 128
};

/* zam_prepare is called at most this often; a stream still not ready after
 * that is a failure. */
#define ZAM_PREPARE_CALL_LIMIT 1000000L

/* No stream of these formats needs more bytes. A "TAV" stream uses at most
 * 128 object chunks (each a record of up to 65,535 bytes and coded data of
 * up to 65,535 more: 16 MiB in all), 128 frame chunks of up to 65,538 bytes
 * (8 MiB) and its header, tables and end chunks; a "ZAM" file is far smaller.
 * Readers refuse larger files before reading them whole. */
#define ZAM_MAX_FILE_SIZE (32L * 1024 * 1024)

/* Stream kinds (the front end's kind byte). */
enum zam_kind {
    ZAM_KIND_NONE = 0,
    ZAM_KIND_ZAM_V1 = 1,
    ZAM_KIND_ZAM_V2 = 2,
    ZAM_KIND_TAV = 8
};

/* Palette kinds answered by zam_get_palette. */
enum zam_palette_kind {
    ZAM_PALETTE_NONE = 0,      /* no palette: the caller's default for the depth */
    ZAM_PALETTE_STREAM = 1,    /* the stream's own palette is in the table */
    ZAM_PALETTE_GREY_RAMP = 2, /* the stream asked for a grey ramp */
    ZAM_PALETTE_NOT_TAKEN = 3  /* palette data the table did not take */
};

/* The kind a file needs, from its first bytes alone (ZAM_KIND_NONE when
 * neither format): "ZAM" with byte 3 / 8 in 1..20 is version 1, 0, 29 or
 * 30 is version 2; "TAV", a zero byte and version 1 or 2 is a "TAV" stream. */
ZAM_API int zam_detect(const uint8_t* file, size_t fileSize);
/* "zam1", "zam2", "tav", or "" for another kind. */
ZAM_API const char* zam_kind_name(int kind);
/* Bytes a decoded frame of this kind and size needs in the frame buffer. */
ZAM_API size_t zam_frame_buffer_bytes(int kind, int width, int height, int bitsPerPixel);

/* Causes of failure, one enumeration for the whole library. */
enum zam_error {
    ZAM_OK = 0,

    /* calls and bounds */
    ZAM_ERROR_ARGUMENT = 1,          /* a null pointer or a negative size */
    ZAM_ERROR_CALL_ORDER,            /* an operation before the one it needs */
    ZAM_ERROR_TRUNCATED,             /* the file ends before the data it declares */
    ZAM_ERROR_FRAME_BUFFER_SMALL,    /* the frame does not fit the frame buffer */
    ZAM_ERROR_WORK_BUFFER_SMALL,     /* a work buffer is too small for the stream */
    ZAM_ERROR_FRAME_INDEX,           /* no such frame */
    ZAM_ERROR_FILE_TOO_LARGE,        /* larger than any stream of the formats */

    /* headers */
    ZAM_ERROR_UNKNOWN_FORMAT = 20,   /* neither "ZAM" nor "TAV" */
    ZAM_ERROR_VERSION,               /* a "ZAM" version byte no decoder reads */
    ZAM_ERROR_DEPTH,                 /* a depth without a decoder */
    ZAM_ERROR_FRAME_SIZE,            /* a frame size outside the format's bounds */
    ZAM_ERROR_FRAME_COUNT,           /* no frames, or more than the format allows */
    ZAM_ERROR_HEADER,                /* another field of the header is invalid */
    ZAM_ERROR_IMAGE_COUNT,           /* more images than the format allows */

    /* "ZAM" bodies */
    ZAM_ERROR_IMAGE_TABLE = 40,      /* the image table is invalid */
    ZAM_ERROR_IMAGE_SIZE,            /* an image larger than the format allows */
    ZAM_ERROR_RUN_CODE,              /* a version-1 run code that is no code */
    ZAM_ERROR_BLOCK,                 /* a version-1 block that overruns its image */
    ZAM_ERROR_IMAGE_REFERENCE,       /* a reference to no earlier image */
    ZAM_ERROR_IMAGE_CODER,           /* version-2 coded data that decodes to nothing valid */
    ZAM_ERROR_IMAGE_CACHE_FULL,      /* the version-2 image cache is full */
    ZAM_ERROR_FRAME_LIST,            /* a frame list is invalid */
    ZAM_ERROR_PLACEMENT,             /* a placement names no image or lies outside the frame */
    ZAM_ERROR_PATCH,                 /* a version-2 patch that is no rectangle inside its image */

    /* "TAV" stream and records */
    ZAM_ERROR_STREAM_HEADER = 60,    /* the stream header is not "TAV" 0x0001 */
    ZAM_ERROR_CHUNK,                 /* a chunk's length or type is invalid */
    ZAM_ERROR_HEADER_RECORD,         /* a header record is invalid */
    ZAM_ERROR_HEADER_MISMATCH,       /* a later header chunk disagrees with the first */
    ZAM_ERROR_PALETTE_RECORD,        /* a palette record is invalid */
    ZAM_ERROR_OBJECT_RECORD,         /* an object record is invalid */
    ZAM_ERROR_OBJECT_INDEX,          /* an object index past the table */
    ZAM_ERROR_OBJECT_STORAGE,        /* the decoded objects do not fit work buffer 1 */
    ZAM_ERROR_OBJECT_CODING,         /* an object coding no decoder reads */
    ZAM_ERROR_FRAME_CHUNKS,          /* more frame chunks than the index holds */
    ZAM_ERROR_NO_HEADER,             /* a stream without a header chunk */
    ZAM_ERROR_NO_END,                /* a stream that ends without its end chunk */

    /* range-coded objects */
    ZAM_ERROR_RANGE_DATA = 80,       /* the coded data ends before the image */
    ZAM_ERROR_RANGE_MODEL,           /* the adaptive model does not fit work buffer 2 */
    ZAM_ERROR_RANGE_RUNS,            /* the run flags or nibbles do not fit, or run out */
    ZAM_ERROR_RANGE_OUTPUT,          /* more pixels than the object holds */

    /* deflate data (objects of coding 1, tables chunks, PNG image data) */
    ZAM_ERROR_ZLIB_METHOD = 100,     /* zlib header: compression method not 8 */
    ZAM_ERROR_ZLIB_CHECK,            /* zlib header: check bits wrong */
    ZAM_ERROR_ZLIB_WINDOW,           /* zlib header: window above 32 KiB */
    ZAM_ERROR_ZLIB_DICTIONARY,       /* zlib header: a preset dictionary */
    ZAM_ERROR_BLOCK_TYPE,            /* block type 3 */
    ZAM_ERROR_STORED_LENGTH,         /* stored block: NLEN not the complement of LEN */
    ZAM_ERROR_CODE_LENGTHS,          /* invalid Huffman code lengths */
    ZAM_ERROR_LITERAL,               /* an invalid literal/length symbol */
    ZAM_ERROR_DISTANCE_SYMBOL,       /* an invalid distance symbol */
    ZAM_ERROR_DISTANCE_TOO_FAR,      /* a distance before the first byte */
    ZAM_ERROR_OUTPUT_FULL,           /* more data than the image holds */
    ZAM_ERROR_ADLER,                 /* the Adler-32 check does not match */
    ZAM_ERROR_NO_SHARED_CODES,       /* a dynamic block before any tables chunk */
    ZAM_ERROR_CODE_STORAGE,          /* the code tables do not fit */
    ZAM_ERROR_DEFLATE_TRUNCATED,     /* the deflate data ends before the image */

    /* PNG-style objects: the decoder's own diagnostic texts */
    ZAM_ERROR_PNG_SIGNATURE = 140,
    ZAM_ERROR_PNG_DEPTH,             /* "Invalid Image Depth" */
    ZAM_ERROR_PNG_WIDTH,             /* "IMAGE WIDTH > MAX WIDTH" */
    ZAM_ERROR_PNG_HEIGHT,            /* "IMAGE HEIGHT > MAX HEIGHT" */
    ZAM_ERROR_PNG_INTERLACED,        /* "Interlaced Images Not Supported" */
    ZAM_ERROR_PNG_COMPRESSION,       /* "Invalid Compression Method" */
    ZAM_ERROR_PNG_FILTER_METHOD,     /* "Invalid Filter Method " */
    ZAM_ERROR_PNG_COLOUR_TYPE,       /* "Invalid Color Type" */
    ZAM_ERROR_PNG_SIZE,              /* "Invalid Image Size" */
    ZAM_ERROR_PNG_PALETTE,           /* a PLTE chunk the image cannot have */
    ZAM_ERROR_PNG_TRANSPARENCY,      /* a tRNS chunk the image cannot have */
    ZAM_ERROR_PNG_BACKGROUND,        /* a bKGD chunk the image cannot have */
    ZAM_ERROR_PNG_CRC,               /* "Invalid CRC" */
    ZAM_ERROR_PNG_BYTE_COUNT,        /* "PNG file byte count exceeds file size" */
    ZAM_ERROR_PNG_CHUNK,             /* a chunk out of order or missing */
    ZAM_ERROR_PNG_FILTER,            /* a row filter type above 4 */
    ZAM_ERROR_PNG_DATA,              /* "Error in Processing Image Data" */
    ZAM_ERROR_PNG_CHUNK_LENGTH,      /* "Chunk length too large", "Invalid IHDR Chunk Length" */
    ZAM_ERROR_PNG_FINAL_CHECKS,      /* "Error in final processing checks" */

    /* frame programs */
    ZAM_ERROR_FRAME_CHUNK = 180,     /* a frame chunk is invalid */
    ZAM_ERROR_FRAME_COMMAND,         /* an unknown drawing command */
    ZAM_ERROR_COMMAND_TRUNCATED,     /* a command passes the end of its chunk */
    ZAM_ERROR_PLACE_OBJECT,          /* a placement of an object not decoded */
    ZAM_ERROR_VECTOR,                /* an invalid vector command */

    /* the animation's own, around the decoder */
    ZAM_ERROR_FILE_OPEN = 240,       /* the file cannot be opened or read */
    ZAM_ERROR_NO_MEMORY,             /* memory for the frames cannot be had */
    ZAM_ERROR_CANCELLED,             /* the caller cancelled the open */

    ZAM_ERROR_INTERNAL = 250         /* a state the decoder never reaches */
};

/* Operations, for zam_error_info.stage. */
enum zam_stage {
    ZAM_STAGE_NONE = 0,
    ZAM_STAGE_HEADER = 1,  /* zam_read_header */
    ZAM_STAGE_INIT = 2,    /* zam_init */
    ZAM_STAGE_PREPARE = 3, /* zam_prepare: the scan of a "TAV" stream */
    ZAM_STAGE_FRAME = 4    /* zam_decode_frame */
};

/* The last failure of a decoder object, with what is known of where. */
typedef struct zam_error_info {
    int error;      /* enum zam_error; ZAM_OK when the last operation succeeded */
    int stage;      /* enum zam_stage */
    int frame;      /* frame index, or -1 */
    int object;     /* object index, or -1 */
    long long offset; /* byte offset in the file, or -1 */
} zam_error_info;

/* A diagnostic line of the PNG-style object decoder (without line feed). */
typedef void (*zam_diagnostic_fn)(void* context, const char* line);

typedef struct zam_decoder zam_decoder;

/* Bytes of storage a decoder object takes. */
ZAM_API size_t zam_decoder_size(void);
/* Makes a fresh decoder object in the caller's storage; null when storage is
 * null, smaller than zam_decoder_size() or not aligned to max_align_t. The
 * object needs no release: the storage may be reused or freed at any time
 * it is not in a call. */
ZAM_API zam_decoder* zam_decoder_init(void* storage, size_t size);

/* 1 when the stream is recognised and its header read, 0 otherwise
 * (out-values already written stay written; any pointer may be null).
 * delays receives 100 ms ticks: entry 0 always, entries up to frameCount - 1
 * when variableDelay is 1, never past delaysCapacity. */
ZAM_API int zam_read_header(zam_decoder* decoder, const uint8_t* file, size_t fileSize,
                            int* frameCount, int* width, int* height, int* variableDelay,
                            int* delays, int delaysCapacity, int* bitsPerPixel, int* playOnce);
/* Lends the work buffers and gives the frame size (256 where the header gave
 * 0). 1, or 0 for a null decoder. */
ZAM_API int zam_init(zam_decoder* decoder, uint8_t* workBuffer1, int workBuffer1Size,
                     uint8_t* workBuffer2, int workBuffer2Size, int width, int height);
/* 1 ready to decode frames, 0 call again, -1 failure. */
ZAM_API int zam_prepare(zam_decoder* decoder, const uint8_t* file, size_t fileSize);
/* The 768-byte palette table (red, green, blue), or null before any
 * zam_read_header (paletteKind is then left alone). Use it when the kind is
 * ZAM_PALETTE_STREAM. */
ZAM_API const uint8_t* zam_get_palette(zam_decoder* decoder, int* paletteKind);
/* Decodes frame index into frameBuffer. Non-zero on success, 0 on failure,
 * also when the frame does not fit frameBufferSize. */
ZAM_API int zam_decode_frame(zam_decoder* decoder, const uint8_t* file, size_t fileSize,
                             uint8_t* frameBuffer, size_t frameBufferSize, int index);

/* After zam_prepare has returned 1 for a "TAV" stream: the object record of
 * index. decoded is 1 when the scan decoded its image; pixels (then size
 * bytes, width x height x depth / 8, packed as frame rows) lie in work
 * buffer 1. 1 when a record of the stream defined index, 0 otherwise. */
typedef struct zam_object {
    int width;
    int height;
    int coding;    /* 0 range, 1 deflate, 16 PNG-style */
    int keyColour; /* the index drawn as transparent */
    int decoded;
    const uint8_t* pixels;
    int size;
} zam_object;
ZAM_API int zam_get_object(const zam_decoder* decoder, int index, zam_object* object);

/* The cause of the last failure (ZAM_OK after a success). */
ZAM_API int zam_last_error(const zam_decoder* decoder);
/* The same with its detail; returns info->error. */
ZAM_API int zam_last_error_info(const zam_decoder* decoder, zam_error_info* info);
/* A cause's text ("invalid Huffman code lengths"); never null. */
ZAM_API const char* zam_error_text(int error);

/* Where the PNG-style decoder's diagnostic lines go: none by default. */
ZAM_API void zam_set_diagnostics(zam_decoder* decoder, zam_diagnostic_fn callback,
                                 void* context);

#ifdef __cplusplus
}
#endif

#endif
