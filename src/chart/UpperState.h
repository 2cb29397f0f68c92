#pragma once

// The reduction and the rasteriser are built for baseline x86-64, so their
// vector and floating-point code is legacy SSE. While the upper halves of
// the vector registers hold something (glibc's AVX-512 memcpy and memset,
// Qt's AVX2 drawing and string code leave them so, without the vzeroupper a
// VEX-encoded caller would issue), each legacy SSE instruction on this
// build machine's CPU waits on the whole register it writes, so the
// per-point loops turn into one chain across points. Clearing the upper
// state first removes that chain; it changes no result.

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace capmon::chart {

#if defined(__x86_64__)
namespace detail {
__attribute__((target("avx"))) inline void ZeroUpper() { _mm256_zeroupper(); }
}  // namespace detail
#endif

// Marks the upper halves of the vector registers clean where the CPU has
// them (AVX); nothing elsewhere. Costs a load, a branch and one instruction.
inline void ClearUpperState() {
#if defined(__x86_64__)
  static const bool avx = (__builtin_cpu_init(), __builtin_cpu_supports("avx") != 0);
  if (avx) detail::ZeroUpper();
#endif
}

}  // namespace capmon::chart
