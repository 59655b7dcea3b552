/*
 * Moves whole files between disk and byte vectors, turning the library's result codes into false
 * and a message that names the path.
 */
#include "file_io.h"

#include <utility>

#include "nuvUtils.h"

namespace tool {

bool ReadWholeFile(const std::string &path, std::vector<uint8_t> *bytes, std::string *error) {
    int32_t length = nuvUtilsFileLen(path.c_str());
    if (length < 0) {
        *error = "cannot open " + path + " (missing, not a regular file or 2 GiB or more)";
        return false;
    }
    // One spare byte keeps the buffer pointer valid for an empty file.
    std::vector<uint8_t> content(static_cast<size_t>(length) + 1);
    // Read into a local buffer, so *bytes keeps its old content when this fails.
    if (nuvUtilsFileToBuff(path.c_str(), content.data(), length) != 0) {
        *error = "cannot read " + path;
        return false;
    }
    // Drops the spare byte, so the size is the file's length again.
    content.resize(static_cast<size_t>(length));
    *bytes = std::move(content);
    return true;
}

bool WriteWholeFile(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error) {
    // An empty vector's data() may be null; this gives the library a valid pointer with length 0.
    static const uint8_t kNothing = 0;
    const uint8_t *data = bytes.empty() ? &kNothing : bytes.data();
    if (nuvUtilsBuffToFile(path.c_str(), data, static_cast<uint32_t>(bytes.size())) != 0) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace tool
