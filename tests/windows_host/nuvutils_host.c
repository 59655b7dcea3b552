/*
 * A host program of nuvUtils, written as a Windows host is: it loads the
 * library at run time (LoadLibraryA and GetProcAddress on Windows, dlopen and
 * dlsym elsewhere), calls every export on the pictures of the host fixture
 * folder and compares each result byte for byte with the expected output kept
 * there. The same source runs against nuvUtils.dll under Windows or Wine and
 * against libnuvUtils.so on Linux, so both builds are held to the same bytes.
 *
 *   nuvutils_host LIBRARY FIXTURES WORKDIR
 *       compares with FIXTURES/expected; exit status 0 when everything matches
 *   nuvutils_host --write-expected LIBRARY FIXTURES WORKDIR
 *       writes the results into FIXTURES/expected instead (run it with the
 *       Linux build after a deliberate change of the output)
 *
 * WORKDIR is an existing folder for the files that the file exports write.
 */
#if !defined(_WIN32)
#define _POSIX_C_SOURCE 200809L
#endif

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "nuvUtils.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

/* What a symbol look-up yields, cast to the export's own type before the call. */
typedef void (*AnyFunction)(void);
/* These types have to agree with the declarations in nuvUtils.h by hand, since a looked-up address
   carries no type for the compiler to check. NUVUTILS_CALL matters in each: with __stdcall on
   32-bit Windows the callee removes the arguments, so a type without it would leave the stack
   pointer wrong after the call. */
typedef UtilStatus(NUVUTILS_CALL *PrintErrFunction)(char *, int32_t);
typedef void(NUVUTILS_CALL *SetProgressCallbackFunction)(ProgressCallback);
typedef int32_t(NUVUTILS_CALL *FileLenFunction)(const char *);
typedef UtilStatus(NUVUTILS_CALL *FileToBuffFunction)(const char *, void *, int32_t);
typedef UtilStatus(NUVUTILS_CALL *BuffToFileFunction)(const char *, const void *, uint32_t);
typedef UtilStatus(NUVUTILS_CALL *Bmp2OsdBuffFunction)(const uint8_t *, int32_t, uint8_t *, int32_t, int32_t *,
                                                       const TransparencyTable *);
typedef UtilStatus(NUVUTILS_CALL *Tga2YbrBuffFunction)(unsigned char *, int32_t, unsigned char *, int32_t, int32_t);
typedef UtilStatus(NUVUTILS_CALL *Tga2YbrFunction)(const char *, const char *, int32_t, int32_t);

/* Filled once by LoadExports; the checks reach the library through this table and not by linking
   against it. */
typedef struct Library {
    PrintErrFunction printErr;
    SetProgressCallbackFunction setProgressCallback;
    FileLenFunction fileLen;
    FileToBuffFunction fileToBuff;
    BuffToFileFunction buffToFile;
    Bmp2OsdBuffFunction bmp2OsdBuff;
    Tga2YbrBuffFunction tga2YbrBuff;
    Tga2YbrFunction tga2Ybr;
} Library;

/* The data is heap memory that whoever receives the Buffer frees. It can be NULL after a failed
   read, which free accepts. */
typedef struct Buffer {
    unsigned char *data;
    size_t size;
} Buffer;

static Library g_lib;
static const char *g_fixtures;
static const char *g_workDir;
/* Set by --write-expected; CompareWithExpected then stores results instead of comparing them,
   except those marked as not writable. */
static int g_writeExpected;
static int g_checks;
static int g_failures;

/* Counts the check and prints only when it fails, then returns, so one run reports all mismatches
   and main turns the count into the exit status. The format needs no newline of its own. */
static void Check(int condition, const char *format, ...) {
    va_list arguments;
    ++g_checks;
    if (condition) {
        return;
    }
    ++g_failures;
    fputs("FAIL: ", stdout);
    va_start(arguments, format);
    vprintf(format, arguments);
    va_end(arguments);
    fputc('\n', stdout);
}

/* For conditions that make further checks pointless. Status 2 keeps them apart from failed checks,
   which end with 1. */
static void Fatal(const char *what, const char *name) {
    printf("FATAL: %s %s\n", what, name);
    exit(2);
}

