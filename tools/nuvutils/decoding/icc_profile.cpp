/*
 * Reads ICC profiles through Little CMS and fetches the built-in CMYK profile through libvips.
 * Each function that opens a profile closes its handle before returning, and a profile that cannot
 * be opened yields a default instead of an error.
 */
#include "decoding/icc_profile.h"

#include <lcms2.h>

#include <utility>

namespace tool {

std::string IccProfileDescription(const std::vector<uint8_t> &profile) {
    cmsHPROFILE handle = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    if (handle == nullptr) {
        return "";
    }
    char text[256] = {};
    // Asks for the English text; a returned length of 0 means there is no description.
    cmsUInt32Number length = cmsGetProfileInfoASCII(handle, cmsInfoDescription, "en", "US", text, sizeof text);
    cmsCloseProfile(handle);
    return length > 0 ? std::string(text) : std::string();
}

std::string FallbackCmykProfileName() {
    VipsBlob *blob = nullptr;
    if (vips_profile_load("cmyk", &blob, nullptr) != 0 || blob == nullptr) {
        // Empties libvips' error buffer, so that this tolerated failure does not turn up in a
        // later error message.
        vips_error_clear();
        return "libvips' built-in CMYK profile";
    }
    size_t length = 0;
    const auto *data = static_cast<const uint8_t *>(vips_blob_get(blob, &length));
    // The name is a copy of its own, so the blob can be released right after.
    const std::string name = IccProfileDescription(std::vector<uint8_t>(data, data + length));
    vips_area_unref(VIPS_AREA(blob));
    return "libvips' built-in CMYK profile" + (name.empty() ? std::string() : " \"" + name + "\"");
}

VipsIntent SupportedInputIntent(const void *profile, size_t length) {
    cmsHPROFILE handle = cmsOpenProfileFromMem(profile, static_cast<cmsUInt32Number>(length));
    if (handle == nullptr) {
        return VIPS_INTENT_PERCEPTUAL;
    }
    // Listed in order of preference, because the loop below stops at the first intent the profile
    // supports as an input. A profile with saturation and absolute colorimetric alone gives
    // saturation.
    static const std::pair<cmsUInt32Number, VipsIntent> kIntents[] = {{INTENT_PERCEPTUAL, VIPS_INTENT_PERCEPTUAL},
                                                                      {INTENT_RELATIVE_COLORIMETRIC,
                                                                       VIPS_INTENT_RELATIVE},
                                                                      {INTENT_SATURATION, VIPS_INTENT_SATURATION},
                                                                      {INTENT_ABSOLUTE_COLORIMETRIC,
                                                                       VIPS_INTENT_ABSOLUTE}};
    // Stays perceptual when the profile reports none of the four.
    VipsIntent chosen = VIPS_INTENT_PERCEPTUAL;
    for (const auto &[lcms, vips] : kIntents) {
        if (cmsIsIntentSupported(handle, lcms, LCMS_USED_AS_INPUT)) {
            chosen = vips;
            break;
        }
    }
    cmsCloseProfile(handle);
    return chosen;
}

}  // namespace tool
