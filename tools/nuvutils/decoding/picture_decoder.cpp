#include "decoding/picture_decoder.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "decoding/decode_limits.h"
#include "decoding/icc_profile.h"
#include "decoding/jpeg_end.h"
#include "decoding/png_chunks.h"
#include "decoding/tiff_rgba.h"
#include "formats/converted_files.h"
#include "formats/file_kind.h"
#include "formats/picture_route.h"
#include "formats/tga_image.h"
#include "format/checked_size.h"
#include "io/file_io.h"
#include "io/private_folder.h"
#include "text/text_lines.h"

namespace tool {

namespace {

using vips::VImage;

constexpr int kMallocArenas = 16;
// Freed memory that a process keeps for the next picture; the memory limit
// of a worker leaves room for it.
constexpr int kKeptForNextPicture = 64 << 20;

// ImageMagick holds a picture in 16 bits per sample, up to four samples, and
// libvips its copy in 8: what a decode by ImageMagick takes per pixel.
constexpr int64_t kMagickBytesPerPixel = 12;

// Files up to this size are read whole: every converted file is smaller, and
// holding the file costs little beside its decoding.
constexpr int64_t kReadWholeUpTo = int64_t{16} << 20;
// Enough of a file to tell its kind and read a Targa header.
constexpr size_t kHeadBytes = 4096;

// Truncated data fails the read instead of leaving the rest of the picture grey.
constexpr VipsFailOn kFailOn = VIPS_FAIL_ON_TRUNCATED;

// A stream is read within the decoding's time, ending a little before the
// worker's watch would stop it, so that what happened is told as it is.
constexpr std::chrono::milliseconds kStreamMargin{250};

// The open file as a libvips source that reads at an offset of its own, so
// that each source of one file reads it from its start whatever the others do.
struct FileWindow {
    int fd;
    int64_t offset;
    int64_t length;
};

gint64 ReadWindow(VipsSourceCustom *, void *buffer, gint64 length, void *user) {
    auto *window = static_cast<FileWindow *>(user);
    const ssize_t got = ReadAt(window->fd, buffer, static_cast<size_t>(length), window->offset);
    window->offset += got > 0 ? got : 0;
    return got;
}

gint64 SeekWindow(VipsSourceCustom *, gint64 offset, int whence, void *user) {
    auto *window = static_cast<FileWindow *>(user);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? window->offset : window->length;
    if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) || offset < -base ||
        offset > INT64_MAX - base) {
        return -1;
    }
    window->offset = base + offset;
    return window->offset;
}

vips::VSource FileSource(int fd, int64_t length) {
    VipsSourceCustom *custom = vips_source_custom_new();
    auto *window = new FileWindow{fd, 0, length};
    g_signal_connect_data(
        custom, "read", G_CALLBACK(ReadWindow), window,
        [](gpointer data, GClosure *) { delete static_cast<FileWindow *>(data); }, GConnectFlags(0));
    g_signal_connect(custom, "seek", G_CALLBACK(SeekWindow), window);
    return vips::VSource(VIPS_SOURCE(custom));
}

// The route's own loader on what the tool opened, never libvips' choice:
// the picture read from its open file or from its bytes, once the loader's
// own check of the content agrees with the signature the route was chosen
// by. Takes options.
VImage LoadWithLibvips(const PictureFile &file, const PictureRoute &route, vips::VOption *options) {
    vips::VSource source = file.headOnly ? FileSource(file.descriptor, file.length)
                                         : vips::VSource::new_from_memory(file.bytes.data(), file.bytes.size());
    if (!vips_foreign_is_a_source(route.loader, source.get_source())) {
        delete options;
        throw vips::VError(std::string("its first bytes say ") + route.format + ", but the " + route.format +
                           " decoder does not take it as such");
    }
    VImage out;
    VImage::call(route.loader, options->set("source", source)->set("out", &out));
    return out;
}