static char *JoinPath(const char *folder, const char *name) {
    /* One byte for the slash and one for the terminator: "out" and "still.ybr" need 3 + 1 + 9 + 1
       = 14. The caller frees the result. */
    size_t length = strlen(folder) + 1 + strlen(name) + 1;
    char *path = malloc(length);
    if (path == NULL) {
        Fatal("out of memory for", name);
    }
    snprintf(path, length, "%s/%s", folder, name);
    return path;
}

/* Returns 1 only when the whole file was read. The buffer is reset before anything can fail, so a
   caller may free its data whatever the result. */
static int ReadFileAt(const char *path, Buffer *buffer) {
    FILE *file = fopen(path, "rb");
    long length;
    buffer->data = NULL;
    buffer->size = 0;
    if (file == NULL) {
        return 0;
    }
    if (fseek(file, 0, SEEK_END) != 0 || (length = ftell(file)) < 0 || fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        return 0;
    }
    /* One spare byte, so that an empty file still gets a buffer. */
    buffer->data = malloc((size_t)length + 1);
    if (buffer->data == NULL) {
        fclose(file);
        return 0;
    }
    /* On a short read the size holds what did arrive and the data stays allocated, although the
       function then returns 0. */
    buffer->size = fread(buffer->data, 1, (size_t)length, file);
    fclose(file);
    return buffer->size == (size_t)length;
}

static void WriteFileAt(const char *path, const void *data, size_t size) {
    FILE *file = fopen(path, "wb");
    /* The result of fclose counts too, because buffered bytes may reach the disk only there and a
       full disk would otherwise go unnoticed. The order of the tests keeps a NULL file away from
       fwrite and fclose. */
    if (file == NULL || fwrite(data, 1, size, file) != size || fclose(file) != 0) {
        Fatal("cannot write", path);
    }
}

static Buffer ReadFixture(const char *name) {
    char *path = JoinPath(g_fixtures, name);
    Buffer buffer;
    /* A missing fixture ends the run, so callers use the returned data without testing it and only
       have to free it. */
    if (!ReadFileAt(path, &buffer)) {
        Fatal("cannot read fixture", path);
    }
    free(path);
    return buffer;
}

static int FileExists(const char *path) {
    FILE *file = fopen(path, "rb");
    if (file == NULL) {
        return 0;
    }
    fclose(file);
    return 1;
}

/* Makes exactly one check per call, whichever branch is taken. Sizes are compared first, so the
   byte loop can use one bound for both buffers; reaching that bound means that they are equal. */
static void CompareBytes(const char *name, const char *path, const void *data, size_t size) {
    Buffer expected;
    if (!ReadFileAt(path, &expected)) {
        Check(0, "%s: no expected output at %s", name, path);
    } else if (expected.size != size) {
        Check(0, "%s: %lu bytes, expected %lu", name, (unsigned long)size, (unsigned long)expected.size);
    } else {
        const unsigned char *bytes = data;
        size_t at = 0;
        while (at < size && bytes[at] == expected.data[at]) {
            ++at;
        }
        Check(at == size, "%s: first difference at byte %lu", name, (unsigned long)at);
    }
    free(expected.data);
}

/*
 * Compares a result with FIXTURES/expected/name, or writes it there. A result
 * that must equal one written before (mayWrite 0) is compared in both modes.
 */
static void CompareWithExpected(const char *name, const void *data, size_t size, int mayWrite) {
    char *folder = JoinPath(g_fixtures, "expected");
    char *path = JoinPath(folder, name);
    /* JoinPath has copied the folder into the new path, so it can go already here. */
    free(folder);
    if (g_writeExpected && mayWrite) {
        WriteFileAt(path, data, size);
        printf("wrote %s (%lu bytes)\n", path, (unsigned long)size);
    } else {
        CompareBytes(name, path, data, size);
    }
    free(path);
}

