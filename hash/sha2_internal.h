// Inside the sha2 unit: the compression paths and the switch between them.
//
// Not part of the C interface. Besides the portable code the unit has
// compressions for the x86 SHA extensions (SHA-1, SHA-256) and for
// AVX2/BMI2 and AVX-512VL (SHA-384, SHA-512). Each is used when CPUID says
// the CPU has it, decided once; tests lower the ceiling so that every path
// meets the same vectors.
#ifndef ZC_HASH_SHA2_INTERNAL_H
#define ZC_HASH_SHA2_INTERNAL_H

#include <cstddef>
#include <cstdint>

namespace zc::sha2 {

// Ceilings on the instruction sets the unit may use. `avx2` allows the SHA
// extensions and AVX2/BMI2, `avx512` also AVX-512VL (the default: whatever
// the CPU offers).
enum class Level { portable, avx2, avx512 };

// Meant for tests: no function of the unit uses instructions above `level`
// until it is raised again. Not for use while other threads hash.
void limit_level(Level level) noexcept;

// What runs now, under the current ceiling and on this CPU; SHA-512 takes
// its level on any number of blocks, a single one included.
bool sha1_sha256_use_sha_extensions() noexcept;
Level sha512_level() noexcept;

// CPUID checks (the OS must also save the registers for the AVX ones).
bool cpu_has_sha_extensions() noexcept;  // SHA, SSSE3, SSE4.1
bool cpu_has_avx2_bmi2() noexcept;       // AVX2, BMI1, BMI2
bool cpu_has_avx512vl() noexcept;        // the above and AVX-512F/VL

// SHA256_BlockHash and SHA512_BlockHash (the SHA-384 one too) over n
// consecutive blocks in one call, for callers that pad messages themselves:
// long runs then reach the fast paths whole instead of a block at a time.
void sha256_block_run(const std::uint8_t *blocks, std::size_t n, const std::uint32_t K[64],
                      std::uint32_t H[8]) noexcept;
void sha512_block_run(const std::uint8_t *blocks, std::size_t n, const std::uint64_t K[80],
                      std::uint64_t H[8]) noexcept;

// Compressions of n consecutive blocks into the chaining value H with the
// standard round constants; only to be called when the matching CPUID check
// is true.
void sha1_compress_shani(std::uint32_t H[5], const std::uint8_t *blocks, std::size_t n) noexcept;
void sha256_compress_shani(std::uint32_t H[8], const std::uint8_t *blocks, std::size_t n) noexcept;
void sha512_compress_avx2(std::uint64_t H[8], const std::uint8_t *blocks, std::size_t n) noexcept;
void sha512_compress_avx512(std::uint64_t H[8], const std::uint8_t *blocks, std::size_t n) noexcept;

}  // namespace zc::sha2

#endif
