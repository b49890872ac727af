// The two Edwards curves of the edwards units, inside: their fields with a
// dedicated reduction each, their group orders as Montgomery-form fields,
// the curve constants, and the fixed addition chains for inversion, square
// roots and the quadratic character.
//
//   edwards448:    x^2 + y^2 = 1 + d x^2 y^2,  p = 2^448 - 2^224 - 1, d = -39081
//   edwards511187: -x^2 + y^2 = 1 + d x^2 y^2, p = 2^511 - 187,
//                  d = (2 - 530438) / (530438 + 2)
//
// Both have a square a and a non-square d, so the unified addition law used
// in ed_group.h is complete: it adds any two points, equal ones included.
#ifndef ZC_EDWARDS_ED_CURVES_H
#define ZC_EDWARDS_ED_CURVES_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "arith/field.h"

namespace zc::edwards {

using field::Limb;
using field::Wide;

// ---- p448 = 2^448 - 2^224 - 1 -----------------------------------------------

struct P448 {
  static constexpr std::size_t N = 7;
  static constexpr std::array<Limb, 7> p = {~0ull, ~0ull, ~0ull, 0xFFFFFFFEFFFFFFFFull, ~0ull, ~0ull, ~0ull};
  static constexpr bool kMontgomery = false;
  static void reduce(Limb r[7], const Limb t[14]) noexcept;
};

// ---- p511 = 2^511 - 187 ------------------------------------------------------

struct P511 {
  static constexpr std::size_t N = 8;
  static constexpr std::array<Limb, 8> p = {0xFFFFFFFFFFFFFF45ull, ~0ull, ~0ull, ~0ull,
                                            ~0ull,                 ~0ull, ~0ull, 0x7FFFFFFFFFFFFFFFull};
  static constexpr bool kMontgomery = false;
  static void reduce(Limb r[8], const Limb t[16]) noexcept;
};

// ---- The prime group orders, in Montgomery form -----------------------------

// l448 = 2^446 - 13818066809895115352007386748515426880336692474882178609894547503885
struct L448 {
  static constexpr std::size_t N = 7;
  static constexpr std::array<Limb, 7> p = {0x2378c292ab5844f3ull, 0x216cc2728dc58f55ull, 0xc44edb49aed63690ull,
                                            0xffffffff7cca23e9ull, ~0ull, ~0ull, 0x3fffffffffffffffull};
  static constexpr bool kMontgomery = true;
};

// l511187, a 509-bit prime: 2^508 + 0x17B5FEFF...B76BAF1B.
struct L511 {
  static constexpr std::size_t N = 8;
  static constexpr std::array<Limb, 8> p = {0xa54c15bab76baf1bull, 0xac125042a6aa10bfull, 0x7ab2aeebd13779a2ull,
                                            0x17b5feff30c7f567ull, 0, 0, 0, 0x1000000000000000ull};
  static constexpr bool kMontgomery = true;
};

// r := v - p when v >= p, else v, for v < 2p. The difference is formed
// whole and the result chosen by the mask of its borrow, one step after the
// borrow chain (a second subtraction by mask would double the chain on the
// path of every product). limbs::select puts the mask behind the barrier
// before every use, which also keeps the choice in scalar registers (the
// vectorised form reloads the limbs just stored as 16-byte pairs and
// stalls). The mask takes no barrier of its own: one more statement here
// tips gcc's size estimate of a square past its inlining limit in the
// point formulas, which costs the curve over 2^511 - 187 about a tenth.
template <class P>
inline void subtract_p_once(Limb *r, const Limb *v) noexcept {
  Limb d[P::N];
  const Limb below = 0 - limbs::sub_n<P::N>(d, v, P::p.data());
  for (std::size_t i = 0; i < P::N; ++i) r[i] = limbs::select(below, v[i], d[i]);
}

// t < p448^2 < 2^896 (14 limbs). 2^448 = 2^224 + 1 (mod p), so a part h at
// and above bit 448 folds in as h + h*2^224; 2^224 lies 32 bits into limb 3.
// The carries of the secret sums come from add_carry (the carry flag), never
// from a comparison, so no compiler can turn them into a jump.
inline void P448::reduce(Limb r[7], const Limb t[14]) noexcept {
  using limbs::add_carry;
  const Limb *h = t + 7;
  Limb c = 0;
  // s = lo + h + h*2^224 < 2^673, limbs s0..s10.
  Limb s0, s1, s2, s3, s4, s5, s6, s7, s8, s9, s10;
  c = add_carry(t[0], h[0], c, &s0);
  c = add_carry(t[1], h[1], c, &s1);
  c = add_carry(t[2], h[2], c, &s2);
  c = add_carry(t[3], h[3], c, &s3);
  c = add_carry(t[4], h[4], c, &s4);
  c = add_carry(t[5], h[5], c, &s5);
  c = add_carry(t[6], h[6], c, &s6);
  const Limb top = c;
  c = add_carry(s3, h[0] << 32, 0, &s3);
  c = add_carry(s4, (h[1] << 32) | (h[0] >> 32), c, &s4);
  c = add_carry(s5, (h[2] << 32) | (h[1] >> 32), c, &s5);
  c = add_carry(s6, (h[3] << 32) | (h[2] >> 32), c, &s6);
  c = add_carry(top, (h[4] << 32) | (h[3] >> 32), c, &s7);
  c = add_carry(0, (h[5] << 32) | (h[4] >> 32), c, &s8);
  c = add_carry(0, (h[6] << 32) | (h[5] >> 32), c, &s9);
  add_carry(0, h[6] >> 32, c, &s10);
  // Fold g = s7..s10 (< 2^225) the same way: u < 2^450, limbs u0..u7.
  c = add_carry(s0, s7, 0, &s0);
  c = add_carry(s1, s8, c, &s1);
  c = add_carry(s2, s9, c, &s2);
  c = add_carry(s3, s10, c, &s3);
  c = add_carry(s4, 0, c, &s4);
  c = add_carry(s5, 0, c, &s5);
  c = add_carry(s6, 0, c, &s6);
  Limb u7 = c;
  c = add_carry(s3, s7 << 32, 0, &s3);
  c = add_carry(s4, (s8 << 32) | (s7 >> 32), c, &s4);
  c = add_carry(s5, (s9 << 32) | (s8 >> 32), c, &s5);
  c = add_carry(s6, (s10 << 32) | (s9 >> 32), c, &s6);
  add_carry(u7, s10 >> 32, c, &u7);
  // Fold u7 (at most 3) twice: the first may carry once more, leaving a
  // value below 2^227, which the second cannot carry out of.
  for (int round = 0; round < 2; ++round) {
    c = add_carry(s0, u7, 0, &s0);
    c = add_carry(s1, 0, c, &s1);
    c = add_carry(s2, 0, c, &s2);
    c = add_carry(s3, u7 << 32, c, &s3);
    c = add_carry(s4, 0, c, &s4);
    c = add_carry(s5, 0, c, &s5);
    u7 = add_carry(s6, 0, c, &s6);
  }
  const Limb v[7] = {s0, s1, s2, s3, s4, s5, s6};
  subtract_p_once<P448>(r, v);  // v < 2^448 < 2p
}

// t < p511^2 < 2^1022 (16 limbs). 2^512 = 374 and 2^511 = 187 (mod p).
inline void P511::reduce(Limb r[8], const Limb t[16]) noexcept {
  using limbs::add_carry;
  Limb lo[8], hi[8];
  for (std::size_t i = 0; i < 8; ++i) {
    const Wide m = Wide{t[8 + i]} * 374;
    lo[i] = static_cast<Limb>(m);
    hi[i] = static_cast<Limb>(m >> 64);
  }
  Limb x[8];
  Limb c = 0;
  for (std::size_t i = 0; i < 8; ++i) c = add_carry(t[i], lo[i], c, &x[i]);
  // hi[7] < 374: adding the carries cannot wrap.
  Limb top = hi[7] + c;
  c = 0;
  for (std::size_t i = 1; i < 8; ++i) c = add_carry(x[i], hi[i - 1], c, &x[i]);
  top += c;
  // x + top*2^512 < 2^520: fold bit 511 and up, twice.
  for (int round = 0; round < 2; ++round) {
    const Limb fold = ((top << 1) | (x[7] >> 63)) * 187;
    x[7] &= 0x7FFFFFFFFFFFFFFFull;
    c = add_carry(x[0], fold, 0, &x[0]);
    for (std::size_t i = 1; i < 8; ++i) c = add_carry(x[i], 0, c, &x[i]);
    top = 0;
  }
  subtract_p_once<P511>(r, x);  // x < 2^511 < 2p
}

// ---- Curve traits ------------------------------------------------------------

template <class F>
inline typename F::Fe sqr_times(typename F::Fe x, unsigned k) noexcept {
  for (unsigned i = 0; i < k; ++i) x = F::sqr(x);
  return x;
}

struct Ed448 {
  using F = field::Field<P448>;
  using Fe = F::Fe;
  using Sc = field::Field<L448>;
  static constexpr int kA = 1;
  static constexpr std::size_t kScalarBytes = 56;   // bytes of a scalar below l
  static constexpr std::size_t kDigits = 112;       // signed radix-16 digits
  static constexpr std::size_t kCombGroups = 56;    // base-table groups (256^k B)
  static constexpr unsigned kCofactorLog2 = 2;
  static constexpr unsigned kFieldBits = 448;       // the sign of x sits above them
  // p - 39081
  static constexpr Fe d = {0xFFFFFFFFFFFF6756ull, ~0ull, ~0ull, 0xFFFFFFFEFFFFFFFFull, ~0ull, ~0ull, ~0ull};
  static constexpr Fe base_x = {0x2626a82bc70cc05eull, 0x433b80e18b00938eull, 0x12ae1af72ab66511ull,
                                0xea6de324a3d3a464ull, 0x9e146570470f1767ull, 0x221d15a622bf36daull,
                                0x4f1970c66bed0dedull};
  static constexpr Fe base_y = {0x9808795bf230fa14ull, 0xfdbd132c4ed7c8adull, 0x3ad3ff1ce67c39c4ull,
                                0x87789c1e05a0c2d7ull, 0x4bea73736ca39840ull, 0x8876203756c9c762ull,
                                0x693f46716eb6bc24ull};

