// Entry points of the integer library: modular exponentiation.
//
// The records meet the arithmetic core only here: the modulus, the base and
// the exponent are loaded into 64-bit limbs once, the power runs on a
// context built for the modulus, and the result is stored once. Odd moduli
// take the Montgomery context (montgomery.h), even ones the Barrett context
// (barrett.h); the plain forms use the sliding-window power, the always forms
// the constant-time fixed-window power. The shortcuts (exponent 0 or 1, base
// 0 or 1, modulus 0 or 1) answer first, on the records, in each function's
// own order.
#include <algorithm>
#include <cstring>

#include "arith/barrett.h"
#include "arith/bigint_div.h"
#include "arith/limbmath.h"
#include "arith/limbs.h"
#include "arith/montgomery.h"
#include "base/secure.h"

namespace bn = zc::bignum;
using bn::Word;
using zc::limbs::Limb;

namespace {

// Moduli accepted by the exponentiations, in words: those whose Barrett
// constant (built from b^(2k), 2k + 1 words) fits the record.
template <class R>
constexpr std::uint32_t kMaxModWords = (bn::capacity<R> - 1) / 2;

// Limbs of a record's words, and of its widest base (k + 1 words).
template <class R>
constexpr std::size_t kRecordLimbs = (bn::capacity<R> + 1) / 2;

static_assert((kMaxModWords<intbase32> + 1) / 2 <= zc::mont::kMaxLimbs);
static_assert((kMaxModWords<intbase32> + 1) / 2 <= zc::barrett::kMaxLimbs);

template <bn::WordRecord R>
void set_small(R &r, Word value) {
  r.tab[0] = value;
  bn::finish(r, 1, false);
}

// dst[0..n) := the limbs of the first `words` words of src, zero-padded.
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

// The operands of one exponentiation in limbs, wiped when done: the modulus
// (k significant words, n limbs), the base and the exponent.
template <class R>
struct Operands {
  static constexpr std::size_t kLimbs = kRecordLimbs<R>;
  std::uint32_t k;
  std::size_t n;
  std::size_t e_limbs;
  Limb m[kLimbs];
  Limb a[kLimbs];  // the Montgomery forms take n limbs, the Barrett forms up to 2n + 1
  Limb e[kLimbs];
  Limb r[kLimbs];

