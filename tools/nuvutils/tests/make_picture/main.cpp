// make_picture: writes the bitmap and Targa files that the end-to-end tests
// feed the tool, from a few options and the picture's pixels on standard
// input, so that the tests state no file layout of their own. What it writes
// goes to standard output.
//
//   make_picture tga --width W --height H [--depth 16|24|32] [--type T] ...
//       input: the picture top row first, left to right: red, green, blue
//       (and alpha at 32 bits) per pixel, at 16 bits their top five bits; one colour-map index per pixel for
//       a colour-mapped type; with --stored, the pixel bytes as stored.
//   make_picture bmp --width W --height H [--bits 1|4|8] [--palette ...] ...
//       input: one colour-table index per pixel, top row first; with
//       --stored, the pixel bytes as stored.
//   make_picture edit bmp|tga [--header-size N] [--set FIELD=VALUE] ...
//       input: a file, given the header fields asked for.
//
// and what the tests read out of the tool's outputs, which they do not lay
// out themselves either:
//
//   make_picture facts       the frames' sizes and the OSD buffer's places
//   make_picture describe    input: a file; an OSD buffer's size or a frame's
//   make_picture planes      input: a still frame; its planes untiled
//
// --set FIELD=VALUE, after the file is laid out, stores a field that the
// file then does not match, as the tests of malformed files need.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "bitmap_files.h"
#include "converted_files.h"
#include "header_fields.h"
#include "targa_files.h"

