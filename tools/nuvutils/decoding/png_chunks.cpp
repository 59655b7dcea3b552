#include "decoding/png_chunks.h"

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tool {

namespace {

constexpr size_t kSignatureLength = 8;
// A chunk's length field, its type and its checksum.
constexpr int64_t kChunkOverhead = 12;
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;

// gAMA values that stand for sRGB's curve (1/2.2 is 45455), and cHRM's
// values for sRGB's white point and primaries, as libpng tells them apart.
constexpr uint32_t kSrgbGammaLow = 45000;
constexpr uint32_t kSrgbGammaHigh = 46000;
constexpr uint32_t kSrgbChromaticities[8] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
constexpr uint32_t kChromaticityTolerance = 1000;
// sRGB's curve, as Little CMS's parametric type 4.
constexpr cmsFloat64Number kSrgbCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};

uint32_t Big(const uint8_t *at) {
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}

// Calls visit(type, body, length) for each chunk whose length field lies in
// bytes, until visit returns false; the body is null when not all of it does.
template <typename Visit>
void ForEachChunk(const std::vector<uint8_t> &bytes, Visit visit) {
    int64_t at = kSignatureLength;
    while (at + 8 <= static_cast<int64_t>(bytes.size())) {
        const uint8_t *chunk = bytes.data() + at;
        uint32_t length = Big(chunk);
        std::string type(reinterpret_cast<const char *>(chunk + 4), 4);
        bool whole = at + kChunkOverhead + length <= static_cast<int64_t>(bytes.size());
        if (!visit(type, whole ? chunk + 8 : nullptr, length, at)) {
            return;
        }
        at += kChunkOverhead + length;
    }
}

struct ProfileCloser {
    void operator()(void *profile) const { cmsCloseProfile(profile); }
};
struct CurveFreer {
    void operator()(cmsToneCurve *curve) const { cmsFreeToneCurve(curve); }
};

std::vector<uint8_t> SaveProfile(cmsHPROFILE raw) {
    std::unique_ptr<void, ProfileCloser> profile(raw);
    cmsUInt32Number length = 0;
    if (!profile || !cmsSaveProfileToMem(profile.get(), nullptr, &length) || length == 0) {
        return {};
    }
    std::vector<uint8_t> saved(length);
    if (!cmsSaveProfileToMem(profile.get(), saved.data(), &length)) {
        return {};
    }
    return saved;
}

}  // namespace

std::string PngChunkRefusal(const std::vector<uint8_t> &bytes, int64_t fileLength) {
    std::string refusal;
    ForEachChunk(bytes, [&](const std::string &type, const uint8_t *, uint32_t length, int64_t at) {
        if (length > kMaxChunkLength || at + kChunkOverhead + length > fileLength) {
            bool printable = std::all_of(type.begin(), type.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
            refusal = "the PNG declares a chunk" + (printable ? " " + type : std::string()) + " of " +
                      std::to_string(length) + " bytes, past the end of the file";
            return false;
        }
        return type != "IEND";
    });
    return refusal;
}

bool PngDeclaredSize(const std::vector<uint8_t> &bytes, int64_t *width, int64_t *height) {
    bool found = false;
    // The first chunk must be IHDR, of 13 bytes; width and height lead it.
    ForEachChunk(bytes, [&](const std::string &type, const uint8_t *body, uint32_t length, int64_t) {
        found = type == "IHDR" && body != nullptr && length == 13;
        if (found) {
            *width = Big(body);
            *height = Big(body + 4);
        }
        return false;
    });
    return found;
}

std::vector<uint8_t> PngGammaProfile(const std::vector<uint8_t> &bytes) {
    uint32_t gamma = 0;
    bool grey = false;
    bool tagged = false;
    bool chromaticities = false;
    uint32_t chrm[8] = {};
    ForEachChunk(bytes, [&](const std::string &type, const uint8_t *body, uint32_t length, int64_t) {
        if (body == nullptr || type == "IDAT" || type == "IEND") {
            return false;
        }
        if (type == "IHDR" && length >= 10) {
            grey = (body[9] & 2) == 0 && body[9] != 3;
        } else if (type == "gAMA" && length == 4) {
            gamma = Big(body);
        } else if (type == "cHRM" && length == 32) {
            for (size_t i = 0; i < 8; ++i) {
                chrm[i] = Big(body + 4 * i);
            }
            // A y of 0 is no colour; such a chunk is ignored.
            chromaticities = chrm[1] != 0 && chrm[3] != 0 && chrm[5] != 0 && chrm[7] != 0;
        } else if (type == "iCCP" || type == "sRGB") {
            tagged = true;
        }
        return true;
    });
    if (tagged || gamma == 0) {
        return {};
    }
    // Viewers take a gamma of about 1/2.2 for sRGB's own curve, which that
    // value stands for, and such a picture with sRGB's primaries for sRGB.
    bool srgbCurve = gamma >= kSrgbGammaLow && gamma <= kSrgbGammaHigh;
    if (srgbCurve && (!chromaticities || std::equal(chrm, chrm + 8, kSrgbChromaticities, [](uint32_t a, uint32_t b) {
            return (a > b ? a - b : b - a) <= kChromaticityTolerance;
        }))) {
        return {};
    }
    // gAMA holds the encoding exponent times 100000; the profile's curve decodes.
    std::unique_ptr<cmsToneCurve, CurveFreer> curve(srgbCurve ? cmsBuildParametricToneCurve(nullptr, 4, kSrgbCurve)
                                                              : cmsBuildGamma(nullptr, 100000.0 / gamma));
    if (!curve) {
        return {};
    }
    auto xy = [](uint32_t x, uint32_t y) { return cmsCIExyY{x / 100000.0, y / 100000.0, 1.0}; };
    cmsCIExyY white = chromaticities ? xy(chrm[0], chrm[1]) : cmsCIExyY{0.3127, 0.3290, 1.0};
    if (grey) {
        return SaveProfile(cmsCreateGrayProfile(&white, curve.get()));
    }
    cmsCIExyYTRIPLE primaries = chromaticities
                                    ? cmsCIExyYTRIPLE{xy(chrm[2], chrm[3]), xy(chrm[4], chrm[5]), xy(chrm[6], chrm[7])}
                                    : cmsCIExyYTRIPLE{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve *curves[3] = {curve.get(), curve.get(), curve.get()};
    return SaveProfile(cmsCreateRGBProfile(&white, &primaries, curves));
}

}  // namespace tool
