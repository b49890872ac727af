// Montgomery product and square on 64-bit limbs, and the fixed-length
// products of the Barrett-based exponentiation. See bigint_mont.h.
#include "arith/bigint_mont.h"

#include <algorithm>
#include <cstring>

namespace zc::bignum::mont {
namespace {

using Wide = unsigned __int128;

inline Limb lo(Wide x) noexcept { return static_cast<Limb>(x); }
inline Limb hi(Wide x) noexcept { return static_cast<Limb>(x >> 64); }

// r := t - m when t (n limbs plus the top bit `top`) is at least m, else t;
// both differences are formed and the result chosen by mask.
inline void final_subtract(Limb *r, const Limb *t, Limb top, const Limb *m, std::size_t n) noexcept {
  Limb d[kMaxLimbs];
  Limb borrow = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const Wide s = Wide{t[j]} - m[j] - borrow;
    d[j] = lo(s);
    borrow = hi(s) & 1;
  }
  // t >= m exactly when the top bit is set or the subtraction did not borrow.
  const Limb take = mask_from_bit(top | (borrow ^ 1));
  for (std::size_t j = 0; j < n; ++j) r[j] = (d[j] & take) | (t[j] & ~take);
}

// r := t / R mod m for t[0..2n) < m*R, by word-serial reduction in place.
inline void redc(Limb *r, Limb *t, const Limb *m, Limb minv, std::size_t n) noexcept {
  Limb top = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Limb u = t[i] * minv;
    Limb c = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const Wide s = Wide{u} * m[j] + t[i + j] + c;
      t[i + j] = lo(s);
      c = hi(s);
    }
    const Wide s = Wide{t[i + n]} + c + top;
    t[i + n] = lo(s);
    top = hi(s);
  }
  final_subtract(r, t + n, top, m, n);
}

}  // namespace

void mul(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb minv, std::size_t n) noexcept {
  // Coarsely integrated operand scanning: for each limb of b, add a*b_i and
  // u*m (u chosen so the low limb cancels) in one pass, two carry chains,
  // and drop the low limb. t stays below 2m, so t[n] is 0 or 1.
  Limb t[kMaxLimbs + 1] = {};
  for (std::size_t i = 0; i < n; ++i) {
    const Limb bi = b[i];
    Wide s1 = Wide{a[0]} * bi + t[0];
    const Limb u = lo(s1) * minv;
    Wide s2 = Wide{u} * m[0] + lo(s1);
    Limb c1 = hi(s1), c2 = hi(s2);
    for (std::size_t j = 1; j < n; ++j) {
      s1 = Wide{a[j]} * bi + t[j] + c1;
      c1 = hi(s1);
      s2 = Wide{u} * m[j] + lo(s1) + c2;
      c2 = hi(s2);
      t[j - 1] = lo(s2);
    }
    const Wide s = Wide{t[n]} + c1 + c2;
    t[n - 1] = lo(s);
    t[n] = hi(s);
  }
  final_subtract(r, t, t[n], m, n);
}

void sqr(Limb *r, const Limb *a, const Limb *m, Limb minv, std::size_t n) noexcept {
  // The square: each cross product once, doubled, plus the diagonal; then
  // the reduction.
  Limb t[2 * kMaxLimbs];
  std::fill(t, t + 2 * n, Limb{0});
  for (std::size_t i = 0; i + 1 < n; ++i) {
    Limb c = 0;
    const Limb ai = a[i];
    for (std::size_t j = i + 1; j < n; ++j) {
      const Wide s = Wide{ai} * a[j] + t[i + j] + c;
      t[i + j] = lo(s);
      c = hi(s);
    }
    t[i + n] = c;
  }
  Limb carry = 0;
  for (std::size_t j = 0; j < 2 * n; ++j) {
    const Limb x = t[j];
    t[j] = (x << 1) | carry;
    carry = x >> 63;
  }
  Limb c = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Wide p = Wide{a[i]} * a[i];
    Wide s = Wide{t[2 * i]} + lo(p) + c;
    t[2 * i] = lo(s);
    s = Wide{t[2 * i + 1]} + hi(p) + hi(s);
    t[2 * i + 1] = lo(s);
    c = hi(s);
  }
  redc(r, t, m, minv, n);
}

void mul_plain(Limb *r, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept {
  std::fill(r, r + na + nb, Limb{0});
  for (std::size_t i = 0; i < na; ++i) {
    Limb c = 0;
    for (std::size_t j = 0; j < nb; ++j) {
      const Wide s = Wide{a[i]} * b[j] + r[i + j] + c;
      r[i + j] = lo(s);
      c = hi(s);
    }
    r[i + nb] = c;
  }
}

void mul_low(Limb *r, std::size_t nr, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept {
  std::fill(r, r + nr, Limb{0});
  for (std::size_t i = 0; i < na && i < nr; ++i) {
    Limb c = 0;
    for (std::size_t j = 0; j < nb && i + j < nr; ++j) {
      const Wide s = Wide{a[i]} * b[j] + r[i + j] + c;
      r[i + j] = lo(s);
      c = hi(s);
    }
    if (i + nb < nr) r[i + nb] = c;
  }
}

void sub_if_not_below(Limb *r, const Limb *m, std::size_t n) noexcept {
  Limb d[kMaxLimbs + 1];
  Limb borrow = 0;
  for (std::size_t j = 0; j <= n; ++j) {
    const Wide s = Wide{r[j]} - (j < n ? m[j] : 0) - borrow;
    d[j] = lo(s);
    borrow = hi(s) & 1;
  }
  const Limb take = mask_from_bit(borrow ^ 1);
  for (std::size_t j = 0; j <= n; ++j) r[j] = (d[j] & take) | (r[j] & ~take);
}

}  // namespace zc::bignum::mont
