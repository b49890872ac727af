// SSE2 block filling: two 64-bit words per register. SSE2 is part of every
// x86-64 CPU, so this path needs no CPU check.
#include <emmintrin.h>

#include <cstdint>

#include "hash/argon2d_internal.h"
#include "hash/argon2d_simd.h"

namespace zc::argon2d {
namespace {

struct Sse2Ops {
  using V = __m128i;
  static V add64(V a, V b) noexcept { return _mm_add_epi64(a, b); }
  static V mul32(V a, V b) noexcept { return _mm_mul_epu32(a, b); }
  static V xor_(V a, V b) noexcept { return _mm_xor_si128(a, b); }
  static V rotr32(V x) noexcept { return _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)); }
  static V rotr24(V x) noexcept { return _mm_or_si128(_mm_srli_epi64(x, 24), _mm_slli_epi64(x, 40)); }
  static V rotr16(V x) noexcept {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(0, 3, 2, 1)), _MM_SHUFFLE(0, 3, 2, 1));
  }
  static V rotr63(V x) noexcept { return _mm_xor_si128(_mm_srli_epi64(x, 63), _mm_add_epi64(x, x)); }
  static V hi_lo(V x, V y) noexcept {
    return _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(x), _mm_castsi128_pd(y), 1));
  }
};

struct Sse2Kernel {
  // Register k holds words 2k and 2k+1: a row is 8 consecutive registers,
  // a column of word pairs every 8th register.
  // Word 0 is final only at the end here: no early reference load.
  template <bool WithXor, class FirstWord>
  static void fill(const Block &prev, const Block &ref, Block &next, const FirstWord &) noexcept {
    const auto *p = reinterpret_cast<const __m128i *>(prev.v);
    const auto *f = reinterpret_cast<const __m128i *>(ref.v);
    auto *n = reinterpret_cast<__m128i *>(next.v);
    __m128i q[64];
    __m128i r[64];
    for (int i = 0; i < 64; ++i) {
      q[i] = _mm_xor_si128(_mm_load_si128(p + i), _mm_load_si128(f + i));
      r[i] = WithXor ? _mm_xor_si128(q[i], _mm_load_si128(n + i)) : q[i];
    }
    for (int row = 0; row < 8; ++row) {
      __m128i *w = q + 8 * row;
      blamka_permute_pairs<Sse2Ops>(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    }
    for (int col = 0; col < 8; ++col) {
      __m128i *w = q + col;
      blamka_permute_pairs<Sse2Ops>(w[0], w[8], w[16], w[24], w[32], w[40], w[48], w[56]);
    }
    for (int i = 0; i < 64; ++i) _mm_store_si128(n + i, _mm_xor_si128(q[i], r[i]));
  }
};

}  // namespace

void fill_memory_sse2(const Instance &instance) noexcept { fill_memory<Sse2Kernel>(instance); }

}  // namespace zc::argon2d
