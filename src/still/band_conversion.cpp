#include "still/band_conversion.h"

#include <limits>

#include "frame/allocation.h"
#include "frame/checked_size.h"
#include "frame/progress.h"
#include "still/output_tiling.h"
#include "still/row_conversion.h"

namespace nuv {

namespace {

constexpr int64_t kMaxStreamOffset = std::numeric_limits<int32_t>::max();

// Counters of one call, carried from band to band.
struct BandCursor {
    int64_t bytesRead = 0;
    int32_t line = 0;         // direct path: rows read; scaling path: current source row
    int32_t repeatsLeft = 0;  // scaling path: lines still to fill from SourceRow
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

UtilStatus FillBandDirect(StillState &state, BandCursor &cursor) {
    MemStream &source = *state.SourceStream;
    const int32_t rowBytes = kFrameWidth * state.BytesPerPixel;
    for (int32_t line = 0; line < kBandLines; ++line) {
        int32_t count = source.Read(state.Buffers.BandPixels + line * rowBytes, rowBytes);
        if (count != rowBytes) {
            return -2;
        }
        ReportRowRead(state, cursor, count);
        ++cursor.line;
        // Back to the row stored before the one just read; none after the
        // frame's last row.
        if (state.BottomUp != 0 && cursor.line != state.TargetHeight && source.Seek(-2 * rowBytes, 1) != 0) {
            return -2;
        }
    }
    return 0;
}

template <typename T>
bool AllocateTable(T *&table, int64_t count, int64_t entryBytes) {
    ReleaseBytes(table);
    table = nullptr;
    int64_t size = 0;
    if (!CheckedMultiply(count, entryBytes, kMaxStreamOffset, &size)) {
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
    buffers.SourceColumns = width;
    if (!AllocateTable(buffers.RowRepeat, height, sizeof(uint16_t))) {
        return -1;
    }
    BuildRepeatTable(buffers.RowRepeat, height, state.TargetHeight);
    buffers.SourceRows = height;
    if (!AllocateTable(buffers.SourceRow, width, state.BytesPerPixel)) {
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
    int32_t count = state.SourceStream->Read(buffers.SourceRow, rowBytes);
    if (count != rowBytes) {
        return -2;
    }
    ReportRowRead(state, cursor, count);
    cursor.repeatsLeft = buffers.RowRepeat[s];
    return 0;
}

// Each used source row is read once, also when its copies straddle two bands;
// dropped rows are neither read nor reported.
UtilStatus FillBandScaled(StillState &state, BandCursor &cursor) {
    WorkBuffers &buffers = state.Buffers;
    const int32_t lineBytes = kFrameWidth * state.BytesPerPixel;
    int32_t line = 0;
    while (line < kBandLines) {
        const int32_t s = cursor.line;
        if (buffers.RowRepeat[s] != 0) {
            if (cursor.repeatsLeft == 0) {
                UtilStatus status = LoadSourceRow(state, cursor, s);
                if (status != 0) {
                    return status;
                }
            }
            ExpandRow(buffers.SourceRow, buffers.ColumnRepeat, buffers.SourceColumns, state.BytesPerPixel,
                      buffers.BandPixels + line * lineBytes);
            ++line;
            --cursor.repeatsLeft;
        }
        if (cursor.repeatsLeft == 0) {
            ++cursor.line;
        }
    }
    return 0;
}

void ConvertBand(StillState &state, int32_t index) {
    WorkBuffers &buffers = state.Buffers;
    const int32_t lineBytes = kFrameWidth * state.BytesPerPixel;
    for (int32_t line = 0; line < kBandLines; ++line) {
        const bool chromaLine = line % 2 == 0;
        const int32_t chromaRow = line / 2;
        ConvertLine(buffers.BandPixels + line * lineBytes, state.BytesPerPixel,
                    buffers.LumaBand[index] + line * kFrameWidth,
                    chromaLine ? buffers.CbBand[index] + chromaRow * kChromaWidth : nullptr,
                    chromaLine ? buffers.CrBand[index] + chromaRow * kChromaWidth : nullptr);
    }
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

UtilStatus ConvertTGA(StillState &state) {
    BandCursor cursor;
    const bool direct = state.Header.width == kFrameWidth && state.Header.height == state.TargetHeight;
    UtilStatus status = direct ? StartDirectPath(state) : StartScalingPath(state);
    if (status != 0) {
        return status;
    }
    for (int32_t band = 0; band < state.BandCount; ++band) {
        status = direct ? FillBandDirect(state, cursor) : FillBandScaled(state, cursor);
        if (status != 0) {
            return status;
        }
        ConvertBand(state, band % 2);
        if (band % 2 == 1) {
            status = WriteBandPair(state);
            if (status != 0) {
                return status;
            }
        }
    }
    ReportProgress(100);
    return 0;
}

}  // namespace nuv