  // `all_exponent_words`: the exponent's stored words (the constant-time
  // forms, whose time follows the stored length) or its significant ones.
  Operands(const R &mod, std::uint32_t mod_words, const R &exp, bool all_exponent_words) {
    k = mod_words;
    n = (k + 1) / 2;
    load_limbs(m, n, mod.tab, k);
    const std::uint32_t ew = all_exponent_words ? bn::stored_length(exp) : bn::real_length(exp);
    e_limbs = (ew + 1) / 2;
    load_limbs(e, e_limbs, exp.tab, ew);
  }
  ~Operands() { zc::secure_wipe(this, sizeof *this); }
  Operands(const Operands &) = delete;
  Operands &operator=(const Operands &) = delete;
};

// a^e mod m for an odd modulus of k words on the Montgomery context; only
// the low k words of the base enter (a base longer than the modulus is
// outside the contract). Constant time in a, e and m when `ct`; otherwise
// the context is built by division and the power follows the exponent.
template <bn::WordRecord R>
[[gnu::noinline]] void exp_montgomery(const R &a, const R &e, const R &mod, std::uint32_t k, R &res, bool ct) {
  Operands<R> o(mod, k, e, ct);
  load_limbs(o.a, o.n, a.tab, std::min(k, bn::stored_length(a)));
  zc::mont::Context c;
  if (ct) {
    c.init(o.m, o.n);
    c.pow_ct(o.r, o.a, o.e, o.e_limbs);
  } else {
    c.init_vartime(o.m, o.n);
    c.pow_vartime(o.r, o.a, o.e, o.e_limbs);
  }
  store_result(res, o.r, k);
}

// The shortcut tests' answers are public (the caller learns them from the
// result anyway); only the answer may steer a branch, not the words read.
inline std::uint32_t public_answer(std::uint32_t mask) {
  zc::ct_declassify(&mask, sizeof mask);
  return mask;
}

// Whether the Barrett forms refuse the base: its first square (of the
// unreduced base) must have at most 2k + 1 words, that is a^2 < 2^(64k + 32),
// which holds exactly when a < 2^(32k + 16). Read without a branch on the
// words; only the answer (an error) is branched on.
template <bn::WordRecord R>
bool base_too_long_for_barrett(const R &a, std::uint32_t k) {
  const std::uint32_t len = bn::stored_length(a);
  if (len <= k) return false;
  std::uint32_t high = a.tab[k] >> 16;
  for (std::uint32_t i = k + 1; i < len; ++i) high |= a.tab[i];
  return public_answer(zc::ct_mask_nonzero(high)) != 0;
}

// All ones when r is zero, or when it is one (word 0 is 1, whatever the
// length, and the other stored words are 0): the shortcut tests, which read
// every stored word so that only their answer shows.
template <bn::WordRecord R>
std::uint32_t zero_mask(const R &r) {
  std::uint32_t acc = 0;
  for (std::uint32_t i = 0; i < bn::stored_length(r); ++i) acc |= r.tab[i];
  return public_answer(zc::ct_mask_zero(acc));
}
template <bn::WordRecord R>
std::uint32_t one_mask(const R &r) {
  std::uint32_t acc = r.tab[0] ^ 1u;
  for (std::uint32_t i = 1; i < bn::stored_length(r); ++i) acc |= r.tab[i];
  return public_answer(zc::ct_mask_zero(acc));
}

// a^e mod m for any modulus of k words on the Barrett context, the base
// (at most k + 1 words, whose square fits 2k + 1) reduced first. Constant
// time in a and e when `ct`. Returns 0 or -11 (base too long, res not
// written).
template <bn::WordRecord R>
[[gnu::noinline]] std::int32_t exp_barrett(const R &a, const R &e, const R &mod, R &res, bool ct) {
  const std::uint32_t k = bn::real_length(mod);
  if (base_too_long_for_barrett(a, k)) return ZC_ERR_BARRETT_TOO_LONG;
  Operands<R> o(mod, k, e, ct);
  zc::barrett::Context c;
  c.init(o.m, o.n);
  // The base has at most k + 1 significant words; the stored words above
  // are zero.
  const std::uint32_t aw = std::min(bn::stored_length(a), k + 1);
  const std::size_t al = (aw + 1) / 2;  // at most n + 1 <= 2n + 1 limbs
  load_limbs(o.a, al, a.tab, aw);
  c.reduce(o.a, o.a, al);
  if (ct) {
    c.pow_ct(o.r, o.a, o.e, o.e_limbs);
  } else {
    c.pow_vartime(o.r, o.a, o.e, o.e_limbs);
  }
  store_result(res, o.r, k);
  return 0;
}

// The shortcuts shared by every form, steps 1 to 4: exponent 0, modulus 0,
// base 0, base 1. Returns true when one applied, with its code in `code`.
template <bn::WordRecord R>
bool first_shortcuts(const R &a, const R &e, const R &mod, R &res, std::int32_t &code) {
  code = 0;
  if (zero_mask(e) != 0) {
    set_small(res, 1);
  } else if (bn::is_zero(mod)) {
    code = ZC_ERR_MODULUS_ZERO;
  } else if (zero_mask(a) != 0) {
    bn::finish(res, 0, false);
  } else if (one_mask(a) != 0) {
    set_small(res, 1);
  } else {
    return false;
  }
  return true;
}

// Steps 5 and 6 of the Barrett-based forms: the Barrett constant must fit
// the record (its code, -11, is the only one it can give here, the zero
// modulus being answered before), then the exponent one is answered by one
// Barrett reduction of the record. Returns true when either applied.
template <bn::WordRecord R>
bool barrett_shortcuts(const R &a, const R &e, const R &mod, R &res, std::int32_t &code) {
  code = 0;
  if (2 * bn::real_length(mod) + 1 > bn::capacity<R>) {
    code = ZC_ERR_BARRETT_TOO_LONG;
    return true;
  }
  if (one_mask(e) == 0) return false;
  R mu;
  if ((code = bn::barrett_mu(mod, mu)) == 0) code = bn::barrett_reduce(a, mod, mu, res);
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
  // Montgomery needs an odd modulus: an even one takes the Barrett form.
  if (!bn::test_bit(mod, 0)) return exp_barrett(a, e, mod, res, false);
  exp_montgomery(a, e, mod, k, res, false);
  return 0;
}

template <bn::WordRecord R>
std::int32_t exp_even(const R &a, const R &e, const R &mod, R &res) {
  std::int32_t code;
  if (first_shortcuts(a, e, mod, res, code)) return code;
  if (barrett_shortcuts(a, e, mod, res, code)) return code;
  return exp_barrett(a, e, mod, res, false);
}

// The always forms, odd and even: the same shortcuts (the exponent-one
// shortcut by Barrett reduction), then the constant-time power, on the
// Montgomery context for an odd modulus (when `montgomery`) and on the
// Barrett context otherwise.
template <bn::WordRecord R>
std::int32_t exp_always(const R &a, const R &e, const R &mod, R &res, bool montgomery) {
  std::int32_t code;
  if (first_shortcuts(a, e, mod, res, code)) return code;
  if (barrett_shortcuts(a, e, mod, res, code)) return code;
  if (montgomery && bn::test_bit(mod, 0)) {
    exp_montgomery(a, e, mod, bn::real_length(mod), res, true);
    return 0;
  }
  return exp_barrett(a, e, mod, res, true);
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
