#include "still/still_command.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "batch/memory_budget.h"
#include "batch/output_paths.h"
#include "batch/progress_bar.h"
#include "cli/exit_codes.h"
#include "decoding/picture_decoder.h"
#include "io/file_io.h"
#include "library/failure_text.h"
#include "library/library_calls.h"
#include "preview/preview.h"
#include "still/still_apart.h"
#include "still/still_source.h"
#include "text/shown_name.h"

namespace tool {

namespace {

struct StillJob {
    std::string input;
    std::string output;
};

struct JobOutcome {
    bool ok = false;
    std::string message;
};

ProgressBar *g_singleBar = nullptr;

// Where a batch's frames went, for its summary.
std::string Destination(const StillRequest &request) {
    return request.besideInput ? std::string("beside their inputs") : "in " + ShownName(request.outputDir);
}

void NUVUTILS_CALL OnSingleProgress(int32_t percent) {
    if (g_singleBar != nullptr) {
        g_singleBar->ShowPercent(percent);
    }
}

// Reading, decoding, conversion and writing run in parallel, each picture
// decoded in the job slot's worker; only a failed conversion is repeated
// alone, by ConvertStill, to read its text.
JobOutcome RunJob(const StillJob &job, const StillRequest &request, int decoderThreads, MemoryBudget *budget,
                  DecodeWorker *worker) {
    JobOutcome outcome;
    try {
        std::vector<uint8_t> tga;
        std::vector<uint8_t> frame;
        if (!MakeStillSourceApart(worker, job.input, request.options, decoderThreads, budget, &tga,
                                  &outcome.message)) {
            return outcome;
        }
        LibraryResult result = ConvertStill(&tga, request.options.frameSize, request.antiFlicker, &frame);
        if (result.status != 0) {
            outcome.message = StatusText(result);
            return outcome;
        }
        if (!WriteWholeFile(job.output, frame, &outcome.message)) {
            return outcome;
        }
        // The preview shows the frame at the aspect it was made for.
        StillView view;
        view.aspect = request.options.aspect;
        if (!request.preview.empty() && !WritePreview(frame, request.preview, view, &outcome.message)) {
            return outcome;
        }
        outcome.ok = true;
    } catch (const std::exception &e) {
        outcome.message = std::string("out of memory or internal failure: ") + e.what();
    }
    return outcome;
}

bool PlanJobs(const StillRequest &request, std::vector<StillJob> *jobs) {
    const bool inFolders = !request.outputDir.empty() || request.besideInput;
    if (request.output.empty() == !inFolders) {
        std::fprintf(stderr, "nuvutils still: give either -o OUT (one input), -O DIR or --beside-input\n");
        return false;
    }
    if (!request.output.empty() && request.inputs.size() != 1) {
        std::fprintf(stderr, "nuvutils still: -o takes one input; use -O DIR or --beside-input for %zu inputs\n",
                     request.inputs.size());
        return false;
    }
    if (!request.preview.empty() && request.inputs.size() != 1) {
        std::fprintf(stderr, "nuvutils still: --preview takes one input\n");
        return false;
    }
    const OutputNaming naming{request.outputDir, request.relativeTo, request.keepExtension};
    const char *option = !request.output.empty() ? "-o" : request.besideInput ? "--beside-input" : "-O";
    std::map<std::string, std::string> claimed;
    std::vector<OutputFile> outputs;
    for (const std::string &input : request.inputs) {
        StillJob job{input, request.output};
        if (job.output.empty()) {
            if (IsStandardStream(input)) {
                std::fprintf(stderr, "nuvutils still: standard input (-) has no name for %s; give -o OUT\n", option);
                return false;
            }
            std::string error;
            if (!OutputPathFor(input, naming, ".ybr", &job.output, &error)) {
                std::fprintf(stderr, "nuvutils still: %s\n", error.c_str());
                return false;
            }
            auto [where, fresh] = claimed.emplace(job.output, input);
            if (!fresh) {
                std::fprintf(stderr, "nuvutils still: %s and %s would both be written to %s; nothing was written%s\n",
                             ShownName(where->second).c_str(), ShownName(input).c_str(),
                             ShownName(job.output).c_str(), CollisionHint(where->second, input, naming).c_str());
                return false;
            }
        }
        outputs.push_back({option, job.output});
        jobs->push_back(job);
    }
    if (!request.preview.empty()) {
        outputs.push_back({"--preview", request.preview});
    }
    std::string error;
    if (!CheckOutputs(request.inputs, outputs, &error)) {
        std::fprintf(stderr, "nuvutils still: %s\n", error.c_str());
        return false;
    }
    return true;
}

// The folders that -O and --relative-to name, made before any job starts.
bool MakeOutputFolders(const StillRequest &request, const std::vector<StillJob> &jobs) {
    if (request.outputDir.empty()) {
        return true;
    }
    for (const StillJob &job : jobs) {
        std::error_code failure;
        const std::filesystem::path folder = std::filesystem::path(job.output).parent_path();
        std::filesystem::create_directories(folder, failure);
        if (failure) {
            std::fprintf(stderr, "nuvutils still: cannot create %s: %s\n", ShownName(folder.string()).c_str(),
                         failure.message().c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int RunStill(const StillRequest &request) {
    std::vector<StillJob> jobs;
    if (!PlanJobs(request, &jobs)) {
        return kExitUsage;
    }
    if (!MakeOutputFolders(request, jobs)) {
        return kExitFailed;
    }

    std::vector<JobOutcome> outcomes(jobs.size());
    MemoryBudget budget(MemoryBudget::BatchTotal());
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (jobs.size() == 1) {
        SetDecodeLimits(ResolveDecodeLimits(request.limits, 1));
        DecodeWorker worker;
        worker.Prestart();
        ProgressBar bar(InputName(jobs[0].input), request.quiet);
        g_singleBar = &bar;
        SetConversionProgress(bar.enabled() ? OnSingleProgress : nullptr);
        outcomes[0] = RunJob(jobs[0], request, static_cast<int>(cores), &budget, &worker);
        SetConversionProgress(nullptr);
        g_singleBar = nullptr;
    } else {
        SetConversionProgress(nullptr);
        ProgressBar bar("converting", request.quiet);
        unsigned threads = request.jobs != 0 ? request.jobs : cores;
        threads = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(jobs.size())));
        SetDecodeLimits(ResolveDecodeLimits(request.limits, threads));
        // The pictures share the cores; each one's decoder gets its part of them.
        const int decoderThreads = static_cast<int>((cores + threads - 1) / threads);
        std::atomic<size_t> next{0};
        std::atomic<int> done{0};
        // Started before any thread, each slot's worker is forked.
        std::vector<std::unique_ptr<DecodeWorker>> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.push_back(std::make_unique<DecodeWorker>());
            workers.back()->Prestart();
        }
        auto work = [&](DecodeWorker *worker) {
            for (size_t i = next++; i < jobs.size(); i = next++) {
                outcomes[i] = RunJob(jobs[i], request, decoderThreads, &budget, worker);
                bar.ShowCount(++done, static_cast<int>(jobs.size()));
            }
        };
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back(work, workers[t].get());
        }
        for (std::thread &thread : pool) {
            thread.join();
        }
    }

    size_t failed = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!outcomes[i].ok) {
            ++failed;
        }
    }
    if (failed == 0) {
        if (!request.quiet) {
            if (jobs.size() == 1) {
                std::printf("%s: still frame of %d bytes\n", ShownName(jobs[0].output).c_str(),
                            request.options.frameSize);
            } else {
                std::printf("%zu still frames %s\n", jobs.size(), Destination(request).c_str());
            }
        }
        return kExitSuccess;
    }
    if (jobs.size() == 1) {
        std::fprintf(stderr, "nuvutils still: %s: %s\n", InputName(jobs[0].input).c_str(), outcomes[0].message.c_str());
    } else {
        std::fprintf(stderr, "nuvutils still: %zu of %zu pictures failed:\n", failed, jobs.size());
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (!outcomes[i].ok) {
                std::fprintf(stderr, "  %s: %s\n", InputName(jobs[i].input).c_str(), outcomes[i].message.c_str());
            }
        }
        if (!request.quiet) {
            std::printf("%zu of %zu still frames %s\n", jobs.size() - failed, jobs.size(),
                        Destination(request).c_str());
        }
    }
    return kExitFailed;
}

}  // namespace tool
