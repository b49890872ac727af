// The limb kernels of the arithmetic core: unsigned numbers as little-endian
// arrays of 64-bit limbs with explicit counts.
//
// Every function says whether it is constant-time: CT means its time and its
// memory accesses depend on the counts (and on shift amounts, which are
// public) only, never on limb values; VARTIME functions may branch on values
// and serve public data (the integer library's records, public exponents).
// Conditional operations take a mask, all ones or all zeros, made by the
// mask_* helpers below, never a bool that the compiler could turn back into a
// branch.
//
// Constant time here is a property of the source, not of one compiler's
// output: the CT code never forms a carry or a mask by comparing values
// (`s < x`, `a == b`, the top bit of a 128-bit difference), which gcc and
// clang are free to lower into a jump and, depending on the version, do.
// Carries and borrows come from add_carry / sub_borrow (the carry-flag
// instructions), or from the carry-flag assembly of Column; every mask goes
// through opaque(), so the optimiser never knows it is 0 or all ones. A
// product plus one or two limbs is formed in 128 bits as it is: it cannot
// overflow, and its high half takes the carries without a test.
//
// Aliasing: unless a function says otherwise, r may be any of its inputs;
// the loops read limb i of every input before they write limb i of r.
//
// Each runtime-count kernel also has a fixed-count form (add_n<4>(r, a, b)):
// the same code, which the compiler unrolls for the fixed-size fields.
#ifndef ZC_ARITH_LIMBS_H
#define ZC_ARITH_LIMBS_H

#include <cstddef>
#include <cstdint>

#include "base/secure.h"

namespace zc::limbs {

using Limb = std::uint64_t;
using Wide = unsigned __int128;

inline constexpr unsigned kLimbBits = 64;

inline Limb lo(Wide x) noexcept { return static_cast<Limb>(x); }
inline Limb hi(Wide x) noexcept { return static_cast<Limb>(x >> 64); }

// ---- Masks (CT) -------------------------------------------------------------

// Hides x from the optimiser (the shared value barrier). Applied to every
// mask made or taken here: a compiler that knows a value is 0 or all ones
// may turn `b & mask` back into a branch (skip the load when the mask is 0),
// which clang does.
inline Limb opaque(Limb x) noexcept { return ct_value_barrier(x); }

// All ones when x != 0, else 0.
inline Limb mask_nonzero(Limb x) noexcept {
  x = opaque(x);
  return opaque(0 - ((x | (0 - x)) >> 63));
}
// All ones when x == 0, else 0.
inline Limb mask_zero(Limb x) noexcept { return opaque(~mask_nonzero(x)); }
// All ones when bit (0 or 1) is 1, else 0.
inline Limb mask_bit(Limb bit) noexcept { return ct_mask_bit(bit); }
// All ones when a == b, else 0.
inline Limb mask_eq(Limb a, Limb b) noexcept { return mask_zero(a ^ b); }
// All ones when a < b, else 0 (the borrow of a - b).
inline Limb mask_lt(Limb a, Limb b) noexcept { return ct_mask_lt(a, b); }
// a when mask is set, else b.
inline Limb select(Limb mask, Limb a, Limb b) noexcept { return b ^ ((a ^ b) & opaque(mask)); }

// ---- Copies, conditional moves, comparisons ---------------------------------

// r := a. CT.
inline void copy_n(Limb *r, const Limb *a, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) r[i] = a[i];
}
// r := 0. CT.
inline void zero_n(Limb *r, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) r[i] = 0;
}
// r := 0 in a way the optimiser keeps even when r is dead afterwards: the
// wipe of small scratch, inline (secure_wipe serves large blocks). CT.
inline void wipe_n(Limb *r, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) r[i] = 0;
  __asm__ __volatile__("" : : "r"(r) : "memory");
}
// r := a when mask is set, else r unchanged. CT.
inline void cmov_n(Limb *r, const Limb *a, std::size_t n, Limb mask) noexcept {
  mask = opaque(mask);
  for (std::size_t i = 0; i < n; ++i) r[i] ^= (r[i] ^ a[i]) & mask;
}
// Swaps a and b when mask is set. CT.
inline void cswap_n(Limb *a, Limb *b, std::size_t n, Limb mask) noexcept {
  mask = opaque(mask);
  for (std::size_t i = 0; i < n; ++i) {
    const Limb t = (a[i] ^ b[i]) & mask;
    a[i] ^= t;
    b[i] ^= t;
  }
}
// All ones when a is zero. CT.
inline Limb is_zero_mask_n(const Limb *a, std::size_t n) noexcept {
  Limb acc = 0;
  for (std::size_t i = 0; i < n; ++i) acc |= a[i];
  return mask_zero(acc);
}
// All ones when a == b. CT.
inline Limb eq_mask_n(const Limb *a, const Limb *b, std::size_t n) noexcept {
  Limb acc = 0;
  for (std::size_t i = 0; i < n; ++i) acc |= a[i] ^ b[i];
  return mask_zero(acc);
}
// All ones when a < b. CT.
inline Limb lt_mask_n(const Limb *a, const Limb *b, std::size_t n) noexcept;
// -1, 0 or 1 as a <, = or > b. VARTIME.
inline int cmp_n(const Limb *a, const Limb *b, std::size_t n) noexcept {
  for (std::size_t i = n; i-- > 0;) {
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  }
  return 0;
}
// The count of limbs up to the highest non-zero one. VARTIME.
inline std::size_t normalized_size(const Limb *a, std::size_t n) noexcept {
  while (n != 0 && a[n - 1] == 0) --n;
  return n;
}

