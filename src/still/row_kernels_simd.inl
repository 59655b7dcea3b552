// The vector row kernels, written once for both vector widths. A kernel file
// includes this inside its own namespace after defining Vec (a register of
// kLanes 128-bit lanes), the lane-wise operations used below and ConvertTail
// for the remainder of a row; every operation works within each 128-bit
// lane, and each lane converts its own group of 8 pixels.
//
// Every output byte is the exact result of the colour mapping:
//   luma: s = 299 R + 587 G + 114 B = 8 A + C with A = 37 R + 73 G + 14 B and
//     C = 3 R + 3 G + 2 B, so t = floor(s / 8) = A + floor(C / 8) < 2^15, and
//     every product fits a signed byte pair. floor(s / 1000) = floor(t / 125),
//     which is (t * 33555) >> 22 for every t below 2^15. Subtracting 2000 from
//     t with saturation gives the luma less the black level, clamped at 0;
//     the still scaling floor(y * 219 / 255) is (y * 56284) >> 16 for y <= 239.
//   chroma: floor(u * 168 / 2550000) = floor(u * 7 / 106250) for
//     u = S + 1280000 < 2^22 and a colour-difference sum S, taken exactly
//     from 16-bit multiply-adds. With a fused multiply-add the quotient comes
//     from one single-precision rounding (below); without one, Cb from a
//     single-precision product and Cr from (u * 72438414) >> 40, where the
//     multiplier exceeds 2^40 * 7 / 106250 by less than 1 and u / 2^40 stays
//     below the smallest gap 1 / 106250 between a quotient and the next
//     integer.
//
// A block is two groups, A and B, of 8 pixels per lane: lane l of group g
// holds pixels 16 l + 8 g. Packing A with B then leaves every lane's results
// in pixel order, with nothing to move across lanes.

constexpr int kGroupPixels = 8;
constexpr int kBlockPixels = 2 * kLanes * kGroupPixels;
// Bytes from a group's lane 0 to its lane 1: the 16 pixels of groups A and B.
template <int BytesPerPixel>
constexpr int kLaneStride = 2 * kGroupPixels *BytesPerPixel;

// The 16-bit lanes of one group: bg holds the B and G bytes of each pixel as
// a byte pair, rx its R byte zero-extended.
struct PixelPairs {
    Vec bg;
    Vec rx;
};

constexpr int8_t Z = -128;  // a shuffle index that yields 0

// Each load of a group holds 4 whole pixels: 3-byte pixels from the group's
// start and 8 bytes in (so as not to read past its 24 bytes), 4-byte pixels
// from its start and 16 bytes in.
alignas(16) constexpr int8_t kPairs3Low[16] = {0, 1, 3, 4, 6, 7, 9, 10, 2, Z, 5, Z, 8, Z, 11, Z};
alignas(16) constexpr int8_t kPairs3High[16] = {4, 5, 7, 8, 10, 11, 13, 14, 6, Z, 9, Z, 12, Z, 15, Z};
alignas(16) constexpr int8_t kPairs4[16] = {0, 1, 4, 5, 8, 9, 12, 13, 2, Z, 6, Z, 10, Z, 14, Z};
// B and G of the even pixels 0, 2, 4, 6 of a bg register, as 16-bit pairs.
alignas(16) constexpr int8_t kEvenPairs[16] = {0, Z, 1, Z, 4, Z, 5, Z, 8, Z, 9, Z, 12, Z, 13, Z};

// The group of 3- or 4-byte pixels that starts at group.
template <int BytesPerPixel>
inline PixelPairs LoadPairs(const uint8_t *group) {
    constexpr int kSecondLoad = BytesPerPixel == 3 ? 8 : 16;
    const int8_t(&lowPattern)[16] = BytesPerPixel == 3 ? kPairs3Low : kPairs4;
    const int8_t(&highPattern)[16] = BytesPerPixel == 3 ? kPairs3High : kPairs4;
    Vec low = Shuffle(LoadLanes(group, kLaneStride<BytesPerPixel>), Pattern(lowPattern));
    Vec high = Shuffle(LoadLanes(group + kSecondLoad, kLaneStride<BytesPerPixel>), Pattern(highPattern));
    return PixelPairs{UnpackLow64(low, high), UnpackHigh64(low, high)};
}

