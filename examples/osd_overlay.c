/*
 * An OSD overlay from a host: a 4-bit bitmap drawn in memory (a white box with
 * a half-transparent grey inside on a transparent background) and a blend level
 * per palette index become an OSD buffer, which is written to a file
 * (overlay.osd, or the path given). Then a bad blend level shows how a failure
 * reads. Exit status 0 when both behave as documented.
 */
#include <stdio.h>
#include <string.h>

#include <nuvUtils.h>

#include "print_last_error.h"

#define WIDTH 32              /* a multiple of 16 */
#define HEIGHT 8              /* even */
#define ROW_BYTES (WIDTH / 2) /* 4 bits per pixel; a multiple of 4 */
#define COLOR_TABLE_OFFSET (14 + 40)
#define PIXEL_OFFSET (COLOR_TABLE_OFFSET + 16 * 4)
#define BITMAP_SIZE (PIXEL_OFFSET + HEIGHT * ROW_BYTES)

enum { BACKGROUND = 0, BORDER = 1, INSIDE = 2 };

static void PutU16(unsigned char *at, unsigned value) {
    at[0] = (unsigned char)value;
    at[1] = (unsigned char)(value >> 8);
}

static void PutU32(unsigned char *at, unsigned long value) {
    PutU16(at, (unsigned)(value & 0xFFFF));
    PutU16(at + 2, (unsigned)(value >> 16));
}

/* A bitmap file image: file header, 40-byte info header, 16 colours (blue,
 * green, red, reserved), then the rows, bottom row first. */
static void DrawBitmap(unsigned char *bitmap) {
    static const unsigned char colors[3][4] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {128, 128, 128, 0}};
    int x, y;
    memset(bitmap, 0, BITMAP_SIZE);
    bitmap[0] = 'B';
    bitmap[1] = 'M';
    PutU32(bitmap + 2, BITMAP_SIZE);
    PutU32(bitmap + 10, PIXEL_OFFSET);
    PutU32(bitmap + 14, 40); /* info header size */
    PutU32(bitmap + 18, WIDTH);
    PutU32(bitmap + 22, HEIGHT); /* positive: bottom row first */
    PutU16(bitmap + 26, 1);      /* planes */
    PutU16(bitmap + 28, 4);      /* bits per pixel */
    PutU32(bitmap + 46, 16);     /* colours used */
    memcpy(bitmap + COLOR_TABLE_OFFSET, colors, sizeof colors);
    for (y = 0; y < HEIGHT; ++y) {
        unsigned char *row = bitmap + PIXEL_OFFSET + (HEIGHT - 1 - y) * ROW_BYTES;
        for (x = 0; x < WIDTH; ++x) {
            int index = BACKGROUND;
            if (x >= 4 && x < WIDTH - 4 && y >= 1 && y < HEIGHT - 1) {
                index = x < 6 || x >= WIDTH - 6 || y == 1 || y == HEIGHT - 2 ? BORDER : INSIDE;
            }
            row[x / 2] |= (unsigned char)(x % 2 == 0 ? index << 4 : index);
        }
    }
}

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : "overlay.osd";
    static unsigned char bitmap[BITMAP_SIZE];
    static unsigned char osd[NUVUTILS_OSD_BUFFER_SIZE(WIDTH, HEIGHT)];
    TransparencyTable levels;
    int32_t osdLength = 0;
    UtilStatus status;
    int i;

    DrawBitmap(bitmap);
    /* Level 0 is opaque, 4 invisible: the background disappears, the border
     * is solid and the inside shows the video through at half strength. */
    for (i = 0; i < 16; ++i) {
        levels.levels[i] = 0;
    }
    levels.levels[BACKGROUND] = 4;
    levels.levels[INSIDE] = 2;

    status = nuvUtilsBmp2OsdBuff(bitmap, BITMAP_SIZE, osd, (int32_t)sizeof osd, &osdLength, &levels);
    if (status != NUVUTILS_OK) {
        PrintLastError("nuvUtilsBmp2OsdBuff", status);
        return 1;
    }
    /* The file services report with the status alone: no error text. */
    if (nuvUtilsBuffToFile(path, osd, (uint32_t)osdLength) != NUVUTILS_OK) {
        fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    printf("%d x %d bitmap: OSD buffer of %d bytes (header %d x %d) in %s, %d bytes\n", WIDTH, HEIGHT, (int)osdLength,
           osd[14] | osd[15] << 8, osd[12] | osd[13] << 8, path, (int)nuvUtilsFileLen(path));

    /* A blend level outside 0 to 4 is refused with a message. */
    levels.levels[15] = 5;
    status = nuvUtilsBmp2OsdBuff(bitmap, BITMAP_SIZE, osd, (int32_t)sizeof osd, &osdLength, &levels);
    PrintExpectedError("a level of 5", status);
    return osdLength == (int32_t)sizeof osd && status == NUVUTILS_OSD_BAD_TRANSPARENCY ? 0 : 1;
}
