// How much memory one still conversion adds to the process's peak, beside
// the caller's image and frame: for a 4000 x 4000 24-bit image with the
// anti-flicker filter on (scaled), without it, and a 720 x 576 one (direct).
// The figure is the growth of VmHWM (/proc/self/status) over one call, after
// the image and the frame have been written once, so that they are already
// counted, and after a first call has brought in the library's code. The peak
// is reset before each case. Only the public exports of the library are used;
// the image comes from the format layer's writer.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "format/picture_writers.h"
#include "format/tga_header.h"
#include "nuvUtils.h"

namespace {

// VmHWM of this process in kB, or -1 where the system does not tell.
long PeakKilobytes() {
    long peak = -1;
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return peak;
    }
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        std::sscanf(line, "VmHWM: %ld", &peak);
    }
    std::fclose(status);
    return peak;
}

// A top-down 24-bit image whose pixels are never all alike.
nuvformat::Bytes Image(int width, int height) {
    return nuvformat::MakeTga(width, height, 24, nuvformat::kTgaTopOriginBit, [](int x, int y) {
        return nuvformat::Bytes{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y)};
    });
}

// Starts the peak afresh from the current resident size (Linux 4.0 on).
void ResetPeak() {
    std::FILE *clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear != nullptr) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
}

bool Measure(const char *name, int width, int height, int antiFlicker) {
    std::vector<unsigned char> image = Image(width, height);
    std::vector<unsigned char> frame(NUVUTILS_STILL_PAL_SIZE, 0);
    ResetPeak();
    const long before = PeakKilobytes();
    const UtilStatus status = nuvUtilsTga2YbrBuff(image.data(), static_cast<int32_t>(image.size()), frame.data(),
                                                  NUVUTILS_STILL_PAL_SIZE, antiFlicker);
    const long after = PeakKilobytes();
    std::printf("%-36s image %8zu kB, frame %4d kB: ", name, image.size() / 1024, NUVUTILS_STILL_PAL_SIZE / 1024);
    if (before < 0) {
        std::printf("not measured here\n");
    } else {
        std::printf("peak grew by %ld kB\n", after - before);
    }
    return status == 0;
}

}  // namespace

int main() {
    Measure("warm-up, 720 x 576 24-bit, filter on", 720, 576, 1);
    bool ran = Measure("4000 x 4000 24-bit, filter on", 4000, 4000, 1);
    ran = Measure("4000 x 4000 24-bit, filter off", 4000, 4000, 0) && ran;
    ran = Measure("720 x 576 24-bit, filter on", 720, 576, 1) && ran;
    return ran ? 0 : 1;
}
