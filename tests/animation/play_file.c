/* A C program over the animation interface: opens a file as an embedder
 * would and prints what it would play, or the failure and its cause. */
#include <stdio.h>

#include <zamdecoder/zamanimation.h>

/* Exit status: 0 when the file opened, 1 when it failed with a cause, 2 for a wrong call, 3 when
   no animation object was given. */
int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: play_file FILE\n");
        return 2;
    }
    /* A file that fails to open can still give an object, which carries the status, message and
       cause; it is therefore freed on both paths. */
    zam_animation* animation = zam_animation_open_file(argv[1], NULL);
    if (animation == NULL) return 3;
    int status = zam_animation_status(animation);
    if (status != ZAM_OK) {
        fprintf(stderr, "%s: %s: %s\n", argv[1], zam_animation_message(animation),
                zam_animation_cause(animation));
    } else {
        long total = 0;
        unsigned checksum = 0;
        const int width = zam_animation_width(animation), height = zam_animation_height(animation);
        for (int i = 0; i < zam_animation_decoded_frames(animation); ++i) {
            const uint8_t* frame = zam_animation_frame(animation, i);
            /* Each byte is mixed in by its place, so swapped pixels change the sum. Unsigned
               arithmetic wraps without harm. */
            for (long p = 0; p < (long)width * height; ++p) checksum = checksum * 31u + frame[p];
            total += zam_animation_duration_ms(animation, i);
        }
        printf("%s %dx%d %d bpp, %d frames, %ld ms, %s, %d colours, checksum %08x\n",
               zam_kind_name(zam_animation_kind(animation)), width, height,
               zam_animation_bits_per_pixel(animation), zam_animation_decoded_frames(animation),
               total, zam_animation_loop(animation) ? "loops" : "plays once",
               zam_animation_colour_count(animation), checksum);
    }
    /* The texts printed above are read before this; the status is in a local because it is needed
       after it. */
    zam_animation_free(animation);
    return status == ZAM_OK ? 0 : 1;
}
