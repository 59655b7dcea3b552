/*
 * Describes the requested files one after another and turns the outcome into an exit status. The
 * inputs are searched for first, then one decoding worker, started ahead of the loop, serves them
 * all. Descriptions go to standard output and complaints to standard error.
 */
#include "info/info.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "batch/input_tree.h"
#include "batch/output_paths.h"
#include "cli/exit_codes.h"
#include "decoding/decode_limits.h"
#include "info/info_apart.h"
#include "io/file_io.h"

namespace tool {

int RunInfo(const InfoRequest &request) {
    InputSearch search;
    std::string error;
    if (!FindInputs(request.files, TreeFiles::PicturesAndConverted, &search, &error)) {
        std::fprintf(stderr, "nuvutils info: %s\n", error.c_str());
        return kExitFailed;
    }
    const std::string skipped = SkippedText(search, request.verbose);
    // Finding nothing is a failure, and the skipped files are mentioned because they may explain
    // it.
    if (search.inputs.empty()) {
        std::fprintf(stderr, "nuvutils info: no pictures or converted files found in %s%s\n",
                     JoinedNames(request.files).c_str(), skipped.empty() ? "" : ("; " + skipped).c_str());
        return kExitFailed;
    }
    const DecodeSettings settings{ResolveDecodeLimits(request.limits, 1), request.verbose};
    DecodeWorker worker;
    worker.Prestart();
    int status = kExitSuccess;
    for (const FoundInput &found : search.inputs) {
        const std::string &file = found.path;
        // The try stands inside the loop so that an exception costs one file and the rest are
        // still described.
        try {
            FileDescription description = DescribeFileApart(&worker, file, request.decodeLarge, settings);
            std::fputs(description.text.c_str(), stdout);
            if (!description.complaint.empty()) {
                // In order with the descriptions before it.
                std::fflush(stdout);
                std::fprintf(stderr, "nuvutils info: %s\n", description.complaint.c_str());
            }
            // Once set to failed, the status is not reset by later files that succeed.
            if (description.failed) {
                status = kExitFailed;
            }
        } catch (const std::exception &e) {
            std::fprintf(stderr, "nuvutils info: %s: out of memory or internal failure: %s\n", InputName(file).c_str(),
                         e.what());
            status = kExitFailed;
        }
    }
    // The closing count is printed when the search went through folders; files named directly need
    // no tally.
    if (search.folders != 0) {
        std::printf("%zu %s found%s\n", search.inputs.size(), search.inputs.size() == 1 ? "file" : "files",
                    skipped.empty() ? "" : ("; " + skipped).c_str());
    }
    return status;
}

}  // namespace tool
