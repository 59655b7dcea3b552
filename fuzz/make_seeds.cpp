// Writes the fuzzers' seed corpora: small valid inputs of each converter, each
// followed by the option bytes that the target reads from the end. With
// --check the seeds are compared with the corpus in the folder instead, so
// that the committed corpus stays what this program makes.
//
//   fuzz_make_seeds CORPUS_FOLDER [--check]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "format/picture_writers.h"

namespace {

using nuvformat::Bytes;
using nuvformat::Rgb;

struct Seed {
    std::string folder, name;
    Bytes bytes;
};

// Takes first by value, so the shared rows, tables and level lists of the callers stay unchanged.
Bytes Join(Bytes first, const Bytes &second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Reads two digits per byte, so "F0" gives 240; a single digit left at the end is dropped. Testing
// text[i] first keeps the loop from reading past the terminator. A pair that does not start as a
// number makes std::stoi throw.
Bytes Hex(const char *text) {
    Bytes bytes;
    for (std::size_t i = 0; text[i] != '\0' && text[i + 1] != '\0'; i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(text + i, 2), nullptr, 16)));
    }
    return bytes;
}

Bytes Repeat(const Bytes &row, int times) {
    Bytes rows;
    for (int i = 0; i < times; ++i) {
        rows.insert(rows.end(), row.begin(), row.end());
    }
    return rows;
}

std::vector<Seed> BitmapSeeds() {
    std::vector<Rgb> palette16;
    for (int i = 0; i < 16; ++i) {
        // The factor 17 spreads sixteen steps over the whole byte range: entry 15 is red 255,
        // green 0 and blue 600 % 256 = 88.
        palette16.push_back({uint8_t(i * 17), uint8_t(255 - i * 17), uint8_t((i * 40) % 256)});
    }
    const Bytes table16 = nuvformat::ColorTable(palette16);
    // Sixteen pixels at 4 bits are 8 bytes, already a multiple of 4, so these 16 bytes are two
    // rows without padding.
    const Bytes rows16x2 = Hex("1032547698BADCFE0123456789ABCDEF");
    Bytes levels;  // index 0 gets 15: an invalid level
    for (int i = 0; i < 16; ++i) {
        levels.push_back(uint8_t(i));
    }
    Bytes level4At0(15, 0);  // the last byte is read first, as level 0
    level4At0.push_back(4);
    Bytes rows16x4;
    for (int v : {3, 2, 1, 0}) {
        // The factor 17 puts the index into both halves of the byte: 3 gives 0x33, so eight such
        // bytes are one row of sixteen pixels with index 3.
        rows16x4 = Join(rows16x4, Bytes(8, uint8_t(v * 17)));
    }
    // Option bytes, read from the end: size selector last, then the table
    // selector, then (when the selector is odd) the sixteen levels.
    auto bitmap = [](int width, int height, uint16_t bits, const Bytes &rows, const Bytes &table,
                     uint32_t colorsUsed = 0) {
        // MakeBitmap takes the table before the rows, this lambda the rows before the table. Both
        // are Bytes, so a swapped pair would still compile.
        return nuvformat::MakeBitmap(width, height, bits, table, rows, colorsUsed);
    };
    // In each closing pair the second byte picks the buffer size: 0 exact, 1 one byte short, 4
    // room for one field only, 5 roomy. The 48-pixel rows at 1 bit are 6 bytes, so their last two
    // zero bytes are padding. The two-colour seed states its 2 colours, since a count of 0 would
    // promise a table of sixteen.
    return {
        {"bmp2osd", "4bit-16x2", Join(Join(bitmap(16, 2, 4, rows16x2, table16), level4At0), {1, 0})},
        {"bmp2osd", "4bit-16x2-bad-level", Join(Join(bitmap(16, 2, 4, rows16x2, table16), levels), {1, 5})},
        {"bmp2osd", "4bit-16x2-small-buffer", Join(bitmap(16, 2, 4, rows16x2, table16), {0, 1})},
        {"bmp2osd", "4bit-16x4", Join(bitmap(16, 4, 4, rows16x4, table16), {0, 5})},
        {"bmp2osd", "1bit-32x2",
         Join(Join(bitmap(32, 2, 1, Hex("55AA00FFAA55FF00"), nuvformat::ColorTable({{0, 0, 0}, {255, 255, 255}})),
                   levels),
              {1, 0})},
        {"bmp2osd", "1bit-48x2-padded",
         Join(bitmap(48, 2, 1, Repeat(Hex("F0F0F0F0F0F00000"), 2), nuvformat::ColorTable({{255, 0, 0}, {0, 0, 255}})),
              {0, 0})},
        {"bmp2osd", "4bit-2-colours",
         Join(bitmap(32, 2, 4, Bytes(32, 0x01), nuvformat::ColorTable({{0, 0, 0}, {0, 0, 255}}), 2), {0, 4})},
    };
}