namespace {

using picturemaker::Bytes;
using picturemaker::FileKind;
using picturemaker::Rgb;

// The colour map's entries: blue, green, red.
constexpr uint8_t kMapEntryBits = 24;

Bytes ReadAll(std::FILE *stream) {
    Bytes bytes;
    uint8_t buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

// "RRGGBB" in hexadecimal.
Rgb ParseColour(const std::string &text) {
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        throw CLI::ValidationError("--palette", "a colour is RRGGBB in hexadecimal, not " + text);
    }
    const auto value = std::stoul(text, nullptr, 16);
    return Rgb{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

// Pairs of hexadecimal digits.
std::string ParseHexBytes(const std::string &text) {
    if (text.size() % 2 != 0 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        throw CLI::ValidationError("--id-hex", "pairs of hexadecimal digits, not " + text);
    }
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::vector<Rgb> ParsePalette(const std::vector<std::string> &colours) {
    std::vector<Rgb> palette;
    for (const std::string &colour : colours) {
        palette.push_back(ParseColour(colour));
    }
    return palette;
}

// Each FIELD=VALUE of sets stored in file; VALUE decimal, 0x hexadecimal.
void SetFields(FileKind kind, const std::vector<std::string> &sets, Bytes *file) {
    for (const std::string &set : sets) {
        const auto equals = set.find('=');
        const std::string name = set.substr(0, equals);
        std::size_t used = 0;
        long long value = 0;
        try {
            value = equals == std::string::npos ? 0 : std::stoll(set.substr(equals + 1), &used, 0);
        } catch (const std::exception &) {
            used = 0;
        }
        if (equals == std::string::npos || used == 0 || used != set.size() - equals - 1 ||
            !picturemaker::SetField(kind, name, value, file)) {
            throw CLI::ValidationError("--set", set + " is no FIELD=VALUE of the fields " + FieldNames(kind));
        }
    }
}

void Write(const Bytes &file) {
    if (std::fwrite(file.data(), 1, file.size(), stdout) != file.size() || std::fflush(stdout) != 0) {
        std::perror("make_picture: standard output");
        std::exit(1);
    }
}

struct Request {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<std::string> palette;
    std::vector<std::string> sets;
    bool stored = false;
};

void AddPicture(CLI::App *command, Request *request) {
    command->add_option("--width", request->width, "columns")->required()->check(CLI::Range(1, 65535));
    command->add_option("--height", request->height, "rows")->required()->check(CLI::Range(1, 65535));
    command->add_option("--palette", request->palette, "colours RRGGBB, comma-separated")->delimiter(',');
    command->add_flag("--stored", request->stored, "the input is the pixel bytes as stored");
    command->add_option("--set", request->sets, "FIELD=VALUE stored after the layout");
}

Bytes MakeTarga(const Request &request, picturemaker::TargaLayout layout) {
    layout.header.width = static_cast<uint16_t>(request.width);
    layout.header.height = static_cast<uint16_t>(request.height);
    layout.header.idLength = static_cast<uint8_t>(layout.id.size());
    layout.palette = ParsePalette(request.palette);
    if (picturemaker::ColorMappedType(layout.header.imageType)) {
        layout.header.colorMapLength = static_cast<uint16_t>(layout.palette.size());
        layout.header.colorMapEntrySize = kMapEntryBits;
    }
    if (layout.header.colorMapLength != 0 && layout.header.colorMapEntrySize == 0) {
        layout.header.colorMapEntrySize = kMapEntryBits;
    }
    layout.header.colorMapType = layout.header.colorMapLength != 0 ? 1 : 0;
    const Bytes input = ReadAll(stdin);
    Bytes pixels = input;
    if (!request.stored && !picturemaker::StoredTargaPixels(layout, input, &pixels)) {
        throw CLI::ValidationError("input", "not the picture's pixels at the depth and type given");
    }
    Bytes file = picturemaker::TargaFile(layout, pixels);
    SetFields(FileKind::kTarga, request.sets, &file);
    return file;
}

Bytes MakeBitmap(const Request &request, picturemaker::BitmapLayout layout) {
    layout.width = request.width;
    layout.height = request.height;
    layout.palette = ParsePalette(request.palette);
    layout.tableEntries = std::max<uint32_t>(layout.tableEntries, static_cast<uint32_t>(layout.palette.size()));
    const Bytes input = ReadAll(stdin);
    Bytes pixels = input;
    if (!request.stored && !picturemaker::StoredBitmapPixels(layout, input, &pixels)) {
        throw CLI::ValidationError("input", "not one index below 2^bits per pixel");
    }
    Bytes file;
    if (!picturemaker::BitmapFile(layout, pixels, &file)) {
        throw CLI::ValidationError("--header-size", "12, 40 or more");
    }
    SetFields(FileKind::kBitmap, request.sets, &file);
    return file;
}

Bytes Edit(const std::string &kind, uint32_t headerSize, const std::vector<std::string> &sets) {
    Bytes file = ReadAll(stdin);
    if (kind == "bmp") {
        if (headerSize != 0 && !picturemaker::GrowInfoHeader(&file, headerSize)) {
            throw CLI::ValidationError("--header-size", "larger than the bitmap's own info header");
        }
        SetFields(FileKind::kBitmap, sets, &file);
    } else {
        SetFields(FileKind::kTarga, sets, &file);
    }
    return file;
}

}  // namespace

int main(int argc, char **argv) {
    CLI::App app{"Writes the bitmap and Targa files of the tool's tests to standard output.", "make_picture"};
    app.require_subcommand(1);

    Request targa;
    picturemaker::TargaLayout targaLayout;
    targaLayout.header.imageType = nuvformat::kTgaTrueColour;
    targaLayout.header.pixelDepth = 24;
    targaLayout.header.descriptor = nuvformat::kTgaTopOriginBit;
    CLI::App *tga = app.add_subcommand("tga", "a Targa image");
    AddPicture(tga, &targa);
    tga->add_option("--depth", targaLayout.header.pixelDepth, "bits per pixel");
    tga->add_option("--type", targaLayout.header.imageType, "image type (2 true colour, 1 colour-mapped, +8 coded)");
    tga->add_option("--descriptor", targaLayout.header.descriptor, "0x20 top row first, 0x10 right to left");
    tga->add_option("--id", targaLayout.id, "the image id");
    std::string idHex;
    tga->add_option("--id-hex", idHex, "the image id's bytes in hexadecimal, for bytes no argument holds");
    tga->add_option("--map-entries", targaLayout.header.colorMapLength, "a colour map of zero entries");
    tga->add_option("--map-bits", targaLayout.header.colorMapEntrySize, "bits per colour-map entry");

    Request bitmap;
    picturemaker::BitmapLayout bitmapLayout;
    CLI::App *bmp = app.add_subcommand("bmp", "a bitmap");
    AddPicture(bmp, &bitmap);
    bmp->add_option("--bits", bitmapLayout.bits, "bits per pixel");
    bmp->add_option("--table-entries", bitmapLayout.tableEntries, "colour-table entries, black after the palette");
    bmp->add_option("--colors-used", bitmapLayout.colorsUsed, "the header's count of colours used");
    bmp->add_option("--header-size", bitmapLayout.headerSize, "info header bytes: 12, 40 or more");
    bmp->add_flag("--top-down", bitmapLayout.topDown, "rows stored top first");
    bmp->add_flag("--run-lengths", bitmapLayout.runLengths, "rows coded as runs");

    std::string kind;
    uint32_t headerSize = 0;
    std::vector<std::string> sets;
    CLI::App *edit = app.add_subcommand("edit", "a file from standard input with other header fields");
    edit->add_option("kind", kind, "bmp or tga")->required()->check(CLI::IsMember({"bmp", "tga"}));
    edit->add_option("--header-size", headerSize, "a bitmap's info header grown to this size");
    edit->add_option("--set", sets, "FIELD=VALUE");

    CLI::App *facts = app.add_subcommand("facts", "the frames' sizes and the OSD buffer's places, as JSON");
    CLI::App *describe = app.add_subcommand("describe", "what the file on standard input is, as JSON");
    CLI::App *planes = app.add_subcommand("planes", "the still frame on standard input untiled: Y, Cb, Cr");

    try {
        app.parse(argc, argv);
        if (facts->parsed()) {
            std::puts(picturemaker::LayoutFacts().c_str());
            return 0;
        }
        if (describe->parsed()) {
            std::puts(picturemaker::Describe(ReadAll(stdin)).c_str());
            return 0;
        }
        if (planes->parsed()) {
            Bytes untiled;
            if (!picturemaker::FramePlanes(ReadAll(stdin), &untiled)) {
                throw CLI::ValidationError("input", "not a still frame's length");
            }
            Write(untiled);
            return 0;
        }
        if (tga->parsed()) {
            if (!idHex.empty()) {
                targaLayout.id = ParseHexBytes(idHex);
            }
            Write(MakeTarga(targa, targaLayout));
        } else if (bmp->parsed()) {
            Write(MakeBitmap(bitmap, bitmapLayout));
        } else {
            Write(Edit(kind, headerSize, sets));
        }
    } catch (const CLI::ParseError &error) {
        return app.exit(error);
    }
    return 0;
}
