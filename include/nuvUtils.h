/*
 * nuvUtils - prepares pictures for a hardware MPEG decoder.
 *
 * Two conversions and a few services, all behind a plain C interface:
 *
 *   - OSD overlay: a 1- or 4-bit Windows bitmap and a blend level per palette
 *     index become an OSD buffer: a 20-byte header, a 16-entry palette in the
 *     decoder's colour format and the picture as two interlaced fields of 4-bit
 *     pixels at half the horizontal resolution.
 *   - Still picture: an uncompressed true-colour Targa image (16, 24 or 32 bits
 *     per pixel, any size) is resized to 720 x 576 or 720 x 480 by replicating or
 *     dropping whole rows and columns, optionally anti-flicker filtered, converted
 *     to YCbCr 4:2:0 and written in the decoder's tiled layout: 622080 or 518400
 *     bytes.
 *   - Services: whole-file read and write, the last failure's text and a progress
 *     callback for the still conversion.
 *
 * Conventions
 *   - Every export but nuvUtilsFileLen and SetProgressCallback returns a
 *     UtilStatus: 0 on success, a negative code on failure. Only the low 16 bits
 *     are meaningful.
 *   - A failure that can name itself leaves a message in the library-wide
 *     last-error text, read with nuvUtilsPrintErr. Successful calls leave the
 *     text as it was, so look at a call's status before reading its message.
 *   - The caller owns every buffer it passes, for the length of the call; the
 *     library keeps no pointer to them afterwards. The library's own working
 *     memory lives within one call.
 *   - Statuses: 0 success; -1 covers several causes, which the error text
 *     tells apart (docs/formats.md lists every status, cause and text). Some
 *     texts end with a line feed ("Can't Read file\n"), others do not: a host
 *     that prints one adds a line feed only where it is missing.
 *
 * What a failure leaves, by export ("set": the error text is replaced by the
 * failure's message; "unchanged": the previous call's text stays)
 *   - nuvUtilsPrintErr, SetProgressCallback: never fail.
 *   - nuvUtilsFileLen, nuvUtilsFileToBuff, nuvUtilsBuffToFile: -1, error text
 *     unchanged.
 *   - nuvUtilsBmp2OsdBuff: -10 to -15 set.
 *     osdLength is written only on success; osdBuffer is untouched except by
 *     -15, which leaves the pieces that fitted.
 *   - nuvUtilsTga2YbrBuff: every failure sets, but one: the anti-flicker filter
 *     refusing a 16-bit image returns -1 with the text unchanged and shows an
 *     error box ("Error", "Anti Flickering Filter, support only three byte per
 *     pixel(24 bit color)", one OK button; on Linux that line goes to standard
 *     error instead, prefixed "Error: "). The output is untouched by every
 *     failure; the image is untouched too, except that a filter that has run
 *     keeps its pixels when the conversion then runs out of memory. A failing
 *     conversion makes no final progress report of 100.
 *   - nuvUtilsTga2Ybr: every failure sets, in the order checked: -5 "Invalid
 *     TGA File Name", "Invalid YBR File Name" (null or empty), "Wrong Video
 *     format"; -1 "Can't Read file\n" (missing, not a regular file, too long
 *     or unreadable), "Memory error\n"; then what nuvUtilsTga2YbrBuff set for
 *     the image (-1 or -2); -1 "Can't save file\n". No picture file is written
 *     unless the conversion succeeded.
 *
 * Hosts with threads
 *   - Every export may be called from any thread, conversions of both kinds
 *     at the same time included: each call works in its own memory.
 *   - The error text is one per process (per loaded library), shared by all
 *     threads: a failure on one thread replaces the text that another thread
 *     is about to read. Read it right after the failing call, on the thread
 *     that made it, and when several threads may fail, hold a lock of the
 *     host's own around each call that may fail and the read of its text.
 *   - The progress callback is one per process too: SetProgressCallback
 *     replaces it for every thread, and conversions running at the same time
 *     all report into it, each on its own thread. A callback that follows
 *     several conversions tells them apart by the calling thread's id.
 *
 * Calling convention: on Windows every export and the progress callback use
 * __stdcall (NUVUTILS_CALL) and the DLL exports the plain, undecorated names.
 * Elsewhere the platform's default C convention is used.
 */
#ifndef NUVUTILS_H
#define NUVUTILS_H

