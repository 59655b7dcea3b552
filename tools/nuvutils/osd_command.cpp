/*
 * Turns one input picture into an OSD buffer file, with an optional preview made from that buffer.
 * A bitmap goes to the conversion with its own bytes, while a PNG or JPEG is first reduced to an
 * indexed picture and rebuilt as a 4-bit bitmap. Both paths meet in one bitmap and an optional
 * table of 16 blend levels. Each failure prints one message to stderr and returns a non-zero exit
 * code.
 */
#include "osd_command.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "bmp_image.h"
#include "exit_codes.h"
#include "failure_text.h"
#include "file_io.h"
#include "library_calls.h"
#include "osd_source.h"
#include "output_paths.h"
#include "preview.h"

namespace tool {

namespace {

int Fail(const OsdRequest &request, const std::string &message) {
    std::fprintf(stderr, "nuvutils osd: %s: %s\n", InputName(request.input).c_str(), message.c_str());
    return kExitFailed;
}

}  // namespace

int RunOsd(const OsdRequest &request) {
    try {
        std::vector<uint8_t> bytes;
        std::string error;
        // Runs before any file is read or written; a refusal here is the only path that returns
        // kExitUsage.
        if (!CheckOutputs({request.input}, {{"-o", request.output}, {"--preview", request.preview}}, &error)) {
            std::fprintf(stderr, "nuvutils osd: %s\n", error.c_str());
            return kExitUsage;
        }
        if (!ReadWholeFile(request.input, &bytes, &error)) {
            return Fail(request, error);
        }
        TransparencyTable table{};
        bool haveTable = false;
        std::string origin = "bitmap";
        std::vector<uint8_t> bmp;
        FileKind kind = DetectFileKind(bytes);
        if (kind == FileKind::Bitmap) {
            BmpFacts facts;
            // Only the check matters here; the facts are dropped.
            if (!ReadBmpFacts(bytes, &facts)) {
                return Fail(request, "the bitmap ends inside its headers");
            }
            // bytes is not read again after this move.
            bmp = std::move(bytes);
        } else if (kind == FileKind::Png || kind == FileKind::Jpeg) {
            OsdPicture picture;
            if (!PrepareOsdPicture(bytes, kind, request.quantize, &picture, &error) ||
                !BuildBitmap4(picture.image, &bmp, &error)) {
                return Fail(request, error);
            }
            for (size_t i = 0; i < 16; ++i) {
                table.levels[i] = picture.levels[i];
            }
            haveTable = true;
            origin = picture.origin;
        } else {
            return Fail(request, std::string("a ") + FileKindName(kind) +
                                     " is not for the OSD conversion; it takes a bitmap, PNG or JPEG picture");
        }
        // Requested levels replace all 16 from the picture's alpha, so a non-empty list must hold
        // 16 values.
        if (!request.levels.empty()) {
            for (size_t i = 0; i < 16; ++i) {
                table.levels[i] = request.levels[i];
            }
            haveTable = true;
        }

        std::vector<uint8_t> osd;
        // A bitmap without requested levels passes null, not a table of zeros.
        LibraryResult result = ConvertOsd(bmp, haveTable ? &table : nullptr, &osd);
        if (result.status != 0) {
            // For a PNG or JPEG these facts describe the rebuilt bitmap, not the input file.
            BmpFacts facts;
            ReadBmpFacts(bmp, &facts);
            std::fprintf(stderr, "nuvutils osd: %s\n", OsdFailureText(InputName(request.input), facts, result).c_str());
            return kExitFailed;
        }
        if (!WriteWholeFile(request.output, osd, &error)) {
            return Fail(request, error);
        }
        // The output is already written, so a failed preview leaves it in place.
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
