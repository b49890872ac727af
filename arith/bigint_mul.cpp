// Multiplication kernel of the integer library.
//
// The records hold 32-bit words least significant first, which on a
// little-endian machine is the same memory as 64-bit limbs. The product is
// formed on 64-bit limbs with 128-bit partial products: a quarter of the
// multiplications of a 32-bit schoolbook loop.
#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "arith/bigint_core.h"

namespace zc::bignum {
namespace {

using Limb = std::uint64_t;
using Wide = unsigned __int128;


// (c2:c1:c0) += x * y, the 192-bit column accumulator of the product.
inline void mul_acc(Limb &c0, Limb &c1, Limb &c2, Limb x, Limb y) noexcept {
#if defined(__x86_64__)
  Limb lo, hi;
  __asm__("mulq %[y]\n\t"
          "addq %%rax, %[c0]\n\t"
          "adcq %%rdx, %[c1]\n\t"
          "adcq $0, %[c2]"
          : [c0] "+r"(c0), [c1] "+r"(c1), [c2] "+r"(c2), "=a"(lo), "=d"(hi)
          : "a"(x), [y] "rm"(y)
          : "cc");
#else
  const Wide p = Wide{x} * y;
  const Wide s = ((Wide{c1} << 64) | c0) + p;
  c2 += s < p;
  c0 = static_cast<Limb>(s);
  c1 = static_cast<Limb>(s >> 64);
#endif
}

// r[0..na+nb) := a * b by columns (product scanning): every limb of r is
// written once, and the running column sum stays in three registers.
void mul_basecase(Limb *r, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept {
  Limb c0 = 0, c1 = 0, c2 = 0;
  const std::size_t last = na + nb - 1;
  for (std::size_t k = 0; k < last; ++k) {
    const std::size_t i_begin = k < nb ? 0 : k - nb + 1;
    const std::size_t i_end = k < na ? k + 1 : na;
#pragma GCC unroll 4
    for (std::size_t i = i_begin; i < i_end; ++i) mul_acc(c0, c1, c2, a[i], b[k - i]);
    r[k] = c0;
    c0 = c1;
    c1 = c2;
    c2 = 0;
  }
  r[last] = c0;
}

// r[0..n) := x[0..n) + y[0..n); returns the carry. r may be x or y.
inline Limb add_n(Limb *r, const Limb *x, const Limb *y, std::size_t n) noexcept {
#if defined(__x86_64__)
  unsigned char carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned long long s;
    carry = _addcarry_u64(carry, x[i], y[i], &s);
    r[i] = s;
  }
  return carry;
#else
  Limb carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Wide s = Wide{x[i]} + y[i] + carry;
    r[i] = static_cast<Limb>(s);
    carry = static_cast<Limb>(s >> 64);
  }
  return carry;
#endif
}

// r[0..n) := x[0..n) - y[0..n); returns the borrow. r may be x or y.
inline Limb sub_n(Limb *r, const Limb *x, const Limb *y, std::size_t n) noexcept {
#if defined(__x86_64__)
  unsigned char borrow = 0;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned long long d;
    borrow = _subborrow_u64(borrow, x[i], y[i], &d);
    r[i] = d;
  }
  return borrow;
#else
  Limb borrow = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Wide d = Wide{x[i]} - y[i] - borrow;
    r[i] = static_cast<Limb>(d);
    borrow = static_cast<Limb>(d >> 64) & 1;
  }
  return borrow;
#endif
}

// r[0..n) += c; returns the carry out of the top limb.
inline Limb add_1(Limb *r, std::size_t n, Limb c) noexcept {
  for (std::size_t i = 0; i < n && c != 0; ++i) {
    r[i] += c;
    c = r[i] < c ? 1 : 0;
  }
  return c;
}

// r[0..n) -= c; returns the borrow out of the top limb.
inline Limb sub_1(Limb *r, std::size_t n, Limb c) noexcept {
  for (std::size_t i = 0; i < n && c != 0; ++i) {
    const Limb before = r[i];
    r[i] = before - c;
    c = before < c ? 1 : 0;
  }
  return c;
}

// d[0..h) := |x - y| for x of h limbs and y of l <= h limbs; returns true
// when x < y.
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
    sub_1(d + l, h - l, borrow);
  }
  return x_less;
}

// Below this many limbs the column product is faster than splitting.
constexpr std::size_t kKaratsubaLimbs = 24;