#include <stdint.h>

#if defined(_WIN32)
#  define NUVUTILS_CALL __stdcall
#  if defined(NUVUTILS_STATIC)
#    define NUVUTILS_API
#  elif defined(NUVUTILS_BUILDING)
#    define NUVUTILS_API __declspec(dllexport)
#  else
#    define NUVUTILS_API __declspec(dllimport)
#  endif
#else
#  define NUVUTILS_CALL
#  if defined(NUVUTILS_BUILDING)
#    define NUVUTILS_API __attribute__((visibility("default")))
#  else
#    define NUVUTILS_API
#  endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result of the exports: 0 success, negative failure (16-bit signed). */
typedef int16_t UtilStatus;

/* Host function told how far a still conversion has got, in percent (0-100). */
typedef void(NUVUTILS_CALL *ProgressCallback)(int32_t percent);

/* Blend level per OSD palette index: 0 opaque, 1, 2, 3, 4 fully transparent. */
typedef struct TransparencyTable {
    int32_t levels[16];
} TransparencyTable;

/* Version of this header and of the library built with it. */
#define NUVUTILS_VERSION_MAJOR 1
#define NUVUTILS_VERSION_MINOR 0
#define NUVUTILS_VERSION_PATCH 0

/* Status codes. */
#define NUVUTILS_OK                     0
#define NUVUTILS_FAILED                 (-1)  /* see the export for its meaning */
#define NUVUTILS_UNSUPPORTED_PIXEL_SIZE (-2)  /* still: not 2, 3 or 4 bytes per pixel */
#define NUVUTILS_BAD_ARGUMENT           (-5)  /* still: bad name, format, size or pointer */
#define NUVUTILS_OSD_BAD_TRANSPARENCY   (-10) /* a blend level outside 0..4 */
#define NUVUTILS_OSD_TOO_MANY_COLORS    (-11) /* more than 4 bits per pixel */
#define NUVUTILS_OSD_BAD_FORMAT         (-12) /* not a bitmap the OSD conversion takes */
#define NUVUTILS_OSD_BAD_WIDTH          (-13) /* width not a multiple of 16 */
#define NUVUTILS_OSD_BAD_HEIGHT         (-14) /* height not a multiple of 2 */
#define NUVUTILS_OSD_BUFFER_TOO_SMALL   (-15) /* OSD buffer shorter than the result */

/* Sizes of a still frame: 720 x 576 (PAL) and 720 x 480 (NTSC), 4:2:0. */
#define NUVUTILS_STILL_PAL_SIZE  622080
#define NUVUTILS_STILL_NTSC_SIZE 518400

/*
 * Size in bytes of the OSD buffer that nuvUtilsBmp2OsdBuff writes for a bitmap
 * of width x height pixels: the 20-byte header, the 64-byte palette and two
 * fields of width x height / 8 bytes. For the sizes the conversion takes (width
 * a multiple of 16, even height); the product width x height is computed in the
 * arguments' type and must fit it.
 */
#define NUVUTILS_OSD_BUFFER_SIZE(width, height) (84 + (width) * (height) / 4)

/* Video formats of nuvUtilsTga2Ybr. */
#define NUVUTILS_VIDEO_PAL  1
#define NUVUTILS_VIDEO_NTSC 2

/*
 * Copies the last failure's text into destination like a bounded string copy:
 * at most length bytes; a shorter text is padded with NULs, a text of length
 * characters or more is cut to exactly length characters with no terminator
 * (pass one less than the buffer to be sure of a terminated string). The text
 * is not cleared by reading it. A null destination or a length of 0 or less
 * writes nothing. Always returns 0.
 */
NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsPrintErr(char *destination, int32_t length);

/*
 * Installs the one progress callback of the process, called on the converting
 * thread during a still conversion (nuvUtilsTga2YbrBuff, nuvUtilsTga2Ybr) after
 * every source row read, with the share of the image's bytes read so far in
 * percent, truncated (equal values come again; header, id and colour map are
 * not counted, so the rows alone stay below 100); a successful conversion ends
 * with a report of 100, a failing one with none. A row that the resize drops
 * is not read and not reported. A null pointer switches reporting off. The
 * callback may call any export.
 */
NUVUTILS_API void NUVUTILS_CALL SetProgressCallback(ProgressCallback callback);

