#include "info/info.h"

#include <cstdio>
#include <exception>

#include "cli/exit_codes.h"
#include "decoding/decode_limits.h"
#include "info/info_apart.h"
#include "io/file_io.h"

namespace tool {

int RunInfo(const InfoRequest &request) {
    SetDecodeLimits(ResolveDecodeLimits(request.limits, 1));
    SetWorkerReadableFiles(request.files);
    DecodeWorker worker;
    worker.Prestart();
    int status = kExitSuccess;
    for (const std::string &file : request.files) {
        try {
            FileDescription description = DescribeFileApart(&worker, file);
            std::fputs(description.text.c_str(), stdout);
            if (!description.complaint.empty()) {
                // In order with the descriptions before it.
                std::fflush(stdout);
                std::fprintf(stderr, "nuvutils info: %s\n", description.complaint.c_str());
            }
            if (description.failed) {
                status = kExitFailed;
            }
        } catch (const std::exception &e) {
            std::fprintf(stderr, "nuvutils info: %s: out of memory or internal failure: %s\n", InputName(file).c_str(),
                         e.what());
            status = kExitFailed;
        }
    }
    return status;
}

}  // namespace tool
