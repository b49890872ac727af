// The CPU features the toolkit's fast paths use, detected once.
//
// Every unit with a SIMD or assembly path asks has() at the point where it
// chooses the path (a load and a test, cheap enough per call), so that the
// tests can switch a feature off and run the same vectors on the path
// below it. Nothing outside the tests switches features.
#ifndef ZC_BASE_CPU_H
#define ZC_BASE_CPU_H

#include <cstdint>

namespace zc::cpu {

enum class Feature : unsigned {
  ssse3,
  sse41,
  avx2,
  bmi1,
  bmi2,
  adx,      // ADCX/ADOX
  sha,      // SHA-1/SHA-256 extensions
  aesni,
  pclmul,
  avx512f,
  avx512bw,
  avx512vl,
  avx512dq,
  avx512ifma,
  count
};

inline constexpr unsigned kFeatureCount = static_cast<unsigned>(Feature::count);

// Bit i set when feature i is usable: detected on this CPU (with the
// operating system saving the registers it needs) and not switched off.
std::uint32_t usable_mask() noexcept;

// True when the feature is usable.
inline bool has(Feature f) noexcept { return (usable_mask() >> static_cast<unsigned>(f)) & 1u; }

// True when every listed feature is usable.
template <class... F>
inline bool has_all(F... f) noexcept {
  const std::uint32_t want = ((1u << static_cast<unsigned>(f)) | ... | 0u);
  return (usable_mask() & want) == want;
}

// Bit i set when this CPU has feature i, whatever the switches say.
std::uint32_t detected_mask() noexcept;

// The name of a feature ("avx2"), for test and benchmark labels.
const char *name(Feature f) noexcept;

// For tests: the features in `mask` are treated as absent until the next
// call; 0 restores every detected feature. Returns the previous mask.
std::uint32_t set_disabled_mask(std::uint32_t mask) noexcept;

}  // namespace zc::cpu

#endif
