// SHA-512 compression of one block with its message schedule on AVX2 or
// AVX-512VL and the rounds on BMI2: what single blocks take (HMAC's keyed
// pads and its outer hash, PBKDF2's iterations, messages of up to 111
// bytes, the last block of most others) where the CPU has the
// instructions. The two-block path of sha512_simd.cpp schedules blocks in
// pairs, which a lone block cannot fill.
//
// Only the functions here carry the AVX2/AVX-512 targets; the unit calls
// them only after the CPU-feature module has confirmed the instructions.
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
#include "hash/sha512_simd_oneblock.inc"
#undef ZC_SIMD
#undef ZC_SIMD_AVX512
}  // namespace
}  // namespace avx2

namespace avx512 {
namespace {
#define ZC_SIMD __attribute__((target("avx2,bmi,bmi2,avx512f,avx512vl")))
#define ZC_SIMD_AVX512 1
#include "hash/sha512_simd_oneblock.inc"
#undef ZC_SIMD
#undef ZC_SIMD_AVX512
}  // namespace
}  // namespace avx512

void sha512_compress_one_avx2(std::uint64_t H[8], const std::uint8_t block[128]) noexcept {
  avx2::compress_one(H, block);
}

void sha512_compress_one_avx512(std::uint64_t H[8], const std::uint8_t block[128]) noexcept {
  avx512::compress_one(H, block);
}

}  // namespace zc::sha2
