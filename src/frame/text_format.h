// The platform's text formatter (wsprintfA on Windows), reduced to what the
// library asks of it: a message text used as its own format, with no arguments.
#ifndef NUVUTILS_FRAME_TEXT_FORMAT_H
#define NUVUTILS_FRAME_TEXT_FORMAT_H

#include <cstddef>

namespace nuv {

// Formats format into buffer (size bytes, always terminated) and returns the
// number of characters stored. "%%" gives one '%'; any other directive has no
// argument to take and is copied as it stands.
std::size_t FormatText(char *buffer, std::size_t size, const char *format);

}  // namespace nuv

#endif
