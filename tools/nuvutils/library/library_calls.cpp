#include "library/library_calls.h"

#include <mutex>
#include <shared_mutex>

#include "formats/bmp_image.h"
#include "formats/tga_image.h"
#include "text/text_lines.h"

namespace tool {

namespace {

// Shared by conversions in flight; held alone to repeat a failed one and read
// its text.
std::shared_mutex g_libraryLock;

// What the anti-flicker filter says when it refuses a 16-bit image.
constexpr const char *kSixteenBitFilterText =
    "the anti-flicker filter refuses 16-bit pictures: Anti Flickering Filter, support only three byte per pixel(24 "
    "bit color)";

// The last-error text holds up to 1000 characters.
constexpr int32_t kErrorTextSize = 1000;

std::string LastErrorText() {
    std::vector<char> text(kErrorTextSize + 1, '\0');
    nuvUtilsPrintErr(text.data(), kErrorTextSize);
    return JoinLines(text.data(), ": ", false);
}

}  // namespace

LibraryResult ConvertStill(std::vector<uint8_t> *tga, int32_t frameSize, bool antiFlicker,
                           std::vector<uint8_t> *frame) {
    TgaFacts facts;
    bool sixteenBit = ReadTgaFacts(*tga, &facts) && nuvformat::TgaBytesPerPixel(facts) == 2;
    LibraryResult result;
    // The filter refuses a 16-bit image with an error box, which here is a
    // line on standard error that names no file. The tool does not ask it and
    // says the same on the line of its own that names the file.
    if (antiFlicker && sixteenBit) {
        result.status = NUVUTILS_FAILED;
        result.message = kSixteenBitFilterText;
        return result;
    }
    std::vector<uint8_t> output(static_cast<size_t>(frameSize));
    // An empty image still needs a valid pointer.
    if (tga->empty()) {
        tga->reserve(1);
    }
    // The filter rewrites the image, so a repeat starts from the original.
    const std::vector<uint8_t> original = antiFlicker ? *tga : std::vector<uint8_t>();
    auto convert = [&] {
        return nuvUtilsTga2YbrBuff(tga->data(), static_cast<int32_t>(tga->size()), output.data(), frameSize,
                                   antiFlicker ? 1 : 0);
    };
    {
        std::shared_lock<std::shared_mutex> lock(g_libraryLock);
        result.status = convert();
    }
    if (result.status != 0) {
        std::unique_lock<std::shared_mutex> lock(g_libraryLock);
        if (antiFlicker) {
            *tga = original;
        }
        result.status = convert();
        if (result.status != 0) {
            result.message = LastErrorText();
        }
    }
    if (result.status == 0) {
        *frame = std::move(output);
    } else if (result.message.empty()) {
        result.message = "the conversion failed without a message";
    }
    return result;
}

LibraryResult ConvertOsd(const std::vector<uint8_t> &bmp, const TransparencyTable *levels, std::vector<uint8_t> *osd) {
    BmpFacts facts;
    ReadBmpFacts(bmp, &facts);
    int32_t size = OsdBufferSizeFor(facts);
    // A header without a usable size is left to the conversion to refuse.
    std::vector<uint8_t> output(static_cast<size_t>(size > 0 ? size : 1));
    int32_t written = 0;
    auto convert = [&] {
        return nuvUtilsBmp2OsdBuff(bmp.data(), static_cast<int32_t>(bmp.size()), output.data(),
                                   static_cast<int32_t>(output.size()), &written, levels);
    };
    LibraryResult result;
    {
        std::shared_lock<std::shared_mutex> lock(g_libraryLock);
        result.status = convert();
    }
    if (result.status != 0) {
        std::unique_lock<std::shared_mutex> lock(g_libraryLock);
        result.status = convert();
        if (result.status != 0 && result.status != NUVUTILS_FAILED) {
            result.message = LastErrorText();
        }
    }
    if (result.status == 0) {
        output.resize(static_cast<size_t>(written));
        *osd = std::move(output);
    } else if (result.status == NUVUTILS_FAILED) {
        result.message = "the conversion ran out of working memory";
    }
    return result;
}

void SetConversionProgress(ProgressCallback callback) { SetProgressCallback(callback); }

}  // namespace tool
