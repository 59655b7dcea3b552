/*
 * Changes one named header field of a finished file, with one table per file kind. A bitmap entry
 * gives a place and a width, and the value goes straight into the bytes; a Targa entry gives a
 * setter, run on a header that is read from the file and written back over it. The help's names
 * come from the same tables, so a new entry is listed and settable at once.
 */
#include "header_fields.h"

#include <cstddef>

#include "format/bitmap_header.h"
#include "format/little_endian.h"
#include "format/tga_header.h"

namespace picturemaker {

namespace {

using nuvformat::TgaHeader;

// The place counts from the start of the file, not of the info header. The width must be 2 or 4,
// as SetField stores four bytes for anything but 2.
struct BitmapField {
    const char *name;
    int32_t at;
    int32_t bytes;
};

// The info header's fields as a 40-byte header places them.
constexpr BitmapField kBitmapFields[] = {
    {"pixel-offset", nuvformat::kBitmapPixelOffsetAt, 4},
    {"header-size", nuvformat::kBitmapHeaderSizeAt, 4},
    {"width", nuvformat::kBitmapWidthAt, 4},
    {"height", nuvformat::kBitmapHeightAt, 4},
    {"planes", nuvformat::kBitmapPlanesAt, 2},
    {"bits", nuvformat::kBitmapBitsAt, 2},
    {"compression", nuvformat::kBitmapCompressionAt, 4},
    {"image-size", nuvformat::kBitmapImageSizeAt, 4},
    {"colors-used", nuvformat::kBitmapColorsUsedAt, 4},
};

// The setters capture nothing, so they convert to plain function pointers and the table can be
// constexpr.
struct TargaField {
    const char *name;
    void (*set)(TgaHeader &header, int64_t value);
};

// The member's own type is deduced, so the cast keeps as many low bits as the field has: 65537 put
// in a 16-bit field becomes 1.
template <typename Field>
void Assign(Field &field, int64_t value) {
    field = static_cast<Field>(value);
}

constexpr TargaField kTargaFields[] = {
    {"id-length", [](TgaHeader &h, int64_t v) { Assign(h.idLength, v); }},
    {"map-type", [](TgaHeader &h, int64_t v) { Assign(h.colorMapType, v); }},
    {"image-type", [](TgaHeader &h, int64_t v) { Assign(h.imageType, v); }},
    {"map-first", [](TgaHeader &h, int64_t v) { Assign(h.colorMapFirstEntry, v); }},
    {"map-entries", [](TgaHeader &h, int64_t v) { Assign(h.colorMapLength, v); }},
    {"map-bits", [](TgaHeader &h, int64_t v) { Assign(h.colorMapEntrySize, v); }},
    {"x-origin", [](TgaHeader &h, int64_t v) { Assign(h.xOrigin, v); }},
    {"y-origin", [](TgaHeader &h, int64_t v) { Assign(h.yOrigin, v); }},
    {"width", [](TgaHeader &h, int64_t v) { Assign(h.width, v); }},
    {"height", [](TgaHeader &h, int64_t v) { Assign(h.height, v); }},
    {"depth", [](TgaHeader &h, int64_t v) { Assign(h.pixelDepth, v); }},
    {"descriptor", [](TgaHeader &h, int64_t v) { Assign(h.descriptor, v); }},
};

}  // namespace

std::string FieldNames(FileKind kind) {
    std::string names;
    const auto add = [&](const char *name) { names += (names.empty() ? "" : ", ") + std::string(name); };
    if (kind == FileKind::kBitmap) {
        for (const BitmapField &field : kBitmapFields) {
            add(field.name);
        }
    } else {
        for (const TargaField &field : kTargaFields) {
            add(field.name);
        }
    }
    return names;
}

bool SetField(FileKind kind, const std::string &name, int64_t value, nuvformat::Bytes *file) {
    if (kind == FileKind::kBitmap) {
        for (const BitmapField &field : kBitmapFields) {
            if (name != field.name) {
                continue;
            }
            // The field's last byte must lie in the file, since the store below checks nothing: a
            // 4-byte field at 18 needs 22 bytes.
            if (file->size() < static_cast<std::size_t>(field.at + field.bytes)) {
                return false;
            }
            uint8_t *at = file->data() + field.at;
            // A negative value keeps its two's complement bits, so -1 is stored as FF FF FF FF in
            // a 4-byte field.
            const auto bits = static_cast<uint32_t>(value);
            field.bytes == 2 ? nuvformat::StoreLe16(at, bits) : nuvformat::StoreLe32(at, bits);
            return true;
        }
        return false;
    }
    TgaHeader header;
    if (!nuvformat::ReadTgaHeader(file->data(), static_cast<int64_t>(file->size()), &header)) {
        return false;
    }
    // The name is looked up after the header is read; an unknown one returns false with the file
    // unchanged.
    for (const TargaField &field : kTargaFields) {
        if (name == field.name) {
            field.set(header, value);
            nuvformat::WriteTgaHeader(header, file->data());
            return true;
        }
    }
    return false;
}

}  // namespace picturemaker
