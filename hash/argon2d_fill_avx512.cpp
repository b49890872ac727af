// AVX-512 block filling: eight 64-bit words per register, rotations in one
// instruction. Compiled with AVX-512F and AVX-512BW enabled; only called
// after the CPU (and the OS) have been found to support both.
// GCC 12's AVX-512 header fills the unused source of its shuffles with an
// "undefined" vector and then warns about it being uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <cstdint>

#include "hash/argon2d_internal.h"
#include "hash/argon2d_simd.h"

namespace zc::argon2d {
namespace {

struct Avx512Ops {
  using V = __m512i;
  static V add64(V a, V b) noexcept { return _mm512_add_epi64(a, b); }
  static V mul32(V a, V b) noexcept { return _mm512_mul_epu32(a, b); }
  static V xor_(V a, V b) noexcept { return _mm512_xor_si512(a, b); }
  static V rotr32(V x) noexcept { return _mm512_ror_epi64(x, 32); }
  static V rotr24(V x) noexcept { return _mm512_ror_epi64(x, 24); }
  static V rotr16(V x) noexcept { return _mm512_ror_epi64(x, 16); }
  static V rotr63(V x) noexcept { return _mm512_ror_epi64(x, 63); }
  static V hi_lo(V x, V y) noexcept { return _mm512_alignr_epi8(y, x, 8); }
};

// Rotates the words of each 256-bit half of b, c, d by one, two and three
// (or back): the diagonal step of P for two rows at once.
template <int B, int C, int D>
[[gnu::always_inline]] inline void rotate_halves(__m512i *x) noexcept {
  x[1] = _mm512_permutex_epi64(x[1], B);
  x[2] = _mm512_permutex_epi64(x[2], C);
  x[3] = _mm512_permutex_epi64(x[3], D);
}

// P on rows r and r+1 held as z[0] = (a_r | b_r), z[1] = (c_r | d_r),
// z[2] = (a_r+1 | b_r+1), z[3] = (c_r+1 | d_r+1), where a = words 0..3,
// b = 4..7, c = 8..11, d = 12..15 of a row. Regrouped as (a_r | a_r+1), ...,
// the columns are lane-wise and the diagonals a rotation inside each half.
// Two such row pairs go side by side.
[[gnu::always_inline]] inline void permute_row_pairs(__m512i *z, __m512i *w) noexcept {
  constexpr int kLow = _MM_SHUFFLE(1, 0, 1, 0), kHigh = _MM_SHUFFLE(3, 2, 3, 2);
  __m512i x[4] = {_mm512_shuffle_i64x2(z[0], z[2], kLow), _mm512_shuffle_i64x2(z[0], z[2], kHigh),
                  _mm512_shuffle_i64x2(z[1], z[3], kLow), _mm512_shuffle_i64x2(z[1], z[3], kHigh)};
  __m512i y[4] = {_mm512_shuffle_i64x2(w[0], w[2], kLow), _mm512_shuffle_i64x2(w[0], w[2], kHigh),
                  _mm512_shuffle_i64x2(w[1], w[3], kLow), _mm512_shuffle_i64x2(w[1], w[3], kHigh)};
  blamka_g_v2<Avx512Ops>(x[0], x[1], x[2], x[3], y[0], y[1], y[2], y[3]);
  rotate_halves<_MM_SHUFFLE(0, 3, 2, 1), _MM_SHUFFLE(1, 0, 3, 2), _MM_SHUFFLE(2, 1, 0, 3)>(x);
  rotate_halves<_MM_SHUFFLE(0, 3, 2, 1), _MM_SHUFFLE(1, 0, 3, 2), _MM_SHUFFLE(2, 1, 0, 3)>(y);
  blamka_g_v2<Avx512Ops>(x[0], x[1], x[2], x[3], y[0], y[1], y[2], y[3]);
  rotate_halves<_MM_SHUFFLE(2, 1, 0, 3), _MM_SHUFFLE(1, 0, 3, 2), _MM_SHUFFLE(0, 3, 2, 1)>(x);
  rotate_halves<_MM_SHUFFLE(2, 1, 0, 3), _MM_SHUFFLE(1, 0, 3, 2), _MM_SHUFFLE(0, 3, 2, 1)>(y);
  z[0] = _mm512_shuffle_i64x2(x[0], x[1], kLow);
  z[2] = _mm512_shuffle_i64x2(x[0], x[1], kHigh);
  z[1] = _mm512_shuffle_i64x2(x[2], x[3], kLow);
  z[3] = _mm512_shuffle_i64x2(x[2], x[3], kHigh);
  w[0] = _mm512_shuffle_i64x2(y[0], y[1], kLow);
  w[2] = _mm512_shuffle_i64x2(y[0], y[1], kHigh);
  w[1] = _mm512_shuffle_i64x2(y[2], y[3], kLow);
  w[3] = _mm512_shuffle_i64x2(y[2], y[3], kHigh);
}

struct Avx512Kernel {
  // Register m holds words 8m..8m+7: row r is registers 2r and 2r+1, and
  // register 2r+j holds the word pairs of columns 4j..4j+3 of row r, one
  // per 128-bit lane, so four columns are permuted at once with the pair
  // layout.
  template <bool WithXor, class FirstWord>
  static void fill(const Block &prev, const Block &ref, Block &next, const FirstWord &first_word) noexcept {
    const auto *p = reinterpret_cast<const __m512i *>(prev.v);
    const auto *f = reinterpret_cast<const __m512i *>(ref.v);
    auto *n = reinterpret_cast<__m512i *>(next.v);
    __m512i q[16];
    __m512i r[16];
    for (int i = 0; i < 16; ++i) {
      q[i] = _mm512_xor_si512(_mm512_load_si512(p + i), _mm512_load_si512(f + i));
      r[i] = WithXor ? _mm512_xor_si512(q[i], _mm512_load_si512(n + i)) : q[i];
    }
    permute_row_pairs(q, q + 4);
    permute_row_pairs(q + 8, q + 12);
    for (int j = 0; j < 2; ++j) {
      __m512i *w = q + j;
      blamka_permute_pairs<Avx512Ops>(w[0], w[2], w[4], w[6], w[8], w[10], w[12], w[14]);
      // Word 0 (register 0) is final after the first group of columns.
      if (j == 0) first_word(static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm512_castsi512_si128(_mm512_xor_si512(q[0], r[0])))));
    }
    for (int i = 0; i < 16; ++i) _mm512_store_si512(n + i, _mm512_xor_si512(q[i], r[i]));
  }
};

}  // namespace

void fill_memory_avx512(const Instance &instance) noexcept { fill_memory<Avx512Kernel>(instance); }

}  // namespace zc::argon2d