  // x^((p - 3) / 4) = x^(2^446 - 2^222 - 1).
  static Fe pow_p3d4(const Fe &x) noexcept {
    const Fe t2 = F::mul(F::sqr(x), x);
    const Fe t3 = F::mul(F::sqr(t2), x);
    const Fe t6 = F::mul(sqr_times<F>(t3, 3), t3);
    const Fe t12 = F::mul(sqr_times<F>(t6, 6), t6);
    const Fe t24 = F::mul(sqr_times<F>(t12, 12), t12);
    const Fe t48 = F::mul(sqr_times<F>(t24, 24), t24);
    const Fe t96 = F::mul(sqr_times<F>(t48, 48), t48);
    const Fe t192 = F::mul(sqr_times<F>(t96, 96), t96);
    const Fe t216 = F::mul(sqr_times<F>(t192, 24), t24);
    const Fe t222 = F::mul(sqr_times<F>(t216, 6), t6);
    const Fe t223 = F::mul(F::sqr(t222), x);
    return F::mul(sqr_times<F>(t223, 223), t222);
  }
  // 1/x (0 for 0): x^(p - 2) = (x^((p - 3) / 4))^4 * x.
  static Fe invert(const Fe &x) noexcept { return F::mul(sqr_times<F>(pow_p3d4(x), 2), x); }
  // x^((p - 1) / 2): 1 for a non-zero square, p - 1 for a non-square, 0 for 0.
  static Fe legendre(const Fe &x) noexcept { return F::mul(F::sqr(pow_p3d4(x)), x); }

