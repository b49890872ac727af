// Inside the sha2 unit: the compression paths and the switch between them.
//
// Not part of the C interface. The unit compresses with the x86 SHA
// extensions (SHA-1 and SHA-256) when the CPU has them and with portable
// code otherwise; the choice is made once, from CPUID. Tests force the
// portable path so that both paths meet the same vectors.
#ifndef ZC_HASH_SHA2_INTERNAL_H
#define ZC_HASH_SHA2_INTERNAL_H

#include <cstddef>
#include <cstdint>

namespace zc::sha2 {

// True when this CPU offers the SHA extensions together with SSSE3 and
// SSE4.1, which the accelerated SHA-1 and SHA-256 code needs.
bool cpu_has_sha_extensions() noexcept;

// Restricts every function of the unit to the portable code (true) or
// returns to the fastest path the CPU offers (false). Meant for tests.
void force_portable(bool on) noexcept;

// True when SHA-1 and SHA-256 currently run on the SHA extensions.
bool using_sha_extensions() noexcept;

// Accelerated compressions of n consecutive blocks (64 bytes each) into the
// chaining value H, with the standard round constants. Only to be called
// when cpu_has_sha_extensions() is true.
void sha1_compress_shani(std::uint32_t H[5], const std::uint8_t *blocks, std::size_t n) noexcept;
void sha256_compress_shani(std::uint32_t H[8], const std::uint8_t *blocks, std::size_t n) noexcept;

}  // namespace zc::sha2

#endif
