// The Montgomery context. See montgomery.h.
#include "arith/montgomery.h"

#include "arith/limbs.h"
#include "arith/limbs_adx.h"
#include "arith/mont_ifma.h"
#include "arith/mont_pow.h"
#include "base/cpu.h"
#include "base/secure.h"

namespace zc::mont {
namespace detail {

using MulFn = void (*)(Limb *, const Limb *, const Limb *, const Limb *, Limb, std::size_t) noexcept;
using SqrFn = void (*)(Limb *, const Limb *, const Limb *, Limb, std::size_t) noexcept;
using ContextMulFn = void (*)(const Context &, Limb *, const Limb *, const Limb *) noexcept;
using ContextSqrFn = void (*)(const Context &, Limb *, const Limb *) noexcept;
using PowFn = void (*)(const Context &, Limb *, const Limb *, const Limb *, std::size_t) noexcept;

// A context's operations, and the 64-bit product and square underneath
// (which init uses before the context is complete).
struct Kernels {
  ContextMulFn mul;
  ContextSqrFn sqr;
  PowFn pow_ct;
  PowFn pow_vartime;
  MulFn base_mul;
  SqrFn base_sqr;
  bool ifma_factor;  // mul and sqr need the IFMA factor
};

namespace {

// ---- Kernel sets: a product and a square for a modulus of n limbs ----------
// Each keeps its scratch in its own frame and wipes it.

// Any n, portable.
struct Portable {
  static constexpr std::size_t kElemLimbs = kMaxLimbs;
  static constexpr std::size_t kTableLimbs = kMaxTableLimbs;
  [[gnu::noinline]] static void mul(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb minv,
                                    std::size_t n) noexcept {
    Limb t[limbs::mont_scratch_limbs(kMaxLimbs)];
    limbs::mont_mul_n(r, a, b, m, minv, n, t);
    limbs::wipe_n(t, n + 2);
  }
  [[gnu::noinline]] static void sqr(Limb *r, const Limb *a, const Limb *m, Limb minv, std::size_t n) noexcept {
    Limb t[limbs::mont_scratch_limbs(kMaxLimbs)];
    limbs::mont_sqr_n(r, a, m, minv, n, t);
    limbs::wipe_n(t, 2 * n);
  }
};

// Any n, on MULX/ADX rows.
struct Adx {
  static constexpr std::size_t kElemLimbs = kMaxLimbs;
  static constexpr std::size_t kTableLimbs = kMaxTableLimbs;
  [[gnu::noinline]] static void mul(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb minv,
                                    std::size_t n) noexcept {
    Limb t[limbs::mont_scratch_limbs(kMaxLimbs)];
    limbs::adx::mont_mul(r, a, b, m, minv, n, t);
    limbs::wipe_n(t, 2 * n + 1);
  }
  [[gnu::noinline]] static void sqr(Limb *r, const Limb *a, const Limb *m, Limb minv, std::size_t n) noexcept {
    Limb t[limbs::mont_scratch_limbs(kMaxLimbs)];
    limbs::adx::mont_sqr(r, a, m, minv, n, t);
    limbs::wipe_n(t, 2 * n);
  }
};

// Exactly N limbs: the loops unrolled at compile time.
template <std::size_t N>
struct Fixed {
  static constexpr std::size_t kElemLimbs = N;
  static constexpr std::size_t kTableLimbs = 64 * N;  // windows of up to 6 bits
  static void mul(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb minv, std::size_t) noexcept {
    limbs::mont_mul_n<N>(r, a, b, m, minv);
  }
  static void sqr(Limb *r, const Limb *a, const Limb *m, Limb minv, std::size_t) noexcept {
    limbs::mont_sqr_n<N>(r, a, m, minv);
  }
};

// Exactly N limbs on MULX/ADX rows. The table stops at 16 entries: with
// products this fast the scan of a 32-entry table at every window costs more
// than the products a fifth window bit saves (measured at 7 and 8 limbs).
template <std::size_t N>
struct FixedAdx {
  static constexpr std::size_t kElemLimbs = N;
  static constexpr std::size_t kTableLimbs = 16 * N;
  static void mul(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb minv, std::size_t) noexcept {
    limbs::adx::mont_mul_fixed<N>(r, a, b, m, minv);
  }
  static void sqr(Limb *r, const Limb *a, const Limb *m, Limb minv, std::size_t) noexcept {
    limbs::adx::mont_sqr_fixed<N>(r, a, m, minv);
  }
};

// ---- The 64-bit domain of the exponentiations (see mont_pow.h) --------------

template <class K>
class Domain64 {
 public:
  struct Elem {
    Limb v[K::kElemLimbs];
  };
  static constexpr std::size_t kTableLimbs = K::kTableLimbs;

