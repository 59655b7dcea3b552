// The bitmap that the OSD conversion gets for an input file: the file itself,
// or a picture of at most 16 colours made from any picture the tool reads.
#ifndef NUVUTILS_TOOL_OSD_SOURCE_H
#define NUVUTILS_TOOL_OSD_SOURCE_H

#include <cstdint>
#include <string>
#include <vector>

#include "decoding/picture_decoder.h"
#include "geometry/display_aspect.h"
#include "geometry/shown_picture.h"
#include "geometry/still_geometry.h"
#include "nuvUtils.h"
#include "pixels/pixels.h"

namespace tool {

struct OsdOptions {
    bool quantize = false;
    bool pad = false;  // pad to a multiple of 16 wide and an even height
    // How a picture larger than an overlay can be is fitted inside the frame.
    int32_t frameSize = NUVUTILS_STILL_PAL_SIZE;
    DisplayAspect aspect = DisplayAspect::Standard;
    Fit fit = Fit::Contain;
    Scale scale = Scale::Lanczos;
};

// What the OSD conversion gets for an input file.
struct OsdSource {
    std::vector<uint8_t> bitmap;            // a bitmap the library takes as it is meant
    bool asItIs = false;                    // the input file itself
    std::vector<std::string> whyNotAsItIs;  // for a bitmap that was not
    bool haveLevels = false;                // levels from the picture's alpha, else none
    TransparencyTable levels{};
    std::string origin;  // how the palette came about, for messages
};

// A picture of at most 16 colours; alpha in its palette gives the blend levels.
struct OsdPicture {
    IndexedImage image;
    std::string origin;  // how the palette came about, for messages
};

// A bitmap that the library reads as it is meant, of an overlay's size, goes
// unchanged (unless it must be padded): true with source->bitmap the file;
// false with source->whyNotAsItIs set for any other bitmap.
bool TakeBitmapAsItIs(const PictureFile &file, const OsdOptions &options, OsdSource *source);

// Any other picture is decoded, fitted inside the frame as options say when
// it is larger than an overlay can be, checked for (or padded to) the
// overlay's geometry and reduced to 16 colours when asked to. A bitmap keeps the order of its colour table, a palette
// PNG its palette; other pictures get a palette in the order their colours first appear. False with *error set in plain
// words when that cannot be done.
bool PrepareOsdPicture(const PictureFile &file, const OsdOptions &options, OsdPicture *picture, std::string *error);

// The 4-bit bitmap with a 40-byte header and the blend levels of a picture.
bool OsdSourceFromPicture(const OsdPicture &picture, OsdSource *source, std::string *error);

// TakeBitmapAsItIs, else PrepareOsdPicture and OsdSourceFromPicture, in this process.
bool MakeOsdSource(const PictureFile &file, const OsdOptions &options, OsdSource *source, std::string *error);

// Number of distinct RGBA colours of a picture.
size_t CountColors(const RgbaImage &image);

}  // namespace tool

#endif
