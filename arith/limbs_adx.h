// Limb kernels on MULX, ADCX and ADOX (BMI2 and ADX): callers check
// zc::cpu::has_all(Feature::bmi2, Feature::adx) first. Every function here is
// constant-time and has the contract of its portable twin in limbs.h.
// Internal to arith/.
#ifndef ZC_ARITH_LIMBS_ADX_H
#define ZC_ARITH_LIMBS_ADX_H

#include <cstddef>

#include "arith/limbs.h"

namespace zc::limbs::adx {

// r := r + a * b over n limbs; returns the carry limb.
Limb addmul_1(Limb *r, const Limb *a, std::size_t n, Limb b) noexcept;

// r[0..na+nb) := a * b; r must not overlap a or b.
void mul_schoolbook(Limb *r, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept;

// r := a * b / 2^(64n) mod m for a < 2^(64n), b < m; r may be a or b. t is
// scratch of kMontScratch(n) limbs, left holding values of the operands.
void mont_mul(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb minv, std::size_t n, Limb *t) noexcept;

// r := a^2 / 2^(64n) mod m for a < m; r may be a. t as for mont_mul.
void mont_sqr(Limb *r, const Limb *a, const Limb *m, Limb minv, std::size_t n, Limb *t) noexcept;

// The same for exactly N limbs, N in kFixedMin..kFixedMax: the rows unrolled
// with the accumulator in registers, the square with each cross product
// formed once. No scratch argument: the frame holds 2N limbs, left zero.
inline constexpr std::size_t kFixedMin = 7, kFixedMax = 8;
template <std::size_t N>
void mont_mul_fixed(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb minv) noexcept;
template <std::size_t N>
void mont_sqr_fixed(Limb *r, const Limb *a, const Limb *m, Limb minv) noexcept;

}  // namespace zc::limbs::adx

#endif
