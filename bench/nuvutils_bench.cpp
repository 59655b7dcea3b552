// Times the still and OSD conversions through the public exports beside the
// public libraries a host would otherwise use for the same frames, and beside
// the floor: reading the input once and writing the output once.
//
// Every contender runs once first and is checked: ours against the scalar
// reference kernels, byte for byte; the peers, whose formats differ, only for
// having run. Then rounds interleave all contenders of all scenarios, and each
// contender's median per-call time is printed with the ratios of ours to the
// best peer route and to the floor. Absolute times move between runs on a
// shared machine; ratios within one run hold.
//
//   nuvutils_bench [--quick] [--rounds N] [--iterations N] [--only TEXT]
//                  [--contender TEXT] [--no-check] [--memory N]
//
// --quick runs one short round (a smoke test; it judges no time). --only and
// --contender pick scenarios and contenders whose names contain TEXT (the
// kernel table, kernel_timing.h, runs when neither is given, or --only
// kernels);
// --iterations fixes the calls per timing batch, for instruction counts under
// a profiler. --memory runs N conversions of each scenario instead of
// the timing, and prints the process's peak and resident memory and the
// library's live allocations before and after them: none may grow.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "memory/allocation.h"
#include "kernel_timing.h"
#include "memory_floor.h"
#include "cpu/cpu_features.h"
#include "nuvUtils.h"
#include "format/osd_buffer.h"
#include "format/picture_writers.h"
#include "format/still_frame.h"
#include "format/tga_header.h"

#if defined(NUVUTILS_BENCH_LIBYUV)
#include <libyuv.h>
#endif
#if defined(NUVUTILS_BENCH_SWSCALE)
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// Level: ours with the kernels of one vector level, forced, for the table of
// what each level brings.
enum class Role { Ours, Level, Peer, Floor };

struct Contender {
    std::string name;
    Role role;
    std::function<bool()> run;  // false when the call failed
};

struct Scenario {
    std::string name;
    std::vector<Contender> contenders;
    std::function<bool()> check;  // ours against the scalar reference
    const char *checkText = "ours equals the scalar reference";
};

// The vector levels this machine runs, lowest first.
std::vector<nuv::SimdLevel> VectorLevels() { return LevelsHere(nuv::SimdLevel::Sse41); }

bool ScalarForced() { return std::getenv("NUVUTILS_FORCE_SCALAR") != nullptr; }

// run under each vector level: contenders named "ours at LEVEL". None where
// the environment forces the scalar kernels, which ours then measures.
void AddLevelContenders(Scenario &scenario, const std::function<bool()> &run) {
    if (ScalarForced()) {
        return;
    }
    for (nuv::SimdLevel level : VectorLevels()) {
        scenario.contenders.push_back({std::string("ours at ") + nuv::SimdLevelName(level), Role::Level, [level, run] {
                                           nuv::ForceSimdLevel(level);
                                           bool ran = run();
                                           nuv::ClearForcedSimdLevel();
                                           return ran;
                                       }});
    }
}

// Storage that outlives the scenarios' closures.
std::vector<std::shared_ptr<Bytes>> keep;

Bytes &Keep(size_t size, uint8_t fill = 0) {
    keep.push_back(std::make_shared<Bytes>(size, fill));
    return *keep.back();
}

Bytes &Keep(Bytes bytes) {
    keep.push_back(std::make_shared<Bytes>(std::move(bytes)));
    return *keep.back();
}

// A picture with smooth areas and edges, as a still usually has.
uint8_t Sample(int x, int y, int channel) {
    uint32_t v = uint32_t(x * (3 + channel) + y * (5 - channel)) ^ uint32_t((x / 37) * (y / 23) * 131);
    return uint8_t(v + ((x * y) >> (channel + 4)));
}

