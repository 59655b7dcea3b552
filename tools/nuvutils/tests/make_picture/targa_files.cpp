/*
 * Builds a Targa file in two steps: StoredTargaPixels turns a picture into pixel bytes in stored
 * order, and TargaFile puts the header, id and colour map before such bytes. Both go by the same
 * layout, so its header must be filled in before either is called. A caller that already has
 * stored bytes can skip the first step.
 */
#include "targa_files.h"

#include <cstddef>
#include <utility>

#include "format/little_endian.h"

namespace picturemaker {

namespace {

// A packet's first byte: the high bit set for a run of one pixel repeated,
// clear for raw pixels; the low seven bits count its pixels less one.
constexpr uint8_t kRunPacket = 0x80;
// Seven bits hold the count less one, 0 to 127, so a longer run or raw stretch is split over
// several packets.
constexpr int32_t kLongestPacket = 128;

// One stored row of pixels of size bytes each as packets: runs where a
// pixel repeats, raw pixels between them.
void AppendPackets(const uint8_t *row, int32_t width, int32_t size, Bytes *coded) {
    const auto same = [&](int32_t a, int32_t b) {
        for (int32_t i = 0; i < size; ++i) {
            if (row[a * size + i] != row[b * size + i]) {
                return false;
            }
        }
        return true;
    };
    // With one-byte pixels, the row A A A B C C becomes 82 A, 00 B, 81 C: a run of three, one raw
    // pixel, a run of two.
    for (int32_t x = 0; x < width;) {
        int32_t length = 1;
        if (x + 1 < width && same(x, x + 1)) {
            while (x + length < width && length < kLongestPacket && same(x, x + length)) {
                ++length;
            }
            coded->push_back(static_cast<uint8_t>(kRunPacket | (length - 1)));
            coded->insert(coded->end(), row + x * size, row + (x + 1) * size);
        } else {
            // Raw pixels stop just before a pair of equal ones, so that the next round starts
            // there with a run. The row's last pixel has no neighbour to match and stays raw.
            const auto runStarts = [&](int32_t at) { return at + 1 < width && same(at, at + 1); };
            while (x + length < width && length < kLongestPacket && !runStarts(x + length)) {
                ++length;
            }
            coded->push_back(static_cast<uint8_t>(length - 1));
            coded->insert(coded->end(), row + x * size, row + (x + length) * size);
        }
        x += length;
    }
}

}  // namespace

bool StoredTargaPixels(const TargaLayout &layout, const Bytes &picture, Bytes *pixels) {
    const nuvformat::TgaHeader &header = layout.header;
    const bool mapped = ColorMappedType(header.imageType);
    const int32_t depth = header.pixelDepth;
    // Colour-map indices are taken at one byte each; other types need a depth the format layer
    // accepts as plain.
    if (mapped ? depth != 8 : !nuvformat::IsPlainTgaDepth(depth)) {
        return false;
    }
    const int32_t size = depth / 8;
    // Bytes per pixel in the input, which can differ from the stored size: a 16-bit pixel comes in
    // as three bytes and is stored as two.
    const int32_t given = mapped ? 1 : size == 4 ? 4 : 3;
    const int32_t width = header.width;
    const int32_t height = header.height;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (picture.size() != count * static_cast<std::size_t>(given)) {
        return false;
    }
    Bytes stored;
    Bytes row(static_cast<std::size_t>(width) * static_cast<std::size_t>(size));
    for (int32_t i = 0; i < height; ++i) {
        // i counts rows as stored, y as given: with three rows stored bottom up, i = 0 takes y =
        // 2. Columns are mirrored the same way below.
        const int32_t y = nuvformat::TgaBottomUp(header) ? height - 1 - i : i;
        for (int32_t column = 0; column < width; ++column) {
            const int32_t x = nuvformat::TgaRightToLeft(header) ? width - 1 - column : column;
            const uint8_t *from = picture.data() + (static_cast<std::size_t>(y) * width + x) * given;
            uint8_t *to = row.data() + static_cast<std::size_t>(column) * size;
            if (mapped) {
                to[0] = from[0];
            } else if (size == 2) {
                // Five bits each of red, green and blue, the attribute bit clear.
                const auto packed = static_cast<uint32_t>((from[0] >> 3) << 10 | (from[1] >> 3) << 5 | from[2] >> 3);
                // Red 255, green 128, blue 0 give 31, 16 and 0, packed as 0x7E00 and stored as 00
                // 7E.
                nuvformat::StoreLe16(to, packed);
            } else {
                // Blue, green, red, then alpha.
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
                if (size == 4) {
                    to[3] = from[3];
                }
            }
        }
        // Each row is coded by itself, so no packet runs over the end of a row.
        if (RunLengthType(header.imageType)) {
            AppendPackets(row.data(), width, size, &stored);
        } else {
            stored.insert(stored.end(), row.begin(), row.end());
        }
    }
    *pixels = std::move(stored);
    return true;
}

Bytes TargaFile(const TargaLayout &layout, const Bytes &pixels) {
    Bytes file(nuvformat::kTgaHeaderSize);
    nuvformat::WriteTgaHeader(layout.header, file.data());
    file.insert(file.end(), layout.id.begin(), layout.id.end());
    if (ColorMappedType(layout.header.imageType)) {
        for (const Rgb &colour : layout.palette) {
            file.insert(file.end(), {colour.b, colour.g, colour.r});
        }
    }
    // Pixels must start where the header says. This adds the zero bytes of a map without palette
    // entries, but would also cut or pad an id or palette whose size the header does not match.
    file.resize(static_cast<std::size_t>(nuvformat::TgaPixelOffset(layout.header)), 0);
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

}  // namespace picturemaker
