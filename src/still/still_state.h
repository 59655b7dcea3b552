// The working state of one still conversion: the checked image, the frame
// height, and the heap buffers in which bands are converted. Each call has its
// own, so conversions may overlap.
#ifndef NUVUTILS_STILL_STILL_STATE_H
#define NUVUTILS_STILL_STILL_STATE_H

#include <cstdint>

#include "reporting/error_text.h"
#include "still/column_maps.h"
#include "still/column_widening.h"
#include "still/frame_geometry.h"
#include "still/tga_image.h"

namespace nuv {

// The Y, Cb and Cr of a pair of bands, index 0 the even band: one block.
struct BandBuffers {
    uint8_t *block = nullptr;
    uint8_t *luma[2] = {nullptr, nullptr};  // 16 lines x 720, raster order
    uint8_t *cb[2] = {nullptr, nullptr};    // 8 chroma rows x 360
    uint8_t *cr[2] = {nullptr, nullptr};
};

// The scaling path's tables and rows: one block.
struct ScalingBuffers {
    uint8_t *block = nullptr;
    // How many frame columns each picture column fills, how many frame lines
    // each picture row fills (rows counted from the top). The counts reach
    // 720 and 576 for one-pixel images, hence 16 bits.
    uint16_t *columnRepeat = nullptr;
    uint16_t *rowRepeat = nullptr;
    // One source row as stored (with spare bytes for the gather's windows)
    // and the frame line gathered from it.
    uint8_t *sourceRow = nullptr;
    uint8_t *line = nullptr;
    // The stored column each frame column shows.
    uint16_t columnSource[kFrameWidth] = {};
    // A source row's bytes as a frame line (sources not converted at their
    // own width), or the luma bytes of a frame line (sources converted at
    // their own width, at most half as wide as the frame).
    ByteGather lineGather;
    // The chroma bytes of a chroma row, for sources converted at their own width.
    ByteGather chromaGather;
    uint16_t chromaSource[kChromaWidth] = {};
};

struct StillState {
    TgaImage image;
    int targetHeight;  // 576 or 480
    BandBuffers bands;
    ScalingBuffers scaling;
    uint8_t *scratchFrame = nullptr;  // the frame, when the output overlaps the image

    StillState(const TgaImage &checked, int height) : image(checked), targetHeight(height) {}
    StillState(const StillState &) = delete;
    StillState &operator=(const StillState &) = delete;
    ~StillState();
};

// The band buffers; kNoBandBuffers when memory runs out.
Failure AllocateBandBuffers(StillState &state);

// The scaling tables and rows for the image's width and height;
// kNoScalingTables when memory runs out.
Failure AllocateScalingBuffers(StillState &state);

// A frame of outputSize bytes to tile into; kNoFrame when memory runs out.
Failure AllocateScratchFrame(StillState &state, int32_t outputSize);

}  // namespace nuv

#endif
