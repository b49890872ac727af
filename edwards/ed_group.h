// Point arithmetic and scalar multiplication on the two Edwards curves,
// written once over the curve traits of ed_curves.h.
//
// Points are held in extended coordinates (X : Y : Z : T), x = X/Z, y = Y/Z,
// T = XY/Z, and added with the unified law of Hisil, Wong, Carter and Dawson,
// which is complete on both curves (a square, d not a square): no input,
// equal, neutral or of small order, needs a special case. Points that are
// added many times are kept in a cached form (Cached, or Niels when Z = 1)
// with the products that do not depend on the other operand done once.
//
// Constant time: everything here but double_scalar_vartime() runs a fixed
// sequence of field operations for a given curve; table entries are read by
// masked selection over the whole table and signs applied by mask.
#ifndef ZC_EDWARDS_ED_GROUP_H
#define ZC_EDWARDS_ED_GROUP_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/secure.h"
#include "edwards/ed_curves.h"

namespace zc::edwards {

template <class C>
struct Ext {
  typename C::Fe X, Y, Z, T;
};

// a = -1: (Y + X, Y - X, 2Z, 2d T).  a = 1: (X, Y, Z, d T).
template <class C>
struct Cached {
  typename C::Fe p, m, z, t;
};

// The cached form of an affine point (Z = 1, left out).
template <class C>
struct Niels {
  typename C::Fe p, m, t;
};

// The read-only base-point tables of a curve (generated at build time):
//   comb[k][j] = (j + 1) * 256^k * B   for k < C::kCombGroups, j < 8
//   odd[j]     = (2j + 1) * B          for j < 64
template <class C>
struct BaseTables;

template <class C>
struct Group {
  using F = typename C::F;
  using Fe = typename C::Fe;
  using Point = Ext<C>;
  static constexpr bool kTwisted = C::kA == -1;

  static Point identity() noexcept { return {F::zero(), F::one(), F::one(), F::zero()}; }
  static Point from_affine(const Fe &x, const Fe &y) noexcept { return {x, y, F::one(), F::mul(x, y)}; }

  static Fe twice(const Fe &a) noexcept { return F::add(a, a); }

  // 2P. kWithT = false leaves T unset, for a result that is only doubled again.
  template <bool kWithT = true>
  static Point dbl(const Point &P) noexcept {
    const Fe A = F::sqr(P.X);
    const Fe B = F::sqr(P.Y);
    const Fe Cz = twice(F::sqr(P.Z));
    const Fe D = kTwisted ? F::neg(A) : A;
    const Fe E = twice(F::mul(P.X, P.Y));  // (X + Y)^2 - A - B
    const Fe G = F::add(D, B);
    const Fe Fv = F::sub(G, Cz);
    const Fe H = F::sub(D, B);
    Point R;
    R.X = F::mul(E, Fv);
    R.Y = F::mul(G, H);
    R.Z = F::mul(Fv, G);
    if constexpr (kWithT) R.T = F::mul(E, H);
    else R.T = F::zero();
    return R;
  }

  // 2^k P, T computed on the last doubling only.
  static Point dbl_times(Point P, unsigned k) noexcept {
    for (unsigned i = 1; i < k; ++i) P = dbl<false>(P);
    return k == 0 ? P : dbl<true>(P);
  }

  static Cached<C> to_cached(const Point &P) noexcept {
    if constexpr (kTwisted) {
      return {F::add(P.Y, P.X), F::sub(P.Y, P.X), twice(P.Z), F::mul(P.T, C::d2)};
    } else {
      return {P.X, P.Y, P.Z, F::mul(P.T, C::d)};
    }
  }

  static Niels<C> to_niels_affine(const Fe &x, const Fe &y) noexcept {
    const Fe xy = F::mul(x, y);
    if constexpr (kTwisted) return {F::add(y, x), F::sub(y, x), F::mul(xy, C::d2)};
    else return {x, y, F::mul(xy, C::d)};
  }

  static Cached<C> cached_identity() noexcept {
    if constexpr (kTwisted) return {F::one(), F::one(), twice(F::one()), F::zero()};
    else return {F::zero(), F::one(), F::one(), F::zero()};
  }
  static Niels<C> niels_identity() noexcept {
    if constexpr (kTwisted) return {F::one(), F::one(), F::zero()};
    else return {F::zero(), F::one(), F::zero()};
  }