// The pixel of a gradient at 2, 3 or 4 bytes per pixel; rows in storage order.
nuvformat::Bytes Gradient(int bytesPerPixel, int x, int y) {
    const int b = (x * 37) % 256, g = (y * 53) % 256, r = ((x + y) * 11) % 256;
    if (bytesPerPixel == 2) {
        // Five bits per colour, blue lowest, with bit 15 left clear. At x = 1, y = 1 the colours
        // are b 37, g 53, r 22, so the value is 2 << 10 | 6 << 5 | 4 = 0x08C4, stored as C4 08.
        const unsigned value = unsigned(r >> 3) << 10 | unsigned(g >> 3) << 5 | unsigned(b >> 3);
        return {uint8_t(value), uint8_t(value >> 8)};
    }
    Bytes pixel = {uint8_t(b), uint8_t(g), uint8_t(r), 128};
    // Cuts the alpha byte off at 3 bytes per pixel and keeps it at 4.
    pixel.resize(std::size_t(bytesPerPixel));
    return pixel;
}

std::vector<Seed> TargaSeeds() {
    // Descriptor 0x20 marks the top row as stored first, 0x10 rows stored right to left, 0x30
    // both; 0x28 is top row first with 8 alpha bits.
    auto tga = [](int width, int height, int depth, uint8_t descriptor, const nuvformat::TgaExtras &extras = {}) {
        return nuvformat::MakeTga(
            width, height, depth, descriptor, [depth](int x, int y) { return Gradient(depth / 8, x, y); }, extras);
    };
    nuvformat::TgaExtras idAndMap;
    idAndMap.id = {'s', 'e', 'e', 'd'};
    for (int i = 0; i < 12; ++i) {
        idAndMap.colorMap.push_back(uint8_t(i));
    }
    // Length and entry size must account for the bytes above: 4 entries of 24 bits are 12 bytes.
    // Otherwise the pixels would be looked for in the wrong place.
    idAndMap.mapLength = 4;
    idAndMap.mapEntryBits = 24;
    nuvformat::TgaExtras map15;
    for (int i = 0; i < 32; ++i) {
        map15.colorMap.push_back(uint8_t(i));
    }
    map15.mapLength = 16;
    // A 15-bit entry takes two whole bytes, so 16 entries fill the 32 bytes; rounding down to one
    // byte would start the pixels 16 bytes too early.
    map15.mapEntryBits = 15;
    // Option bytes: output size selector last (0 PAL, 2 NTSC, 4 wrong), then
    // the anti-flicker flag.
    return {
        {"tga2ybr", "24bit-8x6-top-down", Join(tga(8, 6, 24, 0x20), {0, 0})},
        {"tga2ybr", "24bit-8x6-bottom-up-filtered", Join(tga(8, 6, 24, 0x00), {1, 2})},
        {"tga2ybr", "32bit-5x3-alpha", Join(tga(5, 3, 32, 0x28), {1, 0})},
        {"tga2ybr", "16bit-7x4", Join(tga(7, 4, 16, 0x00), {0, 2})},
        {"tga2ybr", "16bit-7x4-filtered", Join(tga(7, 4, 16, 0x20), {1, 0})},
        {"tga2ybr", "24bit-id-and-map", Join(tga(3, 3, 24, 0x20, idAndMap), {0, 0})},
        {"tga2ybr", "24bit-wrong-size", Join(tga(2, 2, 24, 0x20), {0, 4})},
        {"tga2ybr", "24bit-1x1", Join(tga(1, 1, 24, 0x20), {0, 0})},
        {"tga2ybr", "24bit-6x4-right-to-left", Join(tga(6, 4, 24, 0x30), {0, 0})},
        {"tga2ybr", "16bit-5x3-right-to-left-bottom-up", Join(tga(5, 3, 16, 0x10), {0, 2})},
        {"tga2ybr", "16bit-4x2-15bit-map", Join(tga(4, 2, 16, 0x20, map15), {0, 0})},
    };
}

// A file that cannot be opened gives no bytes, so under --check a missing seed counts as
// differing.
Bytes ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char **argv) {
    // argv[2] is read only once argc is known to be 3. A misspelt option ends here, before it
    // could be taken for a request to write.
    if (argc < 2 || (argc == 3 && std::strcmp(argv[2], "--check") != 0) || argc > 3) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER [--check]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path corpus = argv[1];
    const bool check = argc == 3;
    std::vector<Seed> seeds = BitmapSeeds();
    for (Seed &seed : TargaSeeds()) {
        seeds.push_back(std::move(seed));
    }
    int differing = 0;
    for (const Seed &seed : seeds) {
        const std::filesystem::path path = corpus / seed.folder / seed.name;
        if (check) {
            // Only files named by a seed are compared; other files in the folder are not looked
            // at.
            if (ReadFile(path) != seed.bytes) {
                std::fprintf(stderr, "%s differs from its seed\n", path.string().c_str());
                ++differing;
            }
            continue;
        }
        // An output stream does not create folders, so the seed's folder has to exist before the
        // file is opened.
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
    }
    std::printf("%zu seeds %s\n", seeds.size(), check ? (differing == 0 ? "match the corpus" : "differ") : "written");
    // The count rises only under --check, where 1 reports a difference; wrong usage has its own
    // status, 2.
    return differing == 0 ? 0 : 1;
}
