// Draws the project's sample pictures into the folder given as argument:
//   testcard_pal.tga, testcard_pal.png   720 x 576 test card, 24 bits
//   testcard_ntsc.tga                    720 x 480 test card, 24 bits
//   menu.bmp, menu.png                   720 x 576 menu overlay of 16 colours
//                                        with clear and see-through areas
//   photo.png                            1024 x 768 landscape with a photo's
//                                        noise, stored turned on its side
//                                        (768 x 1024) with EXIF orientation 6
// The test cards carry colour bars, grey and colour ramps, fine vertical and
// horizontal lines, a circle and lettering; the Targa files are stored bottom
// row first, as most Targa writers do.
#include <csetjmp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include "format/picture_writers.h"
#include "format/still_frame.h"

namespace {

struct Color {
    uint8_t r, g, b;
};

// Rows run from the top down with no padding between them. The channel count is not kept, so a
// caller must pair a three-channel canvas with PutRgb and a one-channel canvas with PutIndex.
struct Canvas {
    int width;
    int height;
    std::vector<uint8_t> pixels;  // one value per pixel: RGB triple or palette index

    // The product is worked out as int before the cast, so it has to stay within int range: 1024 x
    // 768 x 3 = 2359296. The zero fill leaves an RGB canvas black and an indexed one at entry 0.
    Canvas(int w, int h, int channels) : width(w), height(h), pixels(static_cast<size_t>(w * h * channels), 0) {}
};

// 5 x 7 capitals and digits, one byte per row, bit 4 the leftmost column.
struct Glyph {
    char c;
    uint8_t rows[7];
};

// For 'L' six rows of 0x10 set only the leftmost dot and 0x1F fills the bottom row. There is no
// space, no lower case and no J, K, Q, W or Z; lettering with other characters needs new entries
// here.
const Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}}, {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}}, {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}}, {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
};

// A linear search by character. The result points into the static table, so it stays valid; a
// character without a glyph gives nullptr, which DrawText turns into a blank cell.
const uint8_t *GlyphRows(char c) {
    for (const Glyph &glyph : kFont) {
        if (glyph.c == c) {
            return glyph.rows;
        }
    }
    return nullptr;
}

// Pixels outside the canvas are dropped, so shapes may run over the edges without the caller
// clipping them.
void PutRgb(Canvas &canvas, int x, int y, Color color) {
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) {
        return;
    }
    // Three bytes per pixel: on a canvas 720 wide, (2, 1) is pixel 722 and starts at byte 2166.
    uint8_t *pixel = &canvas.pixels[3 * static_cast<size_t>(y * canvas.width + x)];
    pixel[0] = color.r;
    pixel[1] = color.g;
    pixel[2] = color.b;
}

void PutIndex(Canvas &canvas, int x, int y, uint8_t index) {
    if (x >= 0 && y >= 0 && x < canvas.width && y < canvas.height) {
        canvas.pixels[static_cast<size_t>(y * canvas.width + x)] = index;
    }
}

// x1 and y1 are excluded, so rectangles sharing an edge coordinate meet without overlapping, and
// one with x1 <= x0 or y1 <= y0 paints nothing. Clipping is left to put, which gets each
// coordinate as it is.
template <typename Put>
void FillRect(int x0, int y0, int x1, int y1, Put put) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            put(x, y);
        }
    }
}

// Lettering at (x, y), each font dot scale x scale pixels; returns the width.
template <typename Put>
int DrawText(const std::string &text, int x, int y, int scale, Put put) {
    int cursor = x;
    for (char c : text) {
        const uint8_t *rows = GlyphRows(c);
        for (int row = 0; rows != nullptr && row < 7; ++row) {
            for (int column = 0; column < 5; ++column) {
                // Column 0 tests bit 4 and column 4 tests bit 0, so the dots come out left to
                // right.
                if ((rows[row] >> (4 - column)) & 1) {
                    FillRect(cursor + column * scale, y + row * scale, cursor + (column + 1) * scale,
                             y + (row + 1) * scale, put);
                }
            }
        }
        // Five dot columns and one blank one. The step is taken for characters without a glyph
        // too, which is how a space makes its gap.
        cursor += 6 * scale;
    }
    // The blank column after the last character counts: 13 characters at scale 2 give 13 x 12 =
    // 156.
    return cursor - x;
}

