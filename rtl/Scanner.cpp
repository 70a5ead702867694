// The scanner's choice of compare.
#include "rtl/Scanner.h"

namespace {
#if R2Q_SCAN_AVX2
// Read before main: the processor's features are known by then.
const bool kAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#else
const bool kAvx2 = false;
#endif
}  // namespace

bool ScanWithAvx2() { return kAvx2; }
