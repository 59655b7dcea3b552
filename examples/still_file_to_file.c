/*
 * A still frame from file to file, as a host converts one:
 *
 *     still_file_to_file [INPUT.tga OUTPUT.ybr [pal|ntsc]]
 *
 * converts INPUT.tga into OUTPUT.ybr with a progress line, and on failure
 * prints the status and the library's text. Without arguments it first writes
 * a small Targa image, example.tga, converts it into example.ybr, and then
 * converts a file that does not exist to show how a failure reads; exit status
 * 0 when both behave as documented.
 */
#include <stdio.h>
#include <string.h>

#include <nuvUtils.h>

#include "print_last_error.h"

#define WIDTH 96
#define HEIGHT 64

/* The conversion calls this on the converting thread after every row it
 * reads; equal percentages come again, so only each new tenth is shown. */
static int32_t shownTenth = -1;

static void NUVUTILS_CALL OnProgress(int32_t percent) {
    if (percent / 10 != shownTenth) {
        printf("%s %d%%", shownTenth < 0 ? "progress:" : "", (int)percent);
        fflush(stdout);
        shownTenth = percent / 10;
    }
}

/* expectFailure: the conversion is meant to fail, to show the report. */
static UtilStatus Convert(const char *input, const char *output, int32_t videoFormat, int expectFailure) {
    UtilStatus status;
    shownTenth = -1;
    SetProgressCallback(OnProgress);
    status = nuvUtilsTga2Ybr(input, output, videoFormat, 0);
    SetProgressCallback(NULL);
    /* A failing conversion ends without a report of 100. */
    if (shownTenth >= 0) {
        printf("\n");
    }
    if (status != NUVUTILS_OK && expectFailure) {
        PrintExpectedError(input, status);
    } else if (status != NUVUTILS_OK) {
        PrintLastError(input, status);
    } else {
        printf("%s -> %s, %d bytes\n", input, output, (int)nuvUtilsFileLen(output));
    }
    return status;
}

/* A 24-bit Targa image, top row first: a colour ramp. */
static int WriteExampleImage(const char *path) {
    static unsigned char image[18 + WIDTH * HEIGHT * 3];
    int x, y;
    memset(image, 0, 18);
    image[2] = 2; /* uncompressed true colour */
    image[12] = WIDTH;
    image[14] = HEIGHT;
    image[16] = 24;
    image[17] = 0x20; /* top row first */
    for (y = 0; y < HEIGHT; ++y) {
        for (x = 0; x < WIDTH; ++x) {
            unsigned char *pixel = image + 18 + (y * WIDTH + x) * 3; /* blue, green, red */
            pixel[0] = (unsigned char)(y * 4);
            pixel[1] = (unsigned char)(x * 2);
            pixel[2] = (unsigned char)(255 - x * 2);
        }
    }
    return nuvUtilsBuffToFile(path, image, (uint32_t)sizeof image) == NUVUTILS_OK;
}

int main(int argc, char **argv) {
    if (argc == 3 || argc == 4) {
        int32_t format = NUVUTILS_VIDEO_PAL;
        if (argc == 4 && strcmp(argv[3], "ntsc") == 0) {
            format = NUVUTILS_VIDEO_NTSC;
        } else if (argc == 4 && strcmp(argv[3], "pal") != 0) {
            fprintf(stderr, "the format is pal or ntsc, not %s\n", argv[3]);
            return 2;
        }
        return Convert(argv[1], argv[2], format, 0) == NUVUTILS_OK ? 0 : 1;
    }
    if (argc != 1) {
        fprintf(stderr, "usage: %s [INPUT.tga OUTPUT.ybr [pal|ntsc]]\n", argv[0]);
        return 2;
    }
    if (!WriteExampleImage("example.tga")) {
        fprintf(stderr, "cannot write example.tga\n");
        return 1;
    }
    if (Convert("example.tga", "example.ybr", NUVUTILS_VIDEO_PAL, 0) != NUVUTILS_OK ||
        nuvUtilsFileLen("example.ybr") != NUVUTILS_STILL_PAL_SIZE) {
        return 1;
    }
    /* A file that does not exist, to show how a failure is reported:
     * "Can't Read file\n", whose own line feed ends the line. */
    return Convert("no-such-picture.tga", "never-written.ybr", NUVUTILS_VIDEO_PAL, 1) == NUVUTILS_FAILED &&
                   nuvUtilsFileLen("never-written.ybr") == -1
               ? 0
               : 1;
}
