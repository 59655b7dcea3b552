// Sizes and offsets derived from file headers are computed here, in 64 bits,
// refusing any result above a limit before it is formed, so that no forged
// header makes a size wrap around.
#ifndef NUVUTILS_FORMAT_CHECKED_SIZE_H
#define NUVUTILS_FORMAT_CHECKED_SIZE_H

#include <cstdint>

namespace nuvformat {

// a * b into *result when both are non-negative and the product is at most
// limit; false otherwise, *result untouched.
constexpr bool CheckedMultiply(int64_t a, int64_t b, int64_t limit, int64_t *result) {
    if (a < 0 || b < 0 || limit < 0) {
        return false;
    }
    if (a != 0 && b > limit / a) {
        return false;
    }
    *result = a * b;
    return true;
}

// a + b into *result when both are non-negative and the sum is at most limit.
constexpr bool CheckedAdd(int64_t a, int64_t b, int64_t limit, int64_t *result) {
    if (a < 0 || b < 0 || limit < 0 || a > limit || b > limit - a) {
        return false;
    }
    *result = a + b;
    return true;
}

}  // namespace nuvformat

#endif
