/*
 * Recognises a file's kind from its bytes and decodes PNG and JPEG data held in memory. The public
 * PNG functions share one decoder run, which stops after the header facts or goes on to RGBA
 * pixels or palette indices; JPEG has a run of its own. Both libraries report errors by a longjmp
 * back into the run function, which destroys the library's objects and returns false. What must
 * survive that jump is therefore kept in a state object owned by the caller, and the public
 * functions fill their output from it only after success.
 */
#include "image_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "frame/checked_size.h"
#include "preview.h"
#include "targa_check.h"
#include "tga_image.h"

namespace tool {

namespace {

// Decoded pictures stay below this many bytes, so that a forged header cannot
// ask for more memory than any picture of the decoder needs by far.
constexpr int64_t kMaxDecodedBytes = int64_t{1} << 30;

// Data shorter than the signature does not match, so memcmp stays within the bytes.
bool StartsWith(const std::vector<uint8_t> &bytes, const uint8_t *signature, size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), signature, length) == 0;
}

// Everything that the PNG decoder changes lives here, outside the frame that
// calls setjmp, so that nothing depends on local variables after a longjmp.
struct PngDecodeState {
    const std::vector<uint8_t> *bytes = nullptr;
    // Offset of the next byte to hand to libpng; it never exceeds bytes->size().
    size_t position = 0;
    char message[200] = {};
    PngFacts facts;
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    std::vector<Rgba> palette;
};

// How far a run goes and what it leaves in pixels: nothing, four bytes per pixel, or one index
// byte per pixel.
enum class PngOutput { FactsOnly, Rgba, Indices };

void PngReadFromMemory(png_structp png, png_bytep destination, size_t count) {
    auto *state = static_cast<PngDecodeState *>(png_get_io_ptr(png));
    // Compared with what is left instead of adding count to position, so a huge count cannot wrap
    // around. png_error does not return, hence no else branch.
    if (count > state->bytes->size() - state->position) {
        png_error(png, "the file ends inside the picture");
    }
    std::memcpy(destination, state->bytes->data() + state->position, count);
    state->position += count;
}

