// Fuzz target of the still conversion. Options from the input's last bytes:
// the output size (PAL, NTSC, or a wrong one) and the anti-flicker flag.
#include <cstdint>
#include <cstring>
#include <vector>

#include "reporting/error_text.h"
#include "reporting/message_box.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "nuvUtils.h"

namespace {

constexpr const char *kSentinelText = "text before the call";
constexpr uint8_t kUnwritten = 0xFF;  // above every Y, Cb and Cr the frame can hold

int g_boxes = 0;
// Stands in for the real error box, so that a run neither stops nor prints, and leaves a count to
// be checked afterwards.
void CountMessageBox(const char *, const char *, uint32_t) { ++g_boxes; }

int g_lastProgress = -1;
bool g_progressInRange = true;
void NUVUTILS_CALL RecordProgress(int32_t percent) {
    // Once false, the flag stays false for the rest of the call, so one bad report among many good
    // ones is not lost.
    g_progressInRange = g_progressInRange && percent >= 0 && percent <= 100;
    g_lastProgress = percent;
}

// Y in 16..221, then Cb and Cr in 44..212.
bool FrameBytesInRange(const uint8_t *frame, int32_t size) {
    // Luma is two thirds of a 4:2:0 frame: of 622080 bytes, 414720 (720 x 576) are luma and 207360
    // chroma.
    const std::size_t lumaBytes = static_cast<std::size_t>(size / 3 * 2);
    return BytesWithin(frame, lumaBytes, 16, 221) &&
           BytesWithin(frame + lumaBytes, static_cast<std::size_t>(size) - lumaBytes, 44, 212);
}

int32_t ChooseOutputSize(uint8_t selector) {
    switch (selector % 5) {
    case 0:
    case 1:
        return NUVUTILS_STILL_PAL_SIZE;
    case 2:
    case 3:
        return NUVUTILS_STILL_NTSC_SIZE;
    default:
        // One byte off a valid size, so one selector in five tests the refusal.
        return NUVUTILS_STILL_PAL_SIZE - 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    // The handlers are installed once per process and serve every later input, which is why the
    // counters they write are reset before each conversion.
    static const bool installed = [] {
        nuv::SetMessageBoxHandler(CountMessageBox);
        SetProgressCallback(RecordProgress);
        return true;
    }();
    (void)installed;

    FuzzInput input(data, size);
    // The size selector is the last byte and the filter flag the one before it. Both have to be
    // taken before the image is copied, as they shorten the input.
    int32_t outputSize = ChooseOutputSize(input.TakeOption());
    int32_t antiFlicker = input.TakeOption() & 1;
    std::vector<uint8_t> image(input.data(), input.data() + input.size());
    // The filter works in place on image, so changes can only be seen against a separate copy.
    const std::vector<uint8_t> original = image;
    std::vector<uint8_t> output(static_cast<std::size_t>(outputSize), kUnwritten);

    nuv::SetLastErrorText(kSentinelText);
    g_boxes = 0;
    g_lastProgress = -1;
    g_progressInRange = true;
    // An empty input is passed as a null pointer, which also tests that refusal.
    UtilStatus status = nuvUtilsTga2YbrBuff(image.empty() ? nullptr : image.data(), static_cast<int32_t>(image.size()),
                                            output.data(), outputSize, antiFlicker);
    char text[200];
    nuvUtilsPrintErr(text, sizeof text - 1);
    text[sizeof text - 1] = '\0';
    bool textUnchanged = std::strcmp(text, kSentinelText) == 0;

    Require(g_progressInRange, "progress stays within 0..100");
    if (status == 0) {
        Require(textUnchanged, "success leaves the error text");
        Require(g_lastProgress == 100, "success ends with 100 percent");
        // A byte left at kUnwritten lies outside both ranges, so this one check covers
        // completeness as well.
        Require(FrameBytesInRange(output.data(), outputSize), "every output byte written, within the frame's ranges");
        return 0;
    }
    Require(status == -1 || status == -2 || status == -5, "status is one of the documented codes");
    Require(g_lastProgress != 100, "a failure never reports 100 percent");
    Require(BytesWithin(output.data(), output.size(), kUnwritten, kUnwritten),
            "a failed call leaves the output untouched");
    // The filter's refusal of a 16-bit image shows a box and stores no text. Any other failure has
    // to replace the sentinel with a message.
    if (g_boxes > 0) {
        Require(status == -1 && textUnchanged && image == original, "the filter's refusal changes nothing");
    } else {
        Require(!textUnchanged && text[0] != '\0', "a failure names itself");
    }
    // With the filter on, a failure may leave filtered pixels behind, when memory runs out after
    // the filter has run, so the comparison holds only without it.
    if (antiFlicker == 0) {
        Require(image == original, "without the filter the image is only read");
    }
    return 0;
}
