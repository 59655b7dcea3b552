/*
 * How a host prints the library's text of the last failure: as it is, with a
 * line feed added only where it is missing, since some texts end with one
 * ("Can't Read file\n") and others do not ("Wrong Video format"). Read it
 * right after the failing call: a later failure replaces it.
 */
#ifndef NUVUTILS_EXAMPLE_PRINT_LAST_ERROR_H
#define NUVUTILS_EXAMPLE_PRINT_LAST_ERROR_H

#include <stdio.h>
#include <string.h>

#include <nuvUtils.h>

static void PrintFailure(FILE *out, const char *format, const char *what, UtilStatus status) {
    char text[1000];
    size_t length;
    nuvUtilsPrintErr(text, (int32_t)sizeof text - 1);
    text[sizeof text - 1] = '\0';
    length = strlen(text);
    fprintf(out, format, what, status, text, length > 0 && text[length - 1] == '\n' ? "" : "\n");
}

static void PrintLastError(const char *what, UtilStatus status) {
    PrintFailure(stderr, "%s failed with %d: %s%s", what, status);
}

/* A failure the example makes on purpose, to show how one is reported: on
 * standard output, marked as expected, so that it does not read as the
 * example failing. */
static void PrintExpectedError(const char *what, UtilStatus status) {
    PrintFailure(stdout, "expected failure, shown on purpose: %s gives status %d: %s%s", what, status);
}

#endif