// Luma less 16 for each 16-bit lane of t = floor(s / 8).
inline Vec ScaleLuma(Vec t) {
    Vec level = Srli16<6>(MulHighU16(SubSatU16(t, Set16(2000)), Set16(33555)));
    return MulHighU16(level, Set16(56284));
}

inline Vec PairLuma(const PixelPairs &pairs) {
    Vec a = Add16(MulAddBytes(pairs.bg, Set16Bytes(14, 73)), MulAddBytes(pairs.rx, Set16Bytes(37, 0)));
    Vec c = Add16(MulAddBytes(pairs.bg, Set16Bytes(2, 3)), MulAddBytes(pairs.rx, Set16Bytes(3, 0)));
    return ScaleLuma(Add16(a, Srli16<3>(c)));
}

struct ChromaLanes {
    Vec cb;
    Vec cr;
};

#if defined(__FMA__)
// With a fused multiply-add, one rounding takes a colour-difference sum
// straight to its quotient (exact_chroma.h, which the kernel file includes).
// Sums given in units of kUnit (a power of two) are scaled within the
// multiplier, which changes no rounding.
template <int kUnit>
inline Vec CompressChroma(Vec sum) {
    return TruncateToInt32(MulAddFloat(ToFloat(sum), SetFloat(kChromaScale * kUnit), SetFloat(kChromaOffset)));
}

template <int kUnit>
inline ChromaLanes ChromaFromSums(Vec cbSum, Vec crSum) {
    return ChromaLanes{CompressChroma<kUnit>(cbSum), CompressChroma<kUnit>(crSum)};
}
#else
// Cb less 44 from each 32-bit lane u: u converts to single precision
// exactly (u < 2^24), and the product with the float nearest 7 / 106250,
// truncated, is floor(u * 7 / 106250) for every u that a colour gives (the
// tests try them all).
inline Vec CompressBlueChroma(Vec u) { return TruncateToInt32(MulFloat(ToFloat(u), SetFloat(7.0f / 106250.0f))); }

// Cr less 44 from each 32-bit lane u: the single product is off for five of
// the sums that Cr takes, so Cr takes the integer form.
inline Vec CompressRedChroma(Vec u) {
    Vec multiplier = Set32(72438414);
    Vec even = MulU32(u, multiplier);
    Vec odd = MulU32(Srli64<32>(u), multiplier);
    return BlendOddDwords(Srli64<40>(even), Srli64<8>(odd));
}

// Chroma less 44 of the even pixels from their colour-difference sums per
// 32-bit lane, given in units of kUnit.
template <int kUnit>
inline ChromaLanes ChromaFromSums(Vec cbSum, Vec crSum) {
    static_assert(kUnit == 1 || kUnit == 8, "sums of bytes or of 5-bit fields");
    if constexpr (kUnit == 8) {
        cbSum = Slli32<3>(cbSum);
        crSum = Slli32<3>(crSum);
    }
    return ChromaLanes{CompressBlueChroma(Add32(cbSum, Set32(1280000))),
                       CompressRedChroma(Add32(crSum, Set32(1280000)))};
}
#endif

inline ChromaLanes PairChroma(const PixelPairs &pairs) {
    Vec even = Shuffle(pairs.bg, Pattern(kEvenPairs));
    Vec cb = Add32(MulAdd16(even, Set32Pair(5000, -3316)), MulAdd16(pairs.rx, Set32Pair(-1690, 0)));
    Vec cr = Add32(MulAdd16(even, Set32Pair(-813, -4186)), MulAdd16(pairs.rx, Set32Pair(5000, 0)));
    return ChromaFromSums<1>(cb, cr);
}

