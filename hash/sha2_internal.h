// Inside the sha2 unit: its compression paths beside the portable one.
//
// Not part of the C interface. Besides the portable code the unit has
// compressions for the x86 SHA extensions (SHA-1, SHA-256) and for
// AVX2/BMI2 and AVX-512VL (SHA-384, SHA-512). The unit picks one per call
// through the CPU-feature module (base/cpu.h), so tests that switch a
// feature off run the same vectors on the path below. SHA-512 takes its
// vector paths on any number of blocks, a single one included.
#ifndef ZC_HASH_SHA2_INTERNAL_H
#define ZC_HASH_SHA2_INTERNAL_H

#include <cstddef>
#include <cstdint>

namespace zc::sha2 {

// Compressions of n consecutive blocks into the chaining value H with the
// standard round constants; only to be called when zc::cpu::has() reports
// the instructions they use (SHA, SSSE3, SSE4.1; AVX2, BMI1, BMI2; and
// AVX-512F/VL).
void sha1_compress_shani(std::uint32_t H[5], const std::uint8_t *blocks, std::size_t n) noexcept;
void sha256_compress_shani(std::uint32_t H[8], const std::uint8_t *blocks, std::size_t n) noexcept;
void sha512_compress_avx2(std::uint64_t H[8], const std::uint8_t *blocks, std::size_t n) noexcept;
void sha512_compress_avx512(std::uint64_t H[8], const std::uint8_t *blocks, std::size_t n) noexcept;

}  // namespace zc::sha2

#endif