// ImageMagick reads a whole picture even for its header, and its resource
// limits (its policy) hold for the whole process, so its decodes take turns,
// each ending as a libvips copy in memory. ImageMagick keeps the rows as
// stored and gives their order as the orientation, so the copy is turned at
// once and then resized the same way as a picture stored top row first.
// ImageMagick is told the coder that the file's content chose and reads a
// copy of the bytes under a name of the tool's own in its private folder:
// nothing of the input's name is parsed, and the copy goes as soon as it is
// read (its policy refuses to read from a descriptor).
std::mutex g_magickTurn;

VImage LoadWithMagick(const std::vector<uint8_t> &bytes, const PictureRoute &route) {
    std::string scratch = PrivateFolder() + "/picture-XXXXXX";
    int descriptor = PrivateFolder().empty() ? -1 : mkostemp(scratch.data(), O_CLOEXEC);
    if (descriptor < 0) {
        throw vips::VError("cannot make a scratch file for ImageMagick in the temporary folder");
    }
    struct Remover {
        const std::string &path;
        ~Remover() { unlink(path.c_str()); }
    } remover{scratch};
    bool written = WriteAll(descriptor, bytes) == 0;
    close(descriptor);
    if (!written) {
        throw vips::VError("cannot write a scratch file for ImageMagick in the temporary folder");
    }
    std::string name = std::string(route.coder) + ":" + scratch;
    VImage whole;
    {
        std::lock_guard<std::mutex> turn(g_magickTurn);
        whole = VImage::magickload(name.c_str(), VImage::option()->set("fail_on", kFailOn)->set("page", route.page))
                    .copy_memory();
    }
    return whole.autorot();
}

// A PNG's gAMA (and cHRM) as the ICC profile that a colour-managed viewer
// would apply, where the picture has no profile of its own.
VImage WithPngGamma(const PictureFile &file, const PictureRoute &route, const VImage &image) {
    if (std::string_view(route.format) != "PNG" || image.get_typeof(VIPS_META_ICC_NAME) != 0) {
        return image;
    }
    std::vector<uint8_t> profile = PngGammaProfile(file.bytes);
    if (profile.empty()) {
        return image;
    }
    VImage tagged = image.copy();
    tagged.set(
        VIPS_META_ICC_NAME,
        [](void *data, void *) {
            g_free(data);
            return 0;
        },
        g_memdup2(profile.data(), profile.size()), profile.size());
    return tagged;
}

// The largest reduction the JPEG decoder can make, 8, 4 or 2, that keeps the
// picture at least width x height; 1 for any other picture.
int JpegShrink(const PictureFacts &header, int32_t width, int32_t height) {
    if (!header.jpeg) {
        return 1;
    }
    for (int shrink : {8, 4, 2}) {
        if (header.width / shrink >= width && header.height / shrink >= height) {
            return shrink;
        }
    }
    return 1;
}

// An SVG drawn at the scale the frame needs, never at its page's size;
// librsvg draws at 1/1000 of it at the least, and a page too large even
// then is refused before it is drawn.
VImage RenderSvg(const PictureFile &file, const PictureFacts &header, int32_t width, int32_t height) {
    constexpr double kLeastScale = 0.001;
    double scale = std::max({kLeastScale, static_cast<double>(width) / std::max(1, header.width),
                             static_cast<double>(height) / std::max(1, header.height)});
    std::string refusal = WholePictureRefusal(file.settings.limits, static_cast<int64_t>(header.width * scale) + 1,
                                              static_cast<int64_t>(header.height * scale) + 1, 4);
    if (!refusal.empty()) {
        throw vips::VError(refusal);
    }
    return LoadWithLibvips(file, RoutePicture(file.bytes),
                           VImage::option()->set("scale", scale)->set("fail_on", kFailOn));
}