// 1-5-5-5 words: the components are 8 times the 5-bit fields, so t is the
// exact weighted sum of the fields.
inline Vec WordLuma(Vec words) {
    Vec mask = Set16(0x1F);
    Vec blue = And(words, mask);
    Vec green = And(Srli16<5>(words), mask);
    Vec red = And(Srli16<10>(words), mask);
    Vec t = Add16(Add16(MulLow16(blue, Set16(114)), MulLow16(green, Set16(587))), MulLow16(red, Set16(299)));
    return ScaleLuma(t);
}

inline ChromaLanes WordChroma(Vec words) {
    // Each 32-bit lane holds an even pixel in its low half.
    Vec blueGreen = Or(And(words, Set32(0x1F)), And(Slli32<11>(words), Set32(0x1F0000)));
    Vec red = And(Srli32<10>(words), Set32(0x1F));
    Vec cb = Add32(MulAdd16(blueGreen, Set32Pair(5000, -3316)), MulAdd16(red, Set32Pair(-1690, 0)));
    Vec cr = Add32(MulAdd16(blueGreen, Set32Pair(-813, -4186)), MulAdd16(red, Set32Pair(5000, 0)));
    return ChromaFromSums<8>(cb, cr);
}

// The chroma of every pixel of a group from B, G word pairs and R words per
// 32-bit lane, pixels 0..3 and 4..7 of each lane.
struct FullChromaLanes {
    ChromaLanes low;
    ChromaLanes high;
};

inline ChromaLanes ChromaOfWords(Vec blueGreen, Vec red) {
    Vec cb = Add32(MulAdd16(blueGreen, Set32Pair(5000, -3316)), MulAdd16(red, Set32Pair(-1690, 0)));
    Vec cr = Add32(MulAdd16(blueGreen, Set32Pair(-813, -4186)), MulAdd16(red, Set32Pair(5000, 0)));
    return ChromaFromSums<1>(cb, cr);
}

inline FullChromaLanes PairFullChroma(const PixelPairs &pairs) {
    const Vec zero = Set16(0);
    return FullChromaLanes{ChromaOfWords(UnpackLow8(pairs.bg, zero), UnpackLow16(pairs.rx, zero)),
                           ChromaOfWords(UnpackHigh8(pairs.bg, zero), UnpackHigh16(pairs.rx, zero))};
}

// 1-5-5-5 words: the even pixels' chroma and the odd pixels', shifted into
// the low halves, interleaved back into pixel order.
inline FullChromaLanes WordFullChroma(Vec words) {
    ChromaLanes even = WordChroma(words);
    ChromaLanes odd = WordChroma(Srli32<16>(words));
    return FullChromaLanes{{UnpackLow32(even.cb, odd.cb), UnpackLow32(even.cr, odd.cr)},
                           {UnpackHigh32(even.cb, odd.cb), UnpackHigh32(even.cr, odd.cr)}};
}

inline void StoreFullChroma(const FullChromaLanes &a, const FullChromaLanes &b, uint8_t *cb, uint8_t *cr) {
    StorePacked(Pack32(a.low.cb, a.high.cb), Pack32(b.low.cb, b.high.cb), 44, cb);
    StorePacked(Pack32(a.low.cr, a.high.cr), Pack32(b.low.cr, b.high.cr), 44, cr);
}

