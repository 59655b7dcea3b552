/*
 * A Windows host that loads nuvUtils.dll itself, with LoadLibraryA and
 * GetProcAddress, and converts a Targa file into a PAL still frame:
 *
 *     windows_load_library INPUT.tga OUTPUT.ybr
 *
 * The exports are taken by their plain names in both word sizes, through
 * pointers declared NUVUTILS_CALL. No import library is needed.
 */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "nuvUtils.h"

typedef UtilStatus(NUVUTILS_CALL *Tga2YbrFunction)(const char *, const char *, int32_t, int32_t);
typedef UtilStatus(NUVUTILS_CALL *PrintErrFunction)(char *, int32_t);

int main(int argc, char **argv) {
    HMODULE library;
    Tga2YbrFunction tga2Ybr;
    PrintErrFunction printErr;
    char text[1000];
    UtilStatus status;

    if (argc != 3) {
        fprintf(stderr, "usage: %s INPUT.tga OUTPUT.ybr\n", argv[0]);
        return 2;
    }
    library = LoadLibraryA("nuvUtils.dll");
    if (library == NULL) {
        fprintf(stderr, "cannot load nuvUtils.dll (error %lu)\n", GetLastError());
        return 1;
    }
    tga2Ybr = (Tga2YbrFunction)(void (*)(void))GetProcAddress(library, "nuvUtilsTga2Ybr");
    printErr = (PrintErrFunction)(void (*)(void))GetProcAddress(library, "nuvUtilsPrintErr");
    if (tga2Ybr == NULL || printErr == NULL) {
        fprintf(stderr, "nuvUtils.dll lacks an export\n");
        FreeLibrary(library);
        return 1;
    }
    status = tga2Ybr(argv[1], argv[2], NUVUTILS_VIDEO_PAL, 0);
    if (status != NUVUTILS_OK) {
        size_t length;
        printErr(text, (int32_t)sizeof text - 1);
        text[sizeof text - 1] = '\0';
        length = strlen(text);
        /* Some texts end with a line feed, some do not. */
        fprintf(stderr, "%s: status %d: %s%s", argv[1], status, text,
                length > 0 && text[length - 1] == '\n' ? "" : "\n");
    }
    FreeLibrary(library);
    return status == NUVUTILS_OK ? 0 : 1;
}
