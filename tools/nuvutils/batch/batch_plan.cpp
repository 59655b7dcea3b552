/*
 * Turns the inputs and output options of a command into input/output pairs, and later words the
 * closing summary. Control runs from the search for inputs, through naming an output for each, to
 * checks that write nothing, and only then to making folders and testing that they take files. A
 * refusal prints its message and sets the exit status through one helper. The plan is filled along
 * the way, so it is complete only when planning returned true.
 */
#include "batch/batch_plan.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "batch/output_folders.h"
#include "batch/output_paths.h"
#include "cli/exit_codes.h"
#include "cli/usage_errors.h"
#include "io/file_io.h"
#include "text/shown_name.h"

namespace tool {

namespace {

// The result is false in both cases, so a caller can report, set the status and leave in one
// return statement.
bool Refuse(const char *command, const std::string &error, int exitStatus, int *status) {
    // A mistake in the options points to their list; a listing of collisions
    // says what to do itself.
    if (exitStatus == kExitUsage && error.find('\n') == std::string::npos) {
        ReportUsageError(command, error);
    } else {
        std::fprintf(stderr, "nuvutils %s: %s\n", command, error.c_str());
    }
    *status = exitStatus;
    return false;
}

std::string Counted(size_t count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The -o option is for one input; with folders, the count is what they hold.
std::string InputCount(const BatchPlan &plan) {
    return plan.search.folders == 0 ? Counted(plan.jobs.size(), "input", "inputs")
                                    : Counted(plan.jobs.size(), "picture", "pictures") + " found";
}

}  // namespace

bool PlanBatch(const char *command, const OutputChoice &choice, const std::string &extension, bool verbose,
               BatchPlan *plan, int *status) {
    const bool inFolders = !choice.outputDir.empty() || choice.besideInput;
    // Exactly one side must be chosen, a file or a folder. With both missing or both given the two
    // tests agree, and the run is refused.
    if (choice.output.empty() == !inFolders) {
        return Refuse(command, "give either -o OUT (one input), -O DIR or --beside-input", kExitUsage, status);
    }
    std::string error;
    if (!FindInputs(choice.inputs, TreeFiles::Pictures, &plan->search, &error)) {
        return Refuse(command, error, kExitFailed, status);
    }
    // When inputs were given, this means folders that held no picture: a path that is no folder is
    // kept by the search whatever its content.
    if (plan->search.inputs.empty()) {
        const std::string skipped = SkippedText(plan->search, verbose);
        return Refuse(command,
                      "no pictures found in " + JoinedNames(choice.inputs) + (skipped.empty() ? "" : "; " + skipped),
                      kExitFailed, status);
    }
    const size_t count = plan->search.inputs.size();
    if (!choice.output.empty() && count != 1) {
        // InputCount counts jobs, and none are planned yet; empty ones stand in so that the
        // message can state the number.
        plan->jobs.resize(count);
        return Refuse(command, "-o takes one input; use -O DIR or --beside-input for " + InputCount(*plan), kExitUsage,
                      status);
    }
    if (!choice.preview.empty() && count != 1) {
        plan->jobs.resize(count);
        return Refuse(command, "--preview takes one input; " + InputCount(*plan) + " given", kExitUsage, status);
    }
    const char *option = !choice.output.empty() ? "-o" : choice.besideInput ? "--beside-input" : "-O";
    std::map<std::string, std::vector<std::string>> claims;
    std::vector<std::string> order;
    std::vector<OutputFile> outputs;
    std::vector<std::string> inputs;
    for (const FoundInput &found : plan->search.inputs) {
        PlannedJob job{found.path, choice.output};
        if (job.output.empty()) {
            if (IsStandardStream(found.path)) {
                return Refuse(command, std::string("standard input (-) has no name for ") + option + "; give -o OUT",
                              kExitUsage, status);
            }
            // A folder given mirrors its tree under -O, unless a base is given.
            const std::string base = choice.relativeTo.empty() ? found.folder : choice.relativeTo;
            const OutputNaming naming{choice.outputDir, base, choice.keepExtension};
            if (!OutputPathFor(found.path, naming, extension, &job.output, &error)) {
                return Refuse(command, error, kExitUsage, status);
            }
            // Claims are kept by output text: a.png and a.jpg both asking for out/a.ybr end in one
            // list of two. The order list remembers which output was claimed first, since the map
            // would report them sorted by name.
            std::vector<std::string> &claimants = claims[job.output];
            if (claimants.empty()) {
                order.push_back(job.output);
            }
            claimants.push_back(found.path);
        }
        outputs.push_back({option, job.output});
        inputs.push_back(found.path);
        plan->jobs.push_back(job);
    }
    std::vector<Collision> collisions;
    for (const std::string &output : order) {
        if (claims[output].size() > 1) {
            collisions.push_back({output, claims[output]});
        }
    }
    if (!collisions.empty()) {
        const OutputNaming naming{choice.outputDir, choice.relativeTo, choice.keepExtension};
        return Refuse(command, CollisionReport(collisions, naming, extension), kExitUsage, status);
    }
    if (!choice.preview.empty()) {
        outputs.push_back({"--preview", choice.preview});
    }
    // The claims above compare only names. This compares the files behind them, so it also finds
    // two names that lead to one file through a link, and an output that would overwrite an input.
    if (!CheckOutputs(inputs, outputs, &error)) {
        return Refuse(command, error, kExitUsage, status);
    }
    for (const OutputFile &output : outputs) {
        if (!CheckNotTerminal(output, choice.force, &error)) {
            return Refuse(command, error, kExitUsage, status);
        }
    }
    // Every folder is made, and every output checked, before the first conversion.
    if (!choice.outputDir.empty() && !MakeOutputFolder(choice.outputDir, &error)) {
        return Refuse(command, error, kExitFailed, status);
    }
    std::set<std::string> made;
    // The folder is made first because CheckOutputFile refuses one that does not exist. Only -O
    // outputs get theirs made; the folder of a -o or --preview file must be there already. The set
    // keeps a folder shared by several outputs from being made again for each.
    for (const OutputFile &output : outputs) {
        const std::string folder = std::filesystem::path(output.path).parent_path().string();
        if (!choice.outputDir.empty() && output.option == std::string("-O") && !folder.empty() &&
            made.insert(folder).second && !MakeOutputFolder(folder, &error)) {
            return Refuse(command, error, kExitFailed, status);
        }
        if (!CheckOutputFile(output, &error)) {
            return Refuse(command, error, kExitFailed, status);
        }
    }
    return true;
}

// With 5 jobs and 2 failed the text reads "3 of 5", what was made and where, then ", 2 failed";
// with no failure it is just "5" and the rest. failed must not exceed the number of jobs, because
// the subtraction is unsigned.
std::string BatchSummary(const OutputChoice &choice, const BatchPlan &plan, size_t failed, const char *made,
                         bool verbose) {
    const size_t count = plan.jobs.size();
    const std::string where =
        choice.besideInput ? std::string("beside their inputs") : "in " + ShownName(choice.outputDir);
    std::string text;
    if (plan.search.folders != 0) {
        text = Counted(count, "picture", "pictures") + " found: ";
    }
    text += std::to_string(count - failed) + (failed == 0 ? " " : " of " + std::to_string(count) + " ") + made + " " +
            where;
    if (failed != 0) {
        text += ", " + std::to_string(failed) + " failed";
    }
    const std::string skipped = SkippedText(plan.search, verbose);
    if (!skipped.empty()) {
        text += "; " + skipped;
    }
    return text;
}

}  // namespace tool
