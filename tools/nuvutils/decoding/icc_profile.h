// What the tool reads of an ICC profile: the name it gives itself, for
// describing a picture, and the intents it supports.
#ifndef NUVUTILS_TOOL_ICC_PROFILE_H
#define NUVUTILS_TOOL_ICC_PROFILE_H

#include <cstdint>
#include <string>
#include <vector>

#include <vips/vips.h>

namespace tool {

// The profile's description tag, empty when the profile has none or cannot be read.
std::string IccProfileDescription(const std::vector<uint8_t> &profile);

// The name of the profile that a CMYK picture without one of its own is
// converted with: libvips' built-in CMYK profile, a generic profile of
// printing on coated paper, the best guess for a picture that states none.
std::string FallbackCmykProfileName();

// The rendering intent in which the profile can turn its colours into the
// connection space: perceptual where it can, else the first of relative
// colorimetric, saturation and absolute colorimetric that it holds. A profile
// built for one intent alone would otherwise give wrong colours.
VipsIntent SupportedInputIntent(const void *profile, size_t length);

}  // namespace tool

#endif
