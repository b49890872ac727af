// Montgomery product and square on 64-bit limbs, and the fixed-length
// products of the Barrett-based exponentiation: the limb kernels of
// limbs.h, on MULX/ADX rows where the CPU-feature module reports BMI2 and
// ADX. See bigint_mont.h.
#include "arith/bigint_mont.h"

#include <algorithm>

#include "arith/limbs.h"
#include "arith/limbs_adx.h"
#include "base/cpu.h"

namespace zc::bignum::mont {
namespace {

bool use_adx() noexcept { return zc::cpu::has_all(zc::cpu::Feature::bmi2, zc::cpu::Feature::adx); }

}  // namespace

void mul(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb minv, std::size_t n) noexcept {
  Limb t[limbs::mont_scratch_limbs(kMaxLimbs)];
  if (use_adx()) {
    limbs::adx::mont_mul(r, a, b, m, minv, n, t);
  } else {
    limbs::mont_mul_n(r, a, b, m, minv, n, t);
  }
  limbs::wipe_n(t, 2 * n + 2);
}

void sqr(Limb *r, const Limb *a, const Limb *m, Limb minv, std::size_t n) noexcept {
  Limb t[limbs::mont_scratch_limbs(kMaxLimbs)];
  if (use_adx()) {
    limbs::adx::mont_sqr(r, a, m, minv, n, t);
  } else {
    limbs::mont_sqr_n(r, a, m, minv, n, t);
  }
  limbs::wipe_n(t, 2 * n + 2);
}

void mul_plain(Limb *r, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept {
  mul_low(r, na + nb, a, na, b, nb);
}

void mul_low(Limb *r, std::size_t nr, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept {
  const bool adx = use_adx();
  limbs::zero_n(r, nr);
  for (std::size_t i = 0; i < na && i < nr; ++i) {
    const std::size_t len = std::min(nb, nr - i);
    const Limb c = adx ? limbs::adx::addmul_1(r + i, b, len, a[i]) : limbs::addmul_1(r + i, b, len, a[i]);
    if (i + len < nr) r[i + len] = c;
  }
}

void sub_if_not_below(Limb *r, const Limb *m, std::size_t n) noexcept {
  // r >= m exactly when the n + 1 limb subtraction does not borrow: the low
  // n limbs borrow `low`, which the top limb absorbs unless it is zero.
  const Limb low = limbs::lt_mask_n(r, m, n) & 1;
  const Limb take = ~limbs::mask_lt(r[n], low);
  limbs::cnd_sub_n(take, r, r, m, n);
  r[n] -= low & take;
}

}  // namespace zc::bignum::mont