Bytes &MakeTga(int width, int height, int depth, bool topDown) {
    const uint8_t descriptor = uint8_t((topDown ? nuvformat::kTgaTopOriginBit : 0) | (depth == 32 ? 8 : 0));
    return Keep(nuvformat::MakeTga(width, height, depth, descriptor, [=](int x, int stored) {
        const int y = topDown ? stored : height - 1 - stored;
        if (depth == 16) {
            const unsigned value = unsigned(Sample(x, y, 0) >> 3) | unsigned(Sample(x, y, 1) >> 3) << 5 |
                                   unsigned(Sample(x, y, 2) >> 3) << 10;
            return Bytes{uint8_t(value), uint8_t(value >> 8)};
        }
        Bytes pixel(size_t(depth / 8));
        for (size_t c = 0; c < pixel.size(); ++c) {
            pixel[c] = Sample(x, y, int(c));
        }
        return pixel;
    }));
}

// Reads every byte of the input once and writes every byte of the output once.
bool Floor(const Bytes &input, Bytes &output) {
    ReadOnceWriteOnce(input.data(), input.size(), output.data(), output.size());
    return true;
}

// The conversion's result for the current kernel level.
bool ConvertStill(Bytes &image, Bytes &frame) {
    return nuvUtilsTga2YbrBuff(image.data(), int32_t(image.size()), frame.data(), int32_t(frame.size()), 0) == 0;
}

// The chosen kernels and those of every vector level against the reference.
std::function<bool()> CheckAgainstScalar(Bytes &image, size_t frameSize) {
    return [&image, frameSize] {
        Bytes reference(frameSize, 0xA5), fast(frameSize, 0x5A);
        nuv::ForceSimdLevel(nuv::SimdLevel::Scalar);
        bool same = ConvertStill(image, reference);
        nuv::ClearForcedSimdLevel();
        same = same && ConvertStill(image, fast) && fast == reference;
        for (nuv::SimdLevel level : VectorLevels()) {
            Bytes atLevel(frameSize, 0x3C);
            nuv::ForceSimdLevel(level);
            same = same && ConvertStill(image, atLevel) && atLevel == reference;
            nuv::ClearForcedSimdLevel();
        }
        return same;
    };
}

#if defined(NUVUTILS_BENCH_LIBYUV) || defined(NUVUTILS_BENCH_SWSCALE)
struct Planes {
    Bytes *y;
    Bytes *u;
    Bytes *v;
    int width;
    int height;
};

Planes MakePlanes(int width, int height) {
    return Planes{&Keep(size_t(width) * height), &Keep(size_t(width / 2) * (height / 2)),
                  &Keep(size_t(width / 2) * (height / 2)), width, height};
}

constexpr int kHeaderBytes = 18;

// First stored row in picture order, and the step to the next picture row.
struct Rows {
    const uint8_t *top;
    int stride;
};

Rows PictureRows(const Bytes &image, int width, int height, int bytesPerPixel, bool topDown) {
    int rowBytes = width * bytesPerPixel;
    const uint8_t *pixels = image.data() + kHeaderBytes;
    if (topDown) {
        return Rows{pixels, rowBytes};
    }
    return Rows{pixels + size_t(height - 1) * rowBytes, -rowBytes};
}
#endif

#if defined(NUVUTILS_BENCH_LIBYUV)
using LibyuvConvert = int (*)(const uint8_t *, int, uint8_t *, int, uint8_t *, int, uint8_t *, int, int, int);

LibyuvConvert LibyuvFor(int depth) {
    return depth == 16 ? libyuv::ARGB1555ToI420 : depth == 24 ? libyuv::RGB24ToI420 : libyuv::ARGBToI420;
}

const char *LibyuvName(int depth) {
    return depth == 16 ? "libyuv ARGB1555ToI420" : depth == 24 ? "libyuv RGB24ToI420" : "libyuv ARGBToI420";
}
#endif

#if defined(NUVUTILS_BENCH_SWSCALE)
AVPixelFormat SwsFormat(int depth) {
    return depth == 16 ? AV_PIX_FMT_RGB555LE : depth == 24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA;
}