void PngOnError(png_structp png, png_const_charp message) {
    auto *state = static_cast<PngDecodeState *>(png_get_error_ptr(png));
    // Copied before the jump, as the text may not outlive the failing call; a message over 199
    // characters is cut short.
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped, which also keeps libpng from writing them to stderr itself.
void PngOnWarning(png_structp, png_const_charp) {}

// The message is filled on the failure paths and the facts before any pixel is read. A failed run
// may leave pixels partly filled, so callers must not use them unless it returns true.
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
    // Errors raised by the libpng calls below arrive here with a nonzero value, also those that
    // this function raises through png_error. Nothing before this point may raise one, because
    // there would be no place to jump to.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &state, PngReadFromMemory);
    // Set before png_read_info, so that an oversized header is refused before any buffer is sized
    // from it.
    png_set_user_limits(png, kMaxDecodedSide, kMaxDecodedSide);
    png_read_info(png, info);

    PngFacts &facts = state.facts;
    facts.width = static_cast<int32_t>(png_get_image_width(png, info));
    facts.height = static_cast<int32_t>(png_get_image_height(png, info));
    facts.bitDepth = png_get_bit_depth(png, info);
    facts.colorType = png_get_color_type(png, info);
    facts.palette = facts.colorType == PNG_COLOR_TYPE_PALETTE;
    // A transparency chunk counts as alpha too: palette, grey and RGB pictures without an alpha
    // channel can carry one.
    facts.alpha = (facts.colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    facts.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    png_colorp plte = nullptr;
    int plteCount = 0;
    // An RGB picture may hold a suggested palette, so paletteEntries can be nonzero while
    // facts.palette is false.
    if (png_get_PLTE(png, info, &plte, &plteCount) != 0) {
        facts.paletteEntries = plteCount;
    }
    if (output == PngOutput::FactsOnly) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }

    if (output == PngOutput::Indices) {
        if (!facts.palette) {
            png_error(png, "not a palette PNG");
        }
        // Spreads indices of 1, 2 or 4 bits to one byte each without changing their values, as the
        // row size check below expects.
        png_set_packing(png);
        png_bytep trans = nullptr;
        int transCount = 0;
        png_get_tRNS(png, info, &trans, &transCount, nullptr);
        state.palette.resize(static_cast<size_t>(plteCount));
        for (int i = 0; i < plteCount; ++i) {
            // The transparency chunk may be shorter than the palette; the entries after its end
            // are opaque. With 3 alpha values for 8 colours, entries 3 to 7 get 255.
            uint8_t alpha = (trans != nullptr && i < transCount) ? trans[i] : 255;
            state.palette[static_cast<size_t>(i)] = Rgba{plte[i].red, plte[i].green, plte[i].blue, alpha};
        }
    } else {
        // Together these bring every colour type to four bytes per pixel: palettes, low-depth grey
        // and transparency chunks are expanded, 16-bit samples scaled to 8, grey tripled, and
        // opaque alpha added where there is none.
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    // Has to come before png_read_update_info; png_read_image then makes the passes of an
    // interlaced picture itself.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    int64_t rowBytes = static_cast<int64_t>(png_get_rowbytes(png, info));
    int64_t total = 0;
    int64_t expectedRowBytes = output == PngOutput::Rgba ? int64_t{4} * facts.width : facts.width;
    // The row pointers below are spaced by rowBytes, so a row size other than the output format's
    // is refused as well as too large a total. An RGBA picture 1000 wide must have rows of 4000
    // bytes.
    if (rowBytes != expectedRowBytes || !nuv::CheckedMultiply(rowBytes, facts.height, kMaxDecodedBytes, &total)) {
        png_error(png, "the picture is too large");
    }
    state.pixels.resize(static_cast<size_t>(total));
    state.rows.resize(static_cast<size_t>(facts.height));
    for (int32_t y = 0; y < facts.height; ++y) {
        state.rows[static_cast<size_t>(y)] = state.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(rowBytes);
    }
    png_read_image(png, state.rows.data());
    // Reads on to the end chunk, so a file cut off behind its pixel data fails instead of passing
    // as complete.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Keeps a pointer to bytes in the state, so bytes must stay alive during the run. The error text
// is written only on failure.
bool DecodePngAs(const std::vector<uint8_t> &bytes, PngOutput output, PngDecodeState *state, std::string *error) {
    state->bytes = &bytes;
    if (!RunPngDecode(*state, output)) {
        *error = std::string("PNG: ") + state->message;
        return false;
    }
    return true;
}

// libjpeg reports errors through error_exit, which must not return.
struct JpegErrorManager {
    // Must stay the first member: JpegOnError gets a pointer to base and casts it to the whole
    // manager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void JpegOnError(j_common_ptr info) {
    auto *manager = reinterpret_cast<JpegErrorManager *>(info->err);
    (*info->err->format_message)(info, manager->message);
    // Returning would let libjpeg go on after a fatal error, so control leaves through the jump
    // set in RunJpegDecode.
    std::longjmp(manager->jump, 1);
}

// Replaces libjpeg's own output, which would print warnings to stderr.
void JpegOnMessage(j_common_ptr) {}

struct JpegDecodeState {
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    std::vector<uint8_t> rgb;
    int32_t width = 0;
    int32_t height = 0;
};

bool RunJpegDecode(JpegDecodeState &state, const std::vector<uint8_t> &bytes) {
    // jpeg_std_error fills the whole table, so it has to run before the two handlers are replaced.
    state.info.err = jpeg_std_error(&state.errors.base);
    state.errors.base.error_exit = JpegOnError;
    state.errors.base.output_message = JpegOnMessage;
    // Set before jpeg_create_decompress, which can already fail. The caller passes a zeroed state,
    // and jpeg_destroy_decompress skips a memory manager that is still null.
    if (setjmp(state.errors.jump)) {
        jpeg_destroy_decompress(&state.info);
        return false;
    }
    jpeg_create_decompress(&state.info);
    jpeg_mem_src(&state.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&state.info, TRUE);
    // jpeg_read_header chooses a default output colour space, so the override belongs between it
    // and jpeg_start_decompress. Grey pictures then also give three components.
    state.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&state.info);
    int64_t rowBytes = int64_t{3} * state.info.output_width;
    int64_t total = 0;
    if (state.info.output_components != 3 || state.info.output_width > static_cast<JDIMENSION>(kMaxDecodedSide) ||
        state.info.output_height > static_cast<JDIMENSION>(kMaxDecodedSide) ||
        !nuv::CheckedMultiply(rowBytes, state.info.output_height, kMaxDecodedBytes, &total)) {
        // This refusal does not come from libjpeg, so the message that DecodeJpeg reports is
        // written by hand.
        std::snprintf(state.errors.message, sizeof state.errors.message, "the picture is too large");
        jpeg_destroy_decompress(&state.info);
        return false;
    }
    state.rgb.resize(static_cast<size_t>(total));
    state.width = static_cast<int32_t>(state.info.output_width);
    state.height = static_cast<int32_t>(state.info.output_height);
    // jpeg_read_scanlines advances output_scanline, which serves both as the loop counter and as
    // the index of the next row.
    while (state.info.output_scanline < state.info.output_height) {
        JSAMPROW row = state.rgb.data() + static_cast<size_t>(state.info.output_scanline) * static_cast<size_t>(rowBytes);
        jpeg_read_scanlines(&state.info, &row, 1);
    }
    jpeg_finish_decompress(&state.info);
    jpeg_destroy_decompress(&state.info);
    return true;
}

}  // namespace