  // The x with x^2 = u / v, when there is one: x = u^3 v (u^5 v^3)^((p - 3) / 4).
  // Returns false when u / v is not a square (v is never 0 on this curve).
  // Only decoding calls it, on public encodings (keys, signatures, a peer's
  // point), so the verdict may be a bool.
  static bool sqrt_ratio(Fe &x, const Fe &u, const Fe &v) noexcept {
    const Fe u2 = F::sqr(u);
    const Fe u3v = F::mul(F::mul(u2, u), v);
    const Fe u5v3 = F::mul(F::mul(u3v, u2), F::sqr(v));
    x = F::mul(u3v, pow_p3d4(u5v3));
    return F::eq_mask(F::mul(v, F::sqr(x)), u) != 0;
  }
};

struct Ed511187 {
  using F = field::Field<P511>;
  using Fe = F::Fe;
  using Sc = field::Field<L511>;
  static constexpr int kA = -1;
  static constexpr std::size_t kScalarBytes = 64;
  static constexpr std::size_t kDigits = 128;
  static constexpr std::size_t kCombGroups = 64;
  static constexpr unsigned kCofactorLog2 = 3;
  static constexpr unsigned kFieldBits = 511;
  static constexpr Fe d = {0x3109b1e0ac1b022dull, 0x5aa8ab5554aca563ull, 0x631362c4504acf47ull,
                           0xc977cf1ae04452c3ull, 0x7ccf15ef1cbab32bull, 0x33d6494dcd4a53baull,
                           0x6792dfcdb70d218eull, 0x7761252f4ce9f536ull};
  static constexpr Fe d2 = {0x621363c158360515ull, 0xb55156aaa9594ac6ull, 0xc626c588a0959e8eull,
                            0x92ef9e35c088a586ull, 0xf99e2bde39756657ull, 0x67ac929b9a94a774ull,
                            0xcf25bf9b6e1a431cull, 0x6ec24a5e99d3ea6cull};
  static constexpr Fe base_x = {0xc182f1a77ed64e11ull, 0x936e948be3259c6eull, 0x5cb9722d96699e5eull,
                                0x48a3cb72cafa664bull, 0x1be76b1d3cde6238ull, 0xed514b3b1d62cfeaull,
                                0xd1b06beccda3ff1full, 0x43345ca02fc660b5ull};
  static constexpr Fe base_y = {0xaaaaaaaaaaaaaa6dull, 0xaaaaaaaaaaaaaaaaull, 0xaaaaaaaaaaaaaaaaull,
                                0xaaaaaaaaaaaaaaaaull, 0xaaaaaaaaaaaaaaaaull, 0xaaaaaaaaaaaaaaaaull,
                                0xaaaaaaaaaaaaaaaaull, 0x2aaaaaaaaaaaaaaaull};
  // 2^((p - 1) / 4), a square root of -1.
  static constexpr Fe sqrt_m1 = {0xabca2025f19a0806ull, 0xa6526b3ddabf1019ull, 0xdf4744e63847e9b2ull,
                                 0x2a4216356433c83full, 0xcff56cdde9b11586ull, 0xb2d9d627c653c0cdull,
                                 0x2d360dd35afc67fcull, 0x0ecda5605ac73ca6ull};

