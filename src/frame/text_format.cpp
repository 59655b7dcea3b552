/*
 * Copies text up to its terminator or size - 1 characters, turning "%%" into '%': "50%%" is stored
 * as "50%", returning 3.
 */
#include "frame/text_format.h"

namespace nuv {

std::size_t FormatText(char *buffer, std::size_t size, const char *format) {
    if (size == 0) {
        return 0;
    }
    std::size_t written = 0;
    for (const char *p = format; *p != '\0' && written + 1 < size; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            ++p;
        }
        buffer[written++] = *p;
    }
    buffer[written] = '\0';
    return written;
}

}  // namespace nuv
