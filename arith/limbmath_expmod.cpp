// Entry points of the integer library: modular exponentiation.
//
// Odd moduli go through Montgomery arithmetic on 64-bit limbs
// (bigint_mont.h): the plain form with a sliding window, the always form
// with a Montgomery ladder. Even moduli go through Barrett reduction: the
// plain form right to left on records, the always form on limbs with a
// fixed-length Barrett step. The shortcuts (exponent 0 or 1, base 0 or 1,
// modulus 0 or 1) answer first, in each function's own order.
#include <algorithm>
#include <cstring>

#include "arith/bigint_div.h"
#include "arith/bigint_mont.h"
#include "arith/limbmath.h"
#include "base/secure.h"

namespace bn = zc::bignum;
namespace mont = zc::bignum::mont;
using bn::Word;
using mont::Limb;

namespace {

// Moduli accepted by the exponentiations, in words: those whose Barrett
// constant (built from b^(2k), 2k + 1 words) fits the record.
template <class R>
constexpr std::uint32_t kMaxModWords = (bn::capacity<R> - 1) / 2;

template <class R>
constexpr std::size_t kLimbs = (kMaxModWords<R> + 1) / 2;

static_assert(kLimbs<intbase32> <= mont::kMaxLimbs && kLimbs<intbase32ecc> <= mont::kMaxLimbs);

template <bn::WordRecord R>
void set_small(R &r, Word value) {
  r.tab[0] = value;
  bn::finish(r, 1, false);
}

// dst[0..n) := the limbs of the first `words` words of src (zero-padded).
void load_limbs(Limb *dst, std::size_t n, const Word *src, std::uint32_t words) {
  std::fill(dst, dst + n, Limb{0});
  std::memcpy(dst, src, std::size_t{words} * sizeof(Word));
}

// res := the value of k words held in limbs, normalised, sign clear. The
// length is found without a branch on the words (the result may be secret).
template <bn::WordRecord R>
void store_result(R &res, const Limb *v, std::uint32_t k) {
  std::memcpy(res.tab, v, std::size_t{k} * sizeof(Word));
  std::fill(res.tab + k, res.tab + bn::capacity<R>, Word{0});
  std::uint32_t len = 0;
  for (std::uint32_t i = 0; i < k; ++i) {
    const std::uint32_t nonzero = zc::ct_mask_nonzero(res.tab[i]);
    len = zc::ct_select(nonzero, i + 1, len);
  }
  res.length = len;
  res.negative = false;
}

// The odd modulus of a Montgomery exponentiation with its constants.
template <class R>
struct MontModulus {
  static constexpr std::size_t kMax = kLimbs<R>;
  std::uint32_t k;  // significant words of the modulus
  std::size_t n;    // limbs
  Limb minv;        // -m^(-1) mod 2^64
  Limb m[kMax];
  Limb one[kMax];  // R mod m, the Montgomery form of 1
  Limb rr[kMax];   // R^2 mod m

  // mod is odd with k significant words, k at most kMaxModWords<R>.
  [[gnu::noinline]] void init(const R &mod, std::uint32_t words) {
    k = words;
    n = (k + 1) / 2;
    load_limbs(m, n, mod.tab, k);
    // m' = -mod^(-1) mod 2^32 from the inverse of the low word modulo 2^32,
    // then lifted to 64 bits for the limb kernels.
    const std::int64_t v = InverseModulo_int64(mod.tab[0], std::uint64_t{1} << 32);
    const std::uint32_t inv32 = static_cast<std::uint32_t>(v);  // v mod 2^32
    minv = mont::neg_inverse_from32(m[0], inv32);
    Word rem[bn::capacity<R>];
    bn::pow2_divmod<bn::capacity<R>>(static_cast<std::uint32_t>(2 * n), mod.tab, k, nullptr, rem);
    load_limbs(one, n, rem, k);
    bn::pow2_divmod<bn::capacity<R>>(static_cast<std::uint32_t>(4 * n), mod.tab, k, nullptr, rem);
    load_limbs(rr, n, rem, k);
  }

  // out := a * R mod m from the low k words of a (a < b^k <= R, as the
  // Montgomery product requires of its first factor).
  void to_montgomery(Limb *out, const R &a) const {
    Limb low[kMax];
    load_limbs(low, n, a.tab, std::min(k, bn::stored_length(a)));
    mont::mul(out, low, rr, m, minv, n);
  }

