#include "still/still_state.h"

#include "frame/allocation.h"
#include "frame/error_text.h"

namespace nuv {

namespace {

uint8_t *AllocateBand(int32_t size) { return static_cast<uint8_t *>(AllocateBytes(static_cast<std::size_t>(size))); }

template <typename T>
void Release(T *&block) {
    ReleaseBytes(block);
    block = nullptr;
}

void Destroy(MemStream *&stream) {
    DestroyObject(stream);
    stream = nullptr;
}

}  // namespace

UtilStatus AllocateWorkBuffers(StillState &state) {
    WorkBuffers &buffers = state.Buffers;
    buffers.BandPixels = AllocateBand(kBandPixelsSize);
    if (buffers.BandPixels == nullptr) {
        // Composed and stored in one step, so that an overlapping conversion's
        // message cannot come in between.
        ComposeAndStoreErrorText("Error allocating TGAbuff");
        return -1;
    }
    buffers.LumaBand[0] = AllocateBand(kLumaBandSize);
    buffers.LumaBand[1] = AllocateBand(kLumaBandSize);
    bool complete = buffers.LumaBand[0] != nullptr && buffers.LumaBand[1] != nullptr;
    for (int i = 0; i < 2; ++i) {
        buffers.CbBand[i] = AllocateBand(kChromaBandSize);
        buffers.CrBand[i] = AllocateBand(kChromaBandSize);
        complete = complete && buffers.CbBand[i] != nullptr && buffers.CrBand[i] != nullptr;
    }
    if (!complete) {
        ComposeAndStoreErrorText("Error allocating buffer");
        return -1;
    }
    return 0;
}

void ReleaseWorkBuffers(StillState &state) {
    Destroy(state.SourceStream);
    Destroy(state.ChromaStream);
    Destroy(state.LumaStream);
    WorkBuffers &buffers = state.Buffers;
    Release(buffers.BandPixels);
    for (int i = 0; i < 2; ++i) {
        Release(buffers.LumaBand[i]);
        Release(buffers.CbBand[i]);
        Release(buffers.CrBand[i]);
    }
    Release(buffers.ColumnRepeat);
    Release(buffers.RowRepeat);
    Release(buffers.SourceRow);
}

}  // namespace nuv