/* The last error text, as a host reads it: one byte less than its buffer. */
static void CheckErrorText(const char *after, const char *expected) {
    char text[256];
    /* The filler makes a call that writes nothing fail the comparison, where leftover stack bytes
       could hide it. */
    memset(text, 0x55, sizeof text);
    Check(g_lib.printErr(text, sizeof text - 1) == 0, "%s: nuvUtilsPrintErr did not return 0", after);
    /* The export adds no terminator when the text fills the given length, so the byte held back
       from it is set here before strcmp. */
    text[sizeof text - 1] = '\0';
    Check(strcmp(text, expected) == 0, "%s: error text \"%s\", expected \"%s\"", after, text, expected);
}

/* ---- loading ------------------------------------------------------------ */

#if defined(_WIN32)
typedef HMODULE LibraryHandle;

static LibraryHandle OpenLibrary(const char *path) { return LoadLibraryA(path); }

static AnyFunction FindExport(LibraryHandle handle, const char *name) {
    return (AnyFunction)GetProcAddress(handle, name);
}

static void CloseLibrary(LibraryHandle handle) { FreeLibrary(handle); }
#else
typedef void *LibraryHandle;

/* RTLD_NOW resolves all undefined functions at load time, so a missing dependency shows up here
   and not in the middle of a check. RTLD_LOCAL keeps the library's symbols out of later look-ups
   by other objects. */
