/* Prints the properties of a ZAM file or TAV stream and writes its first
 * frame as a PPM image, through the library's C interface.
 *   zaminfo FILE OUT.ppm */
#include <stdio.h>

#include <zamdecoder/zamanimation.h>

/* Needs an animation whose status is ZAM_OK. Returns 1 on success and 0 when the file cannot be
   opened or closed properly. */
static int write_ppm(const char* path, const zam_animation* animation)
{
    const int width = zam_animation_width(animation);
    const int height = zam_animation_height(animation);
    const uint8_t* palette = zam_animation_palette(animation); /* red, green, blue */
    const uint8_t* frame = zam_animation_frame(animation, 0);  /* one index a pixel */
    FILE* out = fopen(path, "wb");
    if (!out)
        return 0;
    fprintf(out, "P6\n%d %d\n255\n", width, height);
    /* The cast makes the product a long before multiplying. Each index picks three palette bytes:
       index 5 starts at byte 15. */
    for (long i = 0; i < (long)width * height; ++i)
        fwrite(palette + 3 * frame[i], 1, 3, out);
    /* Buffered output is flushed here, so a full disk may show only now. */
    return fclose(out) == 0;
}

/* Exit status 2 means wrong usage, 1 a failed open or write, and 0 success. */
int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s FILE OUT.ppm\n", argv[0]);
        return 2;
    }
    zam_animation* animation = zam_animation_open_file(argv[1], NULL);
    /* Null means that not even the object could be made. Other failures return an object that
       carries the message and cause, and it must still be freed. */
    if (!animation) {
        fprintf(stderr, "%s: out of memory\n", argv[1]);
        return 1;
    }
    if (zam_animation_status(animation) != ZAM_OK) {
        fprintf(stderr, "%s: %s: %s\n", argv[1], zam_animation_message(animation),
                zam_animation_cause(animation));
        zam_animation_free(animation);
        return 1;
    }

    const int frames = zam_animation_frame_count(animation);
    printf("%s: %s, %dx%d, %d bits per pixel, %d frames, %s\n", argv[1],
           zam_kind_name(zam_animation_kind(animation)), zam_animation_width(animation),
           zam_animation_height(animation), zam_animation_bits_per_pixel(animation), frames,
           zam_animation_loop(animation) ? "loops" : "plays once");
    printf("durations (ms):");
    for (int i = 0; i < frames; ++i)
        printf(" %d", zam_animation_duration_ms(animation, i));
    printf("\n");

    /* Must come before the free, since write_ppm reads the palette and frame through pointers got
       from the animation. */
    const int written = write_ppm(argv[2], animation);
    if (!written)
        fprintf(stderr, "%s: cannot be written\n", argv[2]);
    zam_animation_free(animation);
    return written ? 0 : 1;
}
