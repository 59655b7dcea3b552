/*
 * Runs the osd subcommand over a planned batch, one input after another through a single worker.
 * ConvertOne takes an input from its decoded source through the library to the output file and the
 * optional preview, and returns a finished line of text either way. RunOsd prints successes as
 * they come but holds failures back until the last job is done, and a single failure makes the
 * exit status a failed one.
 */
#include "osd/osd_command.h"

#include <cstdio>
#include <exception>
#include <iterator>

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

struct OsdOutcome {
    bool ok = false;
    std::string message;  // a line that names the file: on success, what was made; else why not
};

OsdOutcome Failed(const std::string &input, const std::string &message) {
    return {false, InputName(input) + ": " + message};
}

OsdOutcome ConvertOne(const PlannedJob &job, const OsdRequest &request, const DecodeSettings &settings,
                      DecodeWorker *worker) {
    std::string error;
    OsdSource source;
    if (!MakeOsdSourceApart(worker, job.input, request.options, settings, &source, &error)) {
        return Failed(job.input, error);
    }
    // Levels from the command line replace the ones made from the picture. The loop reads one for
    // each table entry, so the list must be empty or complete, which ParseLevels ensures.
    if (!request.levels.empty()) {
        for (size_t i = 0; i < std::size(source.levels.levels); ++i) {
            source.levels.levels[i] = request.levels[i];
        }
        source.haveLevels = true;
    }
    std::vector<uint8_t> osd;
    LibraryResult result = ConvertOsd(source.bitmap, source.haveLevels ? &source.levels : nullptr, &osd);
    if (result.status != 0) {
        BmpFacts facts;
        // The library refused this bitmap, which may have been made from the input, so the size in
        // the message is the bitmap's and not necessarily the input file's.
        ReadBmpFacts(source.bitmap, &facts);
        return {false, OsdFailureText(InputName(job.input), facts, result)};
    }
    if (!WriteWholeFile(job.output, osd, &error)) {
        return Failed(job.input, error);
    }
    // The buffer is already on disk here and stays there when the preview fails, so the message
    // reports both, and the job still counts as failed.
    if (!request.where.preview.empty() && !WritePreview(osd, request.where.preview, &error)) {
        return Failed(job.input,
                      "the OSD buffer was written to " + ShownName(job.output) + ", its preview was not: " + error);
    }
    return {true,
            ShownName(job.output) + ": OSD buffer of " + std::to_string(osd.size()) + " bytes (" + source.origin + ")"};
}

}  // namespace

int RunOsd(const OsdRequest &request) {
    BatchPlan plan;
    int status = kExitSuccess;
    if (!PlanBatch("osd", request.where, ".osd", request.verbose, &plan, &status)) {
        return status;
    }
    const DecodeSettings settings{ResolveDecodeLimits(request.limits, 1), request.verbose};
    DecodeWorker worker;
    worker.Prestart();
    std::vector<std::string> failures;
    // One picture found by searching a folder is not single: it is reported like a batch, with a
    // summary.
    const bool single = plan.jobs.size() == 1 && plan.search.folders == 0;
    for (const PlannedJob &job : plan.jobs) {
        OsdOutcome outcome;
        // An exception costs its own picture and not the rest of the batch.
        try {
            outcome = ConvertOne(job, request, settings, &worker);
        } catch (const std::exception &e) {
            outcome = Failed(job.input, std::string("out of memory or internal failure: ") + e.what());
        }
        if (!outcome.ok) {
            failures.push_back(outcome.message);
        } else if (!request.quiet && (single || request.verbose)) {
            std::printf("%s\n", outcome.message.c_str());
        }
    }
    if (single && !failures.empty()) {
        std::fprintf(stderr, "nuvutils osd: %s\n", failures[0].c_str());
    } else if (!failures.empty()) {
        std::fprintf(stderr, "nuvutils osd: %zu of %zu pictures failed:\n", failures.size(), plan.jobs.size());
        for (const std::string &failure : failures) {
            std::fprintf(stderr, "  %s\n", failure.c_str());
        }
    }
    if (!single && !request.quiet) {
        std::printf("%s\n", BatchSummary(request.where, plan, failures.size(), "OSD buffers", request.verbose).c_str());
    }
    return failures.empty() ? kExitSuccess : kExitFailed;
}

}  // namespace tool
