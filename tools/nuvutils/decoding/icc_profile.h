// The name an ICC profile gives itself, for describing a picture.
#ifndef NUVUTILS_TOOL_ICC_PROFILE_H
#define NUVUTILS_TOOL_ICC_PROFILE_H

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

// The profile's description tag, empty when the profile has none or cannot be read.
std::string IccProfileDescription(const std::vector<uint8_t> &profile);

}  // namespace tool

#endif
