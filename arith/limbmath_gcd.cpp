// Entry points of the integer library: greatest common divisor and modular
// inverse, on machine words and on intbase32 records.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "arith/bigint_div.h"
#include "arith/limbmath.h"

namespace bn = zc::bignum;

namespace {

// Extended Euclid on machine words (U unsigned, S the signed type of the
// same width). The coefficients are kept in U: unsigned arithmetic wraps
// where signed arithmetic would be undefined, and gives the same bits as
// signed arithmetic whenever the true values fit S, which they do for
// operands below 2^(width-1).
template <class U, class S>
void euclid_words(U a, U b, U *gcd, S *u, S *v) {
  if (b == 0) {
    *gcd = a;
    *u = 1;
    *v = 0;
    return;
  }
  U r_prev = a, r = b;
  U s_prev = 1, s = 0, t_prev = 0, t = 1;
  for (;;) {
    const U q = r_prev / r;
    const U r_next = r_prev - q * r;
    const U s_next = s_prev - q * s;
    const U t_next = t_prev - q * t;
    if (r_next == 0) {
      *gcd = r;
      *u = static_cast<S>(s);
      *v = static_cast<S>(t);
      return;
    }
    r_prev = r;
    r = r_next;
    s_prev = s;
    s = s_next;
    t_prev = t;
    t = t_next;
  }
}

// A normalised copy of |a|.
void load_magnitude(const intbase32 &a, intbase32 &r) {
  bn::copy(a, r);
  r.negative = false;
}

void set_small(intbase32 &r, bn::Word value) {
  r.tab[0] = value;
  bn::finish(r, 1, false);
}

// Extended Euclid on records: g = gcd(a, b) and a*u + b*v = g. The records
// rotate through pointers instead of being copied.
std::int32_t euclid_records(const intbase32 &a, const intbase32 &b, intbase32 &g_out, intbase32 &u_out,
                            intbase32 &v_out) {
  intbase32 rec[8];
  intbase32 *g = &rec[0], *w = &rec[1], *r = &rec[2], *q = &rec[3];
  intbase32 *u = &rec[4], *s = &rec[5], *v = &rec[6], *t = &rec[7];
  load_magnitude(a, *g);
  load_magnitude(b, *w);
  set_small(*u, 1);
  set_small(*v, 0);
  set_small(*s, 0);
  set_small(*t, 1);
  while (!bn::is_zero(*w)) {
    const std::int32_t code = bn::divide(*g, *w, q, r);
    if (code != 0) return code;
    // (g, w) := (w, r); r becomes scratch.
    std::swap(g, w);
    std::swap(w, r);
    // (u, s) := (s, u - q*s), then (v, t) := (t, v - q*t).
    bn::multiply(*q, *s, *r);
    bn::add_signed(*u, *r, true, *r);
    std::swap(u, s);
    std::swap(s, r);
    bn::multiply(*q, *t, *r);
    bn::add_signed(*v, *r, true, *r);
    std::swap(v, t);
    std::swap(t, r);
  }
  bn::copy(*g, g_out);
  bn::copy(*u, u_out);
  bn::copy(*v, v_out);
  return 0;
}

// p[0..n+2) := w[0..n) * m for a 64-bit m.
void mul_u64(bn::Word *p, const bn::Word *w, std::uint32_t n, std::uint64_t m) {
  unsigned __int128 carry = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    carry += static_cast<unsigned __int128>(w[i]) * m;
    p[i] = static_cast<bn::Word>(carry);
    carry >>= 32;
  }
  p[n] = static_cast<bn::Word>(carry);
  p[n + 1] = static_cast<bn::Word>(carry >> 32);
}

// out := A*x + B*y for Lehmer's cofactors, whose combination is a remainder
// of the Euclidean sequence and so non-negative and at most max(x, y). Done
// on words with two spare words: A*x alone may not fit the record.
void linear_combination(const intbase32 &x, const intbase32 &y, std::int64_t A, std::int64_t B, intbase32 &out) {
  constexpr std::uint32_t N = INTBASE32_WORDS;
  const auto magnitude = [](std::int64_t c) {
    return c < 0 ? 0 - static_cast<std::uint64_t>(c) : static_cast<std::uint64_t>(c);
  };
  const std::uint32_t lx = bn::real_length(x), ly = bn::real_length(y);
  const std::uint32_t n = std::max(lx, ly) + 2;
  bn::Word p[N + 2] = {}, q[N + 2] = {};
  mul_u64(p, x.tab, lx, magnitude(A));
  mul_u64(q, y.tab, ly, magnitude(B));
  if ((A < 0) == (B < 0)) {
    bn::add_words(p, p, n, q, n);
  } else if (A < 0) {
    bn::sub_words(p, q, n, p, n);
  } else {
    bn::sub_words(p, p, n, q, n);
  }
  const std::uint32_t len = std::min(bn::significant_length(p, n), N);
  std::memcpy(out.tab, p, std::size_t{len} * sizeof(bn::Word));
  bn::finish(out, len, false);
}

