// Barrett reduction modulo any number of up to kMaxLimbs 64-bit limbs, with
// its constant computed once per modulus.
//
// For a modulus m of n limbs (m[n-1] != 0, any parity) the context holds m
// and mu = floor(2^(128n) / m). A value x below 2^(128n) is reduced by one
// estimate of its quotient (HAC 14.42 in base 2^64) that falls short by at
// most two, so two subtractions by mask finish it; a value of 2n + 1 limbs
// takes two such steps.
//
// Constant time: reduce, mul, sqr and pow_ct run in time that depends on n
// and on the lengths of x and e only, never on the values of x, the
// operands or the exponent. init divides, so its time depends on m: use it
// for public moduli (group orders, the integer library's even moduli).
#ifndef ZC_ARITH_BARRETT_H
#define ZC_ARITH_BARRETT_H

#include <cstddef>
#include <cstdint>

namespace zc::barrett {

using Limb = std::uint64_t;

// The largest modulus, in limbs (4352 bits).
inline constexpr std::size_t kMaxLimbs = 68;

class Context {
 public:
  // Sets the modulus: m[n-1] != 0 and 1 <= n <= kMaxLimbs; returns false
  // (and leaves the context empty) otherwise.
  bool init(const Limb *m, std::size_t n) noexcept;

  std::size_t size() const noexcept { return n_; }
  const Limb *modulus() const noexcept { return m_; }
  // floor(2^(128n) / m): n + 1 limbs, n + 2 when m is 2^(64(n-1)).
  const Limb *mu() const noexcept { return mu_; }

  // r[0..n) := x mod m for x of xn limbs, xn <= 2n + 1. r may overlap x
  // only as r == x.
  void reduce(Limb *r, const Limb *x, std::size_t xn) const noexcept;

  // r := a * b mod m for a, b < 2^(64n) (reduced or not); r may alias a or b.
  void mul(Limb *r, const Limb *a, const Limb *b) const noexcept;
  // r := a^2 mod m; r may alias a.
  void sqr(Limb *r, const Limb *a) const noexcept;

  // r := a^e mod m for a < 2^(64n), e of e_limbs limbs (0 gives 1 mod m).
  // Constant time in a and e: a fixed window over all 64 * e_limbs bits,
  // every table entry read at each selection. r may alias a or e.
  void pow_ct(Limb *r, const Limb *a, const Limb *e, std::size_t e_limbs) const noexcept;
  // The same by a sliding window: time depends on e, which must be public.
  void pow_vartime(Limb *r, const Limb *a, const Limb *e, std::size_t e_limbs) const noexcept;

 private:
  // One step for x < 2^(128n), x given as 2n limbs.
  void reduce_step(Limb *r, const Limb *x) const noexcept;

  std::size_t n_ = 0;
  bool adx_ = false;
  Limb m_[kMaxLimbs] = {};
  Limb mu_[kMaxLimbs + 2] = {};
};

}  // namespace zc::barrett

#endif
