// The aspect at which the screen shows a frame. The screen spreads the whole
// 720 stored columns over its width, so at 4:3 or 16:9 the stored pixels are
// not square.
#ifndef NUVUTILS_TOOL_DISPLAY_ASPECT_H
#define NUVUTILS_TOOL_DISPLAY_ASPECT_H

#include <cstdint>
#include <string>

namespace tool {

enum class DisplayAspect { Standard, Wide };  // 4:3, 16:9

// "4:3" or "16:9"; false for anything else.
bool ParseDisplayAspect(const std::string &text, DisplayAspect *aspect);
const char *DisplayAspectName(DisplayAspect aspect);

// Square-pixel width of a frame of this height: 768 or 1024 for 576 lines,
// 640 or 853 for 480.
int32_t DisplayWidth(int32_t height, DisplayAspect aspect);

}  // namespace tool

#endif