// r := entry `index` of a table of `count` entries of n limbs each, stored
// one after another. Every entry is read and the wanted one kept by mask, so
// neither the time nor the addresses touched depend on index. CT in index.
inline void select_entry(Limb *r, const Limb *table, std::size_t count, std::size_t n, std::size_t index) noexcept {
  zero_n(r, n);
  for (std::size_t k = 0; k < count; ++k) {
    const Limb take = mask_eq(k, index);
    const Limb *e = table + k * n;
    for (std::size_t i = 0; i < n; ++i) r[i] |= e[i] & take;
  }
}

// ---- Addition and subtraction (CT) --------------------------------------------

// *out := a + b + carry (carry 0 or 1); returns the carry out. CT.
inline Limb add_carry(Limb a, Limb b, Limb carry, Limb *out) noexcept { return ct_add_carry(a, b, carry, out); }
// *out := a - b - borrow (borrow 0 or 1) mod 2^64; returns the borrow out. CT.
inline Limb sub_borrow(Limb a, Limb b, Limb borrow, Limb *out) noexcept { return ct_sub_borrow(a, b, borrow, out); }

// r := a + b; returns the carry (0 or 1). CT.
inline Limb add_n(Limb *r, const Limb *a, const Limb *b, std::size_t n) noexcept {
  Limb c = 0;
  for (std::size_t i = 0; i < n; ++i) c = add_carry(a[i], b[i], c, &r[i]);
  return c;
}
// r := a - b mod 2^(64n); returns the borrow (0 or 1). CT.
inline Limb sub_n(Limb *r, const Limb *a, const Limb *b, std::size_t n) noexcept {
  Limb borrow = 0;
  for (std::size_t i = 0; i < n; ++i) borrow = sub_borrow(a[i], b[i], borrow, &r[i]);
  return borrow;
}
// r := a + c over all n limbs; returns the carry. CT.
inline Limb add_1(Limb *r, const Limb *a, std::size_t n, Limb c) noexcept {
  for (std::size_t i = 0; i < n; ++i) c = add_carry(a[i], c, 0, &r[i]);
  return c;
}
// r := a - c over all n limbs; returns the borrow. CT.
inline Limb sub_1(Limb *r, const Limb *a, std::size_t n, Limb c) noexcept {
  for (std::size_t i = 0; i < n; ++i) c = sub_borrow(a[i], c, 0, &r[i]);
  return c;
}
// r := a + (b & mask); returns the carry. CT.
inline Limb cnd_add_n(Limb mask, Limb *r, const Limb *a, const Limb *b, std::size_t n) noexcept {
  mask = opaque(mask);
  Limb c = 0;
  for (std::size_t i = 0; i < n; ++i) c = add_carry(a[i], b[i] & mask, c, &r[i]);
  return c;
}
// r := a - (b & mask); returns the borrow. CT.
inline Limb cnd_sub_n(Limb mask, Limb *r, const Limb *a, const Limb *b, std::size_t n) noexcept {
  mask = opaque(mask);
  Limb borrow = 0;
  for (std::size_t i = 0; i < n; ++i) borrow = sub_borrow(a[i], b[i] & mask, borrow, &r[i]);
  return borrow;
}