Contender SwscaleContender(const Bytes &image, int width, int height, int depth, bool topDown, int frameHeight) {
    SwsContext *context = sws_getContext(width, height, SwsFormat(depth), 720, frameHeight, AV_PIX_FMT_YUV420P,
                                         SWS_POINT, nullptr, nullptr, nullptr);
    Planes out = MakePlanes(720, frameHeight);
    Rows rows = PictureRows(image, width, height, depth / 8, topDown);
    return Contender{"swscale SWS_POINT", Role::Peer, [context, out, rows, height] {
                         if (context == nullptr) {
                             return false;
                         }
                         const uint8_t *source[1] = {rows.top};
                         const int sourceStride[1] = {rows.stride};
                         uint8_t *destination[3] = {out.y->data(), out.u->data(), out.v->data()};
                         const int destinationStride[3] = {720, 360, 360};
                         return sws_scale(context, source, sourceStride, 0, height, destination, destinationStride) > 0;
                     }};
}
#endif

#if defined(NUVUTILS_BENCH_LIBYUV)
// The frame line that shows each output line, as our row table picks it:
// line y shows source row floor(y * height / frameHeight) when the source
// has at least as many rows.
int KeptRow(int y, int height, int frameHeight) { return int(int64_t(y) * height / frameHeight); }

// Sources taller than the frame: only the rows the frame keeps are converted.
void AddKeptRowRoutes(Scenario &scenario, Rows rows, Planes out, LibyuvConvert convert, int depth, int width,
                      int height) {
    // Each pair of kept rows at full width, then each plane narrowed to 720.
    Planes pair = MakePlanes(width, 2);
    scenario.contenders.push_back(
        {"libyuv kept rows: " + std::string(LibyuvName(depth) + 7) + "+ScalePlane", Role::Peer,
         [rows, out, pair, convert, width, height] {
             int status = 0;
             for (int y = 0; y < out.height; y += 2) {
                 int first = KeptRow(y, height, out.height);
                 int second = KeptRow(y + 1, height, out.height);
                 const uint8_t *top = rows.top + int64_t(first) * rows.stride;
                 int step = (second - first) * rows.stride;
                 status |= convert(top, step, pair.y->data(), width, pair.u->data(), width / 2, pair.v->data(),
                                   width / 2, width, 2);
                 libyuv::ScalePlane(pair.y->data(), width, width, 2, out.y->data() + size_t(y) * 720, 720, 720, 2,
                                    libyuv::kFilterNone);
                 libyuv::ScalePlane(pair.u->data(), width / 2, width / 2, 1, out.u->data() + size_t(y / 2) * 360, 360,
                                    360, 1, libyuv::kFilterNone);
                 libyuv::ScalePlane(pair.v->data(), width / 2, width / 2, 1, out.v->data() + size_t(y / 2) * 360, 360,
                                    360, 1, libyuv::kFilterNone);
             }
             return status == 0;
         }});
    if (depth != 24) {
        return;
    }
    // Each kept row to ARGB, narrowed to 720 pixels on its own, then the
    // pair of narrowed rows converted: 720 pixels per kept row.
    Bytes &sourceArgb = Keep(size_t(width) * 4);
    Bytes &narrowed = Keep(size_t(720) * 2 * 4);
    scenario.contenders.push_back(
        {"libyuv row-wise: RGB24ToARGB+ARGBScale+ARGBToI420", Role::Peer,
         [&sourceArgb, &narrowed, rows, out, width, height] {
             int status = 0;
             for (int y = 0; y < out.height; y += 2) {
                 for (int k = 0; k < 2; ++k) {
                     const uint8_t *row = rows.top + int64_t(KeptRow(y + k, height, out.height)) * rows.stride;
                     status |= libyuv::RGB24ToARGB(row, width * 3, sourceArgb.data(), width * 4, width, 1);
                     status |=
                         libyuv::ARGBScale(sourceArgb.data(), width * 4, width, 1,
                                           narrowed.data() + size_t(k) * 720 * 4, 720 * 4, 720, 1, libyuv::kFilterNone);
                 }
                 status |= libyuv::ARGBToI420(narrowed.data(), 720 * 4, out.y->data() + size_t(y) * 720, 720,
                                              out.u->data() + size_t(y / 2) * 360, 360,
                                              out.v->data() + size_t(y / 2) * 360, 360, 720, 2);
             }
             return status == 0;
         }});
}

