// Montgomery arithmetic modulo an odd number of up to kMaxLimbs 64-bit limbs,
// with its constants computed once per modulus.
//
// For a modulus m of n limbs (m odd, m[n-1] != 0) the radix is R = 2^(64n)
// and the Montgomery form of v is v * R mod m. A Context holds m, -m^(-1)
// mod 2^64 and R^2 mod m, about 1.7 KiB: keep it on the stack or in the
// caller's own structure, build it once and use it for every operation with
// that modulus (every operation needs a successful init first). Every
// operation is const, so one Context serves any number of threads. The
// destructor wipes the modulus and its constants (an RSA prime is secret).
//
// Constant time: init, to_mont, from_mont, one, mul, sqr and pow_ct run in
// time that depends on n (and on e_limbs) only, never on the values of the
// modulus, the operands or the exponent: fixed loop counts, no branch and no
// memory index on a value, conditional steps by mask. pow_vartime branches
// on its exponent and is for public exponents only.
//
// The kernels are chosen once in init() through the CPU-feature module:
// fixed-size column code up to 9 limbs, MULX/ADX rows where the CPU has BMI2
// and ADX, and AVX-512 IFMA (52-bit limbs) for the powers from 7 limbs and
// for the products from 10 (to 64); the portable code everywhere else. The
// results are the same on every path.
#ifndef ZC_ARITH_MONTGOMERY_H
#define ZC_ARITH_MONTGOMERY_H

#include <cstddef>
#include <cstdint>

namespace zc::mont {

using Limb = std::uint64_t;

// The largest modulus, in limbs (4352 bits).
inline constexpr std::size_t kMaxLimbs = 68;

class Context;

namespace detail {
// The kernel set chosen for a context (montgomery.cpp), and the internal
// view of a context that the IFMA kernels take (mont_ifma.h).
struct Kernels;
struct ContextAccess;
}  // namespace detail

class Context {
 public:
  Context() noexcept = default;
  Context(const Context &) noexcept = default;
  Context &operator=(const Context &) noexcept = default;
  ~Context();

  // Sets the modulus: m odd, m[n-1] != 0, 1 <= n <= kMaxLimbs. Returns
  // false (and leaves the context empty) otherwise. CT in the value of m.
  bool init(const Limb *m, std::size_t n) noexcept;
  // The same context, built faster by a long division whose time depends on
  // m: for public moduli (an RSA public modulus, the integer library's
  // variable-time exponentiation).
  bool init_vartime(const Limb *m, std::size_t n) noexcept;

  std::size_t size() const noexcept { return n_; }
  const Limb *modulus() const noexcept { return m_; }
  // -m^(-1) mod 2^64.
  Limb minv() const noexcept { return minv_; }
  // R^2 mod m, the factor that takes a value into Montgomery form.
  const Limb *r2() const noexcept { return rr_; }

  // r := a * R mod m for any a < 2^(64n).
  void to_mont(Limb *r, const Limb *a) const noexcept;
  // r := x / R mod m, fully reduced, for any x < 2^(64n).
  void from_mont(Limb *r, const Limb *x) const noexcept;
  // r := R mod m, the Montgomery form of 1.
  void one(Limb *r) const noexcept;

  // r := a * b / R mod m for a < 2^(64n) and b < m; r < m. r may alias a or b.
  void mul(Limb *r, const Limb *a, const Limb *b) const noexcept;
  // r := a^2 / R mod m for a < m. r may alias a.
  void sqr(Limb *r, const Limb *a) const noexcept;

  // r := a^e mod m on plain values (any a < 2^(64n)), e of e_limbs limbs (e_limbs may
  // be 0: r = 1 mod m). Constant time in a, e and m: a fixed window over all
  // 64 * e_limbs exponent bits (leading zeros included), every table entry
  // read at each selection, a dedicated squaring, the final subtraction of
  // every product done by mask; only n and e_limbs show. r may alias a or e.
  void pow_ct(Limb *r, const Limb *a, const Limb *e, std::size_t e_limbs) const noexcept;

  // The same by a sliding window that skips the exponent's zero bits: time
  // depends on e, which must be public. r may alias a or e.
  void pow_vartime(Limb *r, const Limb *a, const Limb *e, std::size_t e_limbs) const noexcept;

  // r := a^(m-2) mod m: the inverse of a when m is prime (0 for a = 0), by
  // pow_ct. a < m.
  void inv_prime_ct(Limb *r, const Limb *a) const noexcept;

 private:
  friend struct detail::ContextAccess;

  // The checks and the constants other than R^2 mod m; returns false for an
  // invalid modulus.
  bool set_modulus(const Limb *m, std::size_t n) noexcept;
  // The IFMA factor, from R^2 mod m, when the chosen kernels need it.
  void finish() noexcept;

  const detail::Kernels *k_ = nullptr;
  std::size_t n_ = 0;
  Limb minv_ = 0;
  Limb m_[kMaxLimbs] = {};
  Limb rr_[kMaxLimbs] = {};
  // For the IFMA products: 2^(52L) / R * 2^(52L) mod m, the factor that turns
  // a product in the 52-bit radix into one in R (see mont_ifma.cpp).
  Limb ifma_factor_[kMaxLimbs] = {};
};

}  // namespace zc::mont

#endif