// r[0..2n) := a[0..n) * b[0..n), Karatsuba: with a = a1 B^h + a0 and
// b = b1 B^h + b0, a*b = z2 B^2h + (z0 + z2 + (a0 - a1)(b1 - b0)) B^h + z0,
// three half-size products instead of four. scratch holds 4h limbs for this
// level plus what the levels below need.
void karatsuba(Limb *r, const Limb *a, const Limb *b, std::size_t n, Limb *scratch) noexcept {
  if (n < kKaratsubaLimbs) return mul_basecase(r, a, n, b, n);
  const std::size_t h = (n + 1) / 2, l = n - h;
  Limb *z2 = r + 2 * h;
  karatsuba(r, a, b, h, scratch);          // z0 in r[0..2h)
  karatsuba(z2, a + h, b + h, l, scratch);  // z2 in r[2h..2n)

  Limb *t = scratch, *da = scratch + 2 * h, *db = scratch + 3 * h;
  const bool a_negative = abs_diff(da, a, h, a + h, l);  // sign of a0 - a1
  const bool b_negative = !abs_diff(db, b, h, b + h, l);  // sign of b1 - b0 (t is 0 when b0 = b1)
  karatsuba(t, da, db, h, scratch + 4 * h);

  // u := z0 + z2 +- t over 2h limbs with `top` the limb above: the middle
  // term a0 b1 + a1 b0, which is never negative, so top ends in 0..2.
  Limb *u = da;  // da and db are spent: 2h limbs
  Limb top = add_n(u, r, z2, 2 * l);
  std::copy(r + 2 * l, r + 2 * h, u + 2 * l);
  top = add_1(u + 2 * l, 2 * h - 2 * l, top);
  if (a_negative == b_negative) {
    top += add_n(u, u, t, 2 * h);
  } else {
    top -= sub_n(u, u, t, 2 * h);
  }
  const Limb carry = add_n(r + h, r + h, u, 2 * h);
  add_1(r + 3 * h, 2 * n - 3 * h, top + carry);
}

// Scratch limbs that karatsuba needs for n limbs: 4 ceil(n/2) per level.
constexpr std::size_t karatsuba_scratch(std::size_t n) {
  return n < kKaratsubaLimbs ? 0 : 4 * ((n + 1) / 2) + karatsuba_scratch((n + 1) / 2);
}

// Scratch for mul_limbs with operands of at most max_limbs: the largest
// square, or the largest operand cut into two or more whole pieces (a piece
// product followed by the piece's own Karatsuba scratch).
constexpr std::size_t mul_scratch(std::size_t max_limbs) {
  return std::max(karatsuba_scratch(max_limbs), 2 * (max_limbs / 2) + karatsuba_scratch(max_limbs / 2));
}

// r[0..na+nb) := a * b with na >= nb >= 1; r does not overlap a or b.
// Operands of equal length go through Karatsuba, a longer a is cut into
// pieces of nb limbs whose products are added at their offsets.
void mul_limbs(Limb *r, const Limb *a, std::size_t na, const Limb *b, std::size_t nb, Limb *scratch) noexcept {
  if (nb < kKaratsubaLimbs) return mul_basecase(r, a, na, b, nb);
  if (na == nb) return karatsuba(r, a, b, nb, scratch);
  karatsuba(r, a, b, nb, scratch);
  std::fill(r + 2 * nb, r + na + nb, Limb{0});
  Limb *piece = scratch;
  for (std::size_t off = nb; off < na; off += nb) {
    const std::size_t len = std::min(nb, na - off);
    if (len == nb) {
      karatsuba(piece, a + off, b, nb, scratch + 2 * nb);
    } else {
      mul_basecase(piece, b, nb, a + off, len);
    }
    const Limb carry = add_n(r + off, r + off, piece, len + nb);
    add_1(r + off + len + nb, na - off - len, carry);
  }
}

// Copies n words into limbs; an odd top word gets a zero high half.
inline std::size_t to_limbs(Limb *out, const Word *in, std::uint32_t n) noexcept {
  const std::size_t limbs = (std::size_t{n} + 1) / 2;
  out[limbs - 1] = 0;
  std::memcpy(out, in, std::size_t{n} * sizeof(Word));
  return limbs;
}

}  // namespace

template <std::uint32_t MaxWords>
std::uint32_t mul_words(Word *r, std::uint32_t r_capacity, const Word *a, std::uint32_t na, const Word *b,
                        std::uint32_t nb) noexcept {
  constexpr std::size_t max_limbs = (MaxWords + 1) / 2;
  Limb al[max_limbs], bl[max_limbs], product[2 * max_limbs], scratch[mul_scratch(max_limbs) + 1];
  const std::size_t la = to_limbs(al, a, na);
  const std::size_t lb = to_limbs(bl, b, nb);
  if (la >= lb) {
    mul_limbs(product, al, la, bl, lb, scratch);
  } else {
    mul_limbs(product, bl, lb, al, la, scratch);
  }
  const std::uint32_t n = std::min(na + nb, r_capacity);
  std::memcpy(r, product, std::size_t{n} * sizeof(Word));
  return n;
}

template std::uint32_t mul_words<INTBASE32_WORDS>(Word *, std::uint32_t, const Word *, std::uint32_t, const Word *,
                                                  std::uint32_t) noexcept;
template std::uint32_t mul_words<INTBASE32ECC_WORDS>(Word *, std::uint32_t, const Word *, std::uint32_t,
                                                     const Word *, std::uint32_t) noexcept;

}  // namespace zc::bignum
