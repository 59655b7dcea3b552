/*
 * Runs one preview from request to exit status. Options and output are checked before any input is
 * read, then the input's content, not its name, decides between the still-frame path and the OSD
 * path. A still frame is rendered, mixed with the overlay if one is given, shaped for display and
 * written; an OSD buffer is rendered and written as stored. Wrong usage and failed work give
 * different exit statuses, and messages about problems go to standard error.
 */
#include "preview/preview_command.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "batch/output_folders.h"
#include "batch/output_paths.h"
#include "cli/exit_codes.h"
#include "formats/converted_files.h"
#include "formats/file_kind.h"
#include "io/file_io.h"
#include "io/png_write.h"
#include "preview/preview.h"
#include "preview/preview_display.h"
#include "preview/preview_overlay.h"
#include "text/shown_name.h"

namespace tool {

namespace {

int Fail(const std::string &file, const std::string &error) {
    std::fprintf(stderr, "nuvutils preview: %s: %s\n", InputName(file).c_str(), error.c_str());
    return kExitFailed;
}

// Why a file is no converted file, in plain words. A Targa image can have a
// frame's length; it is not one.
std::string NotConvertedText(const std::vector<uint8_t> &bytes) {
    if (bytes.empty()) {
        return "the file is empty; preview takes a still frame (622080 or 518400 bytes) or an OSD buffer";
    }
    const FileKind kind = DetectFileKind(bytes);
    if (kind == FileKind::Unknown) {
        return kNotConvertedText;
    }
    return std::string("a ") + FileKindName(kind) +
           ", not a still frame or an OSD buffer (nuvutils still or nuvutils osd converts it)";
}

std::string Size(const RgbaImage &image) { return std::to_string(image.width) + " x " + std::to_string(image.height); }

// An OSD buffer belongs to no video format, so it has no display aspect of its
// own: it is shown as stored, and over a still frame as the screen shows it.
int PreviewOsdBuffer(const PreviewRequest &request, const std::vector<uint8_t> &osd) {
    // Options that do not apply to the file given are a usage error.
    std::vector<std::string> given;
    // The options are gathered first so that one message can name them all. --raw-pixels is not
    // among them, since stored pixels are what an OSD buffer shows anyway. The first entry spells
    // out its type because the bare braces after it give the compiler nothing to deduce from.
    for (const auto &[option, set] : {std::pair<const char *, bool>{"--aspect", !request.aspect.empty()},
                                      {"--safe-area", request.safeAreas},
                                      {"--osd", !request.overlay.empty()}}) {
        if (set) {
            given.push_back(option);
        }
    }
    if (!given.empty()) {
        std::fprintf(stderr,
                     "nuvutils preview: %s: %s %s to a still frame; an OSD buffer is shown at its stored pixels\n",
                     InputName(request.input).c_str(), JoinedNames(given).c_str(),
                     given.size() == 1 ? "applies" : "apply");
        return kExitUsage;
    }
    std::string error;
    RgbaImage image = RenderOsdBuffer(osd);
    if (!WritePng(request.output, image, true, &error)) {
        return Fail(request.input, error);
    }
    if (!request.quiet) {
        std::printf("%s: preview of the OSD buffer, %s stored pixels\n", ShownName(request.output).c_str(),
                    Size(image).c_str());
    }
    return kExitSuccess;
}

int PreviewStillFrame(const PreviewRequest &request, const StillView &view, const std::vector<uint8_t> &frame) {
    std::string error;
    int64_t inexact = 0;
    RgbaImage stored = RenderStillFrame(frame, &inexact);
    // The count is taken on every run but told only in verbose mode; the preview goes on with the
    // nearest colours.
    if (request.verbose && inexact > 0) {
        std::fprintf(stderr,
                     "nuvutils preview: %s: %lld pixels hold values that no colour converts to (not a frame the "
                     "library made); the nearest colours are shown\n",
                     InputName(request.input).c_str(), static_cast<long long>(inexact));
    }
    // A position that is not empty must hold two values; the option's declaration asks for exactly
    // two.
    int32_t x = request.overlayAt.empty() ? 0 : request.overlayAt[0];
    int32_t y = request.overlayAt.empty() ? 0 : request.overlayAt[1];
    if (!request.overlay.empty()) {
        std::vector<uint8_t> osd;
        if (!ReadWholeFile(request.overlay, &osd, &error)) {
            return Fail(request.overlay, error);
        }
        if (IdentifyConverted(osd) != ConvertedKind::OsdBuffer) {
            return Fail(request.overlay, "not an OSD buffer");
        }
        // The overlay goes onto the stored pixels, before ShowStill, so that it is stretched
        // together with the frame and the safe-area outlines end up on top of it.
        if (!CompositeOsd(DecodeOsdBuffer(osd), x, y, &stored, &error)) {
            return Fail(request.overlay, error);
        }
    }
    RgbaImage shown;
    // The PNG is written only if the display step succeeded, so error holds the message of the
    // step that failed.
    if (!ShowStill(stored, view, &shown, &error) || !WritePng(request.output, shown, false, &error)) {
        return Fail(request.input, error);
    }
    if (!request.quiet) {
        // With raw pixels and an overlay the message ends like this: 720 x 576 stored pixels, OSD
        // overlay at 16,32.
        std::string how = view.rawPixels ? " stored pixels" : std::string(" at ") + DisplayAspectName(view.aspect);
        std::string overlay =
            request.overlay.empty() ? "" : ", OSD overlay at " + std::to_string(x) + "," + std::to_string(y);
        std::printf("%s: preview of the still frame, %s%s%s%s\n", ShownName(request.output).c_str(),
                    Size(shown).c_str(), how.c_str(), overlay.c_str(), view.safeAreas ? ", safe areas" : "");
    }
    return kExitSuccess;
}

}  // namespace

int RunPreview(const PreviewRequest &request) {
    StillView view;
    view.rawPixels = request.rawPixels;
    view.safeAreas = request.safeAreas;
    if (!request.aspect.empty() && !ParseDisplayAspect(request.aspect, &view.aspect)) {
        std::fprintf(stderr, "nuvutils preview: --aspect takes 4:3 or 16:9\n");
        return kExitUsage;
    }
    // An overlay pixel is two columns wide, and its first field must stay on
    // the frame's first field.
    for (int32_t coordinate : request.overlayAt) {
        // The comparison with zero also catches negative odd values, as -3 % 2 is -1. Negative
        // even ones pass here and are refused when the overlay is placed.
        if (coordinate % 2 != 0) {
            std::fprintf(stderr, "nuvutils preview: --osd-at takes even X and Y\n");
            return kExitUsage;
        }
    }
    // Decoding allocates whole pictures, so memory can run out; the handler below turns such an
    // exception into a failed status that names the input.
    try {
        std::vector<uint8_t> bytes;
        std::string error;
        const OutputFile output{"-o", request.output};
        // These checks run before the input is read, so a wrong output is refused before standard
        // input has been consumed. The first two count as usage errors, the third as a failure.
        if (!CheckOutputs({request.input, request.overlay}, {output}, &error) ||
            !CheckNotTerminal(output, request.force, &error)) {
            std::fprintf(stderr, "nuvutils preview: %s\n", error.c_str());
            return kExitUsage;
        }
        if (!CheckOutputFile(output, &error)) {
            std::fprintf(stderr, "nuvutils preview: %s\n", error.c_str());
            return kExitFailed;
        }
        if (!ReadWholeFile(request.input, &bytes, &error)) {
            return Fail(request.input, error);
        }
        switch (IdentifyConverted(bytes)) {
        case ConvertedKind::StillFrame:
            return PreviewStillFrame(request, view, bytes);
        case ConvertedKind::OsdBuffer:
            return PreviewOsdBuffer(request, bytes);
        case ConvertedKind::None:
            break;
        }
        return Fail(request.input, NotConvertedText(bytes));
    } catch (const std::exception &e) {
        return Fail(request.input, std::string("out of memory or internal failure: ") + e.what());
    }
}

}  // namespace tool
