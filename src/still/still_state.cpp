/*
 * Takes one conversion's heap memory in up to three blocks, which the state's destructor gives
 * back. The band and scaling allocators carve their block into pointers that borrow from it and
 * must not be released separately. Call each allocator at most once per state, since a second call
 * would overwrite the owning pointer and leak its block.
 */
#include "still/still_state.h"

#include "memory/allocation.h"
#include "format/checked_size.h"

namespace nuv {

namespace {

uint8_t *Allocate(int64_t size) { return static_cast<uint8_t *>(AllocateBytes(static_cast<std::size_t>(size))); }

}  // namespace

StillState::~StillState() {
    ReleaseBytes(bands.block);
    ReleaseBytes(scaling.block);
    ReleaseBytes(scratchFrame);
}

Failure AllocateBandBuffers(StillState &state) {
    BandBuffers &bands = state.bands;
    bands.block = Allocate(2 * kBandBytes + 4 * kChromaBandBytes);
    if (bands.block == nullptr) {
        return Failure::kNoBandBuffers;
    }
    uint8_t *next = bands.block;
    for (int i = 0; i < 2; ++i) {
        bands.luma[i] = next;
        bands.cb[i] = next + kBandBytes;
        bands.cr[i] = next + kBandBytes + kChromaBandBytes;
        // With 16 x 720 luma and 8 x 360 chroma bytes, band 1 starts at 11520 + 2 * 2880 = 17280.
        next += kBandBytes + 2 * kChromaBandBytes;
    }
    return Failure::kNone;
}

Failure AllocateScalingBuffers(StillState &state) {
    const TgaImage &image = state.image;
    ScalingBuffers &scaling = state.scaling;
    // Width and height are at most 65535 and a row at most 262140 bytes, so
    // the block stays far below 2^31; the check keeps it so should they grow.
    const int64_t tables = (static_cast<int64_t>(image.width) + image.height) * 2;
    int64_t size = 0;
    if (!nuvformat::CheckedAdd(tables, image.rowBytes + kRowSpareBytes, INT32_MAX, &size) ||
        !nuvformat::CheckedAdd(size, kFrameWidth * kMaxBytesPerPixel + kRowSpareBytes, INT32_MAX, &size)) {
        return Failure::kNoScalingTables;
    }
    scaling.block = Allocate(size);
    if (scaling.block == nullptr) {
        return Failure::kNoScalingTables;
    }
    // The 16-bit tables come first, keeping them aligned; the byte rows behind them can start
    // anywhere. A 100 x 50 image puts rowRepeat at byte 200 and sourceRow at byte 300.
    scaling.columnRepeat = reinterpret_cast<uint16_t *>(scaling.block);
    scaling.rowRepeat = scaling.columnRepeat + image.width;
    scaling.sourceRow = scaling.block + tables;
    scaling.line = scaling.sourceRow + image.rowBytes + kRowSpareBytes;
    return Failure::kNone;
}

Failure AllocateScratchFrame(StillState &state, int32_t outputSize) {
    state.scratchFrame = Allocate(outputSize);
    return state.scratchFrame == nullptr ? Failure::kNoFrame : Failure::kNone;
}

}  // namespace nuv
