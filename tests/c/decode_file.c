/* A C program over the C interface: decodes every frame of a file with a
 * decoder object in its own storage and prints what it found. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zamdecoder/zamdecoder.h>

/* Gives a block the caller must free, or NULL when the file does not open or memory runs out. */
static unsigned char* read_file(const char* path, size_t* size) {
    FILE* f = fopen(path, "rb");
    if (f == NULL) return NULL;
    /* One block of the largest size taken; bytes of a longer file beyond it are not read. */
    unsigned char* bytes = malloc(ZAM_MAX_FILE_SIZE);
    *size = bytes ? fread(bytes, 1, ZAM_MAX_FILE_SIZE, f) : 0;
    fclose(f);
    return bytes;
}

int main(int argc, char** argv) {
    size_t size = 0;
    unsigned char* file = argc == 2 ? read_file(argv[1], &size) : NULL;
    if (file == NULL) {
        fprintf(stderr, "usage: decode_file FILE\n");
        return 2;
    }
    void* storage = malloc(zam_decoder_size());
    /* Static, which keeps these large buffers off the stack. */
    static uint8_t work1[ZAM_WORK_BUFFER1_SIZE], work2[ZAM_WORK_BUFFER2_SIZE];
    static uint8_t frame[ZAM_FRAME_BUFFER_SIZE];
    zam_decoder* d = zam_decoder_init(storage, zam_decoder_size());
    int frames = 0, width = 0, height = 0, variable = 0, bpp = 0, once = 0, kind = 0;
    int delays[ZAM_DELAYS_CAPACITY];
    /* The checks run left to right, so the header is read only with a decoder object at hand. */
    int ok = d != NULL && zam_read_header(d, file, size, &frames, &width, &height, &variable, delays,
                                          ZAM_DELAYS_CAPACITY, &bpp, &once) == 1;
    if (ok) {
        /* 0 stands for 256, and zam_init needs the real size. */
        if (width == 0) width = 256;
        if (height == 0) height = 256;
        zam_init(d, work1, sizeof work1, work2, sizeof work2, width, height);
        int prepared = 0;
        /* 0 asks for another call. The limit ends the loop on a stream that never finishes, and
           the result then counts as a failure. */
        for (long calls = 0; prepared == 0 && calls < ZAM_PREPARE_CALL_LIMIT; ++calls)
            prepared = zam_prepare(d, file, size);
        ok = prepared == 1;
    }
    unsigned long sum = 0;
    /* ok is part of both loop conditions, so the first frame that fails ends the work and adds
       nothing to the sum. */
    for (int i = 0; ok && i < frames; ++i) {
        /* Cleared each time, so that the sum does not depend on what the previous frame left. */
        memset(frame, 0, sizeof frame);
        ok = zam_decode_frame(d, file, size, frame, sizeof frame, i) != 0;
        for (size_t k = 0; ok && k < zam_frame_buffer_bytes(ZAM_KIND_ZAM_V1, width, height, bpp); ++k)
            sum = sum * 31 + frame[k];
    }
    if (ok) {
        zam_get_palette(d, &kind);
        printf("%s %dx%d %d bpp, %d frames, palette kind %d, checksum %lu\n",
               zam_kind_name(zam_detect(file, size)), width, height, bpp, frames, kind, sum);
    } else {
        fprintf(stderr, "decode_file: %s: %s\n", argv[1], zam_error_text(zam_last_error(d)));
    }
    /* The decoder lives in this block, so its last error is read before the block goes. */
    free(storage);
    free(file);
    return ok ? 0 : 1;
}