// Painted in layers, each covering what lies below it, so the order of the steps matters. Vertical
// positions are fractions of the height, which lets one layout serve both card heights; horizontal
// positions are fixed pixels.
Canvas DrawTestCard(int height, const std::string &caption) {
    const int width = nuvformat::kFrameWidth;
    Canvas card(width, height, 3);
    // Rounds down to a whole row: 0.08 is row 46 of 576 and row 38 of 480.
    auto at = [height](double fraction) { return static_cast<int>(fraction * height); };
    FillRect(0, 0, width, height, [&](int x, int y) { PutRgb(card, x, y, Color{96, 96, 96}); });
    // A grid of fine lines, as on a broadcast test card.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (x % 48 == 24 || y % 48 == 24) {
                PutRgb(card, x, y, Color{160, 160, 160});
            }
        }
    }
    // Comes after the grid so that the two-pixel white frame is not broken by the grid lines.
    FillRect(0, 0, width, height, [&](int x, int y) {
        if (x < 2 || y < 2 || x >= width - 2 || y >= height - 2) {
            PutRgb(card, x, y, Color{255, 255, 255});
        }
    });

    // Colour bars at 75 percent (191 of 255), from the brightest to black.
    const Color bars[8] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                           {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0}};
    for (int i = 0; i < 8; ++i) {
        // Bar i starts where bar i - 1 ends, so the eight together span x = 40 to 680, the same
        // width as the ramps below.
        FillRect(40 + 80 * i, at(0.08), 120 + 80 * i, at(0.36), [&](int x, int y) { PutRgb(card, x, y, bars[i]); });
    }
    FillRect(40, at(0.37), 680, at(0.44), [&](int x, int y) {
        // x - 40 runs from 0 to 639, so the ramp reaches exactly 0 and 255 at its ends; x = 360
        // gives 320 * 255 / 639 = 127.
        uint8_t v = static_cast<uint8_t>((x - 40) * 255 / 639);
        PutRgb(card, x, y, Color{v, v, v});
    });
    for (int channel = 0; channel < 3; ++channel) {
        FillRect(40, at(0.45 + 0.04 * channel), 680, at(0.49 + 0.04 * channel), [&](int x, int y) {
            uint8_t v = static_cast<uint8_t>((x - 40) * 255 / 639);
            // The conditional below picks one field as an lvalue and the ramp value is assigned to
            // it; the other two stay 0, giving a pure red, green or blue ramp.
            Color c{0, 0, 0};
            (channel == 0 ? c.r : channel == 1 ? c.g : c.b) = v;
            PutRgb(card, x, y, c);
        });
    }
    // Vertical lines 1, 2, 3 and 4 pixels wide, then horizontal ones.
    for (int block = 0; block < 4; ++block) {
        int lineWidth = block + 1;
        FillRect(40 + 160 * block, at(0.58), 200 + 160 * block, at(0.70), [&](int x, int y) {
            // Whole-number division gives the stripe a pixel belongs to, and even stripes are
            // white. In the second block, x = 200 gives 160 / 2 = 80, so it opens with white.
            bool white = ((x - 40) / lineWidth) % 2 == 0;
            PutRgb(card, x, y, white ? Color{235, 235, 235} : Color{20, 20, 20});
        });
    }
    for (int block = 0; block < 2; ++block) {
        int lineHeight = block + 1;
        FillRect(40 + 320 * block, at(0.71), 360 + 320 * block, at(0.79), [&](int x, int y) {
            // Counted from the block's own top row, so the first line is white at either card
            // height.
            bool white = ((y - at(0.71)) / lineHeight) % 2 == 0;
            PutRgb(card, x, y, white ? Color{235, 235, 235} : Color{20, 20, 20});
        });
    }
    FillRect(40, at(0.81), 680, at(0.95), [&](int x, int y) { PutRgb(card, x, y, Color{0, 0, 0}); });
    auto white = [&](int x, int y) { PutRgb(card, x, y, Color{255, 255, 255}); };
    // At scale 3 the glyphs are 21 rows high, so the caption 27 rows down clears them by 6.
    DrawText("NUVUTILS TEST CARD", 56, at(0.83), 3, white);
    DrawText(caption, 56, at(0.83) + 27, 2, white);
    // 44 characters of 6 pixels end at x = 594, inside the black panel. Starting at 330 keeps the
    // line right of the caption, and 30 rows down puts it below the title.
    DrawText("0123456789 FINE DETAIL ABCDEFGHILMNOPRSTUVXY", 330, at(0.83) + 30, 1, white);

    // A circle touching the bars and the lettering shows the aspect ratio.
    double cx = width / 2.0, cy = height / 2.0, radius = height * 0.46;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Adding 0.5 measures from the pixel's centre, which keeps the circle symmetrical
            // about the middle of the card.
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // Up to 1.5 pixels on either side of the radius makes a ring about 3 pixels thick.
            if (std::fabs(d - radius) < 1.5) {
                PutRgb(card, x, y, Color{255, 255, 255});
            }
        }
    }
    return card;
}