// Sources smaller than the frame: converted at their own size, then enlarged.
void AddSourceSizeRoutes(Scenario &scenario, Rows rows, Planes out, LibyuvConvert convert, int depth, int width,
                         int height) {
    Planes small = MakePlanes(width, height);
    scenario.contenders.push_back({"libyuv " + std::string(LibyuvName(depth) + 7) + "+ScalePlane", Role::Peer,
                                   [rows, out, small, convert, width, height] {
                                       int status =
                                           convert(rows.top, rows.stride, small.y->data(), width, small.u->data(),
                                                   width / 2, small.v->data(), width / 2, width, height);
                                       libyuv::ScalePlane(small.y->data(), width, width, height, out.y->data(), 720,
                                                          720, out.height, libyuv::kFilterNone);
                                       libyuv::ScalePlane(small.u->data(), width / 2, width / 2, height / 2,
                                                          out.u->data(), 360, 360, out.height / 2, libyuv::kFilterNone);
                                       libyuv::ScalePlane(small.v->data(), width / 2, width / 2, height / 2,
                                                          out.v->data(), 360, 360, out.height / 2, libyuv::kFilterNone);
                                       return status == 0;
                                   }});
    if (depth != 24 || 2 * width != 720 || 2 * height != out.height) {
        return;
    }
    // Every pixel doubled: the source's full-resolution chroma is the
    // frame's 4:2:0 chroma, so only the luma is enlarged.
    Bytes &argb = Keep(size_t(width) * height * 4);
    Bytes &luma = Keep(size_t(width) * height);
    scenario.contenders.push_back(
        {"libyuv RGB24ToARGB+ARGBToI444+ScalePlane", Role::Peer, [&argb, &luma, rows, out, width, height] {
             int status = libyuv::RGB24ToARGB(rows.top, rows.stride, argb.data(), width * 4, width, height);
             status |= libyuv::ARGBToI444(argb.data(), width * 4, luma.data(), width, out.u->data(), 360, out.v->data(),
                                          360, width, height);
             libyuv::ScalePlane(luma.data(), width, width, height, out.y->data(), 720, 720, out.height,
                                libyuv::kFilterNone);
             return status == 0;
         }});
}
#endif

