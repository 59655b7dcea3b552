// The working state of one still conversion: its three streams, the frame
// geometry, the image's header and pixel size, and the heap buffers in which
// bands are converted. Each call has its own, so conversions may overlap.
#ifndef NUVUTILS_STILL_STILL_STATE_H
#define NUVUTILS_STILL_STILL_STATE_H

#include <cstdint>

#include "nuvUtils.h"
#include "still/mem_stream.h"
#include "still/row_conversion.h"
#include "still/column_maps.h"
#include "still/tga_header.h"

namespace nuv {

constexpr int32_t kFrameWidth = 720;
constexpr int32_t kBandLines = 16;
constexpr int32_t kChromaWidth = kFrameWidth / 2;
constexpr int32_t kMaxBytesPerPixel = 4;

constexpr int32_t kBandPixelsSize = kBandLines * kFrameWidth * kMaxBytesPerPixel;  // 46080
constexpr int32_t kLumaBandSize = kBandLines * kFrameWidth + 1;                    // 11520 used
constexpr int32_t kChromaBandSize = (kBandLines / 2) * kChromaWidth;               // 2880

struct WorkBuffers {
    // One band of source pixels, 16 lines of 720, in the image's byte order.
    uint8_t *BandPixels = nullptr;
    // Index 0 holds the even band of a pair, index 1 the odd band.
    uint8_t *LumaBand[2] = {nullptr, nullptr};
    uint8_t *CbBand[2] = {nullptr, nullptr};
    uint8_t *CrBand[2] = {nullptr, nullptr};

    // Scaling path only: how many frame columns each source column fills, how
    // many frame lines each source row fills (rows counted from the top of the
    // picture), and one source row as stored. The counts reach 720 and 576 for
    // one-pixel images, hence 16 bits.
    uint16_t *ColumnRepeat = nullptr;
    uint16_t *RowRepeat = nullptr;
    uint8_t *SourceRow = nullptr;
    // The source column each frame column shows, from ColumnRepeat, and the
    // same as byte shuffles.
    uint16_t ColumnSource[kFrameWidth] = {};
    ColumnShuffle Shuffle;
    // Sources wider than the frame: the kept columns as two-window shuffles.
    ColumnGather Gather;
    // Sources at most half as wide as the frame, converted at their own width:
    // the luma and chroma bytes each frame line and chroma row takes.
    ByteWidening LumaWidening;
    ByteWidening ChromaWidening;
    int32_t SourceColumns = 0;
    int32_t SourceRows = 0;
};

struct StillState {
    MemStream *SourceStream = nullptr;
    MemStream *LumaStream = nullptr;
    MemStream *ChromaStream = nullptr;
    int16_t TargetHeight = 0;  // 576 or 480
    int16_t BandCount = 0;     // TargetHeight / 16, always even
    int16_t BytesPerPixel = 0;
    WorkBuffers Buffers;
    TgaHeader Header;
    int32_t PixelDataOffset = 0;
    int16_t BottomUp = 0;
    // The caller's frame, when the conversion tiles straight into it; null
    // while the band pairs go to the luma and chroma streams.
    uint8_t *Frame = nullptr;
};

// Allocates the band buffers. When BandPixels fails, "Error allocating TGAbuff"
// and nothing else is tried; when any other fails (all are tried), "Error
// allocating buffer". The message becomes the last-error text; what was
// obtained stays recorded for ReleaseWorkBuffers. 0 or -1.
UtilStatus AllocateWorkBuffers(StillState &state);

// Releases the streams and every buffer present, setting each to null; safe
// at any point and when called again.
void ReleaseWorkBuffers(StillState &state);

}  // namespace nuv

#endif
