/*
 * Reads a PNG held in memory through libpng, either for its header facts alone or for its palette
 * indices and colours. Each entry point makes a fresh state object and passes it through one
 * shared decode; libpng's callbacks take the input from that state and leave their error text in
 * it. A libpng error jumps back to a single place that frees libpng's structs, and the stored
 * message then becomes the caller's error. The caller's facts or image are written only after the
 * decode has succeeded.
 */
#include "decoding/palette_png.h"

#include <cstdio>
#include <cstring>

#include <png.h>

#include "format/checked_size.h"

namespace tool {

namespace {

// Everything that the PNG decoder changes lives here, outside the frame that
// calls setjmp, so that nothing depends on local variables after a longjmp.
struct PngDecodeState {
    const std::vector<uint8_t> *bytes = nullptr;
    size_t position = 0;
    char message[200] = {};
    PngFacts facts;
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    std::vector<Rgba> palette;
};

enum class PngOutput { FactsOnly, Indices };

void PngReadFromMemory(png_structp png, png_bytep destination, size_t count) {
    auto *state = static_cast<PngDecodeState *>(png_get_io_ptr(png));
    // Position never passes the size, so the subtraction cannot wrap. With 100 bytes held and 90
    // read, a request for 20 finds 10 left and fails before anything is copied.
    if (count > state->bytes->size() - state->position) {
        png_error(png, "the file ends inside the picture");
    }
    std::memcpy(destination, state->bytes->data() + state->position, count);
    state->position += count;
}

// libpng requires that an error handler does not return, hence the jump; the text is copied first,
// cut to 199 characters.
void PngOnError(png_structp png, png_const_charp message) {
    auto *state = static_cast<PngDecodeState *>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void PngOnWarning(png_structp, png_const_charp) {}

bool RunPngDecode(PngDecodeState &state, PngOutput output) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, PngOnError, PngOnWarning);
    if (png == nullptr) {
        std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    // Later errors land here, including this function's own png_error calls. Both pointers were
    // set before setjmp and are not changed after it, so they are still valid to free.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &state, PngReadFromMemory);
    png_set_user_limits(png, kMaxDecodedSide, kMaxDecodedSide);
    png_read_info(png, info);

    PngFacts &facts = state.facts;
    facts.width = static_cast<int32_t>(png_get_image_width(png, info));
    facts.height = static_cast<int32_t>(png_get_image_height(png, info));
    facts.bitDepth = png_get_bit_depth(png, info);
    facts.colorType = png_get_color_type(png, info);
    facts.palette = facts.colorType == PNG_COLOR_TYPE_PALETTE;
    // The palette colour type has no alpha bit, so its transparency shows only through a tRNS
    // chunk.
    facts.alpha = (facts.colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    facts.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    png_colorp plte = nullptr;
    int plteCount = 0;
    if (png_get_PLTE(png, info, &plte, &plteCount) != 0) {
        facts.paletteEntries = plteCount;
    }
    // png_read_info stops before the pixel data, so damage further on goes unnoticed in this mode.
    if (output == PngOutput::FactsOnly) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }

    if (!facts.palette) {
        png_error(png, "not a palette PNG");
    }
    // Spreads indices of 1, 2 or 4 bits to a byte each, values unchanged: a row 10 wide at 4 bits
    // grows from 5 bytes to 10.
    png_set_packing(png);
    png_bytep trans = nullptr;
    int transCount = 0;
    png_get_tRNS(png, info, &trans, &transCount, nullptr);
    state.palette.resize(static_cast<size_t>(plteCount));
    for (int i = 0; i < plteCount; ++i) {
        // tRNS may be shorter than the palette: with 16 colours and 3 alphas, entries 3 to 15 are
        // opaque.
        uint8_t alpha = (trans != nullptr && i < transCount) ? trans[i] : 255;
        state.palette[static_cast<size_t>(i)] = Rgba{plte[i].red, plte[i].green, plte[i].blue, alpha};
    }
    png_set_interlace_handling(png);
    // Must follow the settings above, so that the row size read next is that of the unpacked rows.
    png_read_update_info(png, info);

    int64_t rowBytes = static_cast<int64_t>(png_get_rowbytes(png, info));
    int64_t total = 0;
    if (rowBytes != facts.width || !nuvformat::CheckedMultiply(rowBytes, facts.height, kMaxDecodedBytes, &total)) {
        png_error(png, "the picture is too large");
    }
    state.pixels.resize(static_cast<size_t>(total));
    state.rows.resize(static_cast<size_t>(facts.height));
    for (int32_t y = 0; y < facts.height; ++y) {
        state.rows[static_cast<size_t>(y)] =
            state.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(rowBytes);
    }
    png_read_image(png, state.rows.data());
    // Reads on to the end chunk, so a file cut after its last row fails too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool DecodePngAs(const std::vector<uint8_t> &bytes, PngOutput output, PngDecodeState *state, std::string *error) {
    state->bytes = &bytes;
    if (!RunPngDecode(*state, output)) {
        *error = std::string("PNG: ") + state->message;
        return false;
    }
    return true;
}

}  // namespace

bool ReadPngFacts(const std::vector<uint8_t> &bytes, PngFacts *facts, std::string *error) {
    PngDecodeState state;
    if (!DecodePngAs(bytes, PngOutput::FactsOnly, &state, error)) {
        return false;
    }
    *facts = state.facts;
    return true;
}

bool DecodePalettePng(const std::vector<uint8_t> &bytes, IndexedImage *image, std::string *error) {
    PngDecodeState state;
    if (!DecodePngAs(bytes, PngOutput::Indices, &state, error)) {
        return false;
    }
    image->width = state.facts.width;
    image->height = state.facts.height;
    image->indices = std::move(state.pixels);
    image->palette = std::move(state.palette);
    return true;
}

}  // namespace tool