/*
 * Length in bytes of the regular file fileName, or -1 when it cannot be opened,
 * is not a regular file or is longer than 2^31 - 1 bytes.
 */
NUVUTILS_API int32_t NUVUTILS_CALL nuvUtilsFileLen(const char *fileName);

/*
 * Reads the whole file into buffer (bufferSize bytes, owned by the caller).
 * 0 on success; -1 when the file cannot be read, is longer than bufferSize, or
 * buffer is null. The file's identity, size and change times are compared
 * before and after reading: a file that another program changes meanwhile is
 * read again, a few times at most, and one that keeps changing cannot be read
 * (-1), so buffer never gets bytes that the file did not hold together. Only
 * a successful call writes buffer, its first bytes as many as the file has.
 * No message.
 */
NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsFileToBuff(const char *fileName, void *buffer, int32_t bufferSize);

/*
 * Writes length bytes of buffer as the whole content of fileName. A regular
 * file is written to a temporary file beside it, which takes its place only
 * once complete: a write that fails (a full disk, the file-size limit) leaves
 * no new file behind and an existing file with its old bytes. A replaced file
 * keeps its permissions, and its owner where the caller may give it; the name
 * then holds a new file, so another hard link to the old one keeps the old bytes.
 * A symbolic link is followed and the file it names replaced. A read-only
 * file is refused as before, for a caller that may not write it; in a folder
 * that the caller may not write to, a file that it may write is written in
 * place. A FIFO or a device is written through.
 * 0 on success; -1 when the file cannot be written (a FIFO or device that no
 * one reads included: it is refused, not waited for), or buffer is null with
 * a non-zero length. No message.
 */
NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsBuffToFile(const char *fileName, const void *buffer, uint32_t length);

/*
 * Converts a 1- or 4-bit bitmap file image (bmpData, bmpLength bytes, with a
 * 40-byte info header) into an OSD buffer at osdBuffer (osdBufferSize bytes):
 * header (20 bytes), palette (64 bytes), field 1 (even rows) and field 2 (odd
 * rows), each W x H / 8 bytes. The pixel rows are read at the file header's
 * pixel-data offset when it lies at or after the end of the colour table and
 * every row fits within bmpLength from there; otherwise right after the table.
 * The number of bytes written, 84 + W x H / 4, is
 * stored through osdLength on success when osdLength is not null.
 * transparency gives a blend level per palette index; null means level 0.
 * Statuses: 0; -10 to -15 with their messages. The fields are written
 * straight into osdBuffer and the call takes no memory of its own, so it has
 * no out-of-memory failure. On -15 the pieces that fitted have been written.
 *
 * Accepted: a bottom-up bitmap (positive height) with a 40-byte info header,
 * 1 or 4 bits per pixel, uncompressed, width a positive multiple of 16 up to
 * 65520, height positive and even, width x height below 524288 (720 x 576
 * fits, 1024 x 512 does not), at most 16 colours, and bmpLength holding the
 * 14-byte file header, the info header, the colour table (colours used
 * entries, or 1 << (planes x bits per pixel) when 0) and every pixel row. Of
 * the file header only the pixel-data offset is read (see above); each row is
 * padded to 4 bytes as bitmaps store them (a 1-bit row of a width that is an
 * odd multiple of 16 has 2 bytes of padding, which are skipped).
 * Refused, first check first: null bmpData or a bmpLength below 54 -12; more
 * than 4 bits per pixel -11; an info header size other than 40 -12; width not
 * a multiple of 16 -13; odd height -14; then -12 for anything else outside the
 * accepted form (a top-down bitmap, negative height, included); a blend level
 * outside 0..4 at any of the 16 indices -10; a null osdBuffer, or
 * osdBufferSize below 84 + W x H / 4, -15.
 * Pixels: each output pixel stands for the pair of bitmap pixels 2j, 2j + 1 of
 * a row: the left one, unless its level is 4 and the right one's is not, at 1
 * and 4 bits alike. Palette entries past the bitmap's table are black, shown
 * as every black entry is, as (30, 30, 30), each with its own level.
 */
NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsBmp2OsdBuff(const uint8_t *bmpData, int32_t bmpLength, uint8_t *osdBuffer,
                                                          int32_t osdBufferSize, int32_t *osdLength,
                                                          const TransparencyTable *transparency);

