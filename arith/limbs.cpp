// The general products of the limb kernels: columns for short operands,
// Karatsuba above. See limbs.h.
#include "arith/limbs.h"

#include <algorithm>

namespace zc::limbs {
namespace {

// r[0..na+nb) := a * b by columns (product scanning): every limb of r is
// written once, and the running column sum stays in three registers. Inlined
// into Karatsuba, where the equal lengths let the compiler tighten the loops.
[[gnu::always_inline]] inline void mul_columns(Limb *r, const Limb *a, std::size_t na, const Limb *b,
                                               std::size_t nb) noexcept {
  Column col;
  const std::size_t last = na + nb - 1;
  for (std::size_t k = 0; k < last; ++k) {
    const std::size_t i_begin = k < nb ? 0 : k - nb + 1;
    const std::size_t i_end = k < na ? k + 1 : na;
#pragma GCC unroll 4
    for (std::size_t i = i_begin; i < i_end; ++i) col.mac(a[i], b[k - i]);
    r[k] = col.shift();
  }
  r[last] = col.c0;
}

// r[0..n) += c; returns the carry out of the top limb. VARTIME.
inline Limb add_1_vartime(Limb *r, std::size_t n, Limb c) noexcept {
  for (std::size_t i = 0; i < n && c != 0; ++i) {
    r[i] += c;
    c = r[i] < c ? 1 : 0;
  }
  return c;
}

// r[0..n) -= c; returns the borrow out of the top limb. VARTIME.
inline Limb sub_1_vartime(Limb *r, std::size_t n, Limb c) noexcept {
  for (std::size_t i = 0; i < n && c != 0; ++i) {
    const Limb before = r[i];
    r[i] = before - c;
    c = before < c ? 1 : 0;
  }
  return c;
}

// d[0..h) := |x - y| for x of h limbs and y of l <= h limbs; returns true
// when x < y. VARTIME.
bool abs_diff(Limb *d, const Limb *x, std::size_t h, const Limb *y, std::size_t l) noexcept {
  bool x_less = false;
  bool decided = false;
  for (std::size_t i = h; i-- > l;) {
    if (x[i] != 0) {
      decided = true;
      break;
    }
  }
  if (!decided) {
    for (std::size_t i = l; i-- > 0;) {
      if (x[i] != y[i]) {
        x_less = x[i] < y[i];
        break;
      }
    }
  }
  if (x_less) {
    sub_n(d, y, x, l);
    std::fill(d + l, d + h, Limb{0});
  } else {
    const Limb borrow = sub_n(d, x, y, l);
    std::copy(x + l, x + h, d + l);
    sub_1_vartime(d + l, h - l, borrow);
  }
  return x_less;
}

// r[0..2n) := a[0..n) * b[0..n), Karatsuba: with a = a1 B^h + a0 and
// b = b1 B^h + b0, a*b = z2 B^2h + (z0 + z2 + (a0 - a1)(b1 - b0)) B^h + z0,
// three half-size products instead of four. scratch holds 4h limbs for this
// level plus what the levels below need.
void karatsuba(Limb *r, const Limb *a, const Limb *b, std::size_t n, Limb *scratch) noexcept {
  if (n < kKaratsubaLimbs) {
    // Halving from the record sizes lands on 16 or 17 limbs most of the
    // time: the fully unrolled columns of those sizes run tighter.
    if (n == 16) return mul_comba<16>(r, a, b);
    if (n == 17) return mul_comba<17>(r, a, b);
    return mul_columns(r, a, n, b, n);
  }
  const std::size_t h = (n + 1) / 2, l = n - h;
  Limb *z2 = r + 2 * h;
  karatsuba(r, a, b, h, scratch);          // z0 in r[0..2h)
  karatsuba(z2, a + h, b + h, l, scratch);  // z2 in r[2h..2n)

  Limb *t = scratch, *da = scratch + 2 * h, *db = scratch + 3 * h;
  const bool a_negative = abs_diff(da, a, h, a + h, l);   // sign of a0 - a1
  const bool b_negative = !abs_diff(db, b, h, b + h, l);  // sign of b1 - b0 (t is 0 when b0 = b1)
  karatsuba(t, da, db, h, scratch + 4 * h);

  // u := z0 + z2 +- t over 2h limbs with `top` the limb above: the middle
  // term a0 b1 + a1 b0, which is never negative, so top ends in 0..2.
  Limb *u = da;  // da and db are spent: 2h limbs
  Limb top = add_n(u, r, z2, 2 * l);
  std::copy(r + 2 * l, r + 2 * h, u + 2 * l);
  top = add_1_vartime(u + 2 * l, 2 * h - 2 * l, top);
  if (a_negative == b_negative) {
    top += add_n(u, u, t, 2 * h);
  } else {
    top -= sub_n(u, u, t, 2 * h);
  }
  const Limb carry = add_n(r + h, r + h, u, 2 * h);
  add_1_vartime(r + 3 * h, 2 * n - 3 * h, top + carry);
}

// floor((high:low) / d) for high < d (so the quotient fits a limb), with the
// remainder in *rem.
inline Limb div_2by1(Limb high, Limb low, Limb d, Limb *rem) noexcept {
#if defined(__x86_64__)
  Limb q, r;
  __asm__("divq %[d]" : "=a"(q), "=d"(r) : "a"(low), "d"(high), [d] "rm"(d) : "cc");
  *rem = r;
  return q;
#else
  const Wide num = (Wide{high} << 64) | low;
  *rem = static_cast<Limb>(num % d);
  return static_cast<Limb>(num / d);
#endif
}

}  // namespace

// Knuth's algorithm D on 64-bit limbs: the divisor shifted so that its top
// bit is set, each quotient limb estimated from the top two limbs of the
// running remainder and the top limb of the divisor, corrected on the next
// limb of each (leaving it at most one too large), and the rare estimate
// still too large undone by adding the divisor back.
void divrem(Limb *q, Limb *r, const Limb *x, std::size_t nx, const Limb *y, std::size_t ny, Limb *scratch) noexcept {
  Limb *xs = scratch, *ys = scratch + nx + 1;
  const unsigned s = static_cast<unsigned>(__builtin_clzll(y[ny - 1]));
  if (s != 0) {
    shl_n(ys, y, ny, s);
    xs[nx] = shl_n(xs, x, nx, s);
  } else {
    copy_n(ys, y, ny);
    copy_n(xs, x, nx);
    xs[nx] = 0;
  }
  const Limb y1 = ys[ny - 1], y2 = ny >= 2 ? ys[ny - 2] : 0;
  for (std::size_t j = nx - ny + 1; j-- > 0;) {
    const Limb top = xs[j + ny], next = xs[j + ny - 1];
    Limb qhat, rhat;
    bool rhat_fits = true;
    if (top >= y1) {
      // top == y1: the estimate B - 1, with rhat = top * B + next - (B - 1) y1.
      qhat = ~Limb{0};
      const Wide rw = (Wide{top - y1} << 64) + next + y1;
      rhat = lo(rw);
      rhat_fits = hi(rw) == 0;
    } else {
      qhat = div_2by1(top, next, y1, &rhat);
    }
    if (ny >= 2) {
      const Limb third = xs[j + ny - 2];
      while (rhat_fits && Wide{qhat} * y2 > ((Wide{rhat} << 64) | third)) {
        --qhat;
        const Wide sum = Wide{rhat} + y1;
        rhat = lo(sum);
        rhat_fits = hi(sum) == 0;
      }
    }
    const Limb borrow = submul_1(xs + j, ys, ny, qhat);
    const Limb before = xs[j + ny];
    xs[j + ny] = before - borrow;
    if (before < borrow) {
      --qhat;
      xs[j + ny] += add_n(xs + j, xs + j, ys, ny);
    }
    if (q != nullptr) q[j] = qhat;
  }
  if (s != 0) {
    shr_n(r, xs, ny, s, xs[ny]);
  } else {
    copy_n(r, xs, ny);
  }
}

void mul_basecase(Limb *r, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept {
  mul_columns(r, a, na, b, nb);
}

void mul(Limb *r, const Limb *a, std::size_t na, const Limb *b, std::size_t nb, Limb *scratch) noexcept {
  if (nb < kKaratsubaLimbs) {
    if (na == 16 && nb == 16) return mul_comba<16>(r, a, b);
    return mul_columns(r, a, na, b, nb);
  }
  if (na == nb) return karatsuba(r, a, b, nb, scratch);
  karatsuba(r, a, b, nb, scratch);
  std::fill(r + 2 * nb, r + na + nb, Limb{0});
  Limb *piece = scratch;
  for (std::size_t off = nb; off < na; off += nb) {
    const std::size_t len = std::min(nb, na - off);
    if (len == nb) {
      karatsuba(piece, a + off, b, nb, scratch + 2 * nb);
    } else {
      mul_columns(piece, b, nb, a + off, len);
    }
    const Limb carry = add_n(r + off, r + off, piece, len + nb);
    add_1_vartime(r + off + len + nb, na - off - len, carry);
  }
}

}  // namespace zc::limbs
