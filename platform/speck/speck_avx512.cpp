// SPECK on 512-bit vectors: 8 to 32 blocks per set, two to four sets in
// flight. Compiled with AVX-512F and AVX-512BW; speck.cpp calls it only
// when the CPU has both. 32- and 64-bit lanes rotate in one instruction;
// 16-bit lanes rotate by two shifts, and the 24- and 48-bit words, which
// are not whole lanes, are gathered into lanes by 16-bit permutes.
// GCC 12's AVX-512 header fills the unused source of some shuffles with an
// "undefined" vector and then warns about it being uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/speck/speck_lanes.h"

namespace {

struct Ops {
  using V = __m512i;
  static V loadu(const void *p) { return _mm512_loadu_si512(p); }
  static void storeu(void *p, V v) { _mm512_storeu_si512(p, v); }
  static V load(const V *p) { return _mm512_load_si512(p); }
  static void store(V *p, V v) { _mm512_store_si512(p, v); }
  static V xor_(V a, V b) { return _mm512_xor_si512(a, b); }
  static V and_(V a, V b) { return _mm512_and_si512(a, b); }
  // Truth tables over (a, b, c) = (0xF0, 0xCC, 0xAA).
  static V or_and(V a, V b, V m) { return _mm512_ternarylogic_epi64(a, b, m, 0xA8); }
  static V and_xor(V a, V m, V k) { return _mm512_ternarylogic_epi64(a, m, k, 0x6A); }

