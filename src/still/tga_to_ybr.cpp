#include "frame/error_text.h"
#include "nuvUtils.h"

extern "C" NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsTga2YbrBuff(unsigned char *, int32_t, unsigned char *,
                                                                    int32_t, int32_t) {
    return -1;
}

extern "C" NUVUTILS_API UtilStatus NUVUTILS_CALL nuvUtilsTga2Ybr(const char *tgaFileName, const char *, int32_t,
                                                                int32_t) {
    if (tgaFileName == nullptr || tgaFileName[0] == '\0') {
        nuv::SetLastErrorText("Invalid TGA File Name");
        return -5;
    }
    return -1;
}
