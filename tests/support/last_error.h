// The library's last-error text as a string, for comparisons in tests.
#ifndef NUVUTILS_TESTS_LAST_ERROR_H
#define NUVUTILS_TESTS_LAST_ERROR_H

#include <string>

#include "reporting/error_text.h"

inline std::string LastError() {
    char text[nuv::kLastErrorTextSize];
    nuv::CopyLastErrorText(text, sizeof text);
    return text;
}

#endif
