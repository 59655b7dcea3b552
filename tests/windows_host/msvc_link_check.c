/*
 * A host in MSVC's form: compiled for the MSVC target and linked against
 * nuvUtils.lib, the import library for MSVC hosts, with no C runtime at all
 * (the headers and libraries of one are not at hand on the build machine), so
 * it uses nothing but nuvUtils.h and the eight exports. Every export resolves
 * through the header's declarations (for 32 bits the decorated __stdcall
 * symbols) and is called once, the still conversion with a progress callback.
 * The exit code is 0 when every call behaves as documented, else the number of
 * the first check that failed.
 */
#include "nuvUtils.h"

#define WIDTH 32
#define HEIGHT 16

static unsigned char g_image[18 + WIDTH * HEIGHT * 3];
static unsigned char g_frame[NUVUTILS_STILL_PAL_SIZE];
static unsigned char g_bytes[64];
static int32_t g_lastPercent = -1;

static void NUVUTILS_CALL OnProgress(int32_t percent) { g_lastPercent = percent; }

static int SameText(const char *a, const char *b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

/* The entry point, in place of a C runtime's. */
int HostMain(void) {
    static const char missing[] = "no-such-folder/no-such-file";
    static const char written[] = "msvc-link-check.bin";
    char text[64];
    int32_t osdLength = 0;
    int i;

    /* A 24-bit Targa image, top row first, of one grey. */
    g_image[2] = 2;
    g_image[12] = WIDTH;
    g_image[14] = HEIGHT;
    g_image[16] = 24;
    g_image[17] = 0x20;
    for (i = 18; i < (int)sizeof g_image; ++i) {
        g_image[i] = 128;
    }

    SetProgressCallback(OnProgress);
    if (nuvUtilsTga2YbrBuff(g_image, (int32_t)sizeof g_image, g_frame, NUVUTILS_STILL_PAL_SIZE, 0) != NUVUTILS_OK) {
        return 1;
    }
    SetProgressCallback(0);
    if (g_lastPercent != 100 || g_frame[NUVUTILS_STILL_PAL_SIZE - 1] != 128) {
        return 2;
    }
    if (nuvUtilsTga2Ybr(missing, "never-written.ybr", NUVUTILS_VIDEO_PAL, 0) != NUVUTILS_FAILED) {
        return 3;
    }
    if (nuvUtilsPrintErr(text, (int32_t)sizeof text - 1) != NUVUTILS_OK || !SameText(text, "Can't Read file\n")) {
        return 4;
    }
    /* Too short to be a bitmap. */
    if (nuvUtilsBmp2OsdBuff(g_bytes, (int32_t)sizeof g_bytes, g_frame, 1000, &osdLength, 0) !=
        NUVUTILS_OSD_BAD_FORMAT) {
        return 5;
    }
    if (nuvUtilsBuffToFile(written, g_bytes, (uint32_t)sizeof g_bytes) != NUVUTILS_OK) {
        return 6;
    }
    if (nuvUtilsFileLen(written) != (int32_t)sizeof g_bytes || nuvUtilsFileLen(missing) != -1) {
        return 7;
    }
    if (nuvUtilsFileToBuff(written, g_frame, (int32_t)sizeof g_bytes) != NUVUTILS_OK) {
        return 8;
    }
    return 0;
}