  // The shared body of the additions: P + Q where Q contributes p, m, t and
  // the product D = Z1 * Z2 (times 2 on the twisted curve).
  template <bool kWithT>
  static Point add_core(const Point &P, const Fe &qp, const Fe &qm, const Fe &qt, const Fe &D) noexcept {
    Fe E, H;
    const Fe Cc = F::mul(P.T, qt);
    if constexpr (kTwisted) {
      const Fe A = F::mul(F::sub(P.Y, P.X), qm);
      const Fe B = F::mul(F::add(P.Y, P.X), qp);
      E = F::sub(B, A);
      H = F::add(B, A);
    } else {
      const Fe A = F::mul(P.X, qp);
      const Fe B = F::mul(P.Y, qm);
      E = F::sub(F::sub(F::mul(F::add(P.X, P.Y), F::add(qp, qm)), A), B);
      H = F::sub(B, A);
    }
    const Fe Fv = F::sub(D, Cc);
    const Fe G = F::add(D, Cc);
    Point R;
    R.X = F::mul(E, Fv);
    R.Y = F::mul(G, H);
    R.Z = F::mul(Fv, G);
    if constexpr (kWithT) R.T = F::mul(E, H);
    else R.T = F::zero();
    return R;
  }

  template <bool kWithT = true>
  static Point add(const Point &P, const Cached<C> &Q) noexcept {
    return add_core<kWithT>(P, Q.p, Q.m, Q.t, F::mul(P.Z, Q.z));
  }
  template <bool kWithT = true>
  static Point add(const Point &P, const Niels<C> &Q) noexcept {
    return add_core<kWithT>(P, Q.p, Q.m, Q.t, kTwisted ? twice(P.Z) : P.Z);
  }

  static Point neg(const Point &P) noexcept { return {F::neg(P.X), P.Y, P.Z, F::neg(P.T)}; }

  // -Q when mask is set, else Q (both cached forms).
  template <class Q>
  static void cneg(Q &q, Limb mask) noexcept {
    if constexpr (kTwisted) {
      F::cswap(q.p, q.m, mask);
    } else {
      F::cmov(q.p, F::neg(q.p), mask);
    }
    F::cmov(q.t, F::neg(q.t), mask);
  }

  static Limb is_neutral_mask(const Point &P) noexcept { return F::is_zero_mask(P.X) & F::eq_mask(P.Y, P.Z); }
  static Limb equal_mask(const Point &P, const Point &Q) noexcept {
    return F::eq_mask(F::mul(P.X, Q.Z), F::mul(Q.X, P.Z)) & F::eq_mask(F::mul(P.Y, Q.Z), F::mul(Q.Y, P.Z));
  }

  // The affine coordinates.
  static void to_affine(Fe &x, Fe &y, const Point &P) noexcept {
    const Fe zi = C::invert(P.Z);
    x = F::mul(P.X, zi);
    y = F::mul(P.Y, zi);
  }

  // ---- Constant-time scalar multiplication --------------------------------

  // Signed radix-16 digits of a scalar below l (kScalarBytes little-endian
  // bytes): digit i in [-8, 7], the top one in [0, 8], sum d_i 16^i. The
  // carry is plain arithmetic on the secret digits (a shift of a value that
  // is never negative), no comparison and no mask.
  static void recode(std::int8_t (&e)[C::kDigits], const std::uint8_t *s) noexcept {
    for (std::size_t i = 0; i < C::kScalarBytes; ++i) {
      e[2 * i] = static_cast<std::int8_t>(s[i] & 15);
      e[2 * i + 1] = static_cast<std::int8_t>(s[i] >> 4);
    }
    int carry = 0;
    for (std::size_t i = 0; i + 1 < C::kDigits; ++i) {
      int v = e[i] + carry;
      carry = (v + 8) >> 4;  // v + 8 >= 0, so the shift is a plain division
      e[i] = static_cast<std::int8_t>(v - (carry << 4));
    }
    e[C::kDigits - 1] = static_cast<std::int8_t>(e[C::kDigits - 1] + carry);
  }

  // table[|d| - 1] (the identity for d = 0), negated for d < 0; reads all 8.
  // The digit is secret: its sign and every entry's match become masks
  // behind the value barrier, which the conditional moves consume, so the
  // optimiser never sees a 0/1 it could branch on.
  template <class Q>
  static Q select(const Q *table, const Q &identity, std::int8_t d) noexcept {
    const auto v = static_cast<Limb>(static_cast<std::int64_t>(d));
    const Limb negative = limbs::mask_bit(v >> 63);
    const Limb abs = (v ^ negative) - negative;
    Q r = identity;
    for (Limb j = 0; j < 8; ++j) {
      const Limb m = limbs::mask_eq(abs, j + 1);
      F::cmov(r.p, table[j].p, m);
      F::cmov(r.m, table[j].m, m);
      F::cmov(r.t, table[j].t, m);
      if constexpr (requires { r.z; }) F::cmov(r.z, table[j].z, m);
    }
    cneg(r, negative);
    return r;
  }

