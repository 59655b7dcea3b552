// A picture prepared for the OSD conversion in a decoding worker: the tool
// sends the file's bytes and the options, the worker decodes them and sends
// back the picture of at most 16 colours, its alpha the blend levels.
#ifndef NUVUTILS_TOOL_OSD_APART_H
#define NUVUTILS_TOOL_OSD_APART_H

#include <cstdint>
#include <string>
#include <vector>

#include "isolation/decode_worker.h"
#include "osd/osd_source.h"

namespace tool {

// PrepareOsdPicture of the bytes of the file at path, in the worker.
bool PrepareOsdPictureApart(DecodeWorker *worker, const std::string &path, const std::vector<uint8_t> &bytes,
                            const OsdOptions &options, OsdPicture *picture, std::string *error);

// The worker's side.
bool ServeOsdRequest(int socket, MessageBody *request);

}  // namespace tool

#endif
