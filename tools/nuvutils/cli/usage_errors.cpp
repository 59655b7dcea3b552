/*
 * Rewords the parser's messages by matching their English text. DescribeUsageError finds the
 * subcommand in use, has Rephrase translate the message, then escapes it and adds the help hint.
 * Rephrase tries its patterns from top to bottom and ends in a general sentence, so wording it
 * does not know still gives a message. Arguments the parser could not place go on to Unexpected,
 * which looks for a similar declared name by edit distance. ReportUsageError prints the same form
 * without needing a parser error.
 */
#include "cli/usage_errors.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <vector>

#include "cli/exit_codes.h"
#include "text/shown_name.h"

namespace tool {

namespace {

// What a missing positional argument stands for.
const std::map<std::string, std::string> kArgumentWords = {
    {"inputs", "no picture to convert"},
    {"input", "no picture to convert"},
    {"file", "no file to preview"},
    {"files", "no file to look at"},
};

// The number of single-character edits between a and b.
size_t EditDistance(const std::string &a, const std::string &b) {
    // One row of the usual edit-distance table is enough: before round i, row[j] is the distance
    // from the first i - 1 characters of a to the first j of b. Swapped neighbours cost two edits,
    // so "quite" is 2 away from "quiet".
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        // Keeps the previous round's value for j - 1, which the loop has already overwritten in
        // row when it needs it for a substitution.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// " (did you mean X?)" for the closest of names, when one is close enough to
// be a typo; else empty.
std::string Suggestion(const std::string &typed, const std::vector<std::string> &names) {
    const std::string *best = nullptr;
    // One more than the largest distance accepted, as the comparison below is strict: up to 2
    // edits for short words and a third of the length for longer ones, so 4 for 12 characters.
    // Among equally close names the first stays.
    size_t bestDistance = std::max<size_t>(2, typed.size() / 3) + 1;
    for (const std::string &name : names) {
        const size_t distance = EditDistance(typed, name);
        if (distance < bestDistance) {
            best = &name;
            bestDistance = distance;
        }
    }
    return best == nullptr ? "" : " (did you mean " + *best + "?)";
}

std::vector<std::string> SubcommandNames(const CLI::App *app) {
    std::vector<std::string> names;
    // With a filter CLI11 goes through the declared subcommands; without one it would return just
    // those found on the command line.
    for (const CLI::App *command : app->get_subcommands([](const CLI::App *) { return true; })) {
        names.push_back(command->get_name());
    }
    return names;
}

// The long and short names of the options of command and of the tool itself.
std::vector<std::string> OptionNames(const CLI::App *app, const CLI::App *command) {
    std::vector<std::string> names;
    // command is null when no subcommand was recognised; then the tool's own options alone are
    // candidates.
    for (const CLI::App *owner : {app, command}) {
        if (owner == nullptr) {
            continue;
        }
        for (const CLI::Option *option : owner->get_options()) {
            for (const std::string &name : option->get_lnames()) {
                names.push_back("--" + name);
            }
            for (const std::string &name : option->get_snames()) {
                names.push_back("-" + name);
            }
        }
    }
    return names;
}

// Joins names as "a, b or c"; a single name stands alone and an empty list gives an empty text.
std::string Alternatives(const std::vector<std::string> &names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    return text;
}

std::string Unexpected(const CLI::App *app, const CLI::App *command, const std::string &argument) {
    // A lone "-" is treated as an ordinary argument, not as an option.
    if (!argument.empty() && argument[0] == '-' && argument != "-") {
        // Cuts off a value joined with "=", which would otherwise count as edits: "--qualty=80" is
        // compared as "--qualty".
        const std::string name = argument.substr(0, argument.find('='));
        return "unknown option " + name + Suggestion(name, OptionNames(app, command));
    }
    if (command == nullptr) {
        return "unknown subcommand " + argument + Suggestion(argument, SubcommandNames(app));
    }
    return "one argument too many: " + argument;
}

// The patterns depend on CLI11's exact wording and must match the whole text. Their order matters,
// since the broad one near the end would also take messages that the specific ones before it
// explain better.
std::string Rephrase(const CLI::App *app, const CLI::App *command, const std::string &text) {
    std::smatch match;
    if (text == "A subcommand is required") {
        // A mistyped subcommand also ends up as a missing one; the leftover arguments tell the two
        // cases apart, and the first of them is taken as the attempt.
        const std::vector<std::string> rest = app->remaining();
        if (!rest.empty()) {
            return Unexpected(app, nullptr, rest.front());
        }
        return "give a subcommand: " + Alternatives(SubcommandNames(app));
    }
    if (std::regex_match(text, match, std::regex(R"(The following arguments? (?:was|were) not expected: (\S+).*)"))) {
        return Unexpected(app, command, match[1]);
    }
    if (std::regex_match(text, match, std::regex(R"((\S+) is required)"))) {
        // Positional arguments are reported by their bare name and have a phrase of their own;
        // whatever is not in the table is named as an option.
        auto words = kArgumentWords.find(match[1]);
        if (words != kArgumentWords.end()) {
            return words->second;
        }
        return "the option " + match[1].str() + " is needed";
    }
    if (std::regex_match(text, match, std::regex(R"((\S+): (.*) not in \{(.*)\})"))) {
        std::vector<std::string> values;
        const std::string list = match[3];
        // Splits at the commas. At the last value find returns npos, which min turns into the end
        // of the list, so start then passes the end and the loop stops. "--mode: x not in {a,b}"
        // becomes "--mode takes a or b, not x".
        for (size_t start = 0; start <= list.size();) {
            const size_t comma = std::min(list.find(',', start), list.size());
            values.push_back(list.substr(start, comma - start));
            start = comma + 1;
        }
        return match[1].str() + " takes " + Alternatives(values) + ", not " + match[2].str();
    }
    if (std::regex_match(text, match, std::regex(R"((\S+): Value (.*) not in range (\S+) to (\S+))"))) {
        return match[1].str() + " takes a whole number from " + match[3].str() + " to " + match[4].str() + ", not " +
               match[2].str();
    }
    // Both wordings capture the option first and the value second, so they can share one answer.
    if (std::regex_match(text, match, std::regex(R"((\S+): (\S+) failed to parse.*)")) ||
        std::regex_match(text, match, std::regex(R"(Could not convert: (\S+) = (\S+).*)"))) {
        return match[1].str() + " takes a number, not " + match[2].str();
    }
    if (std::regex_match(text, match, std::regex(R"((\S+): \d+ required \S+ missing)"))) {
        return match[1].str() + " needs a value";
    }
    if (std::regex_match(text, match, std::regex(R"((\S+) excludes (\S+))"))) {
        return match[1].str() + " and " + match[2].str() + " cannot be given together; give one of them";
    }
    if (std::regex_match(text, match, std::regex(R"((\S+) requires (\S+))"))) {
        return match[1].str() + " works only with " + match[2].str();
    }
    if (std::regex_match(text, match, std::regex(R"((\S+): At (?:least|Most) (\d+) required but received (\d+))")) ||
        std::regex_match(text, match, std::regex(R"(Expected exactly (\d+) arguments to (\S+), got (\d+))"))) {
        // The two wordings capture in opposite order, option before count or count before option,
        // so the start of the text decides which group is which. The number received is third in
        // both.
        const bool expectedFirst = text.rfind("Expected", 0) == 0;
        const std::string option = expectedFirst ? match[2].str() : match[1].str();
        const std::string wanted = expectedFirst ? match[1].str() : match[2].str();
        return option + " takes exactly " + wanted + " values, with commas between them (gave " + match[3].str() + ")";
    }
    // Catches the remaining messages that begin with an option and a colon, and so has to stay
    // behind the specific patterns.
    if (std::regex_match(text, match, std::regex(R"((\S+): .*)"))) {
        return match[1].str() + " has a value it does not take";
    }
    return "the command line cannot be read";
}

}  // namespace

std::string DescribeUsageError(const CLI::App *app, const CLI::Error &error) {
    std::string name = app->get_name();
    // Called without a filter, this returns the subcommands met while parsing. The first one
    // extends the name, so that the hint points to that subcommand's own help.
    std::vector<CLI::App *> parsed = app->get_subcommands();
    const CLI::App *command = parsed.empty() ? nullptr : parsed.front();
    if (command != nullptr) {
        name += " " + command->get_name();
    }
    // The text repeats what was typed, so its control characters are escaped too.
    return name + ": " + ShownName(Rephrase(app, command, error.what())) + "\nRun `" + name +
           " --help` for the options.\n";
}

// Returns the status so that a caller can report and leave in one statement.
int ReportUsageError(const std::string &command, const std::string &text) {
    std::fprintf(stderr, "nuvutils %s: %s\nRun `nuvutils %s --help` for the options.\n", command.c_str(), text.c_str(),
                 command.c_str());
    return kExitUsage;
}

}  // namespace tool