struct PaletteEntry {
    uint8_t r, g, b, a;
};

// Alpha 255, 191, 128, 64 and 0 are the blend levels 0 to 4.
const PaletteEntry kMenuPalette[16] = {
    {0, 0, 0, 0},         {16, 32, 96, 128},    {40, 80, 160, 255},   {240, 200, 40, 255},
    {255, 255, 255, 255}, {0, 0, 0, 255},       {0, 0, 0, 64},        {200, 200, 220, 191},
    {200, 40, 40, 255},   {40, 160, 60, 255},   {90, 20, 120, 255},   {60, 60, 60, 255},
    {100, 100, 100, 255}, {140, 140, 140, 255}, {180, 180, 180, 255}, {220, 220, 220, 255},
};

// Painting replaces the index and blends nothing, so a see-through entry hides what was painted
// before it. Of the shadow only the strip right of and below the border remains, and pixels never
// painted keep entry 0, which is fully clear.
Canvas DrawMenu() {
    Canvas menu(nuvformat::kFrameWidth, nuvformat::kPalFrameHeight, 1);
    // Makes a put function for one palette entry. The index is captured by value because the
    // parameter is gone by the time FillRect calls the inner lambda.
    auto paint = [&](uint8_t index) { return [&menu, index](int x, int y) { PutIndex(menu, x, y, index); }; };
    FillRect(128, 96, 600, 488, paint(6));   // shadow
    FillRect(112, 80, 584, 472, paint(7));   // border
    FillRect(116, 84, 580, 468, paint(1));   // see-through panel
    FillRect(116, 84, 580, 132, paint(10));  // title bar
    DrawText("MAIN MENU", 136, 94, 4, paint(4));
    const char *const items[4] = {"PLAY", "CHAPTERS", "AUDIO", "SUBTITLES"};
    for (int i = 0; i < 4; ++i) {
        // Buttons start at rows 156, 220, 284 and 348; the last one's shadow ends at row 400,
        // above the patches at 424.
        int top = 156 + 64 * i;
        bool selected = i == 0;
        FillRect(168, top + 6, 536, top + 52, paint(6));
        FillRect(160, top, 528, top + 46, paint(selected ? 3 : 2));
        DrawText(items[i], 184, top + 10, 4, paint(selected ? 5 : 4));
    }
    FillRect(160, 424, 192, 448, paint(8));
    FillRect(208, 424, 240, 448, paint(9));
    for (int i = 0; i < 5; ++i) {
        // Entries 11 to 15, the greys. With these patches each of the 16 palette entries appears
        // somewhere in the menu.
        FillRect(272 + 48 * i, 424, 320 + 48 * i, 448, paint(static_cast<uint8_t>(11 + i)));
    }
    return menu;
}

bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts as
    // well, since buffered bytes may only fail to reach the disk at this point.
    return std::fclose(file) == 0 && ok;
}

bool WriteTarga(const std::string &path, const Canvas &card) {
    // Stored bottom row first, as most writers store a Targa.
    return WriteFile(path, nuvformat::MakeTga24(card.width, card.height, card.pixels.data(), false));
}

// The palette is handed over without alpha, so the clear and see-through areas survive only in the
// PNG. Nothing is written when the bitmap cannot be made.
bool WriteBitmap4(const std::string &path, const Canvas &menu) {
    std::vector<nuvformat::Rgb> palette;
    for (const PaletteEntry &entry : kMenuPalette) {
        palette.push_back(nuvformat::Rgb{entry.r, entry.g, entry.b});
    }
    nuvformat::Bytes bitmap;
    return nuvformat::MakeBitmap4(menu.width, menu.height, menu.pixels.data(), palette, &bitmap) &&
           WriteFile(path, bitmap);
}

// The palette flag must match the canvas: true for one index per pixel, false for RGB triples.
// Indexed pictures take their colours and alpha from kMenuPalette.
bool WritePng(const std::string &path, const Canvas &canvas, bool palette) {
    png_image image;
    // libpng's simplified interface needs the whole structure cleared, its opaque pointer
    // included, before the version and the other fields are set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(canvas.width);
    image.height = static_cast<png_uint_32>(canvas.height);
    image.format = palette ? PNG_FORMAT_RGBA_COLORMAP : PNG_FORMAT_RGB;
    image.colormap_entries = palette ? 16 : 0;
    uint8_t colormap[16 * 4];
    for (size_t i = 0; i < 16; ++i) {
        colormap[4 * i] = kMenuPalette[i].r;
        colormap[4 * i + 1] = kMenuPalette[i].g;
        colormap[4 * i + 2] = kMenuPalette[i].b;
        colormap[4 * i + 3] = kMenuPalette[i].a;
    }
    // The first 0 asks for no conversion to 8 bits, the second is a row stride of 0, which means
    // tightly packed rows as Canvas holds them.
    return png_image_write_to_file(&image, path.c_str(), 0, canvas.pixels.data(), 0, palette ? colormap : nullptr) != 0;
}

// Sky, sun and rolling hills, with a little sensor noise from a fixed
// generator, so the drawing is the same on every machine.
Canvas DrawPhoto(int width, int height) {
    Canvas photo(width, height, 3);
    uint32_t noise = 12345;
    auto grain = [&noise] {
        // A linear congruential step; unsigned arithmetic wraps modulo 2^32, which the generator
        // relies on.
        noise = noise * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat quickly. The result
        // lies between -3 and 3: a top byte of 200 gives 200 % 7 - 3 = 1.
        return static_cast<int>((noise >> 24) % 7) - 3;
    };
    // Limits before converting, as casting a double outside the range of uint8_t is undefined.
    // Fractions are cut off.
    auto clamp = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double u = static_cast<double>(x) / width;
            double v = static_cast<double>(y) / height;
            // The skyline as a fraction of the height, between 0.43 and 0.67, so neither sky nor
            // hills ever vanish and the division by 1 - ridge below is never by zero.
            double ridge = 0.55 + 0.08 * std::sin(u * 9.0) + 0.04 * std::sin(u * 23.0 + 1.0);
            double r, g, b;
            if (v < ridge) {
                // Round in square pixels, so it shows whether the frame keeps the aspect.
                double sun = std::hypot(x - 0.72 * width, y - 0.22 * height) / (height / 9.0);
                // Distance is in sun radii: full glow inside the disc, then an exponential fall,
                // about 0.22 at two radii. In the disc red goes past 255 and depends on clamp.
                double glow = sun < 1.0 ? 1.0 : std::exp(-(sun - 1.0) * 1.5);
                r = 90 + 110 * v + 150 * glow;
                g = 140 + 80 * v + 120 * glow;
                b = 230 - 40 * v + 20 * glow;
            } else {
                // 0 at the skyline, rising towards 1 at the bottom edge; the hills get lighter
                // with it, while the depth term in shade slants the bands.
                double depth = (v - ridge) / (1.0 - ridge);
                double shade = 0.75 + 0.25 * std::sin(u * 31.0 + depth * 7.0);
                r = (40 + 60 * depth) * shade;
                g = (110 + 60 * depth) * shade;
                b = (40 + 20 * depth) * shade;
            }
            // One draw per pixel, shared by the three channels, so the grain changes brightness
            // and not hue. The picture depends on the draws being made in this row-by-row order.
            int n = grain();
            PutRgb(photo, x, y, Color{clamp(r + n), clamp(g + n), clamp(b + n)});
        }
    }
    return photo;
}