  // res := v / R mod m, the plain value of a Montgomery form.
  [[gnu::noinline]] void to_record(R &res, const Limb *v) const {
    Limb unit[kMax] = {1};
    Limb out[kMax];
    mont::mul(out, v, unit, m, minv, n);
    store_result(res, out, k);
  }
};

// a^e mod m, left to right with a sliding window of up to 4 bits over the
// odd powers a, a^3, ..., a^15.
template <bn::WordRecord R>
[[gnu::noinline]] void exp_odd_window(const R &a, const R &e, const R &mod, std::uint32_t k, R &res) {
  constexpr std::size_t kMax = kLimbs<R>;
  constexpr int kWindow = 4;
  MontModulus<R> M;
  M.init(mod, k);
  const std::size_t n = M.n;
  Limb table[1 << (kWindow - 1)][kMax];
  Limb a2[kMax], acc[kMax];
  M.to_montgomery(table[0], a);
  mont::sqr(a2, table[0], M.m, M.minv, n);
  for (int i = 1; i < (1 << (kWindow - 1)); ++i) mont::mul(table[i], table[i - 1], a2, M.m, M.minv, n);
  std::memcpy(acc, M.one, n * sizeof(Limb));
  bool started = false;
  std::int64_t i = bn::bit_length(e) - 1;
  while (i >= 0) {
    if (!bn::test_bit(e, static_cast<std::uint32_t>(i))) {
      if (started) mont::sqr(acc, acc, M.m, M.minv, n);
      --i;
      continue;
    }
    // The window [low, i]: at most kWindow bits, ending on a set bit.
    std::int64_t low = std::max<std::int64_t>(i - kWindow + 1, 0);
    while (!bn::test_bit(e, static_cast<std::uint32_t>(low))) ++low;
    unsigned value = 0;
    for (std::int64_t j = i; j >= low; --j) {
      value = (value << 1) | (bn::test_bit(e, static_cast<std::uint32_t>(j)) ? 1u : 0u);
      if (started) mont::sqr(acc, acc, M.m, M.minv, n);
    }
    if (started) {
      mont::mul(acc, acc, table[value >> 1], M.m, M.minv, n);
    } else {
      std::memcpy(acc, table[value >> 1], n * sizeof(Limb));
      started = true;
    }
    i = low - 1;
  }
  M.to_record(res, acc);
  zc::secure_wipe(table, sizeof table);
  zc::secure_wipe(acc, sizeof acc);
}

// a^e mod m by a Montgomery ladder in constant time: one product and one
// square per bit over all 32 * (stored length of e) bits, the roles of the
// two accumulators exchanged by a masked swap, never by a branch. High zero
// bits leave the ladder at (1, a), so they do not change the result.
template <bn::WordRecord R>
[[gnu::noinline]] void exp_odd_ladder(const R &a, const R &e, const R &mod, std::uint32_t k, R &res) {
  constexpr std::size_t kMax = kLimbs<R>;
  MontModulus<R> M;
  M.init(mod, k);
  const std::size_t n = M.n;
  Limb r0[kMax], r1[kMax];
  std::memcpy(r0, M.one, n * sizeof(Limb));
  M.to_montgomery(r1, a);
  Limb swapped = 0;
  for (std::uint32_t i = 32 * bn::stored_length(e); i-- != 0;) {
    const Limb bit = (e.tab[i / 32] >> (i % 32)) & 1;
    zc::ct_swap(mont::mask_from_bit(bit ^ swapped), r0, r1, n);
    swapped = bit;
    mont::mul(r1, r0, r1, M.m, M.minv, n);
    mont::sqr(r0, r0, M.m, M.minv, n);
  }
  zc::ct_swap(mont::mask_from_bit(swapped), r0, r1, n);
  M.to_record(res, r0);
  zc::secure_wipe(r0, sizeof r0);
  zc::secure_wipe(r1, sizeof r1);
}

// Barrett reduction on limbs with fixed loop counts, for a modulus of n
// limbs (any parity) and inputs below 2^(128n).
template <class R>
struct CtBarrett {
  static constexpr std::size_t kMax = kLimbs<R>;
  std::size_t n;
  Limb m[kMax];
  Limb mu[kMax + 2];  // floor(2^(128n) / m): n + 1 limbs, n + 2 when m is a power of 2^64

  [[gnu::noinline]] void init(const R &mod, std::uint32_t k) {
    n = (k + 1) / 2;
    load_limbs(m, n, mod.tab, k);
    Word q[2 * kMax + 4] = {}, rem[bn::capacity<R>];
    bn::pow2_divmod<bn::capacity<R>>(static_cast<std::uint32_t>(4 * n), mod.tab, k, q, rem);
    std::memcpy(mu, q, (n + 2) * sizeof(Limb));
  }

