/*
 * Plans the pictures to convert, runs RunJob for each and reports the result. A single picture
 * runs on the calling thread with a bar in percent; several are taken in turn by a pool of
 * threads, each with a worker of its own. The threads share one memory budget, and each job has
 * its own place in outcomes. Failures are counted and printed only after all the jobs have ended,
 * so one failure does not keep the others from running.
 */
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

// ok starts as false, so each early return in RunJob counts as a failure, with message holding the
// reason.
struct JobOutcome {
    bool ok = false;
    std::string message;
};

// The progress callback is given a percentage and nothing else, so it finds its bar here. Set only
// while a single picture is converted; a batch leaves it null.
ProgressBar *g_singleBar = nullptr;

void NUVUTILS_CALL OnSingleProgress(int32_t percent) {
    if (g_singleBar != nullptr) {
        g_singleBar->ShowPercent(percent);
    }
}

// Reading, decoding, conversion and writing run in parallel, each picture
// decoded in the job slot's worker; only a failed conversion is repeated
// alone, by ConvertStill, to read its text.
JobOutcome RunJob(const PlannedJob &job, const StillRequest &request, const DecodeSettings &settings,
                  int decoderThreads, MemoryBudget *budget, DecodeWorker *worker) {
    JobOutcome outcome;
    try {
        std::vector<uint8_t> tga;
        std::vector<uint8_t> frame;
        if (!MakeStillSourceApart(worker, job.input, request.options, settings, decoderThreads, budget, &tga,
                                  &outcome.message)) {
            return outcome;
        }
        LibraryResult result = ConvertStill(&tga, request.options.frameSize, request.antiFlicker, &frame);
        if (result.status != 0) {
            outcome.message = StatusText(result);
            return outcome;
        }
        // The names of -O and --beside-input are the tool's own making.
        const bool named = !request.where.output.empty();
        if (!(named ? WriteWholeFile(job.output, frame, &outcome.message)
                    : WriteBatchOutput(job.output, frame, &outcome.message))) {
            return outcome;
        }
        // The preview shows the frame at the aspect it was made for.
        StillView view;
        view.aspect = request.options.aspect;
        // The preview comes after the frame, so when it fails the frame stays written; the job
        // still counts as failed, and its message says which of the two is there.
        if (!request.where.preview.empty() && !WritePreview(frame, request.where.preview, view, &outcome.message)) {
            outcome.message =
                "the frame was written to " + ShownName(job.output) + ", its preview was not: " + outcome.message;
            return outcome;
        }
        outcome.ok = true;
    } catch (const std::exception &e) {
        // An exception that left a pool thread's function would end the whole program, so it
        // becomes this job's message instead.
        outcome.message = std::string("out of memory or internal failure: ") + e.what();
    }
    return outcome;
}

}  // namespace

int RunStill(const StillRequest &request) {
    BatchPlan plan;
    int status = kExitSuccess;
    if (!PlanBatch("still", request.where, ".ybr", request.verbose, &plan, &status)) {
        return status;
    }
    const std::vector<PlannedJob> &jobs = plan.jobs;

    // Sized once, before any thread starts: each job writes only its own element, so the threads
    // need no lock.
    std::vector<JobOutcome> outcomes(jobs.size());
    MemoryBudget budget(MemoryBudget::BatchTotal());
    // hardware_concurrency may return 0 when the number is not known.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (jobs.size() == 1) {
        const DecodeSettings settings{ResolveDecodeLimits(request.limits, 1), request.verbose};
        DecodeWorker worker;
        worker.Prestart();
        ProgressBar bar(InputName(jobs[0].input), request.quiet);
        g_singleBar = &bar;
        SetConversionProgress(bar.enabled() ? OnSingleProgress : nullptr);
        outcomes[0] = RunJob(jobs[0], request, settings, static_cast<int>(cores), &budget, &worker);
        // Unhooked before the bar goes out of scope, since OnSingleProgress reaches it through
        // g_singleBar.
        SetConversionProgress(nullptr);
        g_singleBar = nullptr;
    } else {
        // In a batch the bar counts finished pictures, so the library's percentages are not
        // wanted.
        SetConversionProgress(nullptr);
        ProgressBar bar("converting", request.quiet);
        unsigned threads = request.jobs != 0 ? request.jobs : cores;
        // No more threads than pictures, and at least one. With 8 cores, --jobs 3 and ten pictures
        // there are 3 threads, and each decoder gets (8 + 3 - 1) / 3 = 3 threads: rounded up, so
        // the share is never 0.
        threads = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(jobs.size())));
        const DecodeSettings settings{ResolveDecodeLimits(request.limits, threads), request.verbose};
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
            // The atomic counter hands out each index once; a thread stops when the index it draws
            // is past the last job.
            for (size_t i = next++; i < jobs.size(); i = next++) {
                outcomes[i] = RunJob(jobs[i], request, settings, decoderThreads, &budget, worker);
                bar.ShowCount(++done, static_cast<int>(jobs.size()));
            }
        };
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back(work, workers[t].get());
        }
        // The threads use the bar, the budget, the counters and the workers by reference, so they
        // must all end before this block does, and before outcomes is read.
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
                std::printf("%s\n", BatchSummary(request.where, plan, 0, "still frames", request.verbose).c_str());
            }
        }
        return kExitSuccess;
    }
    // One picture given without any folder gets a single line; one that came from a folder search
    // is listed as in a batch.
    if (jobs.size() == 1 && plan.search.folders == 0) {
        std::fprintf(stderr, "nuvutils still: %s: %s\n", InputName(jobs[0].input).c_str(), outcomes[0].message.c_str());
    } else {
        std::fprintf(stderr, "nuvutils still: %zu of %zu pictures failed:\n", failed, jobs.size());
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (!outcomes[i].ok) {
                std::fprintf(stderr, "  %s: %s\n", InputName(jobs[i].input).c_str(), outcomes[i].message.c_str());
            }
        }
        // Being quiet drops the summary but not the failures above, which go to standard error.
        if (!request.quiet) {
            std::printf("%s\n", BatchSummary(request.where, plan, failed, "still frames", request.verbose).c_str());
        }
    }
    return kExitFailed;
}

}  // namespace tool