// Lehmer's gcd (HAC 14.57): runs of Euclid steps are simulated on the top
// words with signed 64-bit cofactors, and applied to the full numbers as
// one linear combination. The cofactors stay within 2^32 in magnitude, so
// no product of the simulation overflows.
std::int32_t lehmer_gcd(const intbase32 &x_in, const intbase32 &y_in, intbase32 &res) {
  intbase32 rec[4];
  intbase32 *x = &rec[0], *y = &rec[1], *t = &rec[2], *u = &rec[3];
  load_magnitude(x_in, *x);
  load_magnitude(y_in, *y);
  if (bn::compare(*x, *y) < 0) std::swap(x, y);
  // While y >= 2^32, that is, while y has two significant words or more.
  while (bn::real_length(*y) >= 2) {
    const std::uint32_t len = bn::real_length(*x);
    std::int64_t xt = x->tab[len - 1], yt = y->tab[len - 1];
    std::int64_t A = 1, B = 0, C = 0, D = 1;
    while (yt + C != 0 && yt + D != 0) {
      const std::int64_t q = (xt + A) / (yt + C);
      const std::int64_t q2 = (xt + B) / (yt + D);
      if (q != q2) break;
      std::int64_t next = A - q * C;
      A = C;
      C = next;
      next = B - q * D;
      B = D;
      D = next;
      next = xt - q * yt;
      xt = yt;
      yt = next;
    }
    if (B == 0) {
      const std::int32_t code = bn::classical_modulo(*x, *y, *t);
      if (code != 0) return code;
      std::swap(x, y);  // x := y
      std::swap(y, t);  // y := x mod y
    } else {
      linear_combination(*x, *y, A, B, *t);
      linear_combination(*x, *y, C, D, *u);
      std::swap(x, t);
      std::swap(y, u);
    }
  }
  while (!bn::is_zero(*y)) {
    const std::int32_t code = bn::classical_modulo(*x, *y, *t);
    if (code != 0) return code;
    std::swap(x, y);
    std::swap(y, t);
  }
  bn::copy(*x, res);
  return 0;
}

}  // namespace

extern "C" {

void EuclideEtendu_int64(uint64_t a, uint64_t b, uint64_t *gcd, int64_t *u, int64_t *v) {
  euclid_words(a, b, gcd, u, v);
}

void EuclideEtendu_int32(uint32_t a, uint32_t b, uint32_t *gcd, int32_t *u, int32_t *v) {
  euclid_words(a, b, gcd, u, v);
}

int64_t InverseModulo_int64(uint64_t a, uint64_t mod) {
  uint64_t gcd;
  int64_t u, v;
  euclid_words(a, mod, &gcd, &u, &v);
  return u;
}

int32_t EuclideEtendu_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *gcd, intbase32 *u, intbase32 *v) {
  return euclid_records(*a, *b, *gcd, *u, *v);
}

int32_t PGCD_intbase32(const intbase32 *x, const intbase32 *y, intbase32 *res) { return lehmer_gcd(*x, *y, *res); }

int32_t InverseModulo_intbase32(const intbase32 *a, const intbase32 *mod, intbase32 *res) {
  intbase32 g, u, v;
  std::int32_t code = lehmer_gcd(*a, *mod, g);
  if (code != 0) return code;
  if (!bn::is_one(g)) return ZC_ERR_NOT_INVERTIBLE;
  code = euclid_records(*a, *mod, g, u, v);
  if (code != 0) return code;
  // A zero carrying the sign flag is not negative.
  if (u.negative && !bn::is_zero(u)) bn::add_signed(u, *mod, false, u);
  bn::copy(u, *res);
  return 0;
}

}  // extern "C"
