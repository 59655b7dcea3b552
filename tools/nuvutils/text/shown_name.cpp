/*
 * Makes outside text fit to show in a message. ShownName walks the bytes, copies printable ASCII
 * and whole UTF-8 sequences that Utf8Length accepts, and escapes the rest; WithDecoderText puts
 * the decoder's words through it too.
 */
#include "text/shown_name.h"

#include <cstdio>

namespace tool {

namespace {

void Escape(unsigned char byte, std::string *out) {
    // Room for the backslash, the x, two digits and the closing null.
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02X", byte);
    *out += text;
}

// Length of the valid UTF-8 sequence at text[at], or 0.
size_t Utf8Length(const std::string &text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // Leads from 0xF5 up fall into the three-byte case here and are refused by the next test.
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (lead >= 0xF5 || length == 0 || at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    const auto second = static_cast<unsigned char>(text[at + 1]);
    // Overlong forms and surrogates are not valid; C1 controls are U+0080 to U+009F.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second >= 0x90) || (lead == 0xC2 && second < 0xA0)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string ShownName(const std::string &name) {
    std::string shown;
    for (size_t at = 0; at < name.size();) {
        const auto byte = static_cast<unsigned char>(name[at]);
        // Doubled, so that a name containing the literal text \x1B looks different from an escaped
        // byte.
        if (byte == '\\') {
            shown += "\\\\";
            ++at;
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += name[at++];
        } else if (size_t length = byte >= 0x80 ? Utf8Length(name, at) : 0; length != 0) {
            shown.append(name, at, length);
            at += length;
        } else {
            // Only one byte is used up, and the next is judged afresh: C2 9B comes out as
            // \xC2\x9B.
            Escape(byte, &shown);
            ++at;
        }
    }
    return shown;
}

std::string WithDecoderText(const std::string &plain, const std::string &raw, bool verbose) {
    if (!verbose || raw.empty()) {
        return plain;
    }
    return plain + " (decoder: " + ShownName(raw) + ")";
}

}  // namespace tool
