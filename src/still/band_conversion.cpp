#include "still/band_conversion.h"

#include <cstring>

#include "format/still_frame.h"
#include "reporting/progress.h"
#include "still/output_tiling.h"
#include "still/row_kernels.h"

namespace nuv {

namespace {

// Counters of one call, carried from band to band.
struct BandCursor {
    int64_t bytesRead = 0;
    int32_t line = 0;              // direct path: rows read; scaling path: current picture row
    int32_t repeatsLeft = 0;       // scaling path: lines still to fill from the current row
    const uint8_t *row = nullptr;  // scaling path: the current row, as the kernels take it
};

// The bytes read so far as a share of the whole image, truncated. Header, id
// and colour map are never counted, so rows alone stay below 100.
void ReportRowRead(const TgaImage &image, BandCursor &cursor) {
    cursor.bytesRead += image.rowBytes;
    double share = static_cast<double>(cursor.bytesRead) / static_cast<double>(image.length);
    ReportProgress(static_cast<int>(share * 100.0));
}

// A row stored right to left is mirrored by the byte gather: such an image takes
// the scaling path even at the frame's size, where every count is 1 and the
// same rows are read and reported in the same order.
bool TakesDirectPath(const StillState &state) {
    const TgaImage &image = state.image;
    return image.width == kFrameWidth && image.height == state.targetHeight && !image.rightToLeft;
}

// Whether picture row y is read: every row on the direct path, the rows that
// the row table keeps on the scaling path.
bool RowIsRead(const StillState &state, bool direct, int32_t y) { return direct || state.scaling.rowRepeat[y] != 0; }

// How many rows the conversion reads, in picture order, before the first one
// that lies beyond the image's end; -1 when every row it reads is held.
int32_t RowsReadBeforeMissing(const StillState &state, bool direct) {
    int32_t reads = 0;
    for (int32_t y = 0; y < state.image.height; ++y) {
        if (RowIsRead(state, direct, y)) {
            if (!PictureRowHeld(state.image, y)) {
                return reads;
            }
            ++reads;
        }
    }
    return -1;
}

// Converts one frame line of stored pixels into the band buffers of index:
// luma always, chroma on the even lines only.
void ConvertLine(const StillState &state, const RowKernels &kernels, int32_t index, int32_t line,
                 const uint8_t *pixels) {
    const BandBuffers &bands = state.bands;
    const int32_t kind = state.image.bytesPerPixel - 2;
    uint8_t *luma = bands.luma[index] + line * kFrameWidth;
    if (line % 2 == 0) {
        const int32_t row = line / 2 * kChromaWidth;
        kernels.chromaRow[kind](pixels, kFrameWidth, luma, bands.cb[index] + row, bands.cr[index] + row);
    } else {
        kernels.lumaRow[kind](pixels, kFrameWidth, luma);
    }
}

// The image's rows go straight from the caller's memory into the kernels,
// each converted before the progress report that follows its read. A
// bottom-up image stores a band's rows last line first; they are read in that
// memory order, which the caches fetch ahead on their own.
void ConvertBandDirect(const StillState &state, const RowKernels &kernels, BandCursor &cursor, int32_t index) {
    const int32_t firstLine = cursor.line;
    for (int32_t step = 0; step < kBandLines; ++step) {
        const int32_t line = state.image.bottomUp ? kBandLines - 1 - step : step;
        ConvertLine(state, kernels, index, line, PictureRow(state.image, firstLine + line));
        ReportRowRead(state.image, cursor);
    }
    cursor.line += kBandLines;
}

// A source at most half as wide as the frame shows each of its pixels in at
// least two frame columns: converted at its own width, luma and chroma for
// every pixel, it needs no more chroma samples than a frame line and half the
// luma, and its frame lines then take bytes, not pixels.
bool ConvertsAtSourceWidth(const TgaImage &image) { return 2 * image.width <= kFrameWidth; }

// Where a source row converted at its own width keeps its luma, Cb and Cr
// bytes: in the gathered line's buffer, which that path leaves unused, each
// with the spare bytes that the gather's windows may read.
struct ConvertedRow {
    uint8_t *y;
    uint8_t *cb;
    uint8_t *cr;
};

ConvertedRow ConvertedRowIn(const ScalingBuffers &scaling) {
    constexpr int32_t kPlaneBytes = kChromaWidth + kRowSpareBytes;
    static_assert(3 * kPlaneBytes <= kFrameWidth * kMaxBytesPerPixel, "a converted row fits the line's buffer");
    return ConvertedRow{scaling.line, scaling.line + kPlaneBytes, scaling.line + 2 * kPlaneBytes};
}

// The tables of the one way this image's rows reach the kernels, in the
// chunks of the kernels' byte gather.
void PrepareScaling(StillState &state, const RowKernels &kernels) {
    const TgaImage &image = state.image;
    ScalingBuffers &scaling = state.scaling;
    BuildRepeatTable(scaling.columnRepeat, image.width, kFrameWidth);
    BuildColumnSources(scaling.columnRepeat, image.width, image.rightToLeft, scaling.columnSource);
    if (!ConvertsAtSourceWidth(image)) {
        BuildByteGather(scaling.columnSource, image.bytesPerPixel, kFrameWidth * image.bytesPerPixel,
                        kernels.gatherChunkBytes, static_cast<int64_t>(image.rowBytes) + kRowSpareBytes,
                        scaling.lineGather);
    } else {
        // Each chroma sample of the frame is that of the pixel at its even column.
        for (int32_t j = 0; j < kChromaWidth; ++j) {
            scaling.chromaSource[j] = scaling.columnSource[2 * j];
        }
        const int64_t readable = static_cast<int64_t>(image.width) + kRowSpareBytes;
        BuildByteGather(scaling.columnSource, 1, kFrameWidth, kernels.gatherChunkBytes, readable, scaling.lineGather);
        BuildByteGather(scaling.chromaSource, 1, kChromaWidth, kernels.gatherChunkBytes, readable,
                        scaling.chromaGather);
    }
    BuildRepeatTable(scaling.rowRepeat, image.height, state.targetHeight);
}

// Picture row y as the kernels take it: as stored when it is 720 pixels
// left to right or converted at its own width, else gathered to a frame
// line. The gather's windows read up to kRowSpareBytes past the row's end,
// so a row that ends nearer the image's end goes through a copy that has them.
const uint8_t *LoadSourceRow(const StillState &state, const RowKernels &kernels, int32_t y) {
    const TgaImage &image = state.image;
    const ScalingBuffers &scaling = state.scaling;
    const uint8_t *stored = PictureRow(image, y);
    if ((image.width == kFrameWidth && !image.rightToLeft) || ConvertsAtSourceWidth(image)) {
        return stored;
    }
    const int64_t rowEnd = stored - image.pixels + static_cast<int64_t>(image.pixelOffset) + image.rowBytes;
    if (rowEnd + kRowSpareBytes > image.length) {
        std::memcpy(scaling.sourceRow, stored, static_cast<std::size_t>(image.rowBytes));
        stored = scaling.sourceRow;
    }
    kernels.gatherBytes(stored, scaling.lineGather, scaling.line);
    return scaling.line;
}

// Each used source row is read once, also when its copies straddle two bands;
// dropped rows are neither read nor reported. A line that repeats the one
// above it without needing chroma takes that line's luma as it is. A source
// converted at its own width is converted once a row, and each of its frame
// lines and chroma rows takes its bytes.
void ConvertBandScaled(const StillState &state, const RowKernels &kernels, BandCursor &cursor, int32_t index) {
    const ScalingBuffers &scaling = state.scaling;
    const bool atSourceWidth = ConvertsAtSourceWidth(state.image);
    const ConvertedRow converted = ConvertedRowIn(scaling);
    int32_t previousSource = -1;
    int32_t line = 0;
    while (line < kBandLines) {
        const int32_t y = cursor.line;
        if (scaling.rowRepeat[y] != 0) {
            if (cursor.repeatsLeft == 0) {
                cursor.row = LoadSourceRow(state, kernels, y);
                if (atSourceWidth) {
                    kernels.fullChromaRow[state.image.bytesPerPixel - 2](cursor.row, state.image.width, converted.y,
                                                                         converted.cb, converted.cr);
                }
                ReportRowRead(state.image, cursor);
                cursor.repeatsLeft = scaling.rowRepeat[y];
            }
            uint8_t *luma = state.bands.luma[index] + line * kFrameWidth;
            if (line % 2 == 1 && previousSource == y) {
                std::memcpy(luma, luma - kFrameWidth, kFrameWidth);
            } else if (atSourceWidth) {
                kernels.gatherBytes(converted.y, scaling.lineGather, luma);
                if (line % 2 == 0) {
                    const int32_t row = line / 2 * kChromaWidth;
                    kernels.gatherBytes(converted.cb, scaling.chromaGather, state.bands.cb[index] + row);
                    kernels.gatherBytes(converted.cr, scaling.chromaGather, state.bands.cr[index] + row);
                }
            } else {
                ConvertLine(state, kernels, index, line, cursor.row);
            }
            previousSource = y;
            ++line;
            --cursor.repeatsLeft;
        }
        if (cursor.repeatsLeft == 0) {
            ++cursor.line;
        }
    }
}

}  // namespace

void BuildRepeatTable(uint16_t *table, int32_t sourceCount, int32_t targetCount) {
    for (int32_t i = 0; i < sourceCount; ++i) {
        table[i] = static_cast<uint16_t>(nuvformat::RepeatCount(i, sourceCount, targetCount));
    }
}

Failure ConvertTGA(StillState &state, uint8_t *output, int32_t outputSize, bool outputOverlapsImage) {
    const bool direct = TakesDirectPath(state);
    const RowKernels &kernels = ActiveRowKernels();
    if (!direct) {
        Failure failure = AllocateScalingBuffers(state);
        if (failure != Failure::kNone) {
            return failure;
        }
        PrepareScaling(state, kernels);
    }
    const int32_t readsBeforeMissing = RowsReadBeforeMissing(state, direct);
    if (readsBeforeMissing >= 0) {
        // The same reports as the rows read before the missing one would give.
        BandCursor cursor;
        for (int32_t read = 0; read < readsBeforeMissing; ++read) {
            ReportRowRead(state.image, cursor);
        }
        return Failure::kImageEndsEarly;
    }
    uint8_t *frame = output;
    if (outputOverlapsImage) {
        Failure failure = AllocateScratchFrame(state, outputSize);
        if (failure != Failure::kNone) {
            return failure;
        }
        frame = state.scratchFrame;
    }

    BandCursor cursor;
    const int32_t bandCount = state.targetHeight / kBandLines;
    for (int32_t band = 0; band < bandCount; ++band) {
        const int32_t index = band % 2;
        if (direct) {
            ConvertBandDirect(state, kernels, cursor, index);
        } else {
            ConvertBandScaled(state, kernels, cursor, index);
        }
        if (index == 1) {
            WriteBandPair(state.bands, kernels, band / 2, state.targetHeight, frame);
        }
    }
    ReportProgress(100);
    if (frame != output) {
        std::memcpy(output, frame, static_cast<std::size_t>(outputSize));
    }
    return Failure::kNone;
}

}  // namespace nuv
