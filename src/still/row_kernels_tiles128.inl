// The tiling and the byte gather on 128-bit registers, written once for
// every 128-bit instruction set. A kernel file includes this inside its own
// namespace after the lane operations (Vec of one 128-bit lane, the unpacks,
// Shuffle, Or, Load16, Load8 and Store16) and row_kernels_simd.inl.

// Four rows of four 4-byte columns each into the four tiles they belong to:
// tile k receives column k of rows 0..3, 16 bytes at rowOffset.
inline void TransposeIntoTiles(Vec r0, Vec r1, Vec r2, Vec r3, uint8_t *tiles, int rowOffset) {
    Vec low01 = UnpackLow32(r0, r1);
    Vec low23 = UnpackLow32(r2, r3);
    Vec high01 = UnpackHigh32(r0, r1);
    Vec high23 = UnpackHigh32(r2, r3);
    uint8_t *at = tiles + rowOffset;
    Store16(at, UnpackLow64(low01, low23));
    Store16(at + kTileBytes, UnpackHigh64(low01, low23));
    Store16(at + 2 * kTileBytes, UnpackLow64(high01, high23));
    Store16(at + 3 * kTileBytes, UnpackHigh64(high01, high23));
}

// The tiles of the columns from firstColumn on (a multiple of 16); tiles
// points at the first of them.
inline void TileLumaFrom(const uint8_t *band, uint8_t *tiles, int firstColumn) {
    for (int column = firstColumn; column < kFrameWidth; column += 16, tiles += 4 * kTileBytes) {
        for (int line = 0; line < kBandLines; line += 4) {
            const uint8_t *row = band + line * kFrameWidth + column;
            TransposeIntoTiles(Load16(row), Load16(row + kFrameWidth), Load16(row + 2 * kFrameWidth),
                               Load16(row + 3 * kFrameWidth), tiles, line * 4);
        }
    }
}

// The entries Cb Cb Cr Cr of four tiles from 8 samples of each plane.
inline Vec ChromaEntries(const uint8_t *cb, const uint8_t *cr) { return UnpackLow16(Load8(cb), Load8(cr)); }

// The tiles from chroma column firstColumn on (a multiple of 8); tiles points
// at the first of them.
inline void TileChromaFrom(const uint8_t *cbEven, const uint8_t *crEven, const uint8_t *cbOdd, const uint8_t *crOdd,
                           uint8_t *tiles, int firstColumn) {
    for (int column = firstColumn; column < kChromaWidth; column += 8, tiles += 4 * kTileBytes) {
        for (int entry = 0; entry < 2 * kChromaLines; entry += 4) {
            const int rowStart = (entry % kChromaLines) * kChromaWidth + column;
            const uint8_t *cb = (entry < kChromaLines ? cbEven : cbOdd) + rowStart;
            const uint8_t *cr = (entry < kChromaLines ? crEven : crOdd) + rowStart;
            TransposeIntoTiles(ChromaEntries(cb, cr), ChromaEntries(cb + kChromaWidth, cr + kChromaWidth),
                               ChromaEntries(cb + 2 * kChromaWidth, cr + 2 * kChromaWidth),
                               ChromaEntries(cb + 3 * kChromaWidth, cr + 3 * kChromaWidth), tiles, entry * 4);
        }
    }
}

inline void TileLuma(const uint8_t *band, uint8_t *tiles) { TileLumaFrom(band, tiles, 0); }

inline void TileChroma(const uint8_t *cbEven, const uint8_t *crEven, const uint8_t *cbOdd, const uint8_t *crOdd,
                       uint8_t *tiles) {
    TileChromaFrom(cbEven, crEven, cbOdd, crOdd, tiles, 0);
}

// Each chunk from its windows, one shuffle each; the rest byte by byte.
template <int kWindows>
inline void GatherChunks(const uint8_t *source, const ByteGather &gather, uint8_t *out) {
    const uint8_t *patterns = gather.patterns;
    const int32_t chunks = gather.chunks;
    for (int32_t c = 0; c < chunks; ++c, patterns += kMaxGatherWindows * 16) {
        const int32_t *start = gather.windowStart[c];
        Vec bytes = Shuffle(Load16(source + start[0]), Load16(patterns));
        if constexpr (kWindows == 2) {
            bytes = Or(bytes, Shuffle(Load16(source + start[1]), Load16(patterns + 16)));
        }
        Store16(out + gather.chunkStart[c], bytes);
    }
}

inline void GatherBytes(const uint8_t *source, const ByteGather &gather, uint8_t *out) {
    if (gather.windows == 1) {
        GatherChunks<1>(source, gather, out);
    } else {
        GatherChunks<2>(source, gather, out);
    }
    GatherRemainingBytes(source, gather, out);
}
