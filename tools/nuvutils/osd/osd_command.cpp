#include "osd/osd_command.h"

#include <cstdio>
#include <exception>

#include "batch/output_paths.h"
#include "cli/exit_codes.h"
#include "decoding/picture_decoder.h"
#include "formats/bmp_image.h"
#include "io/file_io.h"
#include "library/failure_text.h"
#include "library/library_calls.h"
#include "osd/osd_apart.h"
#include "osd/osd_source.h"
#include "preview/preview.h"
#include "text/shown_name.h"

namespace tool {

namespace {

int Fail(const OsdRequest &request, const std::string &message) {
    std::fprintf(stderr, "nuvutils osd: %s: %s\n", InputName(request.input).c_str(), message.c_str());
    return kExitFailed;
}

}  // namespace

int RunOsd(const OsdRequest &request) {
    try {
        std::string error;
        if (!CheckOutputs({request.input}, {{"-o", request.output}, {"--preview", request.preview}}, &error)) {
            std::fprintf(stderr, "nuvutils osd: %s\n", error.c_str());
            return kExitUsage;
        }
        SetDecodeLimits(ResolveDecodeLimits(request.limits, 1));
        OsdSource source;
        DecodeWorker worker;
        worker.Prestart();
        if (!MakeOsdSourceApart(&worker, request.input, request.options, &source, &error)) {
            return Fail(request, error);
        }
        if (!request.levels.empty()) {
            for (size_t i = 0; i < 16; ++i) {
                source.levels.levels[i] = request.levels[i];
            }
            source.haveLevels = true;
        }

        std::vector<uint8_t> osd;
        LibraryResult result = ConvertOsd(source.bitmap, source.haveLevels ? &source.levels : nullptr, &osd);
        if (result.status != 0) {
            BmpFacts facts;
            ReadBmpFacts(source.bitmap, &facts);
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
            std::printf("%s: OSD buffer of %zu bytes (%s)\n", ShownName(request.output).c_str(), osd.size(),
                        source.origin.c_str());
        }
        return kExitSuccess;
    } catch (const std::exception &e) {
        return Fail(request, std::string("out of memory or internal failure: ") + e.what());
    }
}

}  // namespace tool