// r := t - m when the value t + top * 2^(64n) is at least m, else t; for
// t + top * 2^(64n) < 2m (top is 0 or 1). Both are formed and the result is
// chosen by mask. r may be t. Always inlined: it ends every fixed-size
// product, where the count is a constant and the loops unroll (out of line,
// it costs those products a fifth of their time). CT.
[[gnu::always_inline]] inline void sub_if_not_below(Limb *r, const Limb *t, Limb top, const Limb *m, std::size_t n) noexcept {
  Limb borrow = 0, unused;
  for (std::size_t i = 0; i < n; ++i) borrow = sub_borrow(t[i], m[i], borrow, &unused);
  // t >= m exactly when the top limb is set or the subtraction did not borrow.
  const Limb take = mask_nonzero(top | (borrow ^ 1));
  cnd_sub_n(take, r, t, m, n);
}

// All ones when a < b. CT.
inline Limb lt_mask_n(const Limb *a, const Limb *b, std::size_t n) noexcept {
  Limb borrow = 0, unused;
  for (std::size_t i = 0; i < n; ++i) borrow = sub_borrow(a[i], b[i], borrow, &unused);
  return mask_bit(borrow);
}

// x := 2x mod m for x < m, in one pass that forms both 2x and 2x - m (the
// latter in tmp, n limbs) and one masked move. CT.
inline void double_mod(Limb *x, const Limb *m, std::size_t n, Limb *tmp) noexcept {
  Limb out = 0, borrow = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Limb y = (x[i] << 1) | out;
    out = x[i] >> 63;
    x[i] = y;
    borrow = sub_borrow(y, m[i], borrow, &tmp[i]);
  }
  // 2x >= m exactly when the bit shifted out is set or 2x - m did not borrow.
  cmov_n(x, tmp, n, mask_nonzero(out | (borrow ^ 1)));
}

// ---- Products (CT) ------------------------------------------------------------

// r := a * b; returns the carry limb. CT.
inline Limb mul_1(Limb *r, const Limb *a, std::size_t n, Limb b) noexcept {
  Limb c = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Wide s = Wide{a[i]} * b + c;
    r[i] = lo(s);
    c = hi(s);
  }
  return c;
}
// r := r + a * b; returns the carry limb. r must not overlap a unless r == a.
// CT.
inline Limb addmul_1(Limb *r, const Limb *a, std::size_t n, Limb b) noexcept {
  Limb c = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Wide s = Wide{a[i]} * b + r[i] + c;
    r[i] = lo(s);
    c = hi(s);
  }
  return c;
}
// r := r - a * b mod 2^(64n); returns the limb to subtract above r (the high
// part and the borrow). CT.
inline Limb submul_1(Limb *r, const Limb *a, std::size_t n, Limb b) noexcept {
  Limb c = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Wide p = Wide{a[i]} * b + c;
    // hi(p) <= 2^64 - 2, so adding the borrow cannot wrap.
    c = hi(p) + sub_borrow(r[i], lo(p), 0, &r[i]);
  }
  return c;
}

// r[0..na+nb) := a * b by rows; r must not overlap a or b. CT.
inline void mul_schoolbook(Limb *r, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept {
  r[na] = mul_1(r, a, na, b[0]);
  for (std::size_t i = 1; i < nb; ++i) r[na + i] = addmul_1(r + i, a, na, b[i]);
}

// r[0..2n) += the squares a[i]^2 at limbs 2i, 2i + 1 (the diagonal of a
// square whose doubled cross products r holds; the sum fits 2n limbs). CT.
inline void add_diagonal(Limb *r, const Limb *a, std::size_t n) noexcept {
  Limb c = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Wide sq = Wide{a[i]} * a[i];
    c = add_carry(r[2 * i], lo(sq), c, &r[2 * i]);
    c = add_carry(r[2 * i + 1], hi(sq), c, &r[2 * i + 1]);
  }
}