  // x^(2^503 - 1), the long run of ones shared by the exponents below.
  static Fe pow_ones503(const Fe &x) noexcept {
    const Fe t2 = F::mul(F::sqr(x), x);
    const Fe t3 = F::mul(F::sqr(t2), x);
    const Fe t6 = F::mul(sqr_times<F>(t3, 3), t3);
    const Fe t7 = F::mul(F::sqr(t6), x);
    const Fe t14 = F::mul(sqr_times<F>(t7, 7), t7);
    const Fe t15 = F::mul(F::sqr(t14), x);
    const Fe t30 = F::mul(sqr_times<F>(t15, 15), t15);
    const Fe t31 = F::mul(F::sqr(t30), x);
    const Fe t62 = F::mul(sqr_times<F>(t31, 31), t31);
    const Fe t124 = F::mul(sqr_times<F>(t62, 62), t62);
    const Fe t125 = F::mul(F::sqr(t124), x);
    const Fe t250 = F::mul(sqr_times<F>(t125, 125), t125);
    const Fe t251 = F::mul(F::sqr(t250), x);
    const Fe t502 = F::mul(sqr_times<F>(t251, 251), t251);
    return F::mul(F::sqr(t502), x);
  }
  // x^((p - 5) / 8) = x^(2^508 - 24) = (x^(2^503 - 1))^(2^5) * x^8.
  static Fe pow_p5d8(const Fe &x) noexcept { return F::mul(sqr_times<F>(pow_ones503(x), 5), sqr_times<F>(x, 3)); }
  // 1/x (0 for 0): x^(p - 2) = x^(2^511 - 189) = (x^(2^503 - 1))^(2^8) * x^67.
  static Fe invert(const Fe &x) noexcept {
    const Fe x3 = F::mul(F::sqr(x), x);
    const Fe x64 = sqr_times<F>(x, 6);
    return F::mul(sqr_times<F>(pow_ones503(x), 8), F::mul(x64, x3));
  }
  // x^((p - 1) / 2) = (x^((p - 5) / 8))^4 * x^2.
  static Fe legendre(const Fe &x) noexcept { return F::mul(sqr_times<F>(pow_p5d8(x), 2), F::sqr(x)); }

  // The x with x^2 = u / v, when there is one (p = 5 mod 8):
  // x = u v^3 (u v^7)^((p - 5) / 8), times sqrt(-1) when v x^2 = -u.
  // As above, for decoding public encodings only.
  static bool sqrt_ratio(Fe &x, const Fe &u, const Fe &v) noexcept {
    const Fe v3 = F::mul(F::sqr(v), v);
    const Fe uv7 = F::mul(F::mul(u, v3), F::mul(v3, v));
    x = F::mul(F::mul(pow_p5d8(uv7), v3), u);
    const Fe vx2 = F::mul(v, F::sqr(x));
    const Limb plus = F::eq_mask(vx2, u);
    const Limb minus = F::eq_mask(vx2, F::neg(u));
    F::cmov(x, F::mul(x, sqrt_m1), ~plus & minus);
    return (plus | minus) != 0;
  }
};

}  // namespace zc::edwards

#endif