Scenario StillScenario(const std::string &name, int width, int height, int depth, bool topDown, int frameHeight) {
    Bytes &image = MakeTga(width, height, depth, topDown);
    const size_t frameSize = size_t(720) * frameHeight * 3 / 2;
    Bytes &frame = Keep(frameSize);
    Scenario scenario{name, {}, CheckAgainstScalar(image, frameSize)};
    const std::function<bool()> ours = [&image, &frame] { return ConvertStill(image, frame); };
    scenario.contenders.push_back({"nuvUtilsTga2YbrBuff", Role::Ours, ours});
    AddLevelContenders(scenario, ours);
    Bytes &floorOut = Keep(frameSize);
    scenario.contenders.push_back(
        {"floor (read once, write once)", Role::Floor, [&image, &floorOut] { return Floor(image, floorOut); }});
#if defined(NUVUTILS_BENCH_LIBYUV)
    const int bytesPerPixel = depth / 8;
    Rows rows = PictureRows(image, width, height, bytesPerPixel, topDown);
    Planes out = MakePlanes(720, frameHeight);
    LibyuvConvert convert = LibyuvFor(depth);
    if (width == 720 && height == frameHeight) {
        scenario.contenders.push_back({LibyuvName(depth), Role::Peer, [rows, out, convert] {
                                           return convert(rows.top, rows.stride, out.y->data(), 720, out.u->data(), 360,
                                                          out.v->data(), 360, 720, out.height) == 0;
                                       }});
        // The full-range variant, whose rows are libyuv's cheapest.
        if (depth != 16) {
            LibyuvConvert fullRange = depth == 24 ? libyuv::RGB24ToJ420 : libyuv::ARGBToJ420;
            scenario.contenders.push_back(
                {depth == 24 ? "libyuv RGB24ToJ420" : "libyuv ARGBToJ420", Role::Peer, [rows, out, fullRange] {
                     return fullRange(rows.top, rows.stride, out.y->data(), 720, out.u->data(), 360, out.v->data(), 360,
                                      720, out.height) == 0;
                 }});
        }
    } else {
        // Whole frame: to ARGB, scale without filtering, convert.
        Bytes &argb = Keep(size_t(width) * height * 4);
        Bytes &scaled = Keep(size_t(720) * frameHeight * 4);
        scenario.contenders.push_back(
            {"libyuv ToARGB+ARGBScale+ARGBToI420", Role::Peer, [&argb, &scaled, rows, out, width, height, depth] {
                 int status = depth == 24
                                  ? libyuv::RGB24ToARGB(rows.top, rows.stride, argb.data(), width * 4, width, height)
                              : depth == 16
                                  ? libyuv::ARGB1555ToARGB(rows.top, rows.stride, argb.data(), width * 4, width, height)
                                  : libyuv::ARGBCopy(rows.top, rows.stride, argb.data(), width * 4, width, height);
                 status |= libyuv::ARGBScale(argb.data(), width * 4, width, height, scaled.data(), 720 * 4, 720,
                                             out.height, libyuv::kFilterNone);
                 status |= libyuv::ARGBToI420(scaled.data(), 720 * 4, out.y->data(), 720, out.u->data(), 360,
                                              out.v->data(), 360, 720, out.height);
                 return status == 0;
             }});
        if (height >= frameHeight) {
            AddKeptRowRoutes(scenario, rows, out, convert, depth, width, height);
        } else {
            AddSourceSizeRoutes(scenario, rows, out, convert, depth, width, height);
        }
    }
#endif
#if defined(NUVUTILS_BENCH_SWSCALE)
    scenario.contenders.push_back(SwscaleContender(image, width, height, depth, topDown, frameHeight));
#endif
    return scenario;
}

// A 720 x 576 bitmap of 4 bits per pixel with a 16-grey palette, its indexes
// at blend levels 0 to 4 in turn (three fully transparent), or all shown.
Scenario OsdScenario(bool everyIndexShown) {
    constexpr int kWidth = nuvformat::kFrameWidth, kHeight = nuvformat::kPalFrameHeight;
    constexpr uint32_t kPixelBytes = kWidth / 2 * kHeight;
    std::vector<nuvformat::Rgb> greys;
    for (int i = 0; i < 16; ++i) {
        greys.push_back({uint8_t(i * 17), uint8_t(i * 17), uint8_t(i * 17)});
    }
    Bytes pixels(kPixelBytes);
    for (uint32_t i = 0; i < kPixelBytes; ++i) {
        uint32_t x = i % (kWidth / 2), y = i / (kWidth / 2);
        pixels[i] = uint8_t(((x / 8 + y / 16) & 15) << 4 | ((x / 5 + y / 9) & 15));
    }
    Bytes &bitmap = Keep(nuvformat::MakeBitmap(kWidth, kHeight, 4, nuvformat::ColorTable(greys), pixels, 16));
    static TransparencyTable mixed, shown;
    for (int i = 0; i < 16; ++i) {
        mixed.levels[i] = i % 5;
        shown.levels[i] = i % 4;
    }
    const TransparencyTable *levels = everyIndexShown ? &shown : &mixed;
    constexpr size_t kOsdBytes = size_t(nuvformat::OsdBufferBytes(kWidth, kHeight));
    Bytes &osd = Keep(kOsdBytes + 1);
    auto convertInto = [&bitmap, levels](Bytes &buffer) {
        int32_t length = 0;
        return nuvUtilsBmp2OsdBuff(bitmap.data(), int32_t(bitmap.size()), buffer.data(), int32_t(buffer.size()),
                                   &length, levels) == 0 &&
               size_t(length) == kOsdBytes;
    };
    auto convert = [convertInto, &osd] { return convertInto(osd); };
    // Every level against the scalar reference, in buffers filled beforehand
    // with different values.
    auto check = [convertInto] {
        Bytes reference(kOsdBytes + 1, 0xA5);
        nuv::ForceSimdLevel(nuv::SimdLevel::Scalar);
        bool same = convertInto(reference);
        nuv::ClearForcedSimdLevel();
        for (nuv::SimdLevel level : VectorLevels()) {
            Bytes atLevel(kOsdBytes + 1, 0x3C);
            nuv::ForceSimdLevel(level);
            same = same && convertInto(atLevel) && std::equal(atLevel.begin(), atLevel.end() - 1, reference.begin());
            nuv::ClearForcedSimdLevel();
        }
        return same;
    };
    Bytes &floorOut = Keep(kOsdBytes);
    Scenario scenario{everyIndexShown ? "OSD 720x576 4-bit, every index shown" : "OSD 720x576 4-bit",
                      {},
                      check,
                      "ours equals the scalar reference, of the documented length"};
    scenario.contenders.push_back({"nuvUtilsBmp2OsdBuff", Role::Ours, convert});
    AddLevelContenders(scenario, convert);
    scenario.contenders.push_back(
        {"floor (read once, write once)", Role::Floor, [&bitmap, &floorOut] { return Floor(bitmap, floorOut); }});
    return scenario;
}