static LibraryHandle OpenLibrary(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

static AnyFunction FindExport(LibraryHandle handle, const char *name) {
    AnyFunction function;
    /* The look-up result is moved as raw bytes because ISO C defines no cast from an object
       pointer to a function pointer. */
    void *symbol = dlsym(handle, name);
    /* POSIX guarantees that a data pointer from dlsym converts to a function pointer. */
    memcpy(&function, &symbol, sizeof function);
    return function;
}

static void CloseLibrary(LibraryHandle handle) { dlclose(handle); }
#endif

/* Every export by its plain name; a missing one ends the run. */
static AnyFunction RequireExport(LibraryHandle handle, const char *name) {
    AnyFunction function = FindExport(handle, name);
    if (function == NULL) {
        Fatal("the library does not export", name);
    }
    return function;
}

/* Must run before the first check, since the table starts out as null pointers. Each cast has to
   name the type that belongs to the export in the string beside it; a mix-up would compile and
   fail only at the call. */
static void LoadExports(LibraryHandle handle) {
    g_lib.printErr = (PrintErrFunction)RequireExport(handle, "nuvUtilsPrintErr");
    g_lib.setProgressCallback = (SetProgressCallbackFunction)RequireExport(handle, "SetProgressCallback");
    g_lib.fileLen = (FileLenFunction)RequireExport(handle, "nuvUtilsFileLen");
    g_lib.fileToBuff = (FileToBuffFunction)RequireExport(handle, "nuvUtilsFileToBuff");
    g_lib.buffToFile = (BuffToFileFunction)RequireExport(handle, "nuvUtilsBuffToFile");
    g_lib.bmp2OsdBuff = (Bmp2OsdBuffFunction)RequireExport(handle, "nuvUtilsBmp2OsdBuff");
    g_lib.tga2YbrBuff = (Tga2YbrBuffFunction)RequireExport(handle, "nuvUtilsTga2YbrBuff");
    g_lib.tga2Ybr = (Tga2YbrFunction)RequireExport(handle, "nuvUtilsTga2Ybr");
}

/* ---- the error box ------------------------------------------------------ */

/*
 * The refusal of a 16-bit image by the anti-flicker filter shows a modal box.
 * On Windows a thread hook sees the box come up, notes its caption and text
 * and presses OK, so the run never waits for a user. Elsewhere the library
 * writes the same text to standard error and there is nothing to watch.
 */
#if defined(_WIN32)
static int g_boxesSeen;
static int g_boxButtons; /* bit 0: an OK button, bit 1: a Cancel button */
static char g_boxCaption[64];
static char g_boxText[256];
static HHOOK g_boxHook;

/* Runs for window events of this thread while the hook is set. On activation wParam is the handle
   of the window concerned, and its class tells a dialog from other windows. */
static LRESULT CALLBACK WatchForBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND box = (HWND)wParam;
        char windowClass[16] = "";
        GetClassNameA(box, windowClass, sizeof windowClass);
        /* "#32770" is the system's window class for dialogs, message boxes included. */
        if (strcmp(windowClass, "#32770") == 0) {
            ++g_boxesSeen;
            GetWindowTextA(box, g_boxCaption, sizeof g_boxCaption);
            /* 0xFFFF is the identifier of a message box's text control. */
            GetDlgItemTextA(box, 0xFFFF, g_boxText, sizeof g_boxText);
            /* The shift binds tighter than the bitwise or: an OK button alone gives 1, OK with
               Cancel gives 1 | 2 = 3. */
            g_boxButtons = (GetDlgItem(box, IDOK) != NULL) | (GetDlgItem(box, IDCANCEL) != NULL) << 1;
            /* Posted and not sent, so the press waits in the queue until this hook has returned
               and the box runs its own message loop. */
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(g_boxHook, code, wParam, lParam);
}

static void StartWatchingForBoxes(void) {
    /* With the current thread's id the hook sees just this thread's windows and needs no module
       handle. It therefore relies on the library showing the box on the calling thread. */
    g_boxHook = SetWindowsHookExA(WH_CBT, WatchForBox, NULL, GetCurrentThreadId());
    if (g_boxHook == NULL) {
        Fatal("cannot watch for", "message boxes");
    }
}

static void StopWatchingForBoxes(void) { UnhookWindowsHookEx(g_boxHook); }
#else
static void StartWatchingForBoxes(void) {}
static void StopWatchingForBoxes(void) {}
#endif

/* ---- progress ----------------------------------------------------------- */

/* The percentages of one conversion, one per line, as they arrived. */
static char *g_progressText;
/* Bytes of text without the terminating NUL; the capacity below counts the allocated bytes. */
static size_t g_progressLength;
static size_t g_progressCapacity;
static int g_progressCalls;
static int32_t g_lastPercent;

/* Appends one line per report, so that the whole sequence can be compared as a file. The longest
   possible line, "-2147483648\n", has 12 characters and fits the local buffer. */
static void NUVUTILS_CALL RecordProgress(int32_t percent) {
    char line[16];
    int length = snprintf(line, sizeof line, "%ld\n", (long)percent);
    if (g_progressLength + (size_t)length + 1 > g_progressCapacity) {
        /* A single doubling is enough, because a line is far shorter than the 4096 bytes that the
           buffer starts with. The first time realloc gets a null pointer and works as malloc. */
        size_t capacity = g_progressCapacity == 0 ? 4096 : g_progressCapacity * 2;
        char *grown = realloc(g_progressText, capacity);
        if (grown == NULL) {
            Fatal("out of memory for", "progress");
        }
        g_progressText = grown;
        g_progressCapacity = capacity;
    }
    /* The terminator is copied along but not counted, so the next line overwrites it: after "0\n"
       the length is 2 and the next line starts at offset 2. */
    memcpy(g_progressText + g_progressLength, line, (size_t)length + 1);
    g_progressLength += (size_t)length;
    ++g_progressCalls;
    g_lastPercent = percent;
}

static void ResetProgress(void) {
    g_progressLength = 0;
    g_progressCalls = 0;
    /* No report yet. A later 100 must then come from the conversion that follows and not from the
       one before. The text buffer itself is kept for reuse. */
    g_lastPercent = -1;
}

/* ---- the cases ---------------------------------------------------------- */

static void CheckEmptyErrorText(void) {
    char text[16];
    size_t i;
    int allZero = 1;
    /* Filled with something other than NUL first, so the zeros found below must have been written
       by the export. */
    memset(text, 0x55, sizeof text);
    Check(g_lib.printErr(text, sizeof text) == 0, "nuvUtilsPrintErr did not return 0");
    for (i = 0; i < sizeof text; ++i) {
        allZero &= text[i] == '\0';
    }
    Check(allZero, "before any failure the error text fills the destination with NULs");
}

static void CheckFileServices(void) {
    /* The newline, the inner NUL and the byte 0xFF would expose a copy in text mode or one that
       stops at a string's end. With the literal's own terminator the array has 27 bytes, and
       sizeof is used throughout so that all of them count. */
    static const char content[] = "nuvUtils file services\n\0\x01\xff";
    char *path = JoinPath(g_workDir, "services.bin");
    char *missing = JoinPath(g_workDir, "no-such-folder/file.bin");
    char readBack[sizeof content];

    Check(g_lib.buffToFile(path, content, sizeof content) == 0, "nuvUtilsBuffToFile failed");
    Check(g_lib.fileLen(path) == (int32_t)sizeof content, "nuvUtilsFileLen gave %ld, expected %lu",
          (long)g_lib.fileLen(path), (unsigned long)sizeof content);
    memset(readBack, 0, sizeof readBack);
    Check(g_lib.fileToBuff(path, readBack, sizeof readBack) == 0, "nuvUtilsFileToBuff failed");
    Check(memcmp(readBack, content, sizeof content) == 0, "nuvUtilsFileToBuff read other bytes");

    /* 26 bytes for a file of 27: the export must refuse and not deliver the part that fits. */
    Check(g_lib.fileToBuff(path, readBack, sizeof readBack - 1) == -1,
          "nuvUtilsFileToBuff into a buffer one byte short did not fail");
    Check(g_lib.fileLen(missing) == -1, "nuvUtilsFileLen of a missing file is not -1");
    Check(g_lib.fileToBuff(missing, readBack, sizeof readBack) == -1, "nuvUtilsFileToBuff of a missing file");
    Check(g_lib.buffToFile(missing, content, sizeof content) == -1,
          "nuvUtilsBuffToFile into a missing folder did not fail");

    /* A device is no file to read, and takes what is written to it. */
#if defined(_WIN32)
    const char *nullDevice = "NUL";
#else
    const char *nullDevice = "/dev/null";
#endif
    Check(g_lib.fileLen(nullDevice) == -1, "nuvUtilsFileLen of the null device is not -1");
    Check(g_lib.fileToBuff(nullDevice, readBack, sizeof readBack) == -1, "nuvUtilsFileToBuff of the null device");
    Check(g_lib.buffToFile(nullDevice, content, sizeof content) == 0, "nuvUtilsBuffToFile to the null device failed");
    Check(g_lib.fileLen(g_workDir) == -1, "nuvUtilsFileLen of a folder is not -1");

    /* An existing file is replaced whole by the new bytes. */
    Check(g_lib.buffToFile(path, "new", 3) == 0, "nuvUtilsBuffToFile over an existing file failed");
    memset(readBack, 0, sizeof readBack);
    /* The buffer is larger than the file here, which is allowed. The length of 3 shows that
       nothing of the earlier 27 bytes is left behind the new ones. */
    Check(g_lib.fileToBuff(path, readBack, sizeof readBack) == 0 && g_lib.fileLen(path) == 3 &&
              memcmp(readBack, "new", 3) == 0,
          "nuvUtilsBuffToFile did not replace an existing file with its bytes");
    free(missing);
    free(path);
}

typedef struct OsdCase {
    const char *input;
    const char *expected;
    int withTransparency;
} OsdCase;

static void CheckOsd(void) {
    static const OsdCase cases[] = {
        {"osd_4bit_64x8.bmp", "osd_4bit_64x8.osd", 1},
        {"osd_4bit_208x6.bmp", "osd_4bit_208x6.osd", 1},
        {"osd_1bit_32x4.bmp", "osd_1bit_32x4.osd", 0},
    };
    /* Every level once, the fully transparent one on several indexes. */
    static const TransparencyTable levels = {{0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 4, 0, 0, 1, 3, 2}};
    unsigned char osd[4096];
    size_t i;

    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        Buffer bitmap = ReadFixture(cases[i].input);
        /* A start value of -1 makes a call that reports success without setting the length fail
           the range test below. */
        int32_t length = -1;
        UtilStatus status = g_lib.bmp2OsdBuff(bitmap.data, (int32_t)bitmap.size, osd, sizeof osd, &length,
                                              cases[i].withTransparency ? &levels : NULL);
        Check(status == 0, "%s: nuvUtilsBmp2OsdBuff returned %d", cases[i].input, status);
        /* The sign is tested before the cast, since a negative length would become a huge size_t.
           The upper bound keeps the comparison from reading past osd. */
        if (status == 0 && length > 0 && (size_t)length <= sizeof osd) {
            CompareWithExpected(cases[i].expected, osd, (size_t)length, 1);
        } else {
            Check(0, "%s: OSD length %ld", cases[i].input, (long)length);
        }
        free(bitmap.data);
    }

    {
        Buffer bitmap = ReadFixture("osd_4bit_64x8.bmp");
        char cut[8];
        /* The last two arguments are NULL here: the length output and the transparency table may
           both be left out. */
        Check(g_lib.bmp2OsdBuff(bitmap.data, (int32_t)bitmap.size, osd, 100, NULL, NULL) == -15,
              "an OSD buffer too small did not give -15");
        CheckErrorText("OSD buffer too small", "Osd buffer is too small to contain the converted osd image");
        free(bitmap.data);

        bitmap = ReadFixture("osd_4bit_24x4.bmp");
        Check(g_lib.bmp2OsdBuff(bitmap.data, (int32_t)bitmap.size, osd, sizeof osd, NULL, NULL) == -13,
              "a width of 24 did not give -13");
        CheckErrorText("width of 24", "Width must be a multiple of 16");
        /* Reading the text must not clear it, so the second read expects the same words. */
        CheckErrorText("width of 24, read again", "Width must be a multiple of 16");
        /* Eight bytes with room for five: the three left at 0x55 show that the export writes
           neither a terminator nor anything else beyond the length it was given. */
        memset(cut, 0x55, sizeof cut);
        g_lib.printErr(cut, 5);
        Check(memcmp(cut, "Width\x55\x55\x55", sizeof cut) == 0,
              "nuvUtilsPrintErr with length 5 must write exactly \"Width\"");
        free(bitmap.data);
    }
}