  explicit Domain64(const Context &c) noexcept : c_(c), m_(c.modulus()), minv_(c.minv()), n_(c.size()) {}

  std::size_t packed_limbs() const noexcept { return n_; }
  void to_domain(Elem &x, const Limb *a) const noexcept { K::mul(x.v, a, c_.r2(), m_, minv_, n_); }
  void one(Elem &x) const noexcept { c_.one(x.v); }
  void from_domain(Limb *r, const Elem &x) const noexcept { c_.from_mont(r, x.v); }
  void mul(Elem &r, const Elem &a, const Elem &b) const noexcept { K::mul(r.v, a.v, b.v, m_, minv_, n_); }
  void sqr(Elem &r, const Elem &a) const noexcept { K::sqr(r.v, a.v, m_, minv_, n_); }
  void pack(Limb *entry, const Elem &x) const noexcept { limbs::copy_n(entry, x.v, size()); }
  void unpack(Elem &x, const Limb *entry) const noexcept { limbs::copy_n(x.v, entry, size()); }
  void select(Elem &x, const Limb *table, std::size_t count, std::size_t index) const noexcept {
    limbs::select_entry(x.v, table, count, size(), index);
  }

 private:
  const Context &c_;
  const Limb *m_;
  Limb minv_;
  std::size_t n_;

