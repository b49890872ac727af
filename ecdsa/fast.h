// The arithmetic that key generation, signing and verification run on:
// the curve's field and its group order on 64-bit limbs (zc::field::Field),
// a constant-time fixed-base multiplication k·G for secret scalars, and a
// variable-time joint multiplication u1·G + u2·Q for verification, whose
// inputs are all public.
//
// Every result here is the exact value the word-level functions of the unit
// compute (field elements and affine coordinates are canonical), so the two
// layers can be checked against each other.
#ifndef ZC_ECDSA_FAST_H
#define ZC_ECDSA_FAST_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "arith/field.h"
#include "ecdsa/curves.h"
#include "ecdsa/fp.h"

namespace zc::ecdsa {

// The field prime of curve C in Montgomery form (P-256, P-384), for the
// generic field template.
template <class C>
struct PrimeParams {
  static constexpr std::size_t N = C::N;
  static constexpr std::array<Limb, N> p = limbs_of<N>(C::p);
  static constexpr bool kMontgomery = true;
};

// 2^521 - 1: a Mersenne prime, reduced by folding the bits above 521 onto
// the bits below.
template <>
struct PrimeParams<P521> {
  static constexpr std::size_t N = 9;
  static constexpr std::array<Limb, N> p = limbs_of<N>(P521::p);
  static constexpr bool kMontgomery = false;
  // r := t mod p for any t < 2^1042 (products of values below 2^521).
  static void reduce(Limb r[9], const Limb t[18]) noexcept;
};

// The group order of curve C, in Montgomery form.
template <class C>
struct OrderParams {
  static constexpr std::size_t N = C::N;
  static constexpr std::array<Limb, N> p = limbs_of<N>(C::n);
  static constexpr bool kMontgomery = true;
};

// The field the point arithmetic of curve C runs on: Montgomery form with
// unrolled products (the P-256 one with its dedicated reduction), and 2^521 - 1
// on 58-bit limbs.
// `adx` is the same field with MULX/ADX products where those pay, used
// when the CPU has BMI2 and ADX.
template <class C>
struct FastPrime {
  using type = fp::MontField<PrimeParams<C>>;
  using adx = fp::AdxField<PrimeParams<C>>;
};
template <>
struct FastPrime<P256> {
  using type = fp::MontField<fp::P256Prime>;
  using adx = fp::AdxField<fp::P256Prime>;
};
template <>
struct FastPrime<P521> {
  using type = fp::Fp521;
  using adx = fp::Fp521;
};

template <class C>
struct Fast {
  static constexpr std::size_t N = C::N;
  using Fp = typename FastPrime<C>::type;
  using FpAdx = typename FastPrime<C>::adx;
  // The same field on the generic template, whose reductions accept the
  // wider inputs of the word-level functions.
  using FpWords = field::Field<PrimeParams<C>>;
  using Fn = fp::MontField<OrderParams<C>>;
  using Fe = typename Fp::Fe;
  using Limbs = std::array<Limb, N>;

  static constexpr Limbs kP = limbs_of<N>(C::p);
  static constexpr Limbs kN = limbs_of<N>(C::n);

  // Field helpers on canonical limbs (plain values, not Montgomery form).
  // a^((p+1)/4) mod p for any a < 2^(64N): the square root of a when a is a
  // square (all three primes are 3 mod 4).
  static Limbs sqrt(const Limbs &a) noexcept;
  // 1/a mod p by Fermat (0 for a = 0); constant time.
  static Fe inv(const Fe &a) noexcept;
  // 1/a mod n by Fermat (0 for a = 0); constant time.
  static typename Fn::Fe inv_order(const typename Fn::Fe &a) noexcept;
  // x^3 - 3x + b mod p for x < p.
  static Limbs curve_rhs(const Limbs &x) noexcept;
  // True when (x, y), both below p, lies on the curve.
  static bool on_curve(const Limbs &x, const Limbs &y) noexcept;

  // Constant time in k: (x, y) := the affine coordinates of k·G for any
  // k < 2^kBits, canonical; k = 0 and k = n give (0, 0). Every table entry
  // is read with masked selection and the sequence of operations is fixed.
  static void base_mult(const Limbs &k, Limbs &x, Limbs &y) noexcept;

  // Variable time, for public values only: the last steps of verification,
  // X = u1·G + u2·Q with u1 = e/s and u2 = r/s, and then x(X) mod n = r.
  // e, r, s are below n, s is not 0 and (qx, qy) is a curve point. Returns
  // 0 for a match, -917 when X is the point at infinity, -925 otherwise.
  static int verify(const Limbs &e, const Limbs &r, const Limbs &s, const Limbs &qx, const Limbs &qy) noexcept;
};

extern template struct Fast<P256>;
extern template struct Fast<P384>;
extern template struct Fast<P521>;

}  // namespace zc::ecdsa

#endif