/* The caller's image, with one header byte changed. */
static Buffer PatchedCopy(const Buffer *image, size_t at, unsigned char value) {
    Buffer copy;
    copy.size = image->size;
    copy.data = malloc(image->size);
    if (copy.data == NULL) {
        Fatal("out of memory for", "an image copy");
    }
    memcpy(copy.data, image->data, image->size);
    /* The offset must lie below the image size; it is not tested. The caller's image stays as it
       was and the copy is freed separately. */
    copy.data[at] = value;
    return copy;
}

/* The order of the steps counts. The filter pass changes image32 for good, and the anti-flicker
   refusal at the end relies on the error text left by the 8-bit case just before it. The frame
   must hold a PAL picture, the larger of the two sizes used. */
static void CheckStillInMemory(unsigned char *frame) {
    Buffer image = ReadFixture("still_24bit_90x60.tga");
    Buffer image32 = ReadFixture("still_32bit_48x40.tga");
    Buffer image16 = ReadFixture("still_16bit_64x50.tga");
    /* Writing byte 0 over itself yields an unchanged duplicate, the reference for showing later
       that the refused image was left alone. */
    Buffer original16 = PatchedCopy(&image16, 0, image16.data[0]);
    /* Byte 16 of a Targa header is the pixel depth; 8 bits make one byte per pixel, below the
       minimum of 2. */
    Buffer eightBit = PatchedCopy(&image, 16, 8);
    UtilStatus status;
    size_t i;
    int untouched = 1;

    /* The progress callback uses the library's calling convention. */
    ResetProgress();
    g_lib.setProgressCallback(RecordProgress);
    status = g_lib.tga2YbrBuff(image.data, (int32_t)image.size, frame, NUVUTILS_STILL_PAL_SIZE, 0);
    Check(status == 0, "24-bit image, PAL: nuvUtilsTga2YbrBuff returned %d", status);
    CompareWithExpected("still_24bit_90x60_pal.ybr", frame, NUVUTILS_STILL_PAL_SIZE, 1);
    Check(g_progressCalls > 0 && g_lastPercent == 100, "progress: %d calls, the last with %ld", g_progressCalls,
          (long)g_lastPercent);
    /* The length leaves out the terminator, so the expected file holds just the lines of
       percentages. */
    CompareWithExpected("still_24bit_90x60_pal.progress", g_progressText, g_progressLength, 1);

    /* Switched off, nothing more arrives. */
    ResetProgress();
    g_lib.setProgressCallback(NULL);
    /* There is no format argument in this call: the output size alone selects NTSC or PAL. */
    status = g_lib.tga2YbrBuff(image32.data, (int32_t)image32.size, frame, NUVUTILS_STILL_NTSC_SIZE, 1);
    Check(status == 0, "32-bit image, NTSC, anti-flicker: nuvUtilsTga2YbrBuff returned %d", status);
    Check(g_progressCalls == 0, "progress arrived after the callback was removed");
    CompareWithExpected("still_32bit_48x40_ntsc_filtered.ybr", frame, NUVUTILS_STILL_NTSC_SIZE, 1);
    /* The filter works on the caller's image, which keeps the filtered pixels. */
    CompareWithExpected("still_32bit_48x40_filtered.tga", image32.data, image32.size, 1);

    /* The earlier conversions left picture data in the frame, so it is refilled to make any write
       by the refused call visible. */
    memset(frame, 0x55, NUVUTILS_STILL_PAL_SIZE);
    Check(g_lib.tga2YbrBuff(image.data, (int32_t)image.size, frame, NUVUTILS_STILL_PAL_SIZE - 1, 0) == -5,
          "an output size of 622079 did not give -5");
    CheckErrorText("output size 622079", "Wrong Video format");
    for (i = 0; i < NUVUTILS_STILL_PAL_SIZE; ++i) {
        untouched &= frame[i] == 0x55;
    }
    Check(untouched, "a refused conversion wrote into the output");

    Check(g_lib.tga2YbrBuff(eightBit.data, (int32_t)eightBit.size, frame, NUVUTILS_STILL_PAL_SIZE, 0) == -2,
          "an 8-bit image did not give -2");
    CheckErrorText("8-bit image", "Error: BytesPerPixel < 2 or > 4 not supported");

    /* Refused by the filter with the error box; the error text stays as it was. */
    StartWatchingForBoxes();
    status = g_lib.tga2YbrBuff(image16.data, (int32_t)image16.size, frame, NUVUTILS_STILL_NTSC_SIZE, 1);
    /* Taken off straight after the call, so that no other dialog of this thread gets its OK
       pressed. */
    StopWatchingForBoxes();
    Check(status == -1, "16-bit image with anti-flicker returned %d, expected -1", status);
    Check(memcmp(image16.data, original16.data, image16.size) == 0, "the refused 16-bit image was changed");
    CheckErrorText("anti-flicker refusal", "Error: BytesPerPixel < 2 or > 4 not supported");
#if defined(_WIN32)
    Check(g_boxesSeen == 1, "%d error boxes came up, expected 1", g_boxesSeen);
    Check(strcmp(g_boxCaption, "Error") == 0, "error box caption \"%s\"", g_boxCaption);
    Check(g_boxButtons == 1, "the error box must have an OK button only");
    Check(strcmp(g_boxText, "Anti Flickering Filter, support only three byte per pixel(24 bit color)") == 0,
          "error box text \"%s\"", g_boxText);
#endif

    free(eightBit.data);
    free(original16.data);
    free(image16.data);
    free(image32.data);
    free(image.data);
}

