// The BlaMka permutation on vectors of 64-bit words, shared by the SSE2 and
// AVX2 filling paths. Ops supplies the vector type V and its operations:
// add64, mul32 (low 32 bits times low 32 bits, 64-bit products), xor_,
// rotr32/24/16/63, and hi_lo(x, y), which yields (x's high word, y's low
// word) in every 128-bit lane.
//
// Internal linkage throughout (see argon2d_internal.h): each path compiles
// its own copy for its instruction set.
#ifndef ZC_HASH_ARGON2D_SIMD_H
#define ZC_HASH_ARGON2D_SIMD_H

namespace zc::argon2d {

// a + b + 2 * lo32(a) * lo32(b), lane-wise.
template <class Ops>
[[gnu::always_inline]] static inline typename Ops::V blamka_add_v(typename Ops::V a, typename Ops::V b) noexcept {
  const typename Ops::V p = Ops::mul32(a, b);
  return Ops::add64(Ops::add64(a, b), Ops::add64(p, p));
}

// Lane-wise BlaMka G on four vectors.
template <class Ops>
[[gnu::always_inline]] static inline void blamka_g_v(typename Ops::V &a, typename Ops::V &b, typename Ops::V &c,
                                                     typename Ops::V &d) noexcept {
  a = blamka_add_v<Ops>(a, b);
  d = Ops::rotr32(Ops::xor_(d, a));
  c = blamka_add_v<Ops>(c, d);
  b = Ops::rotr24(Ops::xor_(b, c));
  a = blamka_add_v<Ops>(a, b);
  d = Ops::rotr16(Ops::xor_(d, a));
  c = blamka_add_v<Ops>(c, d);
  b = Ops::rotr63(Ops::xor_(b, c));
}

// Two independent lane-wise G's, step by step, so that the long dependency
// chain of each (multiply, add, rotate, ...) overlaps with the other's.
template <class Ops>
[[gnu::always_inline]] static inline void blamka_g_v2(typename Ops::V &a, typename Ops::V &b, typename Ops::V &c,
                                                      typename Ops::V &d, typename Ops::V &e, typename Ops::V &f,
                                                      typename Ops::V &g, typename Ops::V &h) noexcept {
  a = blamka_add_v<Ops>(a, b);
  e = blamka_add_v<Ops>(e, f);
  d = Ops::rotr32(Ops::xor_(d, a));
  h = Ops::rotr32(Ops::xor_(h, e));
  c = blamka_add_v<Ops>(c, d);
  g = blamka_add_v<Ops>(g, h);
  b = Ops::rotr24(Ops::xor_(b, c));
  f = Ops::rotr24(Ops::xor_(f, g));
  a = blamka_add_v<Ops>(a, b);
  e = blamka_add_v<Ops>(e, f);
  d = Ops::rotr16(Ops::xor_(d, a));
  h = Ops::rotr16(Ops::xor_(h, e));
  c = blamka_add_v<Ops>(c, d);
  g = blamka_add_v<Ops>(g, h);
  b = Ops::rotr63(Ops::xor_(b, c));
  f = Ops::rotr63(Ops::xor_(f, g));
}

// P on 16 words held as 8 pairs per 128-bit lane: a0 = (v0, v1), a1 = (v2, v3),
// b0 = (v4, v5), b1 = (v6, v7), c0 = (v8, v9), c1 = (v10, v11),
// d0 = (v12, v13), d1 = (v14, v15). The column step is lane-wise as it
// stands; the diagonal step pairs a0 with (v5, v6), (v10, v11), (v15, v12)
// and a1 with (v7, v4), (v8, v9), (v13, v14).
template <class Ops>
[[gnu::always_inline]] static inline void blamka_permute_pairs(typename Ops::V &a0, typename Ops::V &a1,
                                                               typename Ops::V &b0, typename Ops::V &b1,
                                                               typename Ops::V &c0, typename Ops::V &c1,
                                                               typename Ops::V &d0, typename Ops::V &d1) noexcept {
  using V = typename Ops::V;
  blamka_g_v2<Ops>(a0, b0, c0, d0, a1, b1, c1, d1);
  V b0d = Ops::hi_lo(b0, b1), b1d = Ops::hi_lo(b1, b0);
  V d0d = Ops::hi_lo(d1, d0), d1d = Ops::hi_lo(d0, d1);
  blamka_g_v2<Ops>(a0, b0d, c1, d0d, a1, b1d, c0, d1d);
  b0 = Ops::hi_lo(b1d, b0d);
  b1 = Ops::hi_lo(b0d, b1d);
  d0 = Ops::hi_lo(d0d, d1d);
  d1 = Ops::hi_lo(d1d, d0d);
}

}  // namespace zc::argon2d

#endif
