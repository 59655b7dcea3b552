// The Targa image that the still conversion gets for an input file. A Targa
// image that the library reads as it is meant (formats/library_rules) goes to
// it unchanged when nothing needs to be done to it: the frame's size, or
// resized by the library's own rule; every other picture is decoded, turned upright,
// converted to sRGB, flattened over the background, resized and placed in
// the frame as the options say, and handed over as a Targa image of the
// frame's size.
#ifndef NUVUTILS_TOOL_STILL_SOURCE_H
#define NUVUTILS_TOOL_STILL_SOURCE_H

#include <cstdint>
#include <string>
#include <vector>

#include "decoding/picture_decoder.h"
#include "geometry/shown_picture.h"
#include "geometry/still_geometry.h"
#include "nuvUtils.h"
#include "pixels/pixels.h"

namespace tool {

struct StillOptions {
    int32_t frameSize = NUVUTILS_STILL_PAL_SIZE;
    DisplayAspect aspect = DisplayAspect::Standard;
    Fit fit = Fit::Contain;
    Scale scale = Scale::Lanczos;
    Rgb background{0, 0, 0};
};

// What is known of a picture before its still source is made, found once:
// whether it goes to the library unchanged, else its plain form for the
// decoder (formats' PlainPicture) and its header (or why the header cannot be
// read).
struct StillPlan {
    bool unchanged = false;
    std::vector<uint8_t> plain;
    bool headerRead = false;
    PictureFacts header;
    std::string headerError;
};

StillPlan PlanStillSource(const PictureFile &file, const StillOptions &options);

// False with *error set, in plain words (formats' DecodeFailureText), when the
// picture cannot be decoded.
bool MakeStillSource(const PictureFile &file, const StillOptions &options, const StillPlan &plan,
                     std::vector<uint8_t> *tga, std::string *error);

// What MakeStillSource may hold at its peak for this picture decoded on
// threads, the file's bytes included; from the header alone.
int64_t EstimateStillMemory(const PictureFile &file, const StillPlan &plan, int threads);

// The threads, up to threads, with which the picture's decoding fits the
// memory limit (--decode-memory), where fewer make it fit.
int StillDecoderThreads(const PictureFile &file, const StillPlan &plan, int threads);

// Why the picture is not decoded at all: its estimate, from its header, is
// above the limits' memory (--decode-memory); empty when it fits.
std::string StillMemoryRefusal(const StillPlan &plan, int64_t estimate, const DecodeLimits &limits);

}  // namespace tool

#endif