struct Options {
    bool quick = false;
    bool check = true;
    int rounds = 150;
    int iterations = 0;   // 0: calibrated
    int memoryCalls = 0;  // --memory: conversions per scenario, no timing
    std::string only;
    std::string contender;
};

bool Contains(const std::string &text, const std::string &part) {
    return part.empty() || text.find(part) != std::string::npos;
}

double Seconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: nuvutils_bench [--quick] [--rounds N] [--iterations N] [--only TEXT] [--contender TEXT] "
                 "[--no-check] [--memory N]\n");
    return 2;
}

// VmHWM and VmRSS of this process in kB, or -1 where the system does not tell.
struct MemoryUse {
    long peak = -1;
    long resident = -1;
};

MemoryUse ReadMemoryUse() {
    MemoryUse use;
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return use;
    }
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        std::sscanf(line, "VmHWM: %ld", &use.peak);
        std::sscanf(line, "VmRSS: %ld", &use.resident);
    }
    std::fclose(status);
    return use;
}

const Contender *Ours(const Scenario &scenario) {
    for (const Contender &contender : scenario.contenders) {
        if (contender.role == Role::Ours) {
            return &contender;
        }
    }
    return nullptr;
}

// calls conversions with ours; false when one fails or anything grows.
bool MeasureMemory(const Scenario &scenario, int calls) {
    const Contender *ours = Ours(scenario);
    if (ours == nullptr) {
        return true;
    }
    const MemoryUse before = ReadMemoryUse();
    const long liveBefore = nuv::LiveAllocationCount();
    bool ran = true;
    for (int call = 0; call < calls && ran; ++call) {
        ran = ours->run();
    }
    const MemoryUse after = ReadMemoryUse();
    const long liveAfter = nuv::LiveAllocationCount();
    const bool bounded =
        ran && after.peak <= before.peak && after.resident <= before.resident && liveAfter == liveBefore;
    const char *verdict = !ran ? "FAILED to run" : before.peak < 0 ? "not measured here" : bounded ? "bounded" : "GREW";
    std::printf(
        "memory %-30s %d calls: peak %ld -> %ld kB, resident %ld -> %ld kB, "
        "live allocations %ld -> %ld: %s\n",
        scenario.name.c_str(), calls, before.peak, after.peak, before.resident, after.resident, liveBefore, liveAfter,
        verdict);
    return ran && (bounded || before.peak < 0);
}

}  // namespace

