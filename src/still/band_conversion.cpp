#include "still/band_conversion.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "frame/allocation.h"
#include "frame/checked_size.h"
#include "frame/progress.h"
#include "still/output_tiling.h"
#include "still/column_maps.h"
#include "still/row_conversion.h"
#include "still/row_kernels.h"

namespace nuv {

namespace {

constexpr int64_t kMaxStreamOffset = std::numeric_limits<int32_t>::max();

// Counters of one call, carried from band to band.
struct BandCursor {
    int64_t bytesRead = 0;
    int32_t line = 0;          // direct path: rows read; scaling path: current source row
    int32_t repeatsLeft = 0;   // scaling path: lines still to fill from SourceRow
    bool rowsInImage = false;  // every row the call will read lies inside the image
    const uint8_t *row = nullptr;  // scaling path: the current source row as stored
};

// The bytes read so far as a share of the whole image, truncated. Header, id
// and colour map are never counted, so rows alone stay below 100.
void ReportRowRead(const StillState &state, BandCursor &cursor, int32_t count) {
    cursor.bytesRead += count;
    double share = static_cast<double>(cursor.bytesRead) / static_cast<double>(state.SourceStream->Capacity);
    ReportProgress(static_cast<int>(share * 100.0));
}

UtilStatus StartDirectPath(StillState &state) {
    int32_t start = state.PixelDataOffset;
    if (state.BottomUp != 0) {
        // The last stored row is the top of the picture.
        start += (state.TargetHeight - 1) * kFrameWidth * state.BytesPerPixel;
    }
    return state.SourceStream->Seek(start, 0) == 0 ? 0 : -2;
}

// Converts one frame line of stored pixels into the band buffers of index:
// luma always, chroma on the even lines only.
void ConvertLine(const StillState &state, const RowKernels &kernels, int32_t index, int32_t line,
                 const uint8_t *pixels) {
    const WorkBuffers &buffers = state.Buffers;
    const int32_t kind = state.BytesPerPixel - 2;
    uint8_t *luma = buffers.LumaBand[index] + line * kFrameWidth;
    if (line % 2 == 0) {
        const int32_t row = line / 2 * kChromaWidth;
        kernels.chromaRow[kind](pixels, kFrameWidth, luma, buffers.CbBand[index] + row, buffers.CrBand[index] + row);
    } else {
        kernels.lumaRow[kind](pixels, kFrameWidth, luma);
    }
}

// The image's rows go straight from the caller's memory into the kernels,
// each converted before the progress report that follows its read. A
// bottom-up image stores a band's rows last line first; they are read in that
// memory order, which the caches fetch ahead on their own.
UtilStatus ConvertBandDirect(StillState &state, const RowKernels &kernels, BandCursor &cursor, int32_t index) {
    MemStream &source = *state.SourceStream;
    const int32_t rowBytes = kFrameWidth * state.BytesPerPixel;
    const bool bottomUp = state.BottomUp != 0;
    if (bottomUp) {
        // Line by line, the picture's top row, stored last, would be read
        // first: when not every row lies inside the image, it is the row cut
        // short, and the call fails before any report.
        if (!cursor.rowsInImage) {
            return -2;
        }
        // From the band's first line to its last, which is stored first.
        if (source.Seek(-(kBandLines - 1) * rowBytes, 1) != 0) {
            return -2;
        }
    }
    for (int32_t step = 0; step < kBandLines; ++step) {
        const uint8_t *row = nullptr;
        int32_t count = source.ReadInPlace(&row, rowBytes);
        if (count != rowBytes) {
            return -2;
        }
        ConvertLine(state, kernels, index, bottomUp ? kBandLines - 1 - step : step, row);
        ReportRowRead(state, cursor, count);
        ++cursor.line;
    }
    // To the next band's first line, stored just before this band; none
    // after the frame's last band.
    if (bottomUp && cursor.line != state.TargetHeight && source.Seek(-(kBandLines + 1) * rowBytes, 1) != 0) {
        return -2;
    }
    return 0;
}

// A source at most half as wide as the frame shows each of its pixels in at
// least two frame columns: converted at its own width, luma and chroma for
// every pixel, it needs no more chroma samples than a frame line and half the
// luma, and its frame lines then take bytes, not pixels.
bool ConvertsAtSourceWidth(int32_t width) { return 2 * width <= kFrameWidth; }

// Where a source row converted at its own width keeps its luma, Cb and Cr
// bytes: in the band of source pixels, which that path leaves unused, each
// with the spare bytes that the widening's whole-register reads take.
struct ConvertedRow {
    uint8_t *y;
    uint8_t *cb;
    uint8_t *cr;
};

ConvertedRow ConvertedRowIn(const WorkBuffers &buffers) {
    constexpr int32_t kPlaneBytes = kFrameWidth + kRowSpareBytes;
    static_assert(3 * kPlaneBytes <= kBandPixelsSize, "a converted row fits the band of source pixels");
    return ConvertedRow{buffers.BandPixels, buffers.BandPixels + kPlaneBytes, buffers.BandPixels + 2 * kPlaneBytes};
}

template <typename T>
bool AllocateTable(T *&table, int64_t count, int64_t entryBytes, int64_t spare = 0) {
    ReleaseBytes(table);
    table = nullptr;
    int64_t size = 0;
    if (!CheckedMultiply(count, entryBytes, kMaxStreamOffset, &size) ||
        !CheckedAdd(size, spare, kMaxStreamOffset, &size)) {
        return false;
    }
    table = static_cast<T *>(AllocateBytes(static_cast<std::size_t>(size)));
    return table != nullptr;
}

UtilStatus StartScalingPath(StillState &state) {
    WorkBuffers &buffers = state.Buffers;
    const int32_t width = state.Header.width;
    const int32_t height = state.Header.height;
    if (!AllocateTable(buffers.ColumnRepeat, width, sizeof(uint16_t))) {
        return -1;
    }
    BuildRepeatTable(buffers.ColumnRepeat, width, kFrameWidth);
    BuildColumnSources(buffers.ColumnRepeat, width, buffers.ColumnSource);
    BuildColumnShuffle(buffers.ColumnSource, state.BytesPerPixel, buffers.Shuffle);
    if (width > kFrameWidth) {
        BuildColumnGather(buffers.ColumnSource, state.BytesPerPixel, buffers.Gather);
    }
    if (ConvertsAtSourceWidth(width)) {
        // Each chroma sample of the frame is that of the pixel at its even column.
        uint16_t chromaSource[kChromaWidth];
        for (int32_t j = 0; j < kChromaWidth; ++j) {
            chromaSource[j] = buffers.ColumnSource[2 * j];
        }
        BuildByteWidening(buffers.ColumnSource, kFrameWidth, buffers.LumaWidening);
        BuildByteWidening(chromaSource, kChromaWidth, buffers.ChromaWidening);
    }
    buffers.SourceColumns = width;
    if (!AllocateTable(buffers.RowRepeat, height, sizeof(uint16_t))) {
        return -1;
    }
    BuildRepeatTable(buffers.RowRepeat, height, state.TargetHeight);
    buffers.SourceRows = height;
    // The spare bytes let the widening read whole words and registers.
    if (!AllocateTable(buffers.SourceRow, width, state.BytesPerPixel, kRowSpareBytes)) {
        return -1;
    }
    return 0;
}

// Reads source row s (counted from the top of the picture) into SourceRow.
UtilStatus LoadSourceRow(StillState &state, BandCursor &cursor, int32_t s) {
    WorkBuffers &buffers = state.Buffers;
    const int64_t stored = state.BottomUp != 0 ? buffers.SourceRows - 1 - s : s;
    const int32_t rowBytes = buffers.SourceColumns * state.BytesPerPixel;
    int64_t rowOffset = 0;
    int64_t offset = 0;
    // Beyond the stream's reach the seek could only be refused.
    if (!CheckedMultiply(stored, rowBytes, kMaxStreamOffset, &rowOffset) ||
        !CheckedAdd(state.PixelDataOffset, rowOffset, kMaxStreamOffset, &offset) ||
        state.SourceStream->Seek(static_cast<int32_t>(offset), 0) != 0) {
        return -2;
    }
    MemStream &source = *state.SourceStream;
    const uint8_t *row = nullptr;
    int32_t count = source.ReadInPlace(&row, rowBytes);
    if (count != rowBytes) {
        return -2;
    }
    // The widening and the gathering of 720 stored pixels read whole
    // registers up to kRowSpareBytes past the row's end; a row that ends
    // nearer the image's end goes through SourceRow, which has them.
    const bool readsPastRow = rowBytes != kFrameWidth * state.BytesPerPixel &&
                              !ConvertsAtSourceWidth(buffers.SourceColumns);
    if (readsPastRow && offset + rowBytes + kRowSpareBytes > source.DataLength) {
        std::memcpy(buffers.SourceRow, row, static_cast<size_t>(rowBytes));
        row = buffers.SourceRow;
    }
    cursor.row = row;
    ReportRowRead(state, cursor, count);
    cursor.repeatsLeft = buffers.RowRepeat[s];
    return 0;
}

// Each used source row is read once, also when its copies straddle two bands;
// dropped rows are neither read nor reported. A line that repeats the one
// above it without needing chroma takes that line's luma as it is.
UtilStatus ConvertBandScaled(StillState &state, const RowKernels &kernels, BandCursor &cursor, int32_t index) {
    WorkBuffers &buffers = state.Buffers;
    const int32_t width = buffers.SourceColumns;
    const bool atSourceWidth = ConvertsAtSourceWidth(width);
    const ConvertedRow converted = ConvertedRowIn(buffers);
    int32_t previousSource = -1;
    int32_t line = 0;
    while (line < kBandLines) {
        const int32_t s = cursor.line;
        if (buffers.RowRepeat[s] != 0) {
            if (cursor.repeatsLeft == 0) {
                UtilStatus status = LoadSourceRow(state, cursor, s);
                if (status != 0) {
                    return status;
                }
                if (atSourceWidth) {
                    kernels.fullChromaRow[state.BytesPerPixel - 2](cursor.row, width, converted.y,
                                                                   converted.cb, converted.cr);
                }
            }
            uint8_t *luma = buffers.LumaBand[index] + line * kFrameWidth;
            if (line % 2 == 1 && previousSource == s) {
                std::memcpy(luma, luma - kFrameWidth, kFrameWidth);
            } else if (atSourceWidth) {
                kernels.widenBytes(converted.y, buffers.LumaWidening, luma);
                if (line % 2 == 0) {
                    const int32_t row = line / 2 * kChromaWidth;
                    kernels.widenBytes(converted.cb, buffers.ChromaWidening, buffers.CbBand[index] + row);
                    kernels.widenBytes(converted.cr, buffers.ChromaWidening, buffers.CrBand[index] + row);
                }
            } else {
                const uint8_t *pixels = cursor.row;
                if (width < kFrameWidth) {
                    kernels.expandRow(cursor.row, buffers.ColumnSource, buffers.Shuffle, state.BytesPerPixel,
                                      buffers.BandPixels);
                    pixels = buffers.BandPixels;
                } else if (width > kFrameWidth) {
                    kernels.gatherRow(cursor.row, buffers.ColumnSource, buffers.Gather, state.BytesPerPixel,
                                      buffers.BandPixels);
                    pixels = buffers.BandPixels;
                }
                ConvertLine(state, kernels, index, line, pixels);
            }
            previousSource = s;
            ++line;
            --cursor.repeatsLeft;
        }
        if (cursor.repeatsLeft == 0) {
            ++cursor.line;
        }
    }
    return 0;
}

// Whether every row the conversion will read lies inside the image, so that
// no read can fail: all TargetHeight rows on the direct path, the rows that
// the row table keeps on the scaling path.
bool ReadsStayInImage(const StillState &state, bool direct) {
    const WorkBuffers &buffers = state.Buffers;
    int64_t rows = state.TargetHeight;
    int64_t rowBytes = static_cast<int64_t>(kFrameWidth) * state.BytesPerPixel;
    if (!direct) {
        rows = 0;
        for (int32_t s = 0; s < buffers.SourceRows; ++s) {
            if (buffers.RowRepeat[s] != 0) {
                const int64_t stored = state.BottomUp != 0 ? buffers.SourceRows - 1 - s : s;
                rows = std::max(rows, stored + 1);
            }
        }
        rowBytes = static_cast<int64_t>(buffers.SourceColumns) * state.BytesPerPixel;
    }
    return state.PixelDataOffset + rows * rowBytes <= state.SourceStream->DataLength;
}

}  // namespace

void BuildRepeatTable(uint16_t *table, int32_t sourceCount, int32_t targetCount) {
    const auto base = static_cast<uint16_t>(targetCount / sourceCount);
    for (int32_t i = 0; i < sourceCount; ++i) {
        table[i] = base;
    }
    const int32_t remainder = targetCount % sourceCount;
    for (int32_t k = 0; k < remainder; ++k) {
        ++table[static_cast<int64_t>(k) * sourceCount / remainder];
    }
}

UtilStatus ConvertTGA(StillState &state, uint8_t *frame) {
    BandCursor cursor;
    const RowKernels &kernels = ActiveRowKernels();
    const bool direct = state.Header.width == kFrameWidth && state.Header.height == state.TargetHeight;
    state.Frame = nullptr;
    UtilStatus status = direct ? StartDirectPath(state) : StartScalingPath(state);
    if (status != 0) {
        return status;
    }
    // From here on only a read can fail; when none can, the tiles go straight
    // to their final place.
    cursor.rowsInImage = ReadsStayInImage(state, direct);
    if (frame != nullptr && cursor.rowsInImage) {
        state.Frame = frame;
    }
    for (int32_t band = 0; band < state.BandCount; ++band) {
        const int32_t index = band % 2;
        status = direct ? ConvertBandDirect(state, kernels, cursor, index)
                        : ConvertBandScaled(state, kernels, cursor, index);
        if (status != 0) {
            return status;
        }
        if (index == 1) {
            status = WriteBandPair(state, kernels, band / 2);
            if (status != 0) {
                return status;
            }
        }
    }
    ReportProgress(100);
    return 0;
}

}  // namespace nuv
