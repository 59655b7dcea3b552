// The conversions as the tool calls them. Conversions run side by side; the
// library keeps one last-error text for the whole process, so a conversion
// that fails is made once more while no other conversion runs, and the text
// read right after it is that call's own.
#ifndef NUVUTILS_TOOL_LIBRARY_CALLS_H
#define NUVUTILS_TOOL_LIBRARY_CALLS_H

#include <cstdint>
#include <string>
#include <vector>

#include "nuvUtils.h"

namespace tool {

struct LibraryResult {
    UtilStatus status = 0;
    std::string message;  // the library's text for a failure, lines joined
};

// nuvUtilsTga2YbrBuff on tga (filtered in place when antiFlicker is set) into
// *frame of frameSize bytes.
LibraryResult ConvertStill(std::vector<uint8_t> *tga, int32_t frameSize, bool antiFlicker, std::vector<uint8_t> *frame);

// nuvUtilsBmp2OsdBuff on bmp into *osd, cut to the length written. levels may
// be null (level 0 everywhere).
LibraryResult ConvertOsd(const std::vector<uint8_t> &bmp, const TransparencyTable *levels, std::vector<uint8_t> *osd);

// Installs the progress callback for the conversions that follow; null
// switches reporting off.
void SetConversionProgress(ProgressCallback callback);

}  // namespace tool

#endif