// The order matters: fixed signatures go first and the loosest test last. A Targa file has no
// signature at its start, so its header fields are judged only after the converted layouts have
// been ruled out.
FileKind DetectFileKind(const std::vector<uint8_t> &bytes) {
    static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
    static const uint8_t kBitmap[] = {'B', 'M'};
    if (StartsWith(bytes, kPng, sizeof kPng)) {
        return FileKind::Png;
    }
    if (StartsWith(bytes, kJpeg, sizeof kJpeg)) {
        return FileKind::Jpeg;
    }
    if (StartsWith(bytes, kBitmap, sizeof kBitmap)) {
        return FileKind::Bitmap;
    }
    if (HasTargaHeader(bytes)) {
        return FileKind::Targa;
    }
    switch (IdentifyConverted(bytes)) {
    case ConvertedKind::OsdBuffer:
        return FileKind::OsdBuffer;
    case ConvertedKind::StillFrame:
        return FileKind::StillFrame;
    case ConvertedKind::None:
        break;
    }
    TgaFacts tga;
    // Accepts the colour-mapped, true-colour and grey types 1 to 3 and their run-length forms 9 to
    // 11. Type 0, an image without pixels, stays unknown here.
    if (ReadTgaFacts(bytes, &tga) && tga.colorMapType <= 1 &&
        (tga.imageType == 1 || tga.imageType == 2 || tga.imageType == 3 || tga.imageType == 9 ||
         tga.imageType == 10 || tga.imageType == 11)) {
        return FileKind::Targa;
    }
    return FileKind::Unknown;
}

const char *FileKindName(FileKind kind) {
    switch (kind) {
    case FileKind::Png:
        return "PNG picture";
    case FileKind::Jpeg:
        return "JPEG picture";
    case FileKind::Bitmap:
        return "Windows bitmap";
    case FileKind::Targa:
        return "Targa image";
    case FileKind::StillFrame:
        return "still frame";
    case FileKind::OsdBuffer:
        return "OSD buffer";
    case FileKind::Unknown:
        break;
    }
    return "unknown";
}

bool ReadPngFacts(const std::vector<uint8_t> &bytes, PngFacts *facts, std::string *error) {
    PngDecodeState state;
    if (!DecodePngAs(bytes, PngOutput::FactsOnly, &state, error)) {
        return false;
    }
    *facts = state.facts;
    return true;
}

bool DecodePng(const std::vector<uint8_t> &bytes, RgbaImage *image, std::string *error) {
    PngDecodeState state;
    if (!DecodePngAs(bytes, PngOutput::Rgba, &state, error)) {
        return false;
    }
    image->width = state.facts.width;
    image->height = state.facts.height;
    // The state is local and not used again, so its buffer is moved, not copied.
    image->pixels = std::move(state.pixels);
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

bool DecodeJpeg(const std::vector<uint8_t> &bytes, RgbaImage *image, std::string *error) {
    // The braces zero the libjpeg structures; RunJpegDecode needs that if creating the
    // decompressor fails.
    JpegDecodeState state{};
    if (!RunJpegDecode(state, bytes)) {
        *error = std::string("JPEG: ") + state.errors.message;
        return false;
    }
    size_t count = state.rgb.size() / 3;
    image->width = state.width;
    image->height = state.height;
    image->pixels.resize(count * 4);
    // Widens three bytes to four: pixel 2 goes from bytes 6 to 8 of the RGB data to bytes 8 to 10
    // of the image, with opaque alpha in byte 11.
    for (size_t i = 0; i < count; ++i) {
        image->pixels[4 * i] = state.rgb[3 * i];
        image->pixels[4 * i + 1] = state.rgb[3 * i + 1];
        image->pixels[4 * i + 2] = state.rgb[3 * i + 2];
        image->pixels[4 * i + 3] = 255;
    }
    return true;
}

}  // namespace tool
