// SHA-512 compression with the message schedule on AVX2 or AVX-512VL and the
// rounds on BMI2.
//
// The rounds are scalar and bound by integer throughput; the message
// schedule is independent work, so it moves to the vector unit, two words
// per step, computed alongside the rounds that come sixteen words before
// the ones that read them. The rounds then read W[t] + K[t] ready-made and
// rotate with BMI2's rorx, which needs no copy of its source. Blocks are
// compressed one at a time, each scheduled on its own: on this design a
// lone block is as fast per block as a long run, and a run is faster than
// scheduling blocks in pairs ahead of their rounds.
//
// Only the functions here carry the AVX2/AVX-512 targets; the unit calls
// them only after CPUID has confirmed the instructions exist.
#include <immintrin.h>

#include <utility>

#include "base/bytes.h"
#include "base/secure.h"
#include "hash/sha2_constants.h"
#include "hash/sha2_internal.h"

namespace zc::sha2 {

namespace avx2 {
namespace {
#define ZC_SIMD __attribute__((target("avx2,bmi,bmi2")))
#define ZC_SIMD_AVX512 0
#include "hash/sha512_simd.inc"
#undef ZC_SIMD
#undef ZC_SIMD_AVX512
}  // namespace
}  // namespace avx2

namespace avx512 {
namespace {
#define ZC_SIMD __attribute__((target("avx2,bmi,bmi2,avx512f,avx512vl")))
#define ZC_SIMD_AVX512 1
#include "hash/sha512_simd.inc"
#undef ZC_SIMD
#undef ZC_SIMD_AVX512
}  // namespace
}  // namespace avx512

void sha512_compress_avx2(std::uint64_t H[8], const std::uint8_t *blocks, std::size_t n) noexcept {
  avx2::compress(H, blocks, n);
}

void sha512_compress_avx512(std::uint64_t H[8], const std::uint8_t *blocks, std::size_t n) noexcept {
  avx512::compress(H, blocks, n);
}

}  // namespace zc::sha2
