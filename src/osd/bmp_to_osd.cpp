#include "nuvUtils.h"

extern "C" NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsBmp2OsdBuff(const uint8_t *, int32_t, uint8_t *, int32_t,
                                                                    int32_t *, const TransparencyTable *) {
    return -1;
}
