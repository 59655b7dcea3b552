// Fuzz target of the OSD conversion. Options from the input's last bytes: the
// OSD buffer size (exact, one short, each assembly threshold, roomy) and the
// transparency table (none, or sixteen levels that are sometimes invalid).
#include <cstdint>
#include <cstring>
#include <vector>

#include "format/bitmap_header.h"
#include "format/little_endian.h"
#include "format/osd_buffer.h"
#include "reporting/error_text.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "nuvUtils.h"

namespace {

// Put in place before the call, so that a text left alone can be told from one that the call
// stored.
constexpr const char *kSentinelText = "text before the call";

// The message each OSD code stores, as hosts know them.
const char *OsdMessage(UtilStatus status) {
    // Called only for -10 to -15, so the default stands for -15. The texts are compared byte for
    // byte, so their spelling has to stay exactly as the library stores it.
    switch (status) {
    case -10:
        return "Invalid value in tranparency struct";
    case -11:
        return "Maximum colors  - 16(4bpp)";
    case -12:
        return "Invalid Bitmap Format";
    case -13:
        return "Width must be a multiple of 16";
    case -14:
        return "Height must be a multiple of 2";
    default:
        return "Osd buffer is too small to contain the converted osd image";
    }
}

// W x H / 8 per field when the header's size fields are plausible, else 0.
int64_t FieldBytes(const uint8_t *bmp, std::size_t size) {
    // Also covers an empty input, whose data pointer may be null.
    if (size < std::size_t{nuvformat::kBitmapHeightAt} + 4) {
        return 0;
    }
    // The signed cast makes a top-down bitmap's height come out negative, which the check below
    // turns into 0, instead of as a huge positive number.
    const int64_t width = static_cast<int32_t>(nuvformat::LoadLe32(bmp + nuvformat::kBitmapWidthAt));
    const int64_t height = static_cast<int32_t>(nuvformat::LoadLe32(bmp + nuvformat::kBitmapHeightAt));
    // The pixel limit also keeps the buffers allocated from this result small, whatever sizes the
    // fuzzer writes into the header.
    if (width <= 0 || height <= 0 || width > nuvformat::kMaxOsdWidth || width * height >= nuvformat::kOsdPixelLimit) {
        return 0;
    }
    return nuvformat::OsdFieldBytes(width, height);
}

int32_t ChooseBufferSize(uint8_t selector, int64_t field) {
    // With a field of 0 this is the header and palette alone, so an implausible bitmap still gets
    // sensible sizes around that threshold.
    int64_t needed = nuvformat::kOsdFieldsOffset + 2 * field;
    switch (selector % 7) {
    case 0:
        return static_cast<int32_t>(needed);
    case 1:
        return static_cast<int32_t>(needed - 1);
    case 2:
        return nuvformat::kOsdHeaderSize;
    case 3:
        return nuvformat::kOsdFieldsOffset;
    case 4:
        return static_cast<int32_t>(nuvformat::kOsdFieldsOffset + field);
    case 5:
        return static_cast<int32_t>(needed + 61);
    default:
        // The selectors left here are 6, 13, 20 and so on, alternately even and odd: 6 gives no
        // buffer at all, 13 gives 19 bytes, one short of the 20-byte header.
        return selector % 2 == 0 ? 0 : 19;
    }
}

struct Outcome {
    UtilStatus status;
    int32_t length;
    std::vector<uint8_t> buffer;
};

Outcome Convert(const std::vector<uint8_t> &bmp, int32_t bufferSize, const TransparencyTable *table, uint8_t fill) {
    // The length starts at -7, which no conversion can produce, so a failing call that stores a
    // length is noticed.
    Outcome outcome{0, -7, std::vector<uint8_t>(static_cast<std::size_t>(bufferSize), fill)};
    // Null is passed explicitly for an empty bitmap or buffer, since data() of an empty vector
    // need not be null.
    outcome.status =
        nuvUtilsBmp2OsdBuff(bmp.empty() ? nullptr : bmp.data(), static_cast<int32_t>(bmp.size()),
                            bufferSize == 0 ? nullptr : outcome.buffer.data(), bufferSize, &outcome.length, table);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    FuzzInput input(data, size);
    uint8_t sizeSelector = input.TakeOption();
    uint8_t tableSelector = input.TakeOption();
    TransparencyTable table{};
    const TransparencyTable *transparency = nullptr;
    // Options have to be taken before the bitmap is copied, because each one shortens what
    // input.size() reports. An even selector takes no levels and leaves those bytes to the bitmap.
    if ((tableSelector & 1) != 0) {
        for (int32_t &level : table.levels) {
            uint8_t option = input.TakeOption();
            // 255 is tested first because it also satisfies the next test. Examples: 31 gives the
            // invalid 5, 32 gives 32 % 5 = 2. Once the input is used up, the remaining levels are
            // 0.
            level = option == 255 ? -1 : (option % 16 == 15 ? 5 : option % 5);
        }
        transparency = &table;
    }
    // An exact-size copy, so that any read past the bitmap is caught.
    std::vector<uint8_t> bmp(input.data(), input.data() + input.size());
    int64_t field = FieldBytes(bmp.data(), bmp.size());
    int32_t bufferSize = ChooseBufferSize(sizeSelector, field);

    nuv::SetLastErrorText(kSentinelText);
    Outcome first = Convert(bmp, bufferSize, transparency, 0xA5);
    char text[200];
    // A text that fills the length is copied without a terminator, so the last byte is held back
    // for one.
    nuvUtilsPrintErr(text, sizeof text - 1);
    text[sizeof text - 1] = '\0';

    switch (first.status) {
    case 0: {
        // FieldBytes gives 0 for sizes it finds implausible, so a bitmap accepted beyond those
        // limits fails here too.
        Require(first.length == 84 + 2 * field, "success stores the length written");
        Require(std::strcmp(text, kSentinelText) == 0, "success leaves the error text");
        Require(std::memcmp(first.buffer.data(), "            ", 12) == 0, "header starts with spaces");
        // A second run over a different fill: every byte written is the same.
        Outcome second = Convert(bmp, bufferSize, transparency, 0x5A);
        Require(second.status == 0, "conversion is repeatable");
        // A byte that the conversion skipped would hold 0xA5 in one buffer and 0x5A in the other.
        Require(std::memcmp(first.buffer.data(), second.buffer.data(), first.length) == 0,
                "every byte of the result is written");
        break;
    }
    case -1:
        Require(std::strcmp(text, kSentinelText) == 0, "-1 stores no message");
        break;
    case -10:
    case -11:
    case -12:
    case -13:
    case -14:
    case -15:
        Require(std::strcmp(text, OsdMessage(first.status)) == 0, "failure names itself");
        Require(first.length == -7, "failure stores no length");
        break;
    default:
        Require(false, "status is one of the documented codes");
    }
    // Status -15 is left out because the pieces that fitted have then been written. With both
    // bounds at 0xA5, the range check is a test for equality, and an empty buffer passes.
    if (first.status != 0 && first.status != -15) {
        Require(BytesWithin(first.buffer.data(), first.buffer.size(), 0xA5, 0xA5),
                "a refused call leaves the OSD buffer untouched");
    }
    return 0;
}