  // The fixed-size kernel sets have n = kElemLimbs: a constant count lets
  // the table scan keep the entry in registers.
  static constexpr bool kFixedSize = K::kElemLimbs < kMaxLimbs;
  std::size_t size() const noexcept { return kFixedSize ? K::kElemLimbs : n_; }
};

template <class K>
void pow_ct_64(const Context &c, Limb *r, const Limb *a, const Limb *e, std::size_t el) noexcept {
  pow_ct_generic(Domain64<K>(c), r, a, e, el);
}
template <class K>
void pow_vartime_64(const Context &c, Limb *r, const Limb *a, const Limb *e, std::size_t el) noexcept {
  pow_vartime_generic(Domain64<K>(c), r, a, e, el);
}
template <class K>
void context_mul(const Context &c, Limb *r, const Limb *a, const Limb *b) noexcept {
  K::mul(r, a, b, c.modulus(), c.minv(), c.size());
}
template <class K>
void context_sqr(const Context &c, Limb *r, const Limb *a) noexcept {
  K::sqr(r, a, c.modulus(), c.minv(), c.size());
}

template <class K>
constexpr Kernels kernels_of() {
  return Kernels{context_mul<K>, context_sqr<K>, pow_ct_64<K>, pow_vartime_64<K>, K::mul, K::sqr, false};
}

// Moduli of up to kFixedLimbs limbs (521 bits) take fixed-size kernels.
constexpr std::size_t kFixedLimbs = 9;
constexpr Kernels kFixed[kFixedLimbs] = {kernels_of<Fixed<1>>(), kernels_of<Fixed<2>>(), kernels_of<Fixed<3>>(),
                                         kernels_of<Fixed<4>>(), kernels_of<Fixed<5>>(), kernels_of<Fixed<6>>(),
                                         kernels_of<Fixed<7>>(), kernels_of<Fixed<8>>(), kernels_of<Fixed<9>>()};
constexpr Kernels kFixedAdx[] = {kernels_of<FixedAdx<7>>(), kernels_of<FixedAdx<8>>()};
static_assert(sizeof kFixedAdx / sizeof kFixedAdx[0] == limbs::adx::kFixedMax - limbs::adx::kFixedMin + 1);
constexpr Kernels kPortable = kernels_of<Portable>();
constexpr Kernels kAdx = kernels_of<Adx>();

// The same with the products and the powers on IFMA.
constexpr Kernels with_ifma(const Kernels &k) {
  return Kernels{mul_ifma, sqr_ifma, pow_ct_ifma, pow_vartime_ifma, k.base_mul, k.base_sqr, true};
}
constexpr Kernels kPortableIfma = with_ifma(kPortable);
constexpr Kernels kAdxIfma = with_ifma(kAdx);
static_assert(kFixedLimbs < kIfmaMinLimbs && kIfmaMinLimbs == kIfmaMulMinLimbs);

const Kernels *choose_kernels(std::size_t n) noexcept {
  const bool adx = zc::cpu::has_all(zc::cpu::Feature::bmi2, zc::cpu::Feature::adx);
  if (adx && n >= limbs::adx::kFixedMin && n <= limbs::adx::kFixedMax) return &kFixedAdx[n - limbs::adx::kFixedMin];
  if (n <= kFixedLimbs) return &kFixed[n - 1];
  if (n <= kIfmaMaxLimbs && ifma_usable()) return adx ? &kAdxIfma : &kPortableIfma;
  return adx ? &kAdx : &kPortable;
}

}  // namespace
}  // namespace detail

Context::~Context() {
  zc::secure_wipe(m_, sizeof m_);
  zc::secure_wipe(rr_, sizeof rr_);
  zc::secure_wipe(ifma_factor_, sizeof ifma_factor_);
}

bool Context::set_modulus(const Limb *m, std::size_t n) noexcept {
  *this = Context();
  if (n == 0 || n > kMaxLimbs || (m[0] & 1) == 0 || m[n - 1] == 0) return false;
  limbs::copy_n(m_, m, n);
  n_ = n;
  minv_ = limbs::neg_inverse(m[0]);
  return true;
}

void Context::finish() noexcept {
  const detail::Kernels *k = detail::choose_kernels(n_);
  if (k->ifma_factor) {
    // 2^(52L) / R * 2^(52L) = 2^(2d) * R mod m with d = 52L - 64n < 64: the
    // Montgomery product of 2^(2d) (two limbs at most) and R^2 mod m.
    const std::size_t twice_d = 2 * (52 * detail::ifma_lanes(n_) - 64 * n_);
    Limb p[kMaxLimbs] = {};
    p[twice_d / 64] = Limb{1} << (twice_d % 64);
    k->base_mul(ifma_factor_, p, rr_, m_, minv_, n_);
  }
  k_ = k;
}

bool Context::init(const Limb *m, std::size_t n) noexcept {
  if (!set_modulus(m, n)) return false;
  const detail::Kernels *k = detail::choose_kernels(n);
  // R mod m: 2^(64(n-1)) is below m (its top limb is not zero), save for
  // n = 1, where one masked subtraction makes it 1 mod m; 64 doublings,
  // each reduced by mask, give 2^(64n) mod m. 64 more give 2^64 * R mod m,
  // the Montgomery form of 2^64, whose n-th power in Montgomery form is
  // R^2 mod m (square and multiply over the bits of n, which is public).
  Limb w[kMaxLimbs] = {}, tmp[kMaxLimbs];
  w[n - 1] = 1;
  limbs::sub_if_not_below(w, w, 0, m_, n);
  for (int i = 0; i < 128; ++i) limbs::double_mod(w, m_, n, tmp);
  limbs::copy_n(rr_, w, n);
  const unsigned top_bit = 63 - static_cast<unsigned>(__builtin_clzll(n));
  for (unsigned b = top_bit; b-- > 0;) {
    k->base_sqr(rr_, rr_, m_, minv_, n);
    if ((n >> b) & 1) k->base_mul(rr_, rr_, w, m_, minv_, n);
  }
  limbs::wipe_n(w, n);
  limbs::wipe_n(tmp, n);
  finish();
  return true;
}

bool Context::init_vartime(const Limb *m, std::size_t n) noexcept {
  if (!set_modulus(m, n)) return false;
  // R^2 mod m as the remainder of 2^(128n) by m.
  Limb x[2 * kMaxLimbs + 1] = {}, scratch[3 * kMaxLimbs + 2];
  x[2 * n] = 1;
  limbs::divrem(nullptr, rr_, x, 2 * n + 1, m_, n, scratch);
  limbs::wipe_n(scratch, 3 * n + 2);
  finish();
  return true;
}

void Context::to_mont(Limb *r, const Limb *a) const noexcept { k_->mul(*this, r, a, rr_); }

void Context::from_mont(Limb *r, const Limb *x) const noexcept {
  Limb t[2 * kMaxLimbs];
  limbs::copy_n(t, x, n_);
  limbs::zero_n(t + n_, n_);
  limbs::redc_n(r, t, m_, minv_, n_);
  limbs::wipe_n(t, 2 * n_);
}

void Context::one(Limb *r) const noexcept {
  Limb t[2 * kMaxLimbs];
  limbs::copy_n(t, rr_, n_);
  limbs::zero_n(t + n_, n_);
  limbs::redc_n(r, t, m_, minv_, n_);
  limbs::wipe_n(t, 2 * n_);
}

void Context::mul(Limb *r, const Limb *a, const Limb *b) const noexcept { k_->mul(*this, r, a, b); }

void Context::sqr(Limb *r, const Limb *a) const noexcept { k_->sqr(*this, r, a); }

void Context::pow_ct(Limb *r, const Limb *a, const Limb *e, std::size_t e_limbs) const noexcept {
  k_->pow_ct(*this, r, a, e, e_limbs);
}

void Context::pow_vartime(Limb *r, const Limb *a, const Limb *e, std::size_t e_limbs) const noexcept {
  k_->pow_vartime(*this, r, a, e, e_limbs);
}

void Context::inv_prime_ct(Limb *r, const Limb *a) const noexcept {
  Limb e[kMaxLimbs];
  limbs::sub_1(e, m_, n_, 2);
  pow_ct(r, a, e, n_);
  limbs::wipe_n(e, n_);
}

}  // namespace zc::mont
