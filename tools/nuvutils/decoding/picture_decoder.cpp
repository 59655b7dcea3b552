#include "decoding/picture_decoder.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "formats/file_kind.h"
#include "formats/tga_image.h"
#include "frame/checked_size.h"
#include "io/file_io.h"
#include "text/text_lines.h"

namespace tool {

namespace {

using vips::VImage;

constexpr int kMallocArenas = 16;

// Files up to this size are read whole: every converted file is smaller, and
// holding the file costs little beside its decoding.
constexpr int64_t kReadWholeUpTo = int64_t{16} << 20;
// Enough of a file to tell its kind and read a Targa header.
constexpr size_t kHeadBytes = 4096;

// Truncated data fails the read instead of leaving the rest of the picture grey.
constexpr VipsFailOn kFailOn = VIPS_FAIL_ON_TRUNCATED;

// The bytes as a libvips blob that neither copies nor frees them.
VipsBlob *BorrowBlob(const std::vector<uint8_t> &bytes) {
    return vips_blob_new(nullptr, bytes.data(), bytes.size());
}

struct BlobReference {
    VipsBlob *blob;
    ~BlobReference() { vips_area_unref(reinterpret_cast<VipsArea *>(blob)); }
};

// ImageMagick reads a whole picture even for its header, and its resource
// limits (its policy) hold for the whole process, so its decodes of Targa
// images take turns, each ending as a libvips copy in memory; the header is
// read by the tool itself. ImageMagick keeps the rows as stored and gives
// their order as the orientation, so the copy is turned at once and then
// resized the same way as a picture stored top row first. Targa has no
// signature: ImageMagick must be told the format, which it takes only with a
// file name.
std::mutex g_magickTurn;

VImage LoadTarga(const std::string &path) {
    VImage whole;
    {
        std::lock_guard<std::mutex> turn(g_magickTurn);
        whole = VImage::magickload(("TGA:" + path).c_str(), VImage::option()->set("fail_on", kFailOn)).copy_memory();
    }
    return whole.autorot();
}

// A Targa image from standard input goes through a scratch file.
VImage OpenTarga(const PictureFile &file) {
    if (file.path != "-") {
        return LoadTarga(file.path);
    }
    std::string scratch = (std::filesystem::temp_directory_path() / "nuvutils-XXXXXX").string();
    int descriptor = mkstemp(scratch.data());
    if (descriptor < 0) {
        throw vips::VError("cannot create a scratch file for the Targa image from standard input");
    }
    bool written = write(descriptor, file.bytes.data(), file.bytes.size()) == static_cast<ssize_t>(file.bytes.size());
    close(descriptor);
    try {
        if (!written) {
            throw vips::VError("cannot write a scratch file for the Targa image from standard input");
        }
        VImage image = LoadTarga(scratch);
        std::remove(scratch.c_str());
        return image;
    } catch (...) {
        std::remove(scratch.c_str());
        throw;
    }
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

}  // namespace

VImage OpenPicture(const PictureFile &file) {
    FileKind kind = DetectFileKind(file.bytes);
    if (kind == FileKind::Targa) {
        return OpenTarga(file);
    }
    if (kind == FileKind::StillFrame || kind == FileKind::OsdBuffer) {
        throw vips::VError(std::string("a ") + FileKindName(kind) + " is converted already; preview shows it");
    }
    auto options = [] { return VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", kFailOn); };
    if (file.headOnly) {
        return VImage::new_from_file(file.path.c_str(), options());
    }
    return VImage::new_from_buffer(file.bytes.data(), file.bytes.size(), "", options());
}

bool StartPictureDecoder(const char *programName) {
    // Each malloc arena reserves 64 MiB of address space; one per thread of a
    // batch's decoders would exhaust a limit on it long before the memory
    // itself, and allocation then crawls.
    mallopt(M_ARENA_MAX, kMallocArenas);
    if (VIPS_INIT(programName) != 0) {
        return false;
    }
    vips_cache_set_max(0);
    // libvips' threads and buffers go before the process ends, so that a leak
    // checker sees only what was really lost.
    std::atexit([] { vips_shutdown(); });
    // A failure reaches the user once, as the reason the tool reports.
    g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, [](const gchar *, GLogLevelFlags, const gchar *, gpointer) {},
                      nullptr);
    return true;
}

void SetPictureThreads(int threads) { vips_concurrency_set(threads); }

bool ReadPictureFile(const std::string &path, std::vector<uint8_t> *bytes, bool *headOnly, std::string *error) {
    *headOnly = false;
    std::error_code failure;
    if (path != "-" && std::filesystem::is_regular_file(path, failure) &&
        static_cast<int64_t>(std::filesystem::file_size(path, failure)) > kReadWholeUpTo && !failure) {
        std::ifstream in(path, std::ios::binary);
        bytes->resize(kHeadBytes);
        in.read(reinterpret_cast<char *>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        bytes->resize(static_cast<size_t>(in.gcount()));
        if (in.bad() || DetectFileKind(*bytes) != FileKind::Targa) {
            *headOnly = !in.bad();
            return *headOnly || ReadWholeFile(path, bytes, error);
        }
    }
    return ReadWholeFile(path, bytes, error);
}

namespace {

// The format's usual name, from the loader that libvips chose.
std::string FormatName(const VImage &image) {
    if (image.get_typeof(VIPS_META_LOADER) == 0) {
        return "unknown";
    }
    std::string loader = image.get_string(VIPS_META_LOADER);
    static const std::pair<const char *, const char *> kNames[] = {
        {"pngload", "PNG"}, {"jpegload", "JPEG"}, {"webpload", "WebP"}, {"tiffload", "TIFF"}, {"gifload", "GIF"},
        {"svgload", "SVG"}, {"jp2kload", "JPEG 2000"}, {"jxlload", "JPEG XL"}, {"magickload", "ImageMagick-decoded"}};
    for (const auto &[prefix, name] : kNames) {
        if (loader.rfind(prefix, 0) == 0) {
            return name;
        }
    }
    if (loader.rfind("heifload", 0) == 0) {
        bool av1 = image.get_typeof("heif-compression") != 0 &&
                   std::string(image.get_string("heif-compression")) == "av1";
        return av1 ? "AVIF" : "HEIF";
    }
    return loader;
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
    try {
        VImage image = OpenPicture(file);
        header->orientation = Orientation(image);
        bool swapped = header->orientation >= 5;
        header->width = swapped ? image.height() : image.width();
        header->height = swapped ? image.width() : image.height();
        header->alpha = image.has_alpha();
        header->cmyk = image.interpretation() == VIPS_INTERPRETATION_CMYK;
        header->shrinkOnLoad = true;
        header->jpeg = kind == FileKind::Jpeg;
        header->format = FormatName(image);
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
    VImage scaled;
    int shrink = JpegShrink(header, width, height);
    if (shrink > 1) {
        // libvips' thumbnail leaves a factor of two to its resampler; the
        // JPEG decoder's own reduction is good enough for that factor, and
        // decoding at a quarter of the size or less is most of the saving.
        auto loadOptions = VImage::option()
                               ->set("shrink", shrink)
                               ->set("access", VIPS_ACCESS_SEQUENTIAL)
                               ->set("fail_on", kFailOn);
        if (file.headOnly) {
            scaled = VImage::jpegload(file.path.c_str(), loadOptions).thumbnail_image(width, options());
        } else {
            BlobReference blob{BorrowBlob(file.bytes)};
            scaled = VImage::jpegload_buffer(blob.blob, loadOptions).thumbnail_image(width, options());
        }
    } else if (header.shrinkOnLoad && file.headOnly) {
        scaled = VImage::thumbnail(file.path.c_str(), width, options());
    } else if (header.shrinkOnLoad) {
        BlobReference blob{BorrowBlob(file.bytes)};
        // The buffer variant hands its loader only the options of this string.
        scaled = VImage::thumbnail_buffer(blob.blob, width, options()->set("option_string", "fail_on=truncated"));
    } else {
        scaled = OpenPicture(file).thumbnail_image(width, options());
    }
    // libvips turns a CMYK picture into sRGB itself but leaves the CMYK profile
    // attached; any other picture keeps its own profile, applied after the resize.
    if (header.cmyk) {
        scaled = scaled.copy();
        scaled.remove(VIPS_META_ICC_NAME);
    }
    return ToSrgb8(scaled);
}

VImage ToSrgb8(const VImage &image) {
    VImage out = image;
    if (out.get_typeof(VIPS_META_ICC_NAME) != 0) {
        out = out.icc_transform("srgb", VImage::option()->set("embedded", true)->set("depth", 8));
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
        if (!nuv::CheckedMultiply(int64_t{4} * picture.width(), picture.height(), kMaxDecodedBytes, &bytes)) {
            *error = "the picture is too large";
            return false;
        }
        // Turning a picture upright needs it whole, so it is read into memory first.
        picture = ToSrgb8(picture).copy_memory().autorot();
        if (!picture.has_alpha()) {
            picture = picture.bandjoin_const({255.0});
        }
        size_t size = 0;
        void *pixels = picture.write_to_memory(&size);
        image->width = picture.width();
        image->height = picture.height();
        image->pixels.assign(static_cast<uint8_t *>(pixels), static_cast<uint8_t *>(pixels) + size);
        g_free(pixels);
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
