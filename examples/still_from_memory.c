/*
 * A host of nuvUtils in a few lines: draws a small Targa image in memory,
 * converts it into a PAL still frame with a progress callback, and shows how a
 * failure reads. Exit status 0 when both behave as documented.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <nuvUtils.h>

#include "print_last_error.h"

#define WIDTH 64
#define HEIGHT 48

static int32_t lastPercent = -1;

static void NUVUTILS_CALL OnProgress(int32_t percent) { lastPercent = percent; }

int main(void) {
    /* An 18-byte header (uncompressed true colour, 24 bits, top row first) and
     * the pixels, blue-green-red, a red to blue ramp. */
    static unsigned char image[18 + WIDTH * HEIGHT * 3];
    unsigned char *frame;
    int x, y;
    UtilStatus status;

    memset(image, 0, 18);
    image[2] = 2;
    image[12] = WIDTH;
    image[14] = HEIGHT;
    image[16] = 24;
    image[17] = 0x20;
    for (y = 0; y < HEIGHT; ++y) {
        for (x = 0; x < WIDTH; ++x) {
            unsigned char *pixel = image + 18 + (y * WIDTH + x) * 3;
            pixel[0] = (unsigned char)(x * 4);
            pixel[1] = (unsigned char)(y * 5);
            pixel[2] = (unsigned char)(255 - x * 4);
        }
    }

    frame = malloc(NUVUTILS_STILL_PAL_SIZE);
    if (frame == NULL) {
        return 1;
    }
    SetProgressCallback(OnProgress);
    status = nuvUtilsTga2YbrBuff(image, (int32_t)sizeof image, frame, NUVUTILS_STILL_PAL_SIZE, 0);
    SetProgressCallback(NULL);
    if (status != NUVUTILS_OK) {
        PrintLastError("nuvUtilsTga2YbrBuff", status);
        free(frame);
        return 1;
    }
    printf("nuvUtils %d.%d.%d: still frame of %d bytes, first luma %d, progress ended at %d%%\n",
           NUVUTILS_VERSION_MAJOR, NUVUTILS_VERSION_MINOR, NUVUTILS_VERSION_PATCH, NUVUTILS_STILL_PAL_SIZE, frame[0],
           lastPercent);

    /* A frame size that is neither PAL nor NTSC is refused with a message. */
    status = nuvUtilsTga2YbrBuff(image, (int32_t)sizeof image, frame, 1000, 0);
    PrintExpectedError("a 1000-byte frame", status);
    free(frame);
    return status == NUVUTILS_BAD_ARGUMENT && lastPercent == 100 ? 0 : 1;
}
