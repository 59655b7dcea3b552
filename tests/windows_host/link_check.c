/*
 * A host that links against the import library instead of loading the DLL by
 * name: every export must resolve at link time through the declarations of
 * nuvUtils.h, which for the 32-bit DLL are the decorated __stdcall names that
 * the import library maps to the plain exports. Each export is then called
 * once, so that the calling convention is exercised as well.
 */
#include <stdio.h>
#include <string.h>

#include "nuvUtils.h"

static int g_failures;

static void Expect(int condition, const char *what) {
    if (!condition) {
        printf("FAIL: %s\n", what);
        ++g_failures;
    }
}

static void NUVUTILS_CALL IgnoreProgress(int32_t percent) { (void)percent; }

int main(void) {
    static const char missing[] = "no-such-folder/no-such-file";
    unsigned char bytes[64];
    unsigned char output[64];
    char text[64];

    memset(bytes, 0, sizeof bytes);
    SetProgressCallback(IgnoreProgress);
    SetProgressCallback(NULL);
    Expect(nuvUtilsFileLen(missing) == -1, "nuvUtilsFileLen of a missing file");
    Expect(nuvUtilsFileToBuff(missing, bytes, sizeof bytes) == -1, "nuvUtilsFileToBuff of a missing file");
    Expect(nuvUtilsBuffToFile(missing, bytes, sizeof bytes) == -1, "nuvUtilsBuffToFile into a missing folder");
    Expect(nuvUtilsBmp2OsdBuff(bytes, sizeof bytes, output, sizeof output, NULL, NULL) < 0,
           "nuvUtilsBmp2OsdBuff of an empty header");
    Expect(nuvUtilsTga2YbrBuff(bytes, sizeof bytes, output, sizeof output, 0) == NUVUTILS_BAD_ARGUMENT,
           "nuvUtilsTga2YbrBuff into a buffer of the wrong size");
    Expect(nuvUtilsTga2Ybr("", missing, NUVUTILS_VIDEO_PAL, 0) == NUVUTILS_BAD_ARGUMENT,
           "nuvUtilsTga2Ybr with an empty name");
    memset(text, 0x55, sizeof text);
    Expect(nuvUtilsPrintErr(text, sizeof text - 1) == 0, "nuvUtilsPrintErr returns 0");
    text[sizeof text - 1] = '\0';
    Expect(strcmp(text, "Invalid TGA File Name") == 0, "the last error text");
    printf("link check: %d failed\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
