"""Writes the fuzzers' seed corpora: small valid inputs of each converter,
each followed by the option bytes that the target reads from the end."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp(width, height, bits, rows, colors, colors_used=0):
    """A bitmap with a 40-byte info header; rows are given bottom row first."""
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in colors)
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835, colors_used, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(table) + len(pixels), 0, 0, 14 + 40 + len(table))
    return header + info + table + pixels


def tga(width, height, depth, descriptor, pixel, id_field=b"", color_map=b"", map_length=0, map_entry=0):
    header = struct.pack("<BBBHHBHHHHBB", len(id_field), 1 if map_length else 0, 2, 0, map_length, map_entry,
                         0, 0, width, height, depth, descriptor)
    data = b"".join(pixel(x, y) for y in range(height) for x in range(width))
    return header + id_field + color_map + data


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as out:
        out.write(data)


palette16 = [(i * 17, 255 - i * 17, (i * 40) % 256) for i in range(16)]
rows_16x2 = [bytes.fromhex("1032547698BADCFE"), bytes.fromhex("0123456789ABCDEF")]
levels = bytes(range(16))  # index 0 gets 15: an invalid level
level4_at_0 = bytes([0] * 15 + [4])  # the last byte is read first, as level 0
# Option bytes, read from the end: size selector last, then the table selector,
# then (when the selector is odd) the sixteen levels.
write("bmp2osd", "4bit-16x2", bmp(16, 2, 4, rows_16x2, palette16) + level4_at_0 + b"\x01\x00")
write("bmp2osd", "4bit-16x2-bad-level", bmp(16, 2, 4, rows_16x2, palette16) + levels + b"\x01\x05")
write("bmp2osd", "4bit-16x2-small-buffer", bmp(16, 2, 4, rows_16x2, palette16) + b"\x00\x01")
write("bmp2osd", "4bit-16x4", bmp(16, 4, 4, [bytes([v * 17] * 8) for v in (3, 2, 1, 0)], palette16) + b"\x00\x05")
write("bmp2osd", "1bit-32x2", bmp(32, 2, 1, [bytes.fromhex("55AA00FF"), bytes.fromhex("AA55FF00")],
                                  [(0, 0, 0), (255, 255, 255)]) + levels + b"\x01\x00")
write("bmp2osd", "1bit-48x2-padded", bmp(48, 2, 1, [bytes.fromhex("F0F0F0F0F0F00000")] * 2,
                                         [(255, 0, 0), (0, 0, 255)]) + b"\x00\x00")
write("bmp2osd", "4bit-2-colours", bmp(32, 2, 4, [bytes([0x01] * 16)] * 2, [(0, 0, 0), (0, 0, 255)], 2)
      + b"\x00\x04")


def gradient(bytes_per_pixel):
    def pixel(x, y):
        b, g, r = (x * 37) % 256, (y * 53) % 256, ((x + y) * 11) % 256
        if bytes_per_pixel == 2:
            return struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3))
        return bytes((b, g, r, 128)[:bytes_per_pixel])
    return pixel


# Option bytes: output size selector last (0 PAL, 2 NTSC, 4 wrong), then the anti-flicker flag.
write("tga2ybr", "24bit-8x6-top-down", tga(8, 6, 24, 0x20, gradient(3)) + b"\x00\x00")
write("tga2ybr", "24bit-8x6-bottom-up-filtered", tga(8, 6, 24, 0x00, gradient(3)) + b"\x01\x02")
write("tga2ybr", "32bit-5x3-alpha", tga(5, 3, 32, 0x28, gradient(4)) + b"\x01\x00")
write("tga2ybr", "16bit-7x4", tga(7, 4, 16, 0x00, gradient(2)) + b"\x00\x02")
write("tga2ybr", "16bit-7x4-filtered", tga(7, 4, 16, 0x20, gradient(2)) + b"\x01\x00")
write("tga2ybr", "24bit-id-and-map", tga(3, 3, 24, 0x20, gradient(3), id_field=b"seed",
                                         color_map=bytes(range(12)), map_length=4, map_entry=24) + b"\x00\x00")
write("tga2ybr", "24bit-wrong-size", tga(2, 2, 24, 0x20, gradient(3)) + b"\x00\x04")
write("tga2ybr", "24bit-1x1", tga(1, 1, 24, 0x20, gradient(3)) + b"\x00\x00")
write("tga2ybr", "24bit-6x4-right-to-left", tga(6, 4, 24, 0x30, gradient(3)) + b"\x00\x00")
write("tga2ybr", "16bit-5x3-right-to-left-bottom-up", tga(5, 3, 16, 0x10, gradient(2)) + b"\x00\x02")
write("tga2ybr", "16bit-4x2-15bit-map", tga(4, 2, 16, 0x20, gradient(2), color_map=bytes(range(32)), map_length=16,
                                            map_entry=15) + b"\x00\x00")