/*
 * Converts an uncompressed true-colour Targa image (image, imageLength bytes)
 * into a still frame at output; outputSize must be NUVUTILS_STILL_PAL_SIZE or
 * NUVUTILS_STILL_NTSC_SIZE and selects the frame height. A non-zero antiFlicker
 * filters the image in place first (24 and 32 bits only), so the caller's image
 * then holds the filtered pixels. The output is written only on success, and
 * then completely; it may overlap the image. Progress goes to the installed
 * callback.
 * Statuses: 0; -5 for a bad size or pointer; -2 for an unsupported pixel size;
 * -1 for everything else (message in the error text, except when the filter
 * refuses a 16-bit image, which shows an error box instead).
 *
 * Accepted: Targa image type 2 only (colour-map type 0 or 1), width and height
 * 1 to 65535, 16, 24 or 32 bits per pixel (the whole bytes of the pixel depth
 * count: 20 bits are 2 bytes). The image id and the colour map (its length
 * alone decides, each entry in whole bytes) are skipped; bytes after the last
 * row (a Targa 2.0 footer) are ignored. Descriptor bit 0x20 set: the first
 * stored row is the top of the picture, else the bottom; bit 0x10 set: rows
 * are stored right to left. Pixels are blue, green, red bytes (a fourth, alpha,
 * byte ignored); a 16-bit pixel is a little-endian word with blue in bits 0-4,
 * green 5-9 and red 10-14, each shifted left by 3, bit 15 ignored.
 * Refused, in this order: null image -5 "Invalid image pointer"; imageLength
 * below 0 -5 "Invalid image length"; null output -5 "Invalid output pointer";
 * another outputSize -5 "Wrong Video format"; an image shorter than 18 bytes,
 * of another type or colour-map type, or of width or height 0 -1 "Error
 * reading image file header"; another pixel size -2 "Error: BytesPerPixel < 2
 * or > 4 not supported"; pixel rows that end before the header's height -1
 * "ConvertTGA() failed\nStill image error" (with progress for the rows before
 * the missing one). Out of memory: -1 with "Error allocating buffer", or
 * with "ConvertTGA() failed\nUnable to allocate buffer" or "ConvertTGA()
 * failed\nError writing Y file!".
 * Resize: a picture of another size than 720 x frame height repeats or drops
 * whole columns and rows, no interpolation. For n source columns every column
 * fills 720 / n frame columns, and the remainder r = 720 mod n goes as one more
 * to columns k x n / r, k = 0 .. r - 1 (integer division): a smaller picture
 * repeats columns spread evenly from the first, a larger one keeps exactly the
 * columns k x n / 720, k = 0 .. 719. Rows the same against the frame height,
 * counted from the picture's top; columns from its left. Each 2 x 2 block of the
 * frame takes the chroma of its top-left pixel.
 * Anti-flicker: each stored row but the last becomes the average of itself and
 * the next stored row (the one above it in a bottom-up image), per colour byte,
 * rounded down, from the pixels as they were; the last stored row and the
 * alpha bytes stay. A 16-bit image is refused (see "What a failure leaves").
 */
NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsTga2YbrBuff(unsigned char *image, int32_t imageLength,
                                                          unsigned char *output, int32_t outputSize,
                                                          int32_t antiFlicker);

/*
 * Converts the Targa file tgaFileName into the still-picture file ybrFileName
 * (622080 bytes for videoFormat NUVUTILS_VIDEO_PAL, 518400 for
 * NUVUTILS_VIDEO_NTSC), without anti-flicker filtering. reserved is ignored.
 * Statuses: 0; -5 for a bad name or format; -1 when a file cannot be read or
 * written or memory runs out; otherwise what nuvUtilsTga2YbrBuff returned.
 * The Targa file is read as nuvUtilsFileToBuff reads: one that changes while
 * it is read is read again, a few times at most, and one that keeps changing
 * fails as a file that cannot be read ("Can't Read file\n", -1); it is never
 * converted from bytes it did not hold together. The picture file is written
 * only after the conversion has succeeded, as nuvUtilsBuffToFile writes: a
 * failed write leaves no partial picture file and an existing one as it was.
 */
NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsTga2Ybr(const char *tgaFileName, const char *ybrFileName,
                                                      int32_t videoFormat, int32_t reserved);

#ifdef __cplusplus
}
#endif

#endif /* NUVUTILS_H */
