#include "base/cpu.h"

#include <atomic>
#include <cpuid.h>

namespace zc::cpu {
namespace {

constexpr std::uint32_t bit(Feature f) { return 1u << static_cast<unsigned>(f); }

std::uint64_t xgetbv0() noexcept {
  std::uint32_t lo, hi;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (std::uint64_t{hi} << 32) | lo;
}

// Reads CPUID once. AVX and AVX-512 features count only when the operating
// system saves the YMM (and opmask/ZMM) state, as XGETBV reports.
std::uint32_t detect() noexcept {
  unsigned a, b, c, d;
  std::uint32_t m = 0;
  if (__get_cpuid_max(0, nullptr) < 1) return 0;
  __cpuid(1, a, b, c, d);
  const bool osxsave = c & (1u << 27);
  const bool avx = c & (1u << 28);
  if (c & (1u << 9)) m |= bit(Feature::ssse3);
  if (c & (1u << 19)) m |= bit(Feature::sse41);
  if (c & (1u << 25)) m |= bit(Feature::aesni);
  if (c & (1u << 1)) m |= bit(Feature::pclmul);
  const std::uint64_t xcr0 = osxsave ? xgetbv0() : 0;
  const bool ymm = avx && (xcr0 & 0x6) == 0x6;
  const bool zmm = ymm && (xcr0 & 0xE0) == 0xE0;
  if (__get_cpuid_max(0, nullptr) >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    if (b & (1u << 3)) m |= bit(Feature::bmi1);
    if (b & (1u << 8)) m |= bit(Feature::bmi2);
    if (b & (1u << 19)) m |= bit(Feature::adx);
    if (b & (1u << 29)) m |= bit(Feature::sha);
    if (ymm && (b & (1u << 5))) m |= bit(Feature::avx2);
    if (zmm) {
      if (b & (1u << 16)) m |= bit(Feature::avx512f);
      if (b & (1u << 17)) m |= bit(Feature::avx512dq);
      if (b & (1u << 21)) m |= bit(Feature::avx512ifma);
      if (b & (1u << 30)) m |= bit(Feature::avx512bw);
      if (b & (1u << 31)) m |= bit(Feature::avx512vl);
    }
  }
  return m;
}

// The usable features with kValid set once filled in. Zero-initialised
// before any code runs, so units that ask from their own static
// constructors never see a half-made value: they fill it in themselves.
constexpr std::uint32_t kValid = 1u << 31;
std::atomic<std::uint32_t> g_usable{0};
std::uint32_t g_disabled = 0;

}  // namespace

std::uint32_t usable_mask() noexcept {
  std::uint32_t m = g_usable.load(std::memory_order_relaxed);
  if ((m & kValid) == 0) {
    m = detected_mask() | kValid;
    g_usable.store(m, std::memory_order_relaxed);
  }
  return m & ~kValid;
}

std::uint32_t detected_mask() noexcept {
  static const std::uint32_t detected = detect();
  return detected;
}

const char *name(Feature f) noexcept {
  static constexpr const char *kNames[] = {"ssse3",   "sse4.1",   "avx2",     "bmi1",     "bmi2",
                                           "adx",     "sha",      "aes",      "pclmul",   "avx512f",
                                           "avx512bw", "avx512vl", "avx512dq", "avx512ifma"};
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == kFeatureCount);
  const unsigned i = static_cast<unsigned>(f);
  return i < kFeatureCount ? kNames[i] : "?";
}

std::uint32_t set_disabled_mask(std::uint32_t mask) noexcept {
  const std::uint32_t previous = g_disabled;
  g_disabled = mask;
  g_usable.store((detected_mask() & ~mask) | kValid, std::memory_order_relaxed);
  return previous;
}

}  // namespace zc::cpu