int main(int argc, char **argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--quick") {
            options.quick = true;
        } else if (arg == "--no-check") {
            options.check = false;
        } else if (arg == "--rounds" && hasValue) {
            options.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--iterations" && hasValue) {
            options.iterations = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--only" && hasValue) {
            options.only = argv[++i];
        } else if (arg == "--memory" && hasValue) {
            options.memoryCalls = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--contender" && hasValue) {
            options.contender = argv[++i];
        } else {
            return Usage();
        }
    }
    if (options.quick) {
        options.rounds = 1;
        options.iterations = 1;
    }

    std::printf("nuvutils_bench: kernels %s%s, floor with %s loads\n", nuv::SimdLevelName(nuv::ActiveSimdLevel()),
                ScalarForced() ? " (NUVUTILS_FORCE_SCALAR set)" : "", FloorLoadWidth());
    for (int at = 1; at < nuv::kSimdLevelCount; ++at) {
        if (!nuv::SimdLevelSupported(nuv::SimdLevel(at))) {
            std::printf("skipped: level %s (not on this machine)\n", nuv::SimdLevelName(nuv::SimdLevel(at)));
        }
    }
#if !defined(NUVUTILS_BENCH_LIBYUV)
    std::printf("skipped: libyuv (not found at build time)\n");
#endif
#if !defined(NUVUTILS_BENCH_SWSCALE)
    std::printf("skipped: swscale (not found at build time)\n");