template <int BytesPerPixel, ChromaSamples kChroma>
inline void ConvertBlock(const uint8_t *pixels, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    constexpr int kSecondGroup = kGroupPixels * BytesPerPixel;
    Vec lumaA;
    Vec lumaB;
    ChromaLanes chromaA{};
    ChromaLanes chromaB{};
    FullChromaLanes fullA{};
    FullChromaLanes fullB{};
    if constexpr (BytesPerPixel == 2) {
        Vec wordsA = LoadLanes(pixels, kLaneStride<2>);
        Vec wordsB = LoadLanes(pixels + kSecondGroup, kLaneStride<2>);
        lumaA = WordLuma(wordsA);
        lumaB = WordLuma(wordsB);
        if constexpr (kChroma == ChromaSamples::EvenPixels) {
            chromaA = WordChroma(wordsA);
            chromaB = WordChroma(wordsB);
        } else if constexpr (kChroma == ChromaSamples::EveryPixel) {
            fullA = WordFullChroma(wordsA);
            fullB = WordFullChroma(wordsB);
        }
    } else {
        PixelPairs pairsA = LoadPairs<BytesPerPixel>(pixels);
        PixelPairs pairsB = LoadPairs<BytesPerPixel>(pixels + kSecondGroup);
        lumaA = PairLuma(pairsA);
        lumaB = PairLuma(pairsB);
        if constexpr (kChroma == ChromaSamples::EvenPixels) {
            chromaA = PairChroma(pairsA);
            chromaB = PairChroma(pairsB);
        } else if constexpr (kChroma == ChromaSamples::EveryPixel) {
            fullA = PairFullChroma(pairsA);
            fullB = PairFullChroma(pairsB);
        }
    }
    StoreLuma(lumaA, lumaB, y);
    if constexpr (kChroma == ChromaSamples::EvenPixels) {
        StoreChroma(chromaA.cb, chromaB.cb, chromaA.cr, chromaB.cr, cb, cr);
    } else if constexpr (kChroma == ChromaSamples::EveryPixel) {
        StoreFullChroma(fullA, fullB, cb, cr);
    }
}

// Chroma samples that a row of width pixels has.
template <ChromaSamples kChroma>
constexpr int ChromaCount(int width) {
    return kChroma == ChromaSamples::EveryPixel ? width : kChroma == ChromaSamples::EvenPixels ? (width + 1) / 2 : 0;
}

// A remainder shorter than a block through a zero-padded copy, so the same
// arithmetic runs and nothing beyond the row is touched.
template <int BytesPerPixel, ChromaSamples kChroma>
inline void ConvertPadded(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    if (width <= 0) {
        return;
    }
    uint8_t padded[kBlockPixels * BytesPerPixel] = {};
    uint8_t lumaOut[kBlockPixels];
    uint8_t cbOut[kBlockPixels];
    uint8_t crOut[kBlockPixels];
    std::memcpy(padded, pixels, static_cast<size_t>(width) * BytesPerPixel);
    ConvertBlock<BytesPerPixel, kChroma>(padded, lumaOut, cbOut, crOut);
    std::memcpy(y, lumaOut, static_cast<size_t>(width));
    if constexpr (kChroma != ChromaSamples::None) {
        std::memcpy(cb, cbOut, static_cast<size_t>(ChromaCount<kChroma>(width)));
        std::memcpy(cr, crOut, static_cast<size_t>(ChromaCount<kChroma>(width)));
    }
}

// Whole blocks straight from the row; the rest by ConvertTail, which the
// kernel file provides.
template <int BytesPerPixel, ChromaSamples kChroma>
inline void ConvertRow(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    // Luma-only rows have no chroma planes to step through; x is even.
    auto chromaAt = [](uint8_t *plane, int x) {
        return kChroma == ChromaSamples::None         ? nullptr
               : kChroma == ChromaSamples::EveryPixel ? plane + x
                                                      : plane + x / 2;
    };
    int x = 0;
    for (; x + kBlockPixels <= width; x += kBlockPixels) {
        ConvertBlock<BytesPerPixel, kChroma>(pixels + x * BytesPerPixel, y + x, chromaAt(cb, x), chromaAt(cr, x));
    }
    if (x < width) {
        ConvertTail<BytesPerPixel, kChroma>(pixels + x * BytesPerPixel, width - x, y + x, chromaAt(cb, x),
                                            chromaAt(cr, x));
    }
}

template <int BytesPerPixel>
inline void ChromaRow(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    ConvertRow<BytesPerPixel, ChromaSamples::EvenPixels>(pixels, width, y, cb, cr);
}

template <int BytesPerPixel>
inline void FullChromaRow(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    ConvertRow<BytesPerPixel, ChromaSamples::EveryPixel>(pixels, width, y, cb, cr);
}

template <int BytesPerPixel>
inline void LumaRow(const uint8_t *pixels, int width, uint8_t *y) {
    ConvertRow<BytesPerPixel, ChromaSamples::None>(pixels, width, y, nullptr, nullptr);
}
