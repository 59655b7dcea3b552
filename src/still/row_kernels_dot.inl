// The row conversion of 3- and 4-byte pixels on 32-bit lanes with byte dot
// products (VNNI), written once for 256- and 512-bit registers. A kernel file
// includes this inside its own namespace after defining Vec, kPixelsPerVec
// (the pixels of one register, a 32-bit lane each), the operations used below
// and DotTail for a row's remainder shorter than a block; exact_chroma.h
// comes first.
//
// A pixel's B, G and R bytes sit in the low three bytes of its lane; the
// fourth byte's weight is 0, so it may hold anything. Every output byte is the
// exact result of the colour mapping, as in row_kernels_simd.inl:
//   luma: t = floor(s / 8) = A + floor(C / 8) with A = 37 R + 73 G + 14 B and
//     C = 3 R + 3 G + 2 B: one dot product gives C, and the second adds A to
//     floor(C / 8). The 16-bit scaling of t is that of the 16-bit kernels.
//   chroma: every weight w of a colour-difference sum is 64 h + l with h and
//     l signed bytes, so the sum is 64 H + L of two dot products; the second
//     accumulates onto 64 H. One single-precision rounding then gives the
//     sample (exact_chroma.h).
//
// A block is four registers of consecutive pixels. The packs from 32-bit
// lanes to bytes work within 128-bit lanes; OrderBytes then puts the block's
// bytes in pixel order with one permutation of 32-bit lanes, the same for
// luma and for chroma.

constexpr int kBlockPixels = 4 * kPixelsPerVec;

// Four signed byte weights for B, G, R and the unused byte, per 32-bit lane.
constexpr int32_t DotWeights(int blue, int green, int red) {
    return static_cast<int32_t>((static_cast<uint32_t>(blue) & 0xFF) | (static_cast<uint32_t>(green) & 0xFF) << 8 |
                                (static_cast<uint32_t>(red) & 0xFF) << 16);
}

// t = floor(s / 8) of every pixel, per 32-bit lane.
inline Vec DotLumaSum(Vec pixels) {
    Vec c = Dot(Zero(), pixels, Set32(DotWeights(2, 3, 3)));
    return Dot(Srli32<3>(c), pixels, Set32(DotWeights(14, 73, 37)));
}

// Luma less 16 per 16-bit lane, as ScaleLuma in row_kernels_simd.inl.
inline Vec DotScaleLuma(Vec t) {
    Vec level = Srli16<6>(MulHighU16(SubSatU16(t, Set16(2000)), Set16(33555)));
    return MulHighU16(level, Set16(56284));
}

// B 5000 = 64 * 78 + 8, G -3316 = 64 * -52 + 12, R -1690 = 64 * -26 - 26.
inline Vec DotBlueChroma(Vec pixels) {
    Vec high = Dot(Zero(), pixels, Set32(DotWeights(78, -52, -26)));
    Vec sum = Dot(Slli32<6>(high), pixels, Set32(DotWeights(8, 12, -26)));
    return TruncateToInt32(MulAddFloat(ToFloat(sum), SetFloat(kChromaScale), SetFloat(kChromaOffset)));
}

// B -813 = 64 * -13 + 19, G -4186 = 64 * -65 - 26, R 5000 = 64 * 78 + 8.
inline Vec DotRedChroma(Vec pixels) {
    Vec high = Dot(Zero(), pixels, Set32(DotWeights(-13, -65, 78)));
    Vec sum = Dot(Slli32<6>(high), pixels, Set32(DotWeights(19, -26, 8)));
    return TruncateToInt32(MulAddFloat(ToFloat(sum), SetFloat(kChromaScale), SetFloat(kChromaOffset)));
}

// Four registers of 32-bit values (in 0..255 less bias) to one register of
// bytes in pixel order, plus bias.
inline Vec PackInOrder(Vec v0, Vec v1, Vec v2, Vec v3, int bias) {
    return AddBytes(OrderBytes(PackUs16(Pack32(v0, v1), Pack32(v2, v3))), bias);
}

// One block, or with a partial extent (where the kernel file has one) the
// first extent pixels of a block, reading and writing nothing beyond them.
template <int BytesPerPixel, ChromaSamples kChroma, typename Extent>
inline void DotBlock(const uint8_t *pixels, uint8_t *y, uint8_t *cb, uint8_t *cr, Extent extent) {
    Vec p[4];
    for (int k = 0; k < 4; ++k) {
        p[k] = LoadPixels<BytesPerPixel>(pixels + k * kPixelsPerVec * BytesPerPixel, k, extent);
    }
    Vec t01 = Pack32(DotLumaSum(p[0]), DotLumaSum(p[1]));
    Vec t23 = Pack32(DotLumaSum(p[2]), DotLumaSum(p[3]));
    StorePixelBytes(y, AddBytes(OrderBytes(PackUs16(DotScaleLuma(t01), DotScaleLuma(t23))), 16), extent);
    if constexpr (kChroma == ChromaSamples::EvenPixels) {
        // Each SelectEven gives the even pixels of two registers in order.
        Vec even0 = SelectEven(p[0], p[1]);
        Vec even1 = SelectEven(p[2], p[3]);
        Vec bytes =
            PackInOrder(DotBlueChroma(even0), DotBlueChroma(even1), DotRedChroma(even0), DotRedChroma(even1), 44);
        StoreChromaHalves(cb, cr, bytes, extent);
    } else if constexpr (kChroma == ChromaSamples::EveryPixel) {
        StorePixelBytes(cb,
                        PackInOrder(DotBlueChroma(p[0]), DotBlueChroma(p[1]), DotBlueChroma(p[2]), DotBlueChroma(p[3]),
                                    44),
                        extent);
        StorePixelBytes(cr,
                        PackInOrder(DotRedChroma(p[0]), DotRedChroma(p[1]), DotRedChroma(p[2]), DotRedChroma(p[3]), 44),
                        extent);
    }
}

// Whole blocks straight from the row; the rest by DotTail.
template <int BytesPerPixel, ChromaSamples kChroma>
inline void DotRow(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    auto chromaAt = [](uint8_t *plane, int x) {
        return kChroma == ChromaSamples::None         ? nullptr
               : kChroma == ChromaSamples::EveryPixel ? plane + x
                                                      : plane + x / 2;
    };
    int x = 0;
    for (; x + kBlockPixels <= width; x += kBlockPixels) {
        DotBlock<BytesPerPixel, kChroma>(pixels + x * BytesPerPixel, y + x, chromaAt(cb, x), chromaAt(cr, x),
                                         WholeBlock{});
    }
    if (x < width) {
        DotTail<BytesPerPixel, kChroma>(pixels + x * BytesPerPixel, width - x, y + x, chromaAt(cb, x), chromaAt(cr, x));
    }
}

template <int BytesPerPixel>
void DotChromaRow(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    DotRow<BytesPerPixel, ChromaSamples::EvenPixels>(pixels, width, y, cb, cr);
}

template <int BytesPerPixel>
void DotFullChromaRow(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    DotRow<BytesPerPixel, ChromaSamples::EveryPixel>(pixels, width, y, cb, cr);
}

template <int BytesPerPixel>
void DotLumaRow(const uint8_t *pixels, int width, uint8_t *y) {
    DotRow<BytesPerPixel, ChromaSamples::None>(pixels, width, y, nullptr, nullptr);
}
