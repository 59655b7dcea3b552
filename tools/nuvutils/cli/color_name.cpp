/*
 * Turns a typed colour into an Rgb, first as hexadecimal digits after a # and otherwise as a name
 * looked up in a fixed table. The list of names is built from the same table, so an entry added
 * there is both accepted and listed.
 */
#include "cli/color_name.h"

#include <cctype>
#include <cstdlib>

namespace tool {

namespace {

struct NamedColor {
    const char *name;
    Rgb color;
};

// Names must be in lower case here, because ParseColor lowers the typed text before it compares.
constexpr NamedColor kNames[] = {
    {"black", {0, 0, 0}},      {"white", {255, 255, 255}},  {"red", {255, 0, 0}},       {"lime", {0, 255, 0}},
    {"green", {0, 128, 0}},    {"blue", {0, 0, 255}},       {"yellow", {255, 255, 0}},  {"cyan", {0, 255, 255}},
    {"aqua", {0, 255, 255}},   {"magenta", {255, 0, 255}},  {"fuchsia", {255, 0, 255}}, {"grey", {128, 128, 128}},
    {"gray", {128, 128, 128}}, {"silver", {192, 192, 192}}, {"maroon", {128, 0, 0}},    {"olive", {128, 128, 0}},
    {"navy", {0, 0, 128}},     {"purple", {128, 0, 128}},   {"teal", {0, 128, 128}},    {"orange", {255, 165, 0}},
};

}  // namespace

bool ParseColor(const std::string &text, Rgb *color) {
    // A # with any other number of digits falls through to the names, matches none and is refused.
    if ((text.size() == 7 || text.size() == 4) && text[0] == '#') {
        std::string digits = text.substr(1);
        // Checked beforehand because strtoul would quietly stop at the first character that is no
        // digit.
        for (char digit : digits) {
            if (std::isxdigit(static_cast<unsigned char>(digit)) == 0) {
                return false;
            }
        }
        // The short form doubles each digit: #f80 becomes ff8800.
        if (digits.size() == 3) {
            digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
        }
        // Red is in the top byte, and the casts drop the higher bits: FFA500 gives 255, 165 and 0.
        unsigned long value = std::strtoul(digits.c_str(), nullptr, 16);
        *color = Rgb{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        return true;
    }
    std::string lower;
    for (char c : text) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const NamedColor &named : kNames) {
        if (lower == named.name) {
            *color = named.color;
            return true;
        }
    }
    return false;
}

std::string ColorNames() {
    std::string names;
    for (const NamedColor &named : kNames) {
        names += (names.empty() ? "" : ", ") + std::string(named.name);
    }
    return names;
}

}  // namespace tool
