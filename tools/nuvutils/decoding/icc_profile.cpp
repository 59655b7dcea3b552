#include "decoding/icc_profile.h"

#include <lcms2.h>

namespace tool {

std::string IccProfileDescription(const std::vector<uint8_t> &profile) {
    cmsHPROFILE handle = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    if (handle == nullptr) {
        return "";
    }
    char text[256] = {};
    cmsUInt32Number length = cmsGetProfileInfoASCII(handle, cmsInfoDescription, "en", "US", text, sizeof text);
    cmsCloseProfile(handle);
    return length > 0 ? std::string(text) : std::string();
}

}  // namespace tool