typedef struct StillFileCase {
    const char *input;
    int32_t videoFormat;
    const char *expected;
    int sameAsMemory; /* the file must hold what the conversion in memory gave */
} StillFileCase;

/* Converts from file to file and then walks through the refusals in the order in which the export
   tests its input: names, video format, reading, saving. Must run after CheckStillInMemory when
   expected files are being written, because the first case is compared with a file that function
   writes. */
static void CheckStillFiles(void) {
    static const StillFileCase cases[] = {
        {"still_24bit_90x60.tga", NUVUTILS_VIDEO_PAL, "still_24bit_90x60_pal.ybr", 1},
        {"still_16bit_64x50.tga", NUVUTILS_VIDEO_NTSC, "still_16bit_64x50_ntsc.ybr", 0},
    };
    char *output = JoinPath(g_workDir, "still.ybr");
    char *missingInput = JoinPath(g_workDir, "missing.tga");
    char *unwritten = JoinPath(g_workDir, "unwritten.ybr");
    char *noFolder = JoinPath(g_workDir, "no-such-folder/still.ybr");
    size_t i;

    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        char *input = JoinPath(g_fixtures, cases[i].input);
        Buffer written;
        UtilStatus status = g_lib.tga2Ybr(input, output, cases[i].videoFormat, 0);
        Check(status == 0, "%s: nuvUtilsTga2Ybr returned %d", cases[i].input, status);
        if (!ReadFileAt(output, &written)) {
            Check(0, "%s: no picture file", cases[i].input);
        } else {
            /* sameAsMemory is turned into mayWrite: the PAL result is compared even with
               --write-expected, which ties the file conversion to the one in memory, while the
               NTSC result has no such counterpart and is written. */
            CompareWithExpected(cases[i].expected, written.data, written.size, !cases[i].sameAsMemory);
        }
        free(written.data);
        /* Removed after each case, so the next one cannot pass on the picture left by the one
           before. */
        remove(output);
        free(input);
    }

    Check(g_lib.tga2Ybr("", output, NUVUTILS_VIDEO_PAL, 0) == -5, "an empty TGA name did not give -5");
    CheckErrorText("empty TGA name", "Invalid TGA File Name");
    /* The input does not exist either, yet the answer is -5 and not -1: the arguments are checked
       before any file is opened. The video format check below relies on the same trick. */
    Check(g_lib.tga2Ybr(missingInput, NULL, NUVUTILS_VIDEO_PAL, 0) == -5, "a null YBR name did not give -5");
    CheckErrorText("null YBR name", "Invalid YBR File Name");
    Check(g_lib.tga2Ybr(missingInput, output, 3, 0) == -5, "video format 3 did not give -5");
    CheckErrorText("video format 3", "Wrong Video format");
    Check(g_lib.tga2Ybr(missingInput, unwritten, NUVUTILS_VIDEO_PAL, 0) == -1, "a missing TGA file did not give -1");
    CheckErrorText("missing TGA file", "Can't Read file\n");
    /* This name is used for no other conversion, so the file could only come from the failed call.
       The work folder must not already contain one. */
    Check(!FileExists(unwritten), "a failed conversion created the picture file");
    {
        char *input = JoinPath(g_fixtures, cases[0].input);
        /* The input is a good image this time, so reading and converting succeed and the failure
           comes from saving. */
        Check(g_lib.tga2Ybr(input, noFolder, NUVUTILS_VIDEO_PAL, 0) == -1,
              "a picture file in a missing folder did not give -1");
        CheckErrorText("picture file in a missing folder", "Can't save file\n");
        free(input);
    }
    free(noFolder);
    free(unwritten);
    free(missingInput);
    free(output);
}

