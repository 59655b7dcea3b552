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

static void PrintLastError(const char *what, UtilStatus status) {
    char text[1000];
    size_t length;
    nuvUtilsPrintErr(text, (int32_t)sizeof text - 1);
    text[sizeof text - 1] = '\0';
    length = strlen(text);
    fprintf(stderr, "%s failed with %d: %s%s", what, status, text,
            length > 0 && text[length - 1] == '\n' ? "" : "\n");
}

#endif