#endif

    std::vector<Scenario> all;
    all.push_back(StillScenario("720x576 24-bit bottom-up", 720, 576, 24, false, 576));
    all.push_back(StillScenario("720x576 24-bit top-down", 720, 576, 24, true, 576));
    all.push_back(StillScenario("720x576 32-bit bottom-up", 720, 576, 32, false, 576));
    all.push_back(StillScenario("720x576 32-bit top-down", 720, 576, 32, true, 576));
    all.push_back(StillScenario("720x576 16-bit bottom-up", 720, 576, 16, false, 576));
    all.push_back(StillScenario("720x576 16-bit top-down", 720, 576, 16, true, 576));
    all.push_back(StillScenario("720x480 24-bit bottom-up", 720, 480, 24, false, 480));
    all.push_back(StillScenario("1920x1080 24-bit to 720x576", 1920, 1080, 24, false, 576));
    all.push_back(StillScenario("360x288 24-bit to 720x576", 360, 288, 24, false, 576));
    all.push_back(StillScenario("700x500 24-bit to 720x576", 700, 500, 24, false, 576));
    all.push_back(OsdScenario(false));
    all.push_back(OsdScenario(true));

    std::vector<Scenario> scenarios;
    for (Scenario &scenario : all) {
        if (!Contains(scenario.name, options.only)) {
            continue;
        }
        std::vector<Contender> picked;
        for (Contender &contender : scenario.contenders) {
            if (Contains(contender.name, options.contender)) {
                picked.push_back(contender);
            }
        }
        scenario.contenders = picked;
        scenarios.push_back(scenario);
    }

    bool failed = false;
    if (options.check) {
        for (const Scenario &scenario : scenarios) {
            bool same = scenario.check();
            std::printf("check %-30s %s: %s\n", scenario.name.c_str(), scenario.checkText, same ? "yes" : "NO");
            failed = failed || !same;
            for (const Contender &contender : scenario.contenders) {
                if (!contender.run()) {
                    std::printf("check %-30s %s FAILED to run\n", scenario.name.c_str(), contender.name.c_str());
                    failed = true;
                }
            }
        }
        if (failed) {
            std::printf("output check failed; nothing timed\n");
            return 1;
        }
    }

    if (options.memoryCalls > 0) {
        // A hundred calls of each first, and one reading, so that the heap
        // and the reading's own buffers have settled.
        ReadMemoryUse();
        for (const Scenario &scenario : scenarios) {
            for (int call = 0; call < 100 && Ours(scenario) != nullptr; ++call) {
                Ours(scenario)->run();
            }
        }
        bool bounded = true;
        for (const Scenario &scenario : scenarios) {
            bounded = MeasureMemory(scenario, options.memoryCalls) && bounded;
        }
        return bounded ? 0 : 1;
    }

    // Calls per batch: about 2 ms per batch unless fixed.
    std::vector<std::vector<int>> batch(scenarios.size());
    for (size_t s = 0; s < scenarios.size(); ++s) {
        for (const Contender &contender : scenarios[s].contenders) {
            int calls = options.iterations;
            if (calls == 0) {
                // Timed after a first call, so that no contender's batches are
                // sized by a call that brought its input into the caches.
                contender.run();
                double start = Seconds();
                contender.run();
                double once = std::max(Seconds() - start, 1e-7);
                calls = std::clamp(int(0.002 / once), 1, 1000);
            }
            batch[s].push_back(calls);
        }
    }
    std::vector<std::vector<std::vector<double>>> times(scenarios.size());
    for (size_t s = 0; s < scenarios.size(); ++s) {
        times[s].resize(scenarios[s].contenders.size());
    }
    for (int round = 0; round < options.rounds; ++round) {
        for (size_t s = 0; s < scenarios.size(); ++s) {
            // Each batch starts after one untimed call, with the input in the
            // caches as the previous contender's timing would leave it; the
            // order turns from round to round.
            const size_t count = scenarios[s].contenders.size();
            for (size_t k = 0; k < count; ++k) {
                const size_t c = (k + size_t(round)) % count;
                const Contender &contender = scenarios[s].contenders[c];
                contender.run();
                double start = Seconds();
                for (int call = 0; call < batch[s][c]; ++call) {
                    contender.run();
                }
                times[s][c].push_back((Seconds() - start) / batch[s][c]);
            }
        }
    }

    std::printf("\nmedians of %d round%s (microseconds per call)\n", options.rounds, options.rounds == 1 ? "" : "s");
    for (size_t s = 0; s < scenarios.size(); ++s) {
        const Scenario &scenario = scenarios[s];
        std::printf("\n%s\n", scenario.name.c_str());
        double ours = 0, floor = 0, bestPeer = 0, avx2 = 0;
        std::string bestPeerName;
        std::vector<std::pair<std::string, double>> levels;
        for (size_t c = 0; c < scenario.contenders.size(); ++c) {
            double median = Median(times[s][c]) * 1e6;
            const Contender &contender = scenario.contenders[c];
            std::printf("  %-52s %10.1f\n", contender.name.c_str(), median);
            if (contender.role == Role::Ours) {
                ours = median;
            } else if (contender.role == Role::Level) {
                levels.emplace_back(contender.name, median);
                if (contender.name == std::string("ours at ") + nuv::SimdLevelName(nuv::SimdLevel::Avx2)) {
                    avx2 = median;
                }
            } else if (contender.role == Role::Floor) {
                floor = median;
            } else if (contender.name.rfind("libyuv", 0) == 0 && (bestPeer == 0 || median < bestPeer)) {
                bestPeer = median;
                bestPeerName = contender.name;
            }
        }
        if (ours > 0 && bestPeer > 0) {
            std::printf("  ours / best libyuv route (%s): %.2f\n", bestPeerName.c_str(), ours / bestPeer);
        }
        if (ours > 0 && floor > 0) {
            std::printf("  ours / floor: %.2f\n", ours / floor);
        }
        if (avx2 > 0) {
            std::printf("  to avx2:");
            for (const auto &[name, median] : levels) {
                std::printf(" %s %.2f", name.c_str() + 8, median / avx2);
            }
            if (ours > 0) {
                std::printf(", ours (%s) %.2f", nuv::SimdLevelName(nuv::ActiveSimdLevel()), ours / avx2);
            }
            std::printf("\n");
        }
    }
    // The kernels one by one, unless the run picked scenarios or contenders.
    if (options.contender.empty() && (options.only.empty() || Contains("kernels", options.only))) {
        if (!TimeKernels(options.rounds, options.quick ? 1 : 200)) {
            return 1;
        }
    }
    return 0;
}