int main(int argc, char **argv) {
    LibraryHandle handle;
    unsigned char *frame;
    int first = 1;

    /* The option shifts the other arguments by one: first is then 2, and library, fixtures and
       work folder are argv[2], argv[3] and argv[4]. */
    if (argc == 5 && strcmp(argv[1], "--write-expected") == 0) {
        g_writeExpected = 1;
        first = 2;
    } else if (argc != 4) {
        fprintf(stderr, "usage: %s [--write-expected] LIBRARY FIXTURES WORKDIR\n", argv[0]);
        return 2;
    }
    g_fixtures = argv[first + 1];
    g_workDir = argv[first + 2];

    handle = OpenLibrary(argv[first]);
    if (handle == NULL) {
        Fatal("cannot load", argv[first]);
    }
    LoadExports(handle);
    /* One buffer of PAL size serves all conversions in memory, the smaller NTSC ones included. */
    frame = malloc(NUVUTILS_STILL_PAL_SIZE);
    if (frame == NULL) {
        Fatal("out of memory for", "a frame");
    }

    /* First, while nothing has failed yet in this process. */
    CheckEmptyErrorText();
    CheckFileServices();
    CheckOsd();
    CheckStillInMemory(frame);
    CheckStillFiles();

    free(frame);
    free(g_progressText);
    /* The progress callback was removed in CheckStillInMemory and no export is called after this
       point, where the pointers in g_lib stop being valid. */
    CloseLibrary(handle);
    printf("%d checks, %d failed\n", g_checks, g_failures);
    return g_failures == 0 ? 0 : 1;
}