// A JPEG cut short, refused before libvips decodes its pixels (see jpeg_end.h).
void RefuseCutJpeg(const PictureFile &file) {
    if (DetectFileKind(file.bytes) != FileKind::Jpeg) {
        return;
    }
    const ReadBytesAt read = [&file](int64_t offset, uint8_t *buffer, int64_t size) -> int64_t {
        if (!file.headOnly) {
            const auto held = static_cast<int64_t>(file.bytes.size());
            const int64_t count = offset < held ? std::min(size, held - offset) : 0;
            std::copy_n(file.bytes.data() + offset, count, buffer);
            return count;
        }
        const ssize_t got = ReadAt(file.descriptor, buffer, static_cast<size_t>(size), offset);
        return got > 0 ? got : 0;
    };
    if (!JpegReachesItsEnd(read)) {
        throw vips::VError(
            "the JPEG picture cannot be decoded; it is cut short (its data end before its "
            "end-of-image marker)");
    }
}

// The picture as stored, for its header or its pixels.
VImage OpenStored(const PictureFile &file) {
    FileKind kind = DetectFileKind(file.bytes);
    if (kind == FileKind::StillFrame || kind == FileKind::OsdBuffer) {
        throw vips::VError(std::string("a ") + FileKindName(kind) + " is converted already; preview shows it");
    }
    PictureRoute route = RoutePicture(file.bytes);
    if (route.decoder == Decoder::None) {
        throw vips::VError(NotAPictureText());
    }
    if (route.decoder == Decoder::ImageMagick) {
        return LoadWithMagick(file.bytes, route);
    }
    if (route.decoder == Decoder::LibtiffRgba) {
        return ReadTiffRgba(file.bytes, file.settings.limits);
    }
    return WithPngGamma(
        file, route,
        LoadWithLibvips(file, route, VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", kFailOn)));
}

}  // namespace

VImage OpenPicture(const PictureFile &file) {
    RefuseCutJpeg(file);
    return OpenStored(file);
}

namespace {

bool g_decoderStarted = false;

}  // namespace

bool StartPictureDecoder(const char *programName) {
    if (g_decoderStarted) {
        return true;
    }
    g_decoderStarted = true;
    // Each malloc arena reserves 64 MiB of address space; one per thread of a
    // batch's decoders would exhaust a limit on it long before the memory
    // itself, and allocation then crawls.
    mallopt(M_ARENA_MAX, kMallocArenas);
    // A batch's pictures come one after the other with buffers of the same
    // sizes (the file, the frame's Targa image, the messages to and from a
    // worker): freed memory is kept for the next picture rather than given
    // back at once and faulted in anew, page by page.
    mallopt(M_MMAP_THRESHOLD, kKeptForNextPicture / 2);
    mallopt(M_TRIM_THRESHOLD, kKeptForNextPicture);
    if (VIPS_INIT(programName) != 0) {
        return false;
    }
    vips_cache_set_max(0);
    PrivateFolder();
    // Only the loaders of the formats the tool reads can run, and of them
    // only those that read a source: CSV, matrix, raw, vips, Analyze, FITS,
    // Radiance, Matlab, PDF and the others stay unreachable, and so does
    // every loader that would open a file by its name. ImageMagick runs only
    // as told, with the coder that the file's content chose, on the tool's
    // own copy of the file, and never reads SVG, whose file loader would let
    // a picture reach the files beside it.
    vips_operation_block_set("VipsForeignLoad", TRUE);
    for (const char *loader : {"VipsForeignLoadPngSource", "VipsForeignLoadJpegSource", "VipsForeignLoadWebpSource",
                               "VipsForeignLoadTiffSource", "VipsForeignLoadNsgifSource", "VipsForeignLoadHeifSource",
                               "VipsForeignLoadSvgSource", "VipsForeignLoadPpmSource", "VipsForeignLoadMagickFile"}) {
        vips_operation_block_set(loader, FALSE);
    }
    // libvips' threads and buffers go before the process ends, so that a leak
    // checker sees only what was really lost.
    std::atexit([] { vips_shutdown(); });
    // A failure reaches the user once, as the reason the tool reports.
    g_log_set_handler(
        "VIPS", G_LOG_LEVEL_WARNING, [](const gchar *, GLogLevelFlags, const gchar *, gpointer) {}, nullptr);
    return true;
}

void SetPictureThreads(int threads) { vips_concurrency_set(threads); }

int64_t PipelineBytes(const PictureFacts &header, int threads) {
    constexpr int64_t kLinesPerThread = 512;
    // The vertical shrink's own lines, measured on PNGs 16000 and 40000 wide.
    constexpr int64_t kLinesPerShrink = 24;
    constexpr int64_t kBytesPerPixel = 4;
    constexpr int64_t kFrameLines = kPalFrameHeight;
    // The loader's rows, as stored; a JPEG is reduced on load by up to 8
    // while it stays twice the frame's width.
    int64_t width = header.orientation >= 5 ? header.height : header.width;
    int64_t height = header.orientation >= 5 ? header.width : header.height;
    if (header.jpeg) {
        const int64_t reduction = std::clamp<int64_t>(width / (2 * kFrameWidth), 1, 8);
        width /= reduction;
        height /= reduction;
    } else if (header.format == "SVG") {
        height = height * kFrameWidth / std::max<int64_t>(1, width);
        width = std::min<int64_t>(width, kFrameWidth);
    }
    const int64_t shrink = std::max<int64_t>(1, height / kFrameLines);
    return width * kBytesPerPixel * (kLinesPerThread * std::max(0, threads) + kLinesPerShrink * shrink);
}

int ThreadsWithin(const PictureFacts &header, int64_t bytes, int threads) {
    const int64_t shared = PipelineBytes(header, 0);
    const int64_t perThread = std::max<int64_t>(1, PipelineBytes(header, 1) - shared);
    return static_cast<int>(std::clamp<int64_t>((bytes - shared) / perThread, 1, std::max(1, threads)));
}

bool ReadInputPicture(InputPicture *input, const DecodeLimits &limits, std::string *error) {
    const int fd = input->descriptor.get();
    input->headOnly = false;
    int64_t length = 0;
    if (!IsRegularFile(fd, &length)) {
        // A stream declares nothing before it is read: the time suited to no pixels, unless one is given.
        const int64_t seconds = limits.seconds != 0 ? limits.seconds : SuitedDecodeSeconds(0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds) - kStreamMargin;
        if (!ReadStream(fd, input->name, limits.streamBytes, deadline, &input->bytes, error)) {
            return false;
        }
        input->length = static_cast<int64_t>(input->bytes.size());
        return true;
    }
    input->length = length;
    if (length > kReadWholeUpTo) {
        if (!ReadFileStart(fd, input->name, kHeadBytes, &input->bytes, error)) {
            return false;
        }
        if (ReadableFromFile(RoutePicture(input->bytes))) {
            input->headOnly = true;
            return true;
        }
    }
    return ReadFileStart(fd, input->name, static_cast<size_t>(length), &input->bytes, error);
}

namespace {

// The format's usual name, from the loader that read it; the route's name
// for the format when the loader reads several (netpbm's).
std::string FormatName(const VImage &image, const char *routeFormat) {
    if (image.get_typeof(VIPS_META_LOADER) == 0) {
        return routeFormat;
    }
    std::string loader = image.get_string(VIPS_META_LOADER);
    static const std::pair<const char *, const char *> kNames[] = {
        {"pngload", "PNG"},        {"jpegload", "JPEG"},   {"webpload", "WebP"},
        {"tiffload", "TIFF"},      {"gifload", "GIF"},     {"svgload", "SVG"},
        {"jp2kload", "JPEG 2000"}, {"jxlload", "JPEG XL"}, {"magickload", "ImageMagick-decoded"}};
    for (const auto &[prefix, name] : kNames) {
        if (loader.rfind(prefix, 0) == 0) {
            return name;
        }
    }
    if (loader.rfind("heifload", 0) == 0) {
        bool av1 =
            image.get_typeof("heif-compression") != 0 && std::string(image.get_string("heif-compression")) == "av1";
        return av1 ? "AVIF" : "HEIF";
    }
    return routeFormat;
}

}  // namespace

bool ReadPictureFacts(const PictureFile &file, PictureFacts *header, std::string *error) {
    const FileKind kind = DetectFileKind(file.bytes);
    TgaFacts targa;
    if (kind == FileKind::Targa && ReadTgaFacts(file.bytes, &targa)) {
        header->width = targa.width;
        header->height = targa.height;
        header->alpha = targa.pixelDepth == 32 && (targa.descriptor & 0x0F) != 0;
        header->shrinkOnLoad = false;
        header->cmyk = false;
        header->jpeg = false;
        header->format = "Targa";
        header->bands = header->alpha ? 4 : 3;
        header->bitsPerSample = 8;
        header->orientation = 1;
        header->iccProfile.clear();
        return true;
    }
    const PictureRoute route = RoutePicture(file.bytes);
    if (*route.refusal != '\0') {
        *error = route.refusal;
        return false;
    }
    if (route.decoder == Decoder::ImageMagick) {
        // ImageMagick decodes the whole picture even for its header, so its
        // size is read from the header's structure first.
        *error = route.width <= 0 || route.height <= 0
                     ? std::string("the ") + route.format + " picture's size cannot be read from its header"
                     : WholePictureRefusal(file.settings.limits, route.width, route.height, kMagickBytesPerPixel);
        if (!error->empty()) {
            return false;
        }
    }
    if (kind == FileKind::Png) {
        auto length = file.headOnly ? file.length : static_cast<int64_t>(file.bytes.size());
        *error = PngChunkRefusal(file.bytes, length);
        if (!error->empty()) {
            return false;
        }
    }
    try {
        VImage image = OpenStored(file);
        header->orientation = Orientation(image);
        bool swapped = header->orientation >= 5;
        header->width = swapped ? image.height() : image.width();
        header->height = swapped ? image.width() : image.height();
        header->alpha = image.has_alpha();
        header->cmyk = image.interpretation() == VIPS_INTERPRETATION_CMYK;
        header->shrinkOnLoad = route.decoder == Decoder::Libvips;
        header->jpeg = kind == FileKind::Jpeg;
        header->format = route.decoder == Decoder::Libvips ? FormatName(image, route.format) : route.format;
        header->bands = image.bands();
        header->bitsPerSample = static_cast<int>(vips_format_sizeof(image.format()) * 8);
        header->iccProfile.clear();
        if (image.get_typeof(VIPS_META_ICC_NAME) != 0) {
            size_t length = 0;
            const auto *profile = static_cast<const uint8_t *>(image.get_blob(VIPS_META_ICC_NAME, &length));
            header->iccProfile.assign(profile, profile + length);
        }
        return true;
    } catch (const vips::VError &e) {
        *error = DecoderReason(e);
        return false;
    }
}

VImage ThumbnailPicture(const PictureFile &file, const PictureFacts &header, int32_t width, int32_t height) {
    auto options = [&] {
        return VImage::option()->set("height", height)->set("size", VIPS_SIZE_FORCE)->set("fail_on", kFailOn);
    };
    RefuseCutJpeg(file);
    VImage scaled;
    int shrink = JpegShrink(header, width, height);
    if (header.format == "SVG") {
        scaled = RenderSvg(file, header, width, height).thumbnail_image(width, options());
    } else if (shrink > 1) {
        // libvips' thumbnail leaves a factor of two to its resampler; the
        // JPEG decoder's own reduction is good enough for that factor, and
        // decoding at a quarter of the size or less is most of the saving.
        auto loadOptions =
            VImage::option()->set("shrink", shrink)->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", kFailOn);
        scaled = LoadWithLibvips(file, RoutePicture(file.bytes), loadOptions).thumbnail_image(width, options());
    } else {
        scaled = OpenStored(file).thumbnail_image(width, options());
    }
    // libvips turns a CMYK picture into sRGB itself but leaves the CMYK profile
    // attached; any other picture keeps its own profile, applied after the resize.
    if (header.cmyk) {
        scaled = scaled.copy();
        scaled.remove(VIPS_META_ICC_NAME);
    }
    return ToSrgb8(WithPngGamma(file, RoutePicture(file.bytes), scaled));
}

VImage ToSrgb8(const VImage &image) {
    VImage out = image;
    if (out.get_typeof(VIPS_META_ICC_NAME) != 0) {
        size_t length = 0;
        const void *profile = out.get_blob(VIPS_META_ICC_NAME, &length);
        out = out.icc_transform("srgb", VImage::option()
                                            ->set("embedded", true)
                                            ->set("depth", 8)
                                            ->set("intent", SupportedInputIntent(profile, length)));
    } else if (out.interpretation() == VIPS_INTERPRETATION_CMYK) {
        out = out.icc_transform("srgb", VImage::option()->set("input_profile", "cmyk")->set("depth", 8));
    }
    if (out.interpretation() != VIPS_INTERPRETATION_sRGB) {
        out = out.colourspace(VIPS_INTERPRETATION_sRGB);
    }
    if (out.format() != VIPS_FORMAT_UCHAR) {
        out = out.cast(VIPS_FORMAT_UCHAR);
    }
    return out;
}

VImage FlattenOver(const VImage &image, const Rgb &background) {
    if (!image.has_alpha()) {
        return image;
    }
    return image.flatten(VImage::option()
                             ->set("background", std::vector<double>{static_cast<double>(background.r),
                                                                     static_cast<double>(background.g),
                                                                     static_cast<double>(background.b)})
                             ->set("max_alpha", 255.0));
}

int Orientation(const VImage &image) {
    if (image.get_typeof(VIPS_META_ORIENTATION) == 0) {
        return 1;
    }
    int orientation = image.get_int(VIPS_META_ORIENTATION);
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

bool DecodeRgba(const PictureFile &file, RgbaImage *image, std::string *error) {
    try {
        VImage picture = OpenPicture(file);
        int64_t bytes = 0;
        if (!nuvformat::CheckedMultiply(int64_t{4} * picture.width(), picture.height(), kMaxDecodedBytes, &bytes)) {
            *error = "the picture is too large";
            return false;
        }
        // The RGBA pixels handed back and, for a picture to turn upright, its decoded copy.
        *error = WholePictureRefusal(file.settings.limits, picture.width(), picture.height(), 8);
        if (!error->empty()) {
            return false;
        }
        // Turning a picture upright needs it whole, so it is read into memory
        // first; one stored upright streams into the pixels handed back.
        picture = ToSrgb8(picture);
        if (Orientation(picture) != 1) {
            picture = picture.copy_memory().autorot();
        }
        if (!picture.has_alpha()) {
            picture = picture.bandjoin_const({255.0});
        }
        image->width = picture.width();
        image->height = picture.height();
        image->pixels.assign(static_cast<size_t>(bytes), 0);
        picture.write(VImage::new_from_memory(image->pixels.data(), image->pixels.size(), picture.width(),
                                              picture.height(), 4, VIPS_FORMAT_UCHAR));
        return true;
    } catch (const vips::VError &e) {
        *error = DecoderReason(e);
        return false;
    }
}

std::string DecoderReason(const vips::VError &error) {
    std::string joined = JoinLines(error.what(), "; ", true);
    return joined.empty() ? "the picture cannot be decoded" : joined;
}

}  // namespace tool
