/*
 * Turns one converted file into a preview: the output name is checked before anything is read,
 * then the input is read whole and handed to WritePreview. A refused output gives kExitUsage, a
 * failed read or write kExitFailed, each with its reason on standard error.
 */
#include "preview_command.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "exit_codes.h"
#include "file_io.h"
#include "output_paths.h"
#include "preview.h"

namespace tool {

int RunPreview(const std::string &input, const std::string &output, bool quiet) {
    try {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!CheckOutputs({input}, {{"-o", output}}, &error)) {
            std::fprintf(stderr, "nuvutils preview: %s\n", error.c_str());
            return kExitUsage;
        }
        if (!ReadWholeFile(input, &bytes, &error) || !WritePreview(bytes, output, &error)) {
            std::fprintf(stderr, "nuvutils preview: %s: %s\n", input.c_str(), error.c_str());
            return kExitFailed;
        }
        if (!quiet) {
            // Reached only after WritePreview succeeded; whatever is not a still frame is called
            // an OSD buffer.
            std::printf("%s: preview of the %s\n", output.c_str(),
                        IdentifyConverted(bytes) == ConvertedKind::StillFrame ? "still frame" : "OSD buffer");
        }
        return kExitSuccess;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "nuvutils preview: %s: out of memory or internal failure: %s\n", input.c_str(), e.what());
        return kExitFailed;
    }
}

}  // namespace tool
