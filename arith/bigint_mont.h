// Montgomery arithmetic on 64-bit limbs for the modular exponentiations.
//
// The records hold 32-bit words least significant first, which on a
// little-endian machine is the same memory as 64-bit limbs; the
// exponentiations work on limbs, a quarter of the word products of a 32-bit
// loop. For a modulus m of n limbs (odd, m < 2^(64n)) the Montgomery radix
// is R = 2^(64n); a value v is held as v*R mod m.
//
// Every kernel here runs in time that depends on n only: fixed loop counts,
// no branch and no memory index that depends on a limb's value, the final
// subtraction always computed and the result chosen by mask. They use MULX,
// ADCX and ADOX when the CPU-feature module reports BMI2 and ADX.
#ifndef ZC_ARITH_BIGINT_MONT_H
#define ZC_ARITH_BIGINT_MONT_H

#include <cstddef>
#include <cstdint>

#include "base/secure.h"

namespace zc::bignum::mont {

using Limb = std::uint64_t;

// Largest modulus the kernels take, in limbs: 68 limbs hold the 135-word
// moduli that the exponentiations accept.
inline constexpr std::size_t kMaxLimbs = 68;

// -m0^(-1) mod 2^64 for odd m0, lifted from the 32-bit inverse inv32 of m0
// (m0 * inv32 = 1 mod 2^32) by one Newton step.
inline Limb neg_inverse_from32(Limb m0, std::uint32_t inv32) noexcept {
  Limb inv = inv32;
  inv *= 2 - m0 * inv;  // now m0 * inv = 1 mod 2^64
  return 0 - inv;
}

// All ones when bit (0 or 1) is set, else 0, without a branch: the shared
// 32-bit mask widened to a limb.
inline Limb mask_from_bit(Limb bit) noexcept {
  const Limb mask = zc::ct_mask_nonzero(static_cast<std::uint32_t>(bit));
  return (mask << 32) | mask;
}

// r := a * b / R mod m for a < R and b < m (so r < m); r may be a or b.
void mul(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb minv, std::size_t n) noexcept;

// r := a^2 / R mod m for a < m; r may be a.
void sqr(Limb *r, const Limb *a, const Limb *m, Limb minv, std::size_t n) noexcept;

// r[0..na+nb) := a[0..na) * b[0..nb), fixed loops; r must not overlap a or b.
void mul_plain(Limb *r, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept;

// r[0..nr) := the low nr limbs of a[0..na) * b[0..nb), fixed loops; r must
// not overlap a or b.
void mul_low(Limb *r, std::size_t nr, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept;

// r[0..n) := r - m when that does not borrow, else r unchanged, chosen by
// mask over n + 1 limbs (r[n] is the top limb of r, m[n] is taken as 0).
void sub_if_not_below(Limb *r, const Limb *m, std::size_t n) noexcept;

}  // namespace zc::bignum::mont

#endif
