// The exponentiations of the Montgomery context on AVX-512 IFMA: 52-bit limbs
// in 512-bit vectors, products by VPMADD52LUQ/VPMADD52HUQ. Internal to arith/.
#ifndef ZC_ARITH_MONT_IFMA_H
#define ZC_ARITH_MONT_IFMA_H

#include <cstddef>

#include "arith/montgomery.h"

namespace zc::mont::detail {

// Moduli of kIfmaMinLimbs to kIfmaMaxLimbs limbs take the IFMA exponentiation
// when the CPU has AVX-512F and IFMA, and from kIfmaMulMinLimbs the IFMA
// product too: below, the 64-bit kernels are as fast (up to 9 limbs the
// fixed-size 64-bit powers are faster than the IFMA ones).
inline constexpr std::size_t kIfmaMinLimbs = 10;
inline constexpr std::size_t kIfmaMulMinLimbs = 10;
inline constexpr std::size_t kIfmaMaxLimbs = 64;

// 52-bit limbs for a modulus of n 64-bit limbs: L with 52L >= 64n + 2.
constexpr std::size_t ifma_lanes(std::size_t n) { return (64 * n + 2 + 51) / 52; }

struct ContextAccess {
  static const Limb *ifma_factor(const Context &c) noexcept { return c.ifma_factor_; }
  static Limb *ifma_factor(Context &c) noexcept { return c.ifma_factor_; }
};

// Whether this CPU (as the CPU-feature module reports it now) runs them.
bool ifma_usable() noexcept;

// pow_ct and pow_vartime of the context c, whose size is within the bounds
// above; same contracts.
void pow_ct_ifma(const Context &c, Limb *r, const Limb *a, const Limb *e, std::size_t el) noexcept;
void pow_vartime_ifma(const Context &c, Limb *r, const Limb *a, const Limb *e, std::size_t el) noexcept;

// Context::mul and sqr of c (whose ifma_factor is set) on IFMA; same
// contracts.
void mul_ifma(const Context &c, Limb *r, const Limb *a, const Limb *b) noexcept;
void sqr_ifma(const Context &c, Limb *r, const Limb *a) noexcept;

}  // namespace zc::mont::detail

#endif