// The picture as a camera held upright stores it: turned a quarter left, with
// EXIF orientation 6 telling a viewer to turn it a quarter right.
bool WriteTurnedPhotoPng(const std::string &path, const Canvas &upright) {
    const int width = upright.height;
    const int height = upright.width;
    std::vector<uint8_t> stored(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Stored row y is upright column height - 1 - y, read from the top down. The stored
            // top left pixel is thus the upright top right one, at column 1023 for a picture 1024
            // wide.
            const uint8_t *from = &upright.pixels[(static_cast<size_t>(x) * upright.width + (height - 1 - y)) * 3];
            std::memcpy(&stored[(static_cast<size_t>(y) * width + x) * 3], from, 3);
        }
    }
    // A big-endian TIFF block of one entry: orientation (0x0112), SHORT, 6.
    static const uint8_t kExif[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0,
                                    3,   0,   0, 0,  1, 0, 6, 0, 0, 0, 0,    0,    0};
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back here with a non-zero value, which makes ok false and
    // leads to the cleanup below. Testing info first keeps png_jmpbuf away from a null png. png
    // and info are not changed after this point, so they are still valid after a jump.
    bool ok = info != nullptr && setjmp(png_jmpbuf(png)) == 0;
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Has to be set before png_write_info, which writes the chunks that precede the pixels.
        png_set_eXIf_1(png, info, sizeof kExif, const_cast<png_bytep>(kExif));
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            png_write_row(png, &stored[static_cast<size_t>(y) * width * 3]);
        }
        png_write_end(png, nullptr);
    }
    // Reached on success and on failure alike; libpng accepts null pointers here, so a failed
    // creation needs no case of its own.
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_samples FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    Canvas pal = DrawTestCard(nuvformat::kPalFrameHeight, "PAL 720 X 576");
    Canvas ntsc = DrawTestCard(nuvformat::kNtscFrameHeight, "NTSC 720 X 480");
    Canvas menu = DrawMenu();
    // The chain stops at the first failure and leaves the files already written in place. The
    // photo is drawn only once the others have succeeded. The folder must exist, as fopen does not
    // create it.
    bool ok = WriteTarga(folder + "/testcard_pal.tga", pal) && WritePng(folder + "/testcard_pal.png", pal, false) &&
              WriteTarga(folder + "/testcard_ntsc.tga", ntsc) && WriteBitmap4(folder + "/menu.bmp", menu) &&
              WritePng(folder + "/menu.png", menu, true) &&
              WriteTurnedPhotoPng(folder + "/photo.png", DrawPhoto(1024, 768));
    if (!ok) {
        std::fprintf(stderr, "draw_samples: cannot write the pictures into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