// r[0..2n) := a^2: each cross product once, doubled, plus the diagonal; r
// must not overlap a. CT.
inline void sqr_schoolbook(Limb *r, const Limb *a, std::size_t n) noexcept {
  zero_n(r, 2 * n);
  for (std::size_t i = 0; i + 1 < n; ++i) r[i + n] = addmul_1(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
  Limb top = 0;
  for (std::size_t i = 0; i < 2 * n; ++i) {
    const Limb x = r[i];
    r[i] = (x << 1) | top;
    top = x >> 63;
  }
  add_diagonal(r, a, n);
}

// ---- General products (limbs.cpp) ------------------------------------------

// r[0..na+nb) := a * b by columns, na, nb >= 1; r must not overlap a or b.
// CT.
void mul_basecase(Limb *r, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept;

// Below this many limbs the column product is faster than Karatsuba.
inline constexpr std::size_t kKaratsubaLimbs = 24;

// Scratch limbs that Karatsuba needs for n limbs: 4 ceil(n/2) per level.
constexpr std::size_t karatsuba_scratch_limbs(std::size_t n) noexcept {
  return n < kKaratsubaLimbs ? 0 : 4 * ((n + 1) / 2) + karatsuba_scratch_limbs((n + 1) / 2);
}

// Scratch limbs that mul() needs for operands of at most max_limbs: the
// largest square, or the largest operand cut into two or more whole pieces
// (a piece product followed by the piece's own Karatsuba scratch).
constexpr std::size_t mul_scratch_limbs(std::size_t max_limbs) noexcept {
  const std::size_t square = karatsuba_scratch_limbs(max_limbs);
  const std::size_t pieces = 2 * (max_limbs / 2) + karatsuba_scratch_limbs(max_limbs / 2);
  return (square > pieces ? square : pieces) + 1;
}

// r[0..na+nb) := a * b for na >= nb >= 1: operands of equal length go
// through Karatsuba, a longer a is cut into pieces of nb limbs whose products
// are added at their offsets; below kKaratsubaLimbs, columns. r must not
// overlap a, b or scratch (mul_scratch_limbs(na) limbs). VARTIME: the signs
// of Karatsuba's differences choose an addition or a subtraction.
void mul(Limb *r, const Limb *a, std::size_t na, const Limb *b, std::size_t nb, Limb *scratch) noexcept;

// r[0..nr) := the low nr limbs of a * b, fixed loops (the rows are cut at
// nr limbs); r must not overlap a or b. CT.
inline void mul_low(Limb *r, std::size_t nr, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept {
  zero_n(r, nr);
  for (std::size_t i = 0; i < na && i < nr; ++i) {
    const std::size_t len = nb < nr - i ? nb : nr - i;
    const Limb c = addmul_1(r + i, b, len, a[i]);
    if (i + len < nr) r[i + len] = c;
  }
}

// Long division: q[0..nx-ny] := floor(x / y) and r[0..ny) := x mod y for
// y[ny-1] != 0 and nx >= ny >= 1 (q may be null). scratch holds nx + ny + 1
// limbs; q and r must not overlap x, y or scratch. VARTIME (the quotient
// estimates and their corrections branch on the values).
void divrem(Limb *q, Limb *r, const Limb *x, std::size_t nx, const Limb *y, std::size_t ny, Limb *scratch) noexcept;

// ---- Shifts (CT; the shift is public) -----------------------------------------

// r := a << s mod 2^(64n) for 0 < s < 64; returns the bits shifted out.
inline Limb shl_n(Limb *r, const Limb *a, std::size_t n, unsigned s) noexcept {
  Limb carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Limb x = a[i];
    r[i] = (x << s) | carry;
    carry = x >> (64 - s);
  }
  return carry;
}
// r := a >> s for 0 < s < 64, the top limb filled from `in` (its low s bits
// become the top bits). Walks upward, so r may be a.
inline void shr_n(Limb *r, const Limb *a, std::size_t n, unsigned s, Limb in = 0) noexcept {
  for (std::size_t i = 0; i + 1 < n; ++i) r[i] = (a[i] >> s) | (a[i + 1] << (64 - s));
  if (n != 0) r[n - 1] = (a[n - 1] >> s) | (in << (64 - s));
}

// ---- Montgomery reduction (CT) ------------------------------------------------

// -m0^(-1) mod 2^64 for odd m0 (Newton's iteration doubles the good bits).
constexpr Limb neg_inverse(Limb m0) noexcept {
  Limb inv = m0;  // right to 3 bits for odd m0
  for (int i = 0; i < 6; ++i) inv *= 2 - m0 * inv;
  return 0 - inv;
}

// r := t / 2^(64n) mod m for t[0..2n) < m * 2^(64n), fully reduced; t is
// destroyed. Row i adds u * m so that limb i becomes zero; its carry, with
// the carry left pending by the row before, goes into limb i + n. CT.
inline void redc_n(Limb *r, Limb *t, const Limb *m, Limb minv, std::size_t n) noexcept {
  Limb pending = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Limb c = addmul_1(t + i, m, n, t[i] * minv);
    pending = add_carry(t[i + n], c, pending, &t[i + n]);
  }
  sub_if_not_below(r, t + n, pending, m, n);
}

// Scratch limbs of the Montgomery products below.
constexpr std::size_t mont_scratch_limbs(std::size_t n) noexcept { return 2 * n + 2; }

// r := a * b / 2^(64n) mod m for a < 2^(64n), b < m (so r < m), word by word
// (one product row and one reduction row per limb of b, the accumulator kept
// to n + 2 limbs). r may be a or b; t is scratch of mont_scratch_limbs(n)
// limbs, left holding values of the operands. CT.
inline void mont_mul_n(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb minv, std::size_t n,
                       Limb *t) noexcept {
  zero_n(t, n + 2);
  for (std::size_t i = 0; i < n; ++i) {
    Limb c = addmul_1(t, a, n, b[i]);
    t[n + 1] = add_carry(t[n], c, 0, &t[n]);
    const Limb u = t[0] * minv;
    // t + u * m is divisible by 2^64: add it and drop the low limb.
    Wide acc = Wide{u} * m[0] + t[0];
    c = hi(acc);
    for (std::size_t j = 1; j < n; ++j) {
      acc = Wide{u} * m[j] + t[j] + c;
      t[j - 1] = lo(acc);
      c = hi(acc);
    }
    // The accumulator stays below 2m < 2^(64n + 1): t[n + 1] plus the carry
    // is at most 1.
    t[n] = t[n + 1] + add_carry(t[n], c, 0, &t[n - 1]);
  }
  sub_if_not_below(r, t, t[n], m, n);
}

// r := a^2 / 2^(64n) mod m for a < m: the square, then the reduction. r may
// be a; t as for mont_mul_n. CT.
inline void mont_sqr_n(Limb *r, const Limb *a, const Limb *m, Limb minv, std::size_t n, Limb *t) noexcept {
  sqr_schoolbook(t, a, n);
  redc_n(r, t, m, minv, n);
}

// ---- Product scanning for fixed sizes (CT) -----------------------------------
// For the small fixed sizes (up to about 9 limbs) a product formed column by
// column, the running column sum kept in three registers, beats the rows
// above: every limb of the result is written once. The loops are unrolled
// whole, so that every index is a constant and the limbs stay in registers.

#define ZC_UNROLL _Pragma("GCC unroll 32")

// The running sum of a column and the carries above it.
struct Column {
  Limb c0 = 0, c1 = 0, c2 = 0;
  // += x * y
  void mac(Limb x, Limb y) noexcept {
#if defined(__x86_64__)
    // One MUL and three adds: the compiler's own code for the 128-bit sum
    // moves the halves around more, unless a factor is a constant (a fixed
    // modulus), which it folds (a zero limb, a factor of 2^64 - 1 or 1).
    if (__builtin_constant_p(x) || __builtin_constant_p(y)) return mac_folded(x, y);
    Limb low, high;
    __asm__("mulq %[y]\n\t"
            "addq %%rax, %[c0]\n\t"
            "adcq %%rdx, %[c1]\n\t"
            "adcq $0, %[c2]"
            : [c0] "+r"(c0), [c1] "+r"(c1), [c2] "+r"(c2), "=a"(low), "=d"(high)
            : "a"(x), [y] "rm"(y)
            : "cc");
#else
    mac_folded(x, y);
#endif
  }
  void mac_folded(Limb x, Limb y) noexcept {
    const Wide p = Wide{x} * y;
    const Limb k = add_carry(c0, lo(p), 0, &c0);
    add_carry(c2, 0, add_carry(c1, hi(p), k, &c1), &c2);
  }
  // += d
  void add(const Column &d) noexcept {
    const Limb k = add_carry(c0, d.c0, 0, &c0);
    add_carry(c2, d.c2, add_carry(c1, d.c1, k, &c1), &c2);
  }
  // += 2 * d (a column of cross products counted once)
  void add_twice(const Column &d) noexcept {
    add(d);
    add(d);
  }
  // Moves to the next column: returns the finished limb.
  Limb shift() noexcept {
    const Limb out = c0;
    c0 = c1;
    c1 = c2;
    c2 = 0;
    return out;
  }
};

// In the Montgomery forms the products of a column go to two sums, the even
// indices to one and the odd to the other, so that two carry chains run side
// by side; the second joins the first when the column ends. (Two loops, not
// one loop choosing its sum: a sum picked by a condition keeps both in
// memory, and the stores and reloads cost more than the second chain gains.)

// The column i of a^2: the cross products once, doubled, and the square of
// the middle limb.
template <std::size_t n>
inline void sqr_column(Column &c, const Limb *a, std::size_t i) noexcept {
  Column d;
  ZC_UNROLL
  for (std::size_t j = i < n ? 0 : i - n + 1; 2 * j < i; ++j) d.mac(a[j], a[i - j]);
  c.add_twice(d);
  if (i % 2 == 0) c.mac(a[i / 2], a[i / 2]);
}

// r[0..2n) := a * b, column by column in one running sum; r must not
// overlap a or b. CT.
template <std::size_t n>
inline void mul_comba(Limb *r, const Limb *a, const Limb *b) noexcept {
  Column c;
  ZC_UNROLL
  for (std::size_t k = 0; k + 1 < 2 * n; ++k) {
    ZC_UNROLL
    for (std::size_t i = k < n ? 0 : k - n + 1; i <= k && i < n; ++i) c.mac(a[i], b[k - i]);
    r[k] = c.shift();
  }
  r[2 * n - 1] = c.c0;
}

// r[0..2n) := a^2: per column the cross products once, doubled, plus the
// square on the diagonal; r must not overlap a. CT.
template <std::size_t n>
inline void sqr_comba(Limb *r, const Limb *a) noexcept {
  Column c;
  ZC_UNROLL
  for (std::size_t k = 0; k + 1 < 2 * n; ++k) {
    sqr_column<n>(c, a, k);
    r[k] = c.shift();
  }
  r[2 * n - 1] = c.c0;
}

// The Montgomery reduction interleaved with the columns: in column i < n the
// factor u[i] is chosen to clear the column, and u[j] * m[i - j] enter every
// column they belong to. `column(c, d, i)` adds the product's column i to c
// and d; the result, below 2m for a product below m * 2^(64n), takes one
// masked subtraction. r may overlap the product's inputs. CT.
template <std::size_t n, class ColumnFn>
inline void mont_reduce_columns(Limb *r, const Limb *m, Limb minv, ColumnFn column) noexcept {
  Limb u[n], t[n];
  Column c;
  ZC_UNROLL
  for (std::size_t i = 0; i < n; ++i) {
    Column d;
    column(c, d, i);
    ZC_UNROLL
    for (std::size_t j = 0; j < i; j += 2) c.mac(u[j], m[i - j]);
    ZC_UNROLL
    for (std::size_t j = 1; j < i; j += 2) d.mac(u[j], m[i - j]);
    c.add(d);
    u[i] = c.c0 * minv;
    c.mac(u[i], m[0]);
    c.shift();
  }
  ZC_UNROLL
  for (std::size_t i = n; i < 2 * n; ++i) {
    Column d;
    column(c, d, i);  // column 2n - 1: empty
    ZC_UNROLL
    for (std::size_t j = i - n + 1; j < n; j += 2) c.mac(u[j], m[i - j]);
    ZC_UNROLL
    for (std::size_t j = i - n + 2; j < n; j += 2) d.mac(u[j], m[i - j]);
    c.add(d);
    if (i + 1 < 2 * n) t[i - n] = c.shift();
  }
  t[n - 1] = c.c0;
  sub_if_not_below(r, t, c.c1, m, n);
  wipe_n(u, n);
  wipe_n(t, n);
}

// r := a * b / 2^(64n) mod m for a < 2^(64n), b < m, by columns. r may be a
// or b. CT.
template <std::size_t n>
inline void mont_mul_comba(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb minv) noexcept {
  mont_reduce_columns<n>(r, m, minv, [a, b](Column &c, Column &d, std::size_t i) {
    ZC_UNROLL
    for (std::size_t j = i < n ? 0 : i - n + 1; j <= i && j < n; j += 2) c.mac(a[j], b[i - j]);
    ZC_UNROLL
    for (std::size_t j = i < n ? 1 : i - n + 2; j <= i && j < n; j += 2) d.mac(a[j], b[i - j]);
  });
}

// r := a^2 / 2^(64n) mod m for a < m, by columns. r may be a. CT.
template <std::size_t n>
inline void mont_sqr_comba(Limb *r, const Limb *a, const Limb *m, Limb minv) noexcept {
  mont_reduce_columns<n>(r, m, minv, [a](Column &c, Column &, std::size_t i) { sqr_column<n>(c, a, i); });
}

// r := t / 2^(64n) mod m for t[0..2n) < m * 2^(64n), fully reduced, by
// rows: row i adds u * m so that limb i becomes zero; its carry, with the
// carry left pending by the row before, goes into limb i + n. With m a
// compile-time constant (a field prime) the compiler folds the products by
// its limbs (always inlined for that), which the column form does not let
// it do as well. CT.
template <std::size_t n>
[[gnu::always_inline]] inline void redc_rows(Limb *r, const Limb *t_in, const Limb *m, Limb minv) noexcept {
  Limb t[2 * n];
  for (std::size_t i = 0; i < 2 * n; ++i) t[i] = t_in[i];
  Limb pending = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Limb u = t[i] * minv;
    Limb c = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const Wide s = Wide{u} * m[j] + t[i + j] + c;
      t[i + j] = lo(s);
      c = hi(s);
    }
    pending = add_carry(t[i + n], c, pending, &t[i + n]);
  }
  sub_if_not_below(r, t + n, pending, m, n);
  wipe_n(t, 2 * n);
}

