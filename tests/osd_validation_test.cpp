/*
 * Checks which bitmaps the conversion accepts and what it reports for the others. A table of bad
 * inputs, mostly made by changing header fields of one good bitmap, goes through
 * nuvUtilsBmp2OsdBuff; each must return its code and message and leave the output, the length and
 * the allocation count alone. A second test passes null for the pointers in turn. The last one
 * calls ValidateOsdBitmap directly and compares the record it fills in with worked sizes and
 * offsets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "memory/allocation.h"
#include "reporting/error_text.h"
#include "nuvUtils.h"
#include "osd/bitmap_info.h"
#include "support/osd_bitmaps.h"
#include "support/last_error.h"

namespace {

using osdtest::Bytes;

// 16 x 2 at 4 bits with 16 grey colours: 54 + 64 + 16 bytes.
Bytes GoodBitmap() { return osdtest::MakeBitmap(16, 2, 4, osdtest::GreyTable(16), Bytes(16, 0x12)); }

// A 48 x 2 1-bit bitmap: 6 pixel bytes and 2 padding bytes per row.
Bytes OneBitOddWidth() { return osdtest::MakeBitmap(48, 2, 1, osdtest::GreyTable(2), Bytes(16, 0x5A)); }

struct BadInput {
    const char *what;
    // A function rather than stored bytes, so each run builds a fresh bitmap and a case can name a
    // builder such as GoodBitmap directly.
    std::function<Bytes()> bitmap;
    UtilStatus code;
    // The length passed to the call defaults to the true size. Cases for cut files replace it with
    // a smaller, zero or negative value while the builder still makes the complete bitmap.
    std::function<int32_t(const Bytes &)> length = [](const Bytes &b) { return static_cast<int32_t>(b.size()); };
};

// Takes the bitmap by value and returns it, so calls can be nested to change several fields. A
// width of 2 is needed for the 16-bit fields, the bit count and the planes, because a 32-bit write
// would run over into the field that follows.
Bytes With(Bytes bitmap, std::size_t offset, uint32_t value, int width = 4) {
    if (width == 2) {
        osdtest::PutU16(bitmap, offset, value);
    } else {
        osdtest::PutU32(bitmap, offset, value);
    }
    return bitmap;
}

using osdtest::kBitsAt;
using osdtest::kColorsUsedAt;
using osdtest::kCompressionAt;
using osdtest::kHeaderSizeAt;
using osdtest::kHeightAt;
using osdtest::kPlanesAt;
using osdtest::kWidthAt;

const char *MessageOf(UtilStatus code) {
    switch (code) {
    case -11:
        return "Maximum colors  - 16(4bpp)";
    case -12:
        return "Invalid Bitmap Format";
    case -13:
        return "Width must be a multiple of 16";
    case -14:
        return "Height must be a multiple of 2";
    // Stands for -15. A code without its own case would also end up here, so a new code needs a
    // case above.
    default:
        return "Osd buffer is too small to contain the converted osd image";
    }
}

TEST(OsdValidation, EveryBadInputHasItsCodeAndMessageAndWritesNothing) {
    // The checks run in the order bit count, header size, width, height, and the first failure
    // decides: 8 bits with header size 41 gives -11, not -12. The remaining faults come after all
    // four, so run lengths with width 24 give -13. Zero counts as a multiple, which is why height
    // 3 with width 0 gives -14 and width 0 alone gives -12.
    const BadInput cases[] = {
        // The four checks, in their order.
        {"8 bits per pixel", [] { return With(GoodBitmap(), kBitsAt, 8, 2); }, -11},
        {"5 bits per pixel", [] { return With(GoodBitmap(), kBitsAt, 5, 2); }, -11},
        {"8 bits and header size 41", [] { return With(With(GoodBitmap(), kBitsAt, 8, 2), kHeaderSizeAt, 41); }, -11},
        {"header size 12", [] { return With(GoodBitmap(), kHeaderSizeAt, 12); }, -12},
        {"header size 124", [] { return With(GoodBitmap(), kHeaderSizeAt, 124); }, -12},
        {"header 41, width 24", [] { return With(With(GoodBitmap(), kHeaderSizeAt, 41), kWidthAt, 24); }, -12},
        {"width 24", [] { return With(GoodBitmap(), kWidthAt, 24); }, -13},
        {"width 8", [] { return With(GoodBitmap(), kWidthAt, 8); }, -13},
        {"width 24, height 3", [] { return With(With(GoodBitmap(), kWidthAt, 24), kHeightAt, 3); }, -13},
        {"height 481", [] { return With(GoodBitmap(), kHeightAt, 481); }, -14},
        {"height 3, width 0", [] { return With(With(GoodBitmap(), kHeightAt, 3), kWidthAt, 0); }, -14},
        // What passes the four checks but cannot be converted.
        {"8-bit run lengths (compression 1)", [] { return With(GoodBitmap(), kCompressionAt, 1); }, -12},
        {"4-bit run lengths (compression 2)", [] { return With(GoodBitmap(), kCompressionAt, 2); }, -12},
        {"bit fields (compression 3)", [] { return With(GoodBitmap(), kCompressionAt, 3); }, -12},
        {"4-bit run lengths and width 24", [] { return With(With(GoodBitmap(), kCompressionAt, 2), kWidthAt, 24); },
         -13},
        {"0 bits per pixel", [] { return With(GoodBitmap(), kBitsAt, 0, 2); }, -12},
        {"2 bits per pixel", [] { return With(GoodBitmap(), kBitsAt, 2, 2); }, -12},
        {"3 bits per pixel", [] { return With(GoodBitmap(), kBitsAt, 3, 2); }, -12},
        {"2 bits and width 24", [] { return With(With(GoodBitmap(), kBitsAt, 2, 2), kWidthAt, 24); }, -13},
        {"width 0", [] { return With(GoodBitmap(), kWidthAt, 0); }, -12},
        {"width -16", [] { return With(GoodBitmap(), kWidthAt, static_cast<uint32_t>(-16)); }, -12},
        {"height 0", [] { return With(GoodBitmap(), kHeightAt, 0); }, -12},
        {"height -2 (top-down)", [] { return With(GoodBitmap(), kHeightAt, static_cast<uint32_t>(-2)); }, -12},
        {"width 65536", [] { return With(GoodBitmap(), kWidthAt, 65536); }, -12},
        {"width and height at the 32-bit extremes",
         [] { return With(With(GoodBitmap(), kWidthAt, 0x7FFFFFF0), kHeightAt, 0x7FFFFFFE); }, -12},
        {"1024 x 512, W x H at the limit", [] { return With(With(GoodBitmap(), kWidthAt, 1024), kHeightAt, 512); },
         -12},
        {"65520 x 8, W x H above the limit", [] { return With(With(GoodBitmap(), kWidthAt, 65520), kHeightAt, 8); },
         -12},
        {"17 colours used", [] { return With(GoodBitmap(), kColorsUsedAt, 17); }, -12},
        {"2^32 - 1 colours used", [] { return With(GoodBitmap(), kColorsUsedAt, 0xFFFFFFFF); }, -12},
        {"2 planes at 4 bits", [] { return With(GoodBitmap(), kPlanesAt, 2, 2); }, -12},
        {"8 planes at 4 bits", [] { return With(GoodBitmap(), kPlanesAt, 8, 2); }, -12},
        {"65535 planes at 4 bits", [] { return With(GoodBitmap(), kPlanesAt, 65535, 2); }, -12},
        {"last pixel byte missing", GoodBitmap, -12, [](const Bytes &b) { return static_cast<int32_t>(b.size()) - 1; }},
        {"1-bit row padding of the last row missing", OneBitOddWidth, -12,
         [](const Bytes &b) { return static_cast<int32_t>(b.size()) - 1; }},
        {"colour table cut", GoodBitmap, -12, [](const Bytes &) { return 54 + 63; }},
        {"colour table claims 16 entries, file has 2",
         [] { return osdtest::MakeBitmap(16, 2, 1, osdtest::GreyTable(2), Bytes(8, 0), 16); }, -12},
        {"53 bytes", GoodBitmap, -12, [](const Bytes &) { return 53; }},
        {"length 0", GoodBitmap, -12, [](const Bytes &) { return 0; }},
        {"negative length", GoodBitmap, -12, [](const Bytes &) { return -1; }},
    };
    // Level 9 is out of range and would give -10 on its own. Running every case with this table as
    // well shows that a fault in the bitmap is reported first.
    const TransparencyTable badLevels = osdtest::Levels({{3, 9}});
    for (const BadInput &c : cases) {
        // The cast gives both list elements the same pointer type, without which the loop's list
        // could not be deduced.
        for (const TransparencyTable *levels : {static_cast<const TransparencyTable *>(nullptr), &badLevels}) {
            const Bytes bitmap = c.bitmap();
            // For the cut colour table this is 117, one byte less than the 54 header bytes plus 64
            // table bytes.
            const int32_t length = c.length(bitmap);
            // Only the bytes the call may read are handed over, so a sanitizer
            // build sees any read past them.
            Bytes exact(bitmap.begin(), bitmap.begin() + std::max(length, 0));
            // Setting the text anew before each call proves that the message read afterwards came
            // from this call and not from the case before.
            nuv::SetLastErrorText("before");
            const long live = nuv::LiveAllocationCount();
            Bytes out(200, osdtest::kUntouched);
            // No real output length is negative, so finding -7 afterwards shows that the refused
            // call did not store a length.
            int32_t written = -7;
            // Lengths 0 and -1 leave nothing to copy, so those cases pass a null bitmap along with
            // the length as given.
            const UtilStatus status = nuvUtilsBmp2OsdBuff(exact.empty() ? nullptr : exact.data(), length, out.data(),
                                                          static_cast<int32_t>(out.size()), &written, levels);
            EXPECT_EQ(status, c.code) << c.what;
            EXPECT_EQ(LastError(), MessageOf(c.code)) << c.what;
            EXPECT_TRUE(osdtest::UntouchedFrom(out, 0)) << c.what;
            EXPECT_EQ(written, -7) << c.what;
            // An equal count shows that a refused call has released whatever it allocated.
            EXPECT_EQ(nuv::LiveAllocationCount(), live) << c.what;
        }
    }
}

TEST(OsdValidation, NullPointers) {
    const Bytes bitmap = GoodBitmap();
    const int32_t length = static_cast<int32_t>(bitmap.size());
    Bytes out(200, osdtest::kUntouched);
    int32_t written = -7;

    nuv::SetLastErrorText("before");
    // A null bitmap is refused as a bad format even though the length passed with it is that of a
    // good one.
    EXPECT_EQ(nuvUtilsBmp2OsdBuff(nullptr, length, out.data(), 200, &written, nullptr), -12);
    EXPECT_EQ(LastError(), "Invalid Bitmap Format");

    nuv::SetLastErrorText("before");
    // A null output counts as a buffer that is too small, although the size passed with it would
    // be enough.
    EXPECT_EQ(nuvUtilsBmp2OsdBuff(bitmap.data(), length, nullptr, 200, &written, nullptr), -15);
    EXPECT_EQ(LastError(), "Osd buffer is too small to contain the converted osd image");
    EXPECT_EQ(written, -7);

    // A bad bitmap is reported before a missing output buffer.
    const Bytes wide = With(GoodBitmap(), kWidthAt, 24);
    // The length still fits, because changing the width field does not change the number of bytes.
    EXPECT_EQ(nuvUtilsBmp2OsdBuff(wide.data(), length, nullptr, 200, &written, nullptr), -13);

    EXPECT_TRUE(osdtest::UntouchedFrom(out, 0));
    nuv::SetLastErrorText("before");
    // The pointer for the written length is optional: the call succeeds without it. Success also
    // leaves the earlier error text in place, so callers must go by the status and not by the
    // text.
    EXPECT_EQ(nuvUtilsBmp2OsdBuff(bitmap.data(), length, out.data(), 200, nullptr, nullptr), 0);
    EXPECT_EQ(LastError(), "before");
    EXPECT_EQ(out[12], 2);
}

TEST(OsdValidation, CheckedRecordOfAcceptedBitmaps) {
    struct Case {
        const char *what;
        Bytes bitmap;
        int32_t colorCount;
        // The offset is counted from the start of the file, and the field sizes are for one of the
        // two fields. At 48 x 2 and 1 bit, rows start at 54 + 8 = 62, and 6 pixel bytes are padded
        // to a stride of 8. The 48 pixels become 24 indexes, or 12 bytes, in the field's single
        // row.
        std::size_t pixelOffset, rowStride, fieldRowBytes, fieldRows, fieldBytes;
    };
    // With 3 colours counted and offset 0, the rows are taken from 54 + 12 = 66. At 720 x 728, a
    // field has 364 rows of 180 bytes, which makes 65520.
    const Case cases[] = {
        {"16 x 2, 4 bits", GoodBitmap(), 16, 118, 8, 4, 1, 4},
        {"48 x 2, 1 bit, padded rows", OneBitOddWidth(), 2, 62, 8, 12, 1, 12},
        // Fewer entries counted than the 16 stored: the rows are where the file
        // header says, after all 16.
        {"4 bits, 0 planes: one colour", With(GoodBitmap(), kPlanesAt, 0, 2), 1, 118, 8, 4, 1, 4},
        {"4 bits, 3 colours used", With(GoodBitmap(), kColorsUsedAt, 3), 3, 118, 8, 4, 1, 4},
        {"4 bits, 3 colours used, offset 0", With(With(GoodBitmap(), kColorsUsedAt, 3), 10, 0), 3, 66, 8, 4, 1, 4},
        {"720 x 728, the largest field", osdtest::MakeBitmap(720, 728, 4, osdtest::GreyTable(16), Bytes(262080, 0)), 16,
         118, 360, 180, 364, 65520},
        {"65520 x 2, the widest", osdtest::MakeBitmap(65520, 2, 1, osdtest::GreyTable(2), Bytes(2 * 8192, 0)), 2, 62,
         8192, 16380, 1, 16380},
    };
    for (const Case &c : cases) {
        nuv::OsdBitmap checked{};
        ASSERT_EQ(nuv::ValidateOsdBitmap(c.bitmap.data(), static_cast<int32_t>(c.bitmap.size()), &checked), 0)
            << c.what;
        EXPECT_EQ(checked.colorCount, c.colorCount) << c.what;
        // The record keeps a pointer into the case's own bytes, so subtracting their start gives
        // an offset that can be compared.
        EXPECT_EQ(static_cast<std::size_t>(checked.pixelRows - c.bitmap.data()), c.pixelOffset) << c.what;
        EXPECT_EQ(checked.rowStride, c.rowStride) << c.what;
        EXPECT_EQ(checked.fieldRowBytes, c.fieldRowBytes) << c.what;
        EXPECT_EQ(checked.fieldRows, c.fieldRows) << c.what;
        EXPECT_EQ(checked.fieldBytes, c.fieldBytes) << c.what;
    }
}

}  // namespace
