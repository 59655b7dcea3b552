#include "osd/osd_command.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "batch/output_paths.h"
#include "cli/exit_codes.h"
#include "decoding/picture_decoder.h"
#include "formats/bmp_image.h"
#include "formats/file_kind.h"
#include "io/file_io.h"
#include "library/failure_text.h"
#include "library/library_calls.h"
#include "osd/osd_apart.h"
#include "osd/osd_source.h"
#include "preview/preview.h"

namespace tool {

namespace {

int Fail(const OsdRequest &request, const std::string &message) {
    std::fprintf(stderr, "nuvutils osd: %s: %s\n", InputName(request.input).c_str(), message.c_str());
    return kExitFailed;
}

// A 1- or 4-bit bitmap is the conversion's own input and its to judge,
// unless it must be padded first.
bool TakenAsItIs(const std::vector<uint8_t> &bytes, bool pad) {
    BmpFacts facts;
    if (DetectFileKind(bytes) != FileKind::Bitmap || !ReadBmpFacts(bytes, &facts) ||
        (facts.bitCount != 1 && facts.bitCount != 4)) {
        return false;
    }
    return !pad || FitsOsdGeometry(facts.width, std::llabs(int64_t{facts.height}));
}

}  // namespace

int RunOsd(const OsdRequest &request) {
    try {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!CheckOutputs({request.input}, {{"-o", request.output}, {"--preview", request.preview}}, &error)) {
            std::fprintf(stderr, "nuvutils osd: %s\n", error.c_str());
            return kExitUsage;
        }
        SetDecodeLimits(ResolveDecodeLimits(request.limits, 1));
        if (!ReadWholeFile(request.input, &bytes, &error, CurrentDecodeLimits().streamBytes)) {
            return Fail(request, error);
        }
        TransparencyTable table{};
        bool haveTable = false;
        std::string origin = "bitmap";
        std::vector<uint8_t> bmp;
        if (TakenAsItIs(bytes, request.pad)) {
            bmp = std::move(bytes);
        } else {
            OsdPicture picture;
            DecodeWorker worker;
            worker.Prestart();
            if (!PrepareOsdPictureApart(&worker, request.input, bytes, request.quantize, request.pad, &picture,
                                        &error) ||
                !BuildBitmap4(picture.image, &bmp, &error)) {
                return Fail(request, error);
            }
            for (size_t i = 0; i < 16; ++i) {
                table.levels[i] = picture.levels[i];
            }
            haveTable = true;
            origin = picture.origin;
        }
        if (!request.levels.empty()) {
            for (size_t i = 0; i < 16; ++i) {
                table.levels[i] = request.levels[i];
            }
            haveTable = true;
        }

        std::vector<uint8_t> osd;
        LibraryResult result = ConvertOsd(bmp, haveTable ? &table : nullptr, &osd);
        if (result.status != 0) {
            BmpFacts facts;
            ReadBmpFacts(bmp, &facts);
            std::fprintf(stderr, "nuvutils osd: %s\n", OsdFailureText(InputName(request.input), facts, result).c_str());
            return kExitFailed;
        }
        if (!WriteWholeFile(request.output, osd, &error)) {
            return Fail(request, error);
        }
        if (!request.preview.empty() && !WritePreview(osd, request.preview, &error)) {
            return Fail(request, error);
        }
        if (!request.quiet) {
            std::printf("%s: OSD buffer of %zu bytes (%s)\n", request.output.c_str(), osd.size(), origin.c_str());
        }
        return kExitSuccess;
    } catch (const std::exception &e) {
        return Fail(request, std::string("out of memory or internal failure: ") + e.what());
    }
}

}  // namespace tool