#undef ZC_UNROLL

// ---- Fixed-count forms ------------------------------------------------------

template <std::size_t n>
inline Limb add_n(Limb *r, const Limb *a, const Limb *b) noexcept {
  return add_n(r, a, b, n);
}
template <std::size_t n>
inline Limb sub_n(Limb *r, const Limb *a, const Limb *b) noexcept {
  return sub_n(r, a, b, n);
}
template <std::size_t n>
inline void cmov_n(Limb *r, const Limb *a, Limb mask) noexcept {
  cmov_n(r, a, n, mask);
}
// r[0..2n) := a * b; r must not overlap a or b. CT.
template <std::size_t n>
inline void mul_n(Limb *r, const Limb *a, const Limb *b) noexcept {
  mul_comba<n>(r, a, b);
}
// r[0..2n) := a^2; r must not overlap a. CT.
template <std::size_t n>
inline void sqr_n(Limb *r, const Limb *a) noexcept {
  sqr_comba<n>(r, a);
}
// r := t / 2^(64n) mod m for t[0..2n) < m * 2^(64n), fully reduced. CT.
template <std::size_t n>
inline void redc_n(Limb *r, const Limb *t, const Limb *m, Limb minv) noexcept {
  redc_rows<n>(r, t, m, minv);
}
// r := a * b / 2^(64n) mod m for a < 2^(64n), b < m, in one pass of
// columns (for a modulus known at run time only). r may be a or b. CT.
template <std::size_t n>
inline void mont_mul_n(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb minv) noexcept {
  mont_mul_comba<n>(r, a, b, m, minv);
}
// r := a^2 / 2^(64n) mod m for a < m. r may be a. CT.
template <std::size_t n>
inline void mont_sqr_n(Limb *r, const Limb *a, const Limb *m, Limb minv) noexcept {
  mont_sqr_comba<n>(r, a, m, minv);
}

}  // namespace zc::limbs

#endif