  template <unsigned L>
  static V set1(std::uint64_t w) {
    if constexpr (L == 16) return _mm512_set1_epi16(static_cast<short>(w));
    else if constexpr (L == 32) return _mm512_set1_epi32(static_cast<int>(w));
    else return _mm512_set1_epi64(static_cast<long long>(w));
  }
  template <unsigned L>
  static V add(V a, V b) {
    if constexpr (L == 16) return _mm512_add_epi16(a, b);
    else if constexpr (L == 32) return _mm512_add_epi32(a, b);
    else return _mm512_add_epi64(a, b);
  }
  template <unsigned L>
  static V sub(V a, V b) {
    if constexpr (L == 16) return _mm512_sub_epi16(a, b);
    else if constexpr (L == 32) return _mm512_sub_epi32(a, b);
    else return _mm512_sub_epi64(a, b);
  }
  template <unsigned L, unsigned C>
  static V shl(V x) {
    if constexpr (L == 16) return _mm512_slli_epi16(x, C);
    else if constexpr (L == 32) return _mm512_slli_epi32(x, C);
    else return _mm512_slli_epi64(x, C);
  }
  template <unsigned L, unsigned C>
  static V shr(V x) {
    if constexpr (L == 16) return _mm512_srli_epi16(x, C);
    else if constexpr (L == 32) return _mm512_srli_epi32(x, C);
    else return _mm512_srli_epi64(x, C);
  }
  template <unsigned L, unsigned C>
  static V rotr(V x) {
    if constexpr (L == 16) return _mm512_or_si512(shr<16, C>(x), shl<16, 16 - C>(x));
    else if constexpr (L == 32) return _mm512_ror_epi32(x, C);
    else return _mm512_ror_epi64(x, C);
  }
  template <unsigned L, unsigned C>
  static V rotl(V x) {
    if constexpr (L == 16) return _mm512_or_si512(shl<16, C>(x), shr<16, 16 - C>(x));
    else if constexpr (L == 32) return _mm512_rol_epi32(x, C);
    else return _mm512_rol_epi64(x, C);
  }
};

// Word indexes for the 16-bit permutes of the 24- and 48-bit layouts. A set
// is 96 bytes, seen as words g = 0..47; the permute reads words 0..31 from
// a load at the set's start and words 16..47 from a load 32 bytes in, so
// word g is source index g below 32 and g + 16 from there on.
constexpr std::uint16_t source(unsigned g) { return static_cast<std::uint16_t>(g < 32 ? g : g + 16); }

struct Indexes {
  alignas(64) std::uint16_t v[32];
};

// 48-bit words: lane i of y takes words 6i, 6i+1, 6i+2 (bytes 12i .. 12i+5),
// lane i of x words 6i+3 .. 6i+5; the fourth word of each lane is zeroed by
// the permute's mask.
constexpr Indexes gather48(unsigned first) {
  Indexes ix{};
  for (unsigned i = 0; i < 8; ++i)
    for (unsigned k = 0; k < 4; ++k) ix.v[4 * i + k] = source(6 * i + first + (k < 3 ? k : 0));
  return ix;
}
// Back: output word 6i+k is word 4i+k of y (k < 3) or word 4i+k-3 of x,
// the second permute source (index + 32). `from` is the first output word;
// words past the set's 48 are never stored.
constexpr Indexes scatter48(unsigned from) {
  Indexes ix{};
  for (unsigned j = 0; j < 32; ++j) {
    const unsigned g = from + j, i = g / 6, k = g % 6;
    if (g < 48) ix.v[j] = static_cast<std::uint16_t>(k < 3 ? 4 * i + k : 32 + 4 * i + (k - 3));
  }
  return ix;
}

// 24-bit words: lane i of y is words 3i, 3i+1 (bytes 6i .. 6i+3, the top
// byte masked off), lane i of x words 3i+1, 3i+2 (bytes 6i+2 .. 6i+5,
// shifted down a byte).
constexpr Indexes gather24(unsigned first) {
  Indexes ix{};
  for (unsigned i = 0; i < 16; ++i) {
    ix.v[2 * i] = source(3 * i + first);
    ix.v[2 * i + 1] = source(3 * i + first + 1);
  }
  return ix;
}
// Back, from u = y | x << 24 (bytes y0 y1 y2 x0) and v = x >> 8 (bytes x1
// x2 0 0): output word 3i is word 2i of u, 3i+1 word 2i+1 of u, 3i+2 word
// 2i of v (index + 32).
constexpr Indexes scatter24(unsigned from) {
  Indexes ix{};
  for (unsigned j = 0; j < 32; ++j) {
    const unsigned g = from + j, i = g / 3, k = g % 3;
    if (g < 48) ix.v[j] = static_cast<std::uint16_t>(k < 2 ? 2 * i + k : 32 + 2 * i);
  }
  return ix;
}

constexpr Indexes kGather48Y = gather48(0), kGather48X = gather48(3), kScatter48Lo = scatter48(0),
                  kScatter48Hi = scatter48(32);
constexpr Indexes kGather24Y = gather24(0), kGather24X = gather24(1), kScatter24Lo = scatter24(0),
                  kScatter24Hi = scatter24(32);

inline __m512i indexes(const Indexes &ix) { return _mm512_load_si512(ix.v); }

template <unsigned N>
struct Layout;

// 16-byte blocks, four per register: y is the low and x the high half of
// each 128-bit lane.
template <>
struct Layout<64> {
  static constexpr std::size_t kBlocks = 8;
  static void load(const std::uint8_t *p, __m512i &x, __m512i &y) {
    const __m512i a = Ops::loadu(p), b = Ops::loadu(p + 64);
    y = _mm512_unpacklo_epi64(a, b);
    x = _mm512_unpackhi_epi64(a, b);
  }
  static void store(std::uint8_t *p, __m512i x, __m512i y) {
    Ops::storeu(p, _mm512_unpacklo_epi64(y, x));
    Ops::storeu(p + 64, _mm512_unpackhi_epi64(y, x));
  }
};

// 8-byte blocks, eight per register: y the even, x the odd 32-bit words.
template <>
struct Layout<32> {
  static constexpr std::size_t kBlocks = 16;
  static void load(const std::uint8_t *p, __m512i &x, __m512i &y) {
    const __m512 a = _mm512_castsi512_ps(Ops::loadu(p)), b = _mm512_castsi512_ps(Ops::loadu(p + 64));
    y = _mm512_castps_si512(_mm512_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    x = _mm512_castps_si512(_mm512_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
  }
  static void store(std::uint8_t *p, __m512i x, __m512i y) {
    Ops::storeu(p, _mm512_unpacklo_epi32(y, x));
    Ops::storeu(p + 64, _mm512_unpackhi_epi32(y, x));
  }
};

// 4-byte blocks, sixteen per register: y the even, x the odd 16-bit words,
// narrowed by an unsigned pack of the 32-bit halves.
template <>
struct Layout<16> {
  static constexpr std::size_t kBlocks = 32;
  static void load(const std::uint8_t *p, __m512i &x, __m512i &y) {
    const __m512i a = Ops::loadu(p), b = Ops::loadu(p + 64), low = _mm512_set1_epi32(0xFFFF);
    y = _mm512_packus_epi32(_mm512_and_si512(a, low), _mm512_and_si512(b, low));
    x = _mm512_packus_epi32(_mm512_srli_epi32(a, 16), _mm512_srli_epi32(b, 16));
  }
  static void store(std::uint8_t *p, __m512i x, __m512i y) {
    Ops::storeu(p, _mm512_unpacklo_epi16(y, x));
    Ops::storeu(p + 64, _mm512_unpackhi_epi16(y, x));
  }
};

// 12-byte blocks, eight per set of 96 bytes, one per 64-bit lane.
template <>
struct Layout<48> {
  static constexpr std::size_t kBlocks = 8;
  static void load(const std::uint8_t *p, __m512i &x, __m512i &y) {
    const __m512i a = Ops::loadu(p), b = Ops::loadu(p + 32);
    constexpr __mmask32 three_of_four = 0x77777777;
    y = _mm512_maskz_permutex2var_epi16(three_of_four, a, indexes(kGather48Y), b);
    x = _mm512_maskz_permutex2var_epi16(three_of_four, a, indexes(kGather48X), b);
  }
  static void store(std::uint8_t *p, __m512i x, __m512i y) {
    Ops::storeu(p, _mm512_permutex2var_epi16(y, indexes(kScatter48Lo), x));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + 64),
                        _mm512_castsi512_si256(_mm512_permutex2var_epi16(y, indexes(kScatter48Hi), x)));
  }
};

// 6-byte blocks, sixteen per set of 96 bytes, one per 32-bit lane.
template <>
struct Layout<24> {
  static constexpr std::size_t kBlocks = 16;
  static void load(const std::uint8_t *p, __m512i &x, __m512i &y) {
    const __m512i a = Ops::loadu(p), b = Ops::loadu(p + 32);
    y = _mm512_and_si512(_mm512_permutex2var_epi16(a, indexes(kGather24Y), b), _mm512_set1_epi32(0xFFFFFF));
    x = _mm512_srli_epi32(_mm512_permutex2var_epi16(a, indexes(kGather24X), b), 8);
  }
  static void store(std::uint8_t *p, __m512i x, __m512i y) {
    const __m512i u = _mm512_or_si512(y, _mm512_slli_epi32(x, 24)), v = _mm512_srli_epi32(x, 8);
    Ops::storeu(p, _mm512_permutex2var_epi16(u, indexes(kScatter24Lo), v));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + 64),
                        _mm512_castsi512_si256(_mm512_permutex2var_epi16(u, indexes(kScatter24Hi), v)));
  }
};

constexpr int kSets = 4;

#include "platform/speck/speck_lanes.inc"

}  // namespace

namespace zc::speck {

void ecb_avx512(unsigned n, bool encrypt, const std::uint64_t *rk, unsigned rounds, const std::uint8_t *in,
                std::uint8_t *out, std::size_t blocks, LaneScratch &scratch) noexcept {
  if (encrypt) crypt_word_size<true>(n, rk, rounds, in, out, blocks, scratch);
  else crypt_word_size<false>(n, rk, rounds, in, out, blocks, scratch);
}

}  // namespace zc::speck