  // r[0..n) := x mod m for x[0..2n) (HAC 14.42 in base 2^64): the estimate
  // falls short by at most 2, and both corrections are always formed.
  void reduce(Limb *r, const Limb *x) const {
    Limb q2[2 * kMax + 3], r2[kMax + 1], t[kMax + 1];
    mont::mul_plain(q2, x + (n - 1), n + 1, mu, n + 2);
    mont::mul_low(r2, n + 1, q2 + (n + 1), n + 1, m, n);
    Limb borrow = 0;
    for (std::size_t j = 0; j <= n; ++j) {
      const unsigned __int128 s = static_cast<unsigned __int128>(x[j]) - r2[j] - borrow;
      t[j] = static_cast<Limb>(s);
      borrow = static_cast<Limb>(s >> 64) & 1;
    }
    mont::sub_if_not_below(t, m, n);
    mont::sub_if_not_below(t, m, n);
    std::memcpy(r, t, n * sizeof(Limb));
  }

  // r := a * b mod m for a, b < m (or any a, b with a * b < 2^(128n)).
  void mul(Limb *r, const Limb *a, const Limb *b) const {
    Limb p[2 * kMax];
    mont::mul_plain(p, a, n, b, n);
    reduce(r, p);
  }
};

// Whether the plain Barrett form refuses the base: its first square (of the
// unreduced base) must have at most 2k + 1 words. The always form checks the
// same before it starts, so both fail on the same bases.
template <bn::WordRecord R>
[[gnu::noinline]] bool base_too_long_for_barrett(const R &a, std::uint32_t k) {
  const std::uint32_t la = bn::real_length(a);
  if (la <= k) return false;
  if (la >= k + 2) return true;
  R sq;
  bn::multiply(a, a, sq);
  return bn::real_length(sq) >= 2 * k + 2;
}

// a^e mod m in constant time for any modulus, by Barrett reduction: for
// every one of the 32 * (stored length of e) bits, a square and a product by
// the base, the product kept by mask when the bit is set.
template <bn::WordRecord R>
[[gnu::noinline]] std::int32_t exp_barrett_ct(const R &a, const R &e, const R &mod, R &res) {
  constexpr std::size_t kMax = kLimbs<R>;
  const std::uint32_t k = bn::real_length(mod);
  if (base_too_long_for_barrett(a, k)) return ZC_ERR_BARRETT_TOO_LONG;
  CtBarrett<R> B;
  B.init(mod, k);
  const std::size_t n = B.n;
  // a has at most k + 1 words, so it fits in 2n limbs.
  Limb wide[2 * kMax], base[kMax], acc[kMax], prod[kMax];
  load_limbs(wide, 2 * n, a.tab, std::min(bn::real_length(a), static_cast<std::uint32_t>(4 * n)));
  B.reduce(base, wide);
  std::fill(wide, wide + 2 * n, Limb{0});
  wide[0] = 1;
  B.reduce(acc, wide);  // 1 mod m: 0 for the modulus 1
  for (std::uint32_t i = 32 * bn::stored_length(e); i-- != 0;) {
    const Limb take = mont::mask_from_bit((e.tab[i / 32] >> (i % 32)) & 1);
    B.mul(acc, acc, acc);
    B.mul(prod, acc, base);
    for (std::size_t j = 0; j < n; ++j) acc[j] = zc::ct_select(take, prod[j], acc[j]);
  }
  store_result(res, acc, k);
  zc::secure_wipe(acc, sizeof acc);
  zc::secure_wipe(prod, sizeof prod);
  zc::secure_wipe(base, sizeof base);
  zc::secure_wipe(wide, sizeof wide);
  return 0;
}

// a^e mod m right to left on records (HAC 14.76), each product reduced by
// Barrett reduction. The square after the top set bit is not formed: its
// value is never used, and only the first square (of the unreduced base)
// can fail.
template <bn::WordRecord R>
[[gnu::noinline]] std::int32_t exp_barrett_plain(const R &a, const R &e, const R &mod, const R &mu, R &res) {
  R acc, sq, prod;
  bn::copy(a, sq);
  set_small(acc, 1);
  const std::uint32_t bits = bn::bit_length(e);
  for (std::uint32_t i = 0; i < bits; ++i) {
    std::int32_t code;
    if (bn::test_bit(e, i)) {
      bn::multiply(sq, acc, prod);
      if ((code = bn::barrett_reduce(prod, mod, mu, acc)) != 0) return code;
    }
    if (i + 1 < bits) {
      bn::multiply(sq, sq, prod);
      if ((code = bn::barrett_reduce(prod, mod, mu, sq)) != 0) return code;
    }
  }
  acc.negative = false;
  bn::copy(acc, res);
  return 0;
}

// The shortcuts shared by every form, steps 1 to 4: exponent 0, modulus 0,
// base 0, base 1. Returns true when one applied, with its code in `code`.
template <bn::WordRecord R>
bool first_shortcuts(const R &a, const R &e, const R &mod, R &res, std::int32_t &code) {
  code = 0;
  if (bn::is_zero(e)) {
    set_small(res, 1);
  } else if (bn::is_zero(mod)) {
    code = ZC_ERR_MODULUS_ZERO;
  } else if (bn::is_zero(a)) {
    bn::finish(res, 0, false);
  } else if (bn::is_one(a)) {
    set_small(res, 1);
  } else {
    return false;
  }
  return true;
}

template <bn::WordRecord R>
std::int32_t exp_odd(const R &a, const R &e, const R &mod, R &res) {
  std::int32_t code;
  if (first_shortcuts(a, e, mod, res, code)) return code;
  if (bn::is_one(e)) {
    bn::classical_modulo(a, mod, res);
    return 0;
  }
  if (bn::is_one(mod)) {
    bn::finish(res, 0, false);
    return 0;
  }
  const std::uint32_t k = bn::real_length(mod);
  if (k > kMaxModWords<R>) return ZC_ERR_BARRETT_TOO_LONG;
  if (!bn::test_bit(mod, 0)) {
    // Montgomery needs an odd modulus: an even one takes the Barrett form.
    R mu;
    if ((code = bn::barrett_mu(mod, mu)) != 0) return code;
    return exp_barrett_plain(a, e, mod, mu, res);
  }
  exp_odd_window(a, e, mod, k, res);
  return 0;
}

template <bn::WordRecord R>
std::int32_t exp_even(const R &a, const R &e, const R &mod, R &res) {
  std::int32_t code;
  if (first_shortcuts(a, e, mod, res, code)) return code;
  R mu;
  if ((code = bn::barrett_mu(mod, mu)) != 0) return code;
  if (bn::is_one(e)) return bn::barrett_reduce(a, mod, mu, res);
  return exp_barrett_plain(a, e, mod, mu, res);
}

// The always forms, odd and even: the same shortcuts (the exponent-one
// shortcut by Barrett reduction), then the ladder for an odd modulus and
// the fixed-length Barrett form for an even one.
template <bn::WordRecord R>
std::int32_t exp_always(const R &a, const R &e, const R &mod, R &res, bool use_ladder) {
  std::int32_t code;
  if (first_shortcuts(a, e, mod, res, code)) return code;
  {
    R mu;
    if ((code = bn::barrett_mu(mod, mu)) != 0) return code;
    if (bn::is_one(e)) return bn::barrett_reduce(a, mod, mu, res);
  }
  if (use_ladder && bn::test_bit(mod, 0)) {
    exp_odd_ladder(a, e, mod, bn::real_length(mod), res);
    return 0;
  }
  return exp_barrett_ct(a, e, mod, res);
}

template <bn::WordRecord R>
std::int32_t exp_dispatch(const R &a, const R &e, const R &mod, R &res) {
  if (bn::is_zero(mod)) return ZC_ERR_MODULUS_ZERO;
  return bn::test_bit(mod, 0) ? exp_odd(a, e, mod, res) : exp_even(a, e, mod, res);
}

}  // namespace

