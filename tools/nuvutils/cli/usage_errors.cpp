#include "cli/usage_errors.h"

#include <map>
#include <regex>

namespace tool {

namespace {

// What a missing positional argument stands for.
const std::map<std::string, std::string> kArgumentWords = {
    {"inputs", "no picture to convert"},
    {"input", "no picture to convert"},
    {"file", "no file to preview"},
    {"files", "no file to look at"},
};

std::string Rephrase(const CLI::App *app, const std::string &text) {
    std::smatch match;
    if (text == "A subcommand is required") {
        std::string names;
        std::vector<const CLI::App *> commands = app->get_subcommands([](const CLI::App *) { return true; });
        for (size_t i = 0; i < commands.size(); ++i) {
            names += (i == 0 ? "" : i + 1 == commands.size() ? " or " : ", ") + commands[i]->get_name();
        }
        return "give a subcommand: " + names;
    }
    if (std::regex_match(text, match, std::regex(R"((\S+) is required)"))) {
        auto words = kArgumentWords.find(match[1]);
        if (words != kArgumentWords.end()) {
            return words->second;
        }
        return "the option " + match[1].str() + " is needed";
    }
    if (std::regex_match(text, match, std::regex(R"((\S+): At least (\d+) required but received (\d+))"))) {
        return match[1].str() + " needs at least " + match[2].str() + " values, given with commas; " +
               match[3].str() + " given";
    }
    if (std::regex_match(text, match, std::regex(R"((\S+): At Most (\d+) required but received (\d+))"))) {
        return match[1].str() + " takes at most " + match[2].str() + " values; " + match[3].str() + " given";
    }
    if (std::regex_match(text, match, std::regex(R"(Expected exactly (\d+) arguments to (\S+), got (\d+))"))) {
        return match[2].str() + " takes " + match[1].str() + " values; " + match[3].str() + " given";
    }
    return text;
}

}  // namespace

std::string DescribeUsageError(const CLI::App *app, const CLI::Error &error) {
    std::string command = app->get_name();
    std::vector<CLI::App *> parsed = app->get_subcommands();
    if (!parsed.empty()) {
        command += " " + parsed.front()->get_name();
    }
    return command + ": " + Rephrase(app, error.what()) + "\nRun `" + command + " --help` for the options.\n";
}

}  // namespace tool
