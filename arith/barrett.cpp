// The Barrett context. See barrett.h.
#include "arith/barrett.h"

#include "arith/limbs.h"
#include "arith/limbs_adx.h"
#include "arith/mont_pow.h"
#include "base/cpu.h"
#include "base/secure.h"

namespace zc::barrett {
namespace {

// r[0..na+nb) := a * b, on MULX/ADX rows when adx is set. CT.
void product(bool adx, Limb *r, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept {
  if (adx) {
    limbs::adx::mul_schoolbook(r, a, na, b, nb);
  } else {
    limbs::mul_basecase(r, a, na, b, nb);
  }
}

// r[0..nr) := the low nr limbs of a * b. CT.
void product_low(bool adx, Limb *r, std::size_t nr, const Limb *a, std::size_t na, const Limb *b,
                 std::size_t nb) noexcept {
  if (!adx) return limbs::mul_low(r, nr, a, na, b, nb);
  limbs::zero_n(r, nr);
  for (std::size_t i = 0; i < na && i < nr; ++i) {
    const std::size_t len = nb < nr - i ? nb : nr - i;
    const Limb c = limbs::adx::addmul_1(r + i, b, len, a[i]);
    if (i + len < nr) r[i + len] = c;
  }
}

// t[0..n] := t - m when t (n + 1 limbs) is at least m, else t. CT.
void sub_if_not_below(Limb *t, const Limb *m, std::size_t n) noexcept {
  // t >= m exactly when t - m, over all n + 1 limbs, does not borrow.
  Limb borrow = 0, unused;
  for (std::size_t i = 0; i < n; ++i) borrow = limbs::sub_borrow(t[i], m[i], borrow, &unused);
  borrow = limbs::sub_borrow(t[n], 0, borrow, &unused);
  // The borrow out of the low limbs of a subtraction taken goes into the
  // top limb (it is 0 when the subtraction is not taken).
  t[n] -= limbs::cnd_sub_n(limbs::mask_bit(borrow ^ 1), t, t, m, n);
}

// The exponentiation domain (mont_pow.h): plain residues below m.
class Domain {
 public:
  struct Elem {
    Limb v[kMaxLimbs];
  };
  static constexpr std::size_t kTableLimbs = zc::mont::detail::kMaxTableLimbs;

  explicit Domain(const Context &c) noexcept : c_(c), n_(c.size()) {}
  std::size_t packed_limbs() const noexcept { return n_; }
  void to_domain(Elem &x, const Limb *a) const noexcept { c_.reduce(x.v, a, n_); }
  void one(Elem &x) const noexcept {
    const Limb unit = 1;
    c_.reduce(x.v, &unit, 1);
  }
  void from_domain(Limb *r, const Elem &x) const noexcept { limbs::copy_n(r, x.v, n_); }
  void mul(Elem &r, const Elem &a, const Elem &b) const noexcept { c_.mul(r.v, a.v, b.v); }
  void sqr(Elem &r, const Elem &a) const noexcept { c_.sqr(r.v, a.v); }
  void pack(Limb *entry, const Elem &x) const noexcept { limbs::copy_n(entry, x.v, n_); }
  void unpack(Elem &x, const Limb *entry) const noexcept { limbs::copy_n(x.v, entry, n_); }
  void select(Elem &x, const Limb *table, std::size_t count, std::size_t index) const noexcept {
    limbs::select_entry(x.v, table, count, n_, index);
  }

 private:
  const Context &c_;
  std::size_t n_;
};

}  // namespace

bool Context::init(const Limb *m, std::size_t n) noexcept {
  *this = Context();
  if (n == 0 || n > kMaxLimbs || m[n - 1] == 0) return false;
  limbs::copy_n(m_, m, n);
  n_ = n;
  adx_ = zc::cpu::has_all(zc::cpu::Feature::bmi2, zc::cpu::Feature::adx);
  // mu = floor(2^(128n) / m), the quotient of 2n + 1 limbs by n.
  Limb x[2 * kMaxLimbs + 1] = {};
  x[2 * n] = 1;
  Limb r[kMaxLimbs], scratch[3 * kMaxLimbs + 2];
  limbs::divrem(mu_, r, x, 2 * n + 1, m_, n, scratch);
  return true;
}

// HAC 14.42 in base b = 2^64: q3 = floor(floor(x / b^(n-1)) * mu / b^(n+1))
// falls short of floor(x / m) by at most 2, so x - q3 m, formed modulo
// b^(n+1), is below 3m; both corrections are always computed.
void Context::reduce_step(Limb *r, const Limb *x) const noexcept {
  const std::size_t n = n_;
  Limb q2[2 * kMaxLimbs + 3], r2[kMaxLimbs + 1], t[kMaxLimbs + 1];
  product(adx_, q2, x + (n - 1), n + 1, mu_, n + 2);
  product_low(adx_, r2, n + 1, q2 + (n + 1), n + 1, m_, n);
  limbs::sub_n(t, x, r2, n + 1);
  sub_if_not_below(t, m_, n);
  sub_if_not_below(t, m_, n);
  limbs::copy_n(r, t, n);
  limbs::wipe_n(q2, 2 * n + 3);
  limbs::wipe_n(r2, n + 1);
  limbs::wipe_n(t, n + 1);
}

void Context::reduce(Limb *r, const Limb *x, std::size_t xn) const noexcept {
  const std::size_t n = n_;
  Limb t[2 * kMaxLimbs];
  if (xn <= 2 * n) {
    limbs::copy_n(t, x, xn);
    limbs::zero_n(t + xn, 2 * n - xn);
    reduce_step(r, t);
  } else {
    // 2n + 1 limbs: the top 2n first, then that remainder with the low limb
    // below it (n + 1 limbs); both are below 2^(128n).
    Limb top[kMaxLimbs];
    reduce_step(top, x + 1);
    limbs::zero_n(t, 2 * n);
    t[0] = x[0];
    limbs::copy_n(t + 1, top, n);
    reduce_step(r, t);
    limbs::wipe_n(top, n);
  }
  limbs::wipe_n(t, 2 * n);
}

void Context::mul(Limb *r, const Limb *a, const Limb *b) const noexcept {
  Limb t[2 * kMaxLimbs];
  product(adx_, t, a, n_, b, n_);
  reduce_step(r, t);
  limbs::wipe_n(t, 2 * n_);
}

void Context::sqr(Limb *r, const Limb *a) const noexcept { mul(r, a, a); }

}  // namespace zc::barrett

namespace zc::barrett {

void Context::pow_ct(Limb *r, const Limb *a, const Limb *e, std::size_t e_limbs) const noexcept {
  zc::mont::detail::pow_ct_generic(Domain(*this), r, a, e, e_limbs);
}

void Context::pow_vartime(Limb *r, const Limb *a, const Limb *e, std::size_t e_limbs) const noexcept {
  zc::mont::detail::pow_vartime_generic(Domain(*this), r, a, e, e_limbs);
}

}  // namespace zc::barrett