extern "C" {

int32_t ExpMod_intbase32(const intbase32 *a, const intbase32 *exp, const intbase32 *mod, intbase32 *res) {
  return exp_dispatch(*a, *exp, *mod, *res);
}
int32_t ExpModOdd_intbase32(const intbase32 *a, const intbase32 *exp, const intbase32 *mod, intbase32 *res) {
  return exp_odd(*a, *exp, *mod, *res);
}
int32_t ExpModEven_intbase32(const intbase32 *a, const intbase32 *exp, const intbase32 *mod, intbase32 *res) {
  return exp_even(*a, *exp, *mod, *res);
}

int32_t ExpModAlw_intbase32(const intbase32 *a, const intbase32 *exp, const intbase32 *mod, intbase32 *res) {
  if (bn::is_zero(*mod)) return ZC_ERR_MODULUS_ZERO;
  return exp_always(*a, *exp, *mod, *res, bn::test_bit(*mod, 0));
}
int32_t ExpModOddAlw_intbase32(const intbase32 *a, const intbase32 *exp, const intbase32 *mod, intbase32 *res) {
  return exp_always(*a, *exp, *mod, *res, true);
}
int32_t ExpModEvenAlw_intbase32(const intbase32 *a, const intbase32 *exp, const intbase32 *mod, intbase32 *res) {
  return exp_always(*a, *exp, *mod, *res, false);
}

int32_t ExpMod_intbase32ecc(const intbase32ecc *a, const intbase32ecc *exp, const intbase32ecc *mod,
                            intbase32ecc *res) {
  return exp_dispatch(*a, *exp, *mod, *res);
}
int32_t ExpModOdd_intbase32ecc(const intbase32ecc *a, const intbase32ecc *exp, const intbase32ecc *mod,
                               intbase32ecc *res) {
  return exp_odd(*a, *exp, *mod, *res);
}
int32_t ExpModEven_intbase32ecc(const intbase32ecc *a, const intbase32ecc *exp, const intbase32ecc *mod,
                                intbase32ecc *res) {
  return exp_even(*a, *exp, *mod, *res);
}

}  // extern "C"
