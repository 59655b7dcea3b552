/*
 * Decides how a picture becomes the Targa image for the library, and makes that image.
 * PlanStillSource comes first, and its plan goes to the other functions together with the same
 * file. The estimate, the thread count and the refusal need only the plan and sizes, so they can
 * be asked before MakeStillSource decodes anything.
 */
#include "still/still_source.h"

#include <algorithm>

#include "decoding/decode_limits.h"
#include "format/picture_writers.h"
#include "formats/converted_files.h"
#include "formats/file_kind.h"
#include "formats/library_rules.h"
#include "formats/tga_image.h"

namespace tool {

namespace {

bool GoesUnchanged(const std::vector<uint8_t> &bytes, const StillOptions &options) {
    TgaFacts facts;
    if (DetectFileKind(bytes) != FileKind::Targa || !ReadTgaFacts(bytes, &facts) ||
        !TargaNotTakenAsItIs(bytes, facts).empty()) {
        return false;
    }
    bool frameSized = facts.width == kFrameWidth && facts.height == FrameHeightFor(options.frameSize);
    // An image of another size may still go unchanged when the options ask for the library's own
    // resizing. For a PAL frame, a 720 x 576 image passes with any fit, a 360 x 288 one only with
    // Stretch and Nearest.
    bool libraryResizes = options.fit == Fit::Stretch && options.scale == Scale::Nearest;
    return frameSized || libraryResizes;
}

// The plain form of the picture, when it has one, is what the decoder reads:
// its bytes, not a file.
const std::string kPlainFormName = "-";

PictureFile Decoded(const PictureFile &file, const StillPlan &plan) {
    return plan.plain.empty() ? file : PictureFile{kPlainFormName, plan.plain, file.settings};
}

}  // namespace

StillPlan PlanStillSource(const PictureFile &file, const StillOptions &options) {
    StillPlan plan;
    plan.unchanged = GoesUnchanged(file.bytes, options);
    // An unchanged plan leaves headerRead false without any failure, which is why MakeStillSource
    // must test unchanged first.
    if (!plan.unchanged) {
        if (!file.headOnly) {
            plan.plain = PlainPicture(file.bytes);
        }
        plan.headerRead = ReadPictureFacts(Decoded(file, plan), &plan.header, &plan.headerError);
    }
    return plan;
}

namespace {

// The frame's Targa image, the decoder's own buffers and the libraries.
constexpr int64_t kFixedBytes = int64_t{32} << 20;

}  // namespace

int64_t EstimateStillMemory(const PictureFile &file, const StillPlan &plan, int threads) {
    int64_t bytes = static_cast<int64_t>(file.bytes.size());
    // Nothing is decoded here: twice the size covers the file's bytes and the copy that an
    // unchanged picture gets.
    if (plan.unchanged || !plan.headerRead) {
        return kFixedBytes + 2 * bytes;
    }
    const PictureFacts &header = plan.header;
    // Twelve bytes for each pixel of the full size: 4000 x 3000 adds 144,000,000 bytes, about 137
    // MiB. The width is widened to 64 bits first, so the product does not overflow 32.
    if (!header.shrinkOnLoad) {
        // ImageMagick holds the whole picture in 16 bits per sample, libvips a copy in 8.
        return kFixedBytes + bytes + int64_t{header.width} * header.height * 12;
    }
    return kFixedBytes + bytes + PipelineBytes(header, threads);
}

int StillDecoderThreads(const PictureFile &file, const StillPlan &plan, int threads) {
    // The thread count changes the estimate only for pictures that shrink on load; for the rest,
    // fewer threads would save nothing in it.
    if (plan.unchanged || !plan.headerRead || !plan.header.shrinkOnLoad) {
        return threads;
    }
    // Taking the one-thread pipeline out of the one-thread estimate leaves the fixed part and the
    // file's bytes, which do not grow with threads. What the limit has beyond them is for the
    // pipeline.
    const int64_t besidePipeline = EstimateStillMemory(file, plan, 1) - PipelineBytes(plan.header, 1);
    return ThreadsWithin(plan.header, file.settings.limits.memoryBytes - besidePipeline, threads);
}

std::string StillMemoryRefusal(const StillPlan &plan, int64_t estimate, const DecodeLimits &limits) {
    const int64_t limit = limits.memoryBytes;
    // An estimate equal to the limit still fits. A header that could not be read is not refused
    // here; MakeStillSource reports it with its own reason.
    if (!plan.headerRead || estimate <= limit) {
        return "";
    }
    return "decoding the picture of " + std::to_string(plan.header.width) + " x " + std::to_string(plan.header.height) +
           " pixels would take about " + std::to_string(estimate / kMiB) + " MiB, more than the " +
           std::to_string(limit / kMiB) + " MiB a picture may take (--decode-memory)";
}

bool MakeStillSource(const PictureFile &file, const StillOptions &options, const StillPlan &plan,
                     std::vector<uint8_t> *tga, std::string *error) {
    if (plan.unchanged) {
        *tga = file.bytes;
        return true;
    }
    if (!plan.headerRead) {
        *error = DecodeFailureText(file.bytes, plan.headerError, file.settings.verbose);
        return false;
    }
    const PictureFacts &header = plan.header;
    int32_t frameHeight = FrameHeightFor(options.frameSize);
    Placement place = PlacePicture(header.width, header.height, frameHeight, options.aspect, options.fit);
    std::vector<uint8_t> shown;
    // Only libvips errors become a message here; other exceptions pass on to the caller.
    try {
        shown = ShownPixels(Decoded(file, plan), header, place, options.scale, &options.background);
    } catch (const vips::VError &e) {
        *error = DecodeFailureText(file.bytes, DecoderReason(e), file.settings.verbose);
        return false;
    }
    *tga = nuvformat::NewTga24(kFrameWidth, frameHeight, options.background);
    // The shown pixels are packed, three bytes each with no padding between rows: at a shownWidth
    // of 700, row 2 starts at byte 4200. Whatever the rows do not cover keeps the background
    // colour.
    for (int32_t y = 0; y < place.shownHeight; ++y) {
        nuvformat::PutTga24Row(tga, kFrameWidth, place.left, place.top + y,
                               shown.data() + static_cast<size_t>(y) * static_cast<size_t>(place.shownWidth) * 3,
                               place.shownWidth);
    }
    return true;
}

}  // namespace tool
