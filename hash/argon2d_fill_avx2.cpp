// AVX2 block filling: four 64-bit words per register. Compiled with AVX2
// enabled; only called after the CPU has been found to support it.
#include <immintrin.h>

#include <cstdint>

#include "hash/argon2d_internal.h"
#include "hash/argon2d_simd.h"

namespace zc::argon2d {
namespace {

struct Avx2Ops {
  using V = __m256i;
  static V add64(V a, V b) noexcept { return _mm256_add_epi64(a, b); }
  static V mul32(V a, V b) noexcept { return _mm256_mul_epu32(a, b); }
  static V xor_(V a, V b) noexcept { return _mm256_xor_si256(a, b); }
  static V rotr32(V x) noexcept { return _mm256_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)); }
  static V rotr24(V x) noexcept {
    const V bytes = _mm256_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10, 3, 4, 5, 6, 7, 0, 1, 2, 11,
                                     12, 13, 14, 15, 8, 9, 10);
    return _mm256_shuffle_epi8(x, bytes);
  }
  static V rotr16(V x) noexcept {
    const V bytes = _mm256_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9, 2, 3, 4, 5, 6, 7, 0, 1, 10,
                                     11, 12, 13, 14, 15, 8, 9);
    return _mm256_shuffle_epi8(x, bytes);
  }
  static V rotr63(V x) noexcept { return _mm256_xor_si256(_mm256_srli_epi64(x, 63), _mm256_add_epi64(x, x)); }
  static V hi_lo(V x, V y) noexcept { return _mm256_alignr_epi8(y, x, 8); }
};

// P on two rows of 16 words at once, each held as a = (v0..v3), b = (v4..v7),
// c = (v8..v11), d = (v12..v15): the columns are lane-wise; for the
// diagonals b, c and d are rotated by one, two and three words and back.
[[gnu::always_inline]] inline void permute_two_rows(__m256i *x, __m256i *y) noexcept {
  blamka_g_v2<Avx2Ops>(x[0], x[1], x[2], x[3], y[0], y[1], y[2], y[3]);
  x[1] = _mm256_permute4x64_epi64(x[1], _MM_SHUFFLE(0, 3, 2, 1));
  y[1] = _mm256_permute4x64_epi64(y[1], _MM_SHUFFLE(0, 3, 2, 1));
  x[2] = _mm256_permute4x64_epi64(x[2], _MM_SHUFFLE(1, 0, 3, 2));
  y[2] = _mm256_permute4x64_epi64(y[2], _MM_SHUFFLE(1, 0, 3, 2));
  x[3] = _mm256_permute4x64_epi64(x[3], _MM_SHUFFLE(2, 1, 0, 3));
  y[3] = _mm256_permute4x64_epi64(y[3], _MM_SHUFFLE(2, 1, 0, 3));
  blamka_g_v2<Avx2Ops>(x[0], x[1], x[2], x[3], y[0], y[1], y[2], y[3]);
  x[1] = _mm256_permute4x64_epi64(x[1], _MM_SHUFFLE(2, 1, 0, 3));
  y[1] = _mm256_permute4x64_epi64(y[1], _MM_SHUFFLE(2, 1, 0, 3));
  x[2] = _mm256_permute4x64_epi64(x[2], _MM_SHUFFLE(1, 0, 3, 2));
  y[2] = _mm256_permute4x64_epi64(y[2], _MM_SHUFFLE(1, 0, 3, 2));
  x[3] = _mm256_permute4x64_epi64(x[3], _MM_SHUFFLE(0, 3, 2, 1));
  y[3] = _mm256_permute4x64_epi64(y[3], _MM_SHUFFLE(0, 3, 2, 1));
}

struct Avx2Kernel {
  // Register k holds words 4k..4k+3: a row is 4 consecutive registers.
  // Register 4r+k holds the word pairs of columns 2k and 2k+1 of row r, one
  // per 128-bit lane, so two columns are permuted at once with the pair
  // layout.
  template <bool WithXor, class FirstWord>
  static void fill(const Block &prev, const Block &ref, Block &next, const FirstWord &first_word) noexcept {
    const auto *p = reinterpret_cast<const __m256i *>(prev.v);
    const auto *f = reinterpret_cast<const __m256i *>(ref.v);
    auto *n = reinterpret_cast<__m256i *>(next.v);
    __m256i q[32];
    __m256i r[32];
    for (int i = 0; i < 32; ++i) {
      q[i] = _mm256_xor_si256(_mm256_load_si256(p + i), _mm256_load_si256(f + i));
      r[i] = WithXor ? _mm256_xor_si256(q[i], _mm256_load_si256(n + i)) : q[i];
    }
    for (int row = 0; row < 8; row += 2) permute_two_rows(q + 4 * row, q + 4 * row + 4);
    for (int k = 0; k < 4; ++k) {
      __m256i *w = q + k;
      blamka_permute_pairs<Avx2Ops>(w[0], w[4], w[8], w[12], w[16], w[20], w[24], w[28]);
      // Word 0 (register 0) is final after the first group of columns.
      if (k == 0) first_word(static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(_mm256_xor_si256(q[0], r[0])))));
    }
    for (int i = 0; i < 32; ++i) _mm256_store_si256(n + i, _mm256_xor_si256(q[i], r[i]));
  }
};

}  // namespace

void fill_memory_avx2(const Instance &instance) noexcept { fill_memory<Avx2Kernel>(instance); }

}  // namespace zc::argon2d