  // s*A for a scalar below l (kScalarBytes bytes): a table of 1A ... 8A, then
  // per digit from the top four doublings and one addition of a selected
  // entry, the same work for every digit value.
  static Point mul_ct(const std::uint8_t *s, const Point &A) noexcept {
    std::int8_t e[C::kDigits];
    recode(e, s);
    Cached<C> table[8];
    Point multiples[8];
    multiples[0] = A;
    const Cached<C> a1 = to_cached(A);
    // multiples[j] = (j + 1) A: even multiples by doubling, odd ones by adding A.
    for (std::size_t j = 1; j < 8; ++j)
      multiples[j] = ((j + 1) % 2 == 0) ? dbl(multiples[(j + 1) / 2 - 1]) : add(multiples[j - 1], a1);
    for (std::size_t j = 0; j < 8; ++j) table[j] = to_cached(multiples[j]);
    const Cached<C> id = cached_identity();
    Point Q = add(identity(), select(table, id, e[C::kDigits - 1]));
    for (std::size_t i = C::kDigits - 1; i-- > 0;) {
      Q = dbl_times(Q, 4);
      Q = add(Q, select(table, id, e[i]));
    }
    secure_wipe(e, sizeof e);
    secure_wipe(table, sizeof table);
    secure_wipe(multiples, sizeof multiples);
    return Q;
  }

  // s*B through the comb table: the odd digits summed, times 16, plus the
  // even digits; four doublings in all.
  static Point mul_base_ct(const std::uint8_t *s) noexcept {
    std::int8_t e[C::kDigits];
    recode(e, s);
    const Niels<C> id = niels_identity();
    Point Q = identity();
    for (std::size_t i = 1; i < C::kDigits; i += 2) Q = add(Q, select(BaseTables<C>::comb[i / 2], id, e[i]));
    Q = dbl_times(Q, 4);
    for (std::size_t i = 0; i < C::kDigits; i += 2) Q = add(Q, select(BaseTables<C>::comb[i / 2], id, e[i]));
    secure_wipe(e, sizeof e);
    return Q;
  }

  // ---- Variable time, for public values only ------------------------------

  static constexpr std::size_t kNafLen = 8 * C::kScalarBytes + 1;

  // Width-w NAF digits of a scalar below l: odd digits |d| <= max_digit, at
  // most one nonzero digit in any w + 1 consecutive positions.
  static void wnaf(std::int8_t (&r)[kNafLen], const std::uint8_t *s, int max_digit) noexcept {
    for (std::size_t i = 0; i < kNafLen; ++i)
      r[i] = i < 8 * C::kScalarBytes ? static_cast<std::int8_t>((s[i >> 3] >> (i & 7)) & 1) : 0;
    for (std::size_t i = 0; i < kNafLen; ++i) {
      if (r[i] == 0) continue;
      for (std::size_t b = 1; b <= 7 && i + b < kNafLen; ++b) {
        if (r[i + b] == 0) continue;
        const int shifted = r[i + b] << b;
        if (r[i] + shifted <= max_digit) {
          r[i] = static_cast<std::int8_t>(r[i] + shifted);
          r[i + b] = 0;
        } else if (r[i] - shifted >= -max_digit) {
          r[i] = static_cast<std::int8_t>(r[i] - shifted);
          for (std::size_t k = i + b; k < kNafLen; ++k) {
            if (r[k] == 0) {
              r[k] = 1;
              break;
            }
            r[k] = 0;
          }
        } else {
          break;
        }
      }
    }
  }

  // s*B + h*A for public s, h below l (kScalarBytes bytes each).
  static Point double_scalar_vartime(const std::uint8_t *s, const std::uint8_t *h, const Point &A) noexcept {
    std::int8_t ns[kNafLen], nh[kNafLen];
    wnaf(ns, s, 127);
    wnaf(nh, h, 15);
    Cached<C> odd_a[8];  // (2j + 1) A
    odd_a[0] = to_cached(A);
    const Cached<C> a2 = to_cached(dbl(A));
    Point acc = A;
    for (std::size_t j = 1; j < 8; ++j) {
      acc = add(acc, a2);
      odd_a[j] = to_cached(acc);
    }
    std::size_t top = kNafLen;
    while (top > 0 && ns[top - 1] == 0 && nh[top - 1] == 0) --top;
    Point Q = identity();
    for (std::size_t i = top; i-- > 0;) {
      // T is needed by an addition at this position and by the caller at the end.
      const bool need_t = ns[i] != 0 || nh[i] != 0 || i == 0;
      Q = need_t ? dbl<true>(Q) : dbl<false>(Q);
      if (ns[i] != 0) {
        Niels<C> t = BaseTables<C>::odd[(ns[i] < 0 ? -ns[i] : ns[i]) / 2];
        if (ns[i] < 0) cneg(t, ~Limb{0});
        Q = add(Q, t);
      }
      if (nh[i] != 0) {
        Cached<C> t = odd_a[(nh[i] < 0 ? -nh[i] : nh[i]) / 2];
        if (nh[i] < 0) cneg(t, ~Limb{0});
        Q = add(Q, t);
      }
    }
    return Q;
  }
};

}  // namespace zc::edwards

#endif
