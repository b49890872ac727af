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
// Aliasing: unless a function says otherwise, r may be any of its inputs;
// the loops read limb i of every input before they write limb i of r.
//
// Each runtime-count kernel also has a fixed-count form (add_n<4>(r, a, b)):
// the same code, which the compiler unrolls for the fixed-size fields.
#ifndef ZC_ARITH_LIMBS_H
#define ZC_ARITH_LIMBS_H

#include <cstddef>
#include <cstdint>

namespace zc::limbs {

using Limb = std::uint64_t;
using Wide = unsigned __int128;

inline constexpr unsigned kLimbBits = 64;

inline Limb lo(Wide x) noexcept { return static_cast<Limb>(x); }
inline Limb hi(Wide x) noexcept { return static_cast<Limb>(x >> 64); }

// ---- Masks (CT) -------------------------------------------------------------

// Hides x from the optimiser, so that mask arithmetic is not turned into a
// branch.
inline Limb opaque(Limb x) noexcept {
  __asm__("" : "+r"(x));
  return x;
}

// All ones when x != 0, else 0.
inline Limb mask_nonzero(Limb x) noexcept {
  x = opaque(x);
  return 0 - ((x | (0 - x)) >> 63);
}
// All ones when x == 0, else 0.
inline Limb mask_zero(Limb x) noexcept { return ~mask_nonzero(x); }
// All ones when bit (0 or 1) is 1, else 0.
inline Limb mask_bit(Limb bit) noexcept { return 0 - opaque(bit); }
// All ones when a == b, else 0.
inline Limb mask_eq(Limb a, Limb b) noexcept { return mask_zero(a ^ b); }
// All ones when a < b, else 0 (the borrow of a - b).
inline Limb mask_lt(Limb a, Limb b) noexcept {
  return 0 - static_cast<Limb>((Wide{opaque(a)} - b) >> 127);
}
// a when mask is set, else b.
inline Limb select(Limb mask, Limb a, Limb b) noexcept { return b ^ ((a ^ b) & mask); }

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
  for (std::size_t i = 0; i < n; ++i) r[i] ^= (r[i] ^ a[i]) & mask;
}
// Swaps a and b when mask is set. CT.
inline void cswap_n(Limb *a, Limb *b, std::size_t n, Limb mask) noexcept {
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
inline Limb lt_mask_n(const Limb *a, const Limb *b, std::size_t n) noexcept {
  Limb borrow = 0;
  for (std::size_t i = 0; i < n; ++i) borrow = static_cast<Limb>((Wide{a[i]} - b[i] - borrow) >> 127);
  return mask_bit(borrow);
}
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

// r := a + b; returns the carry (0 or 1). CT.
inline Limb add_n(Limb *r, const Limb *a, const Limb *b, std::size_t n) noexcept {
  Limb c = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Wide s = Wide{a[i]} + b[i] + c;
    r[i] = lo(s);
    c = hi(s);
  }
  return c;
}
// r := a - b mod 2^(64n); returns the borrow (0 or 1). CT.
inline Limb sub_n(Limb *r, const Limb *a, const Limb *b, std::size_t n) noexcept {
  Limb borrow = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Wide d = Wide{a[i]} - b[i] - borrow;
    r[i] = lo(d);
    borrow = hi(d) & 1;
  }
  return borrow;
}
// r := a + c over all n limbs; returns the carry. CT.
inline Limb add_1(Limb *r, const Limb *a, std::size_t n, Limb c) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    const Wide s = Wide{a[i]} + c;
    r[i] = lo(s);
    c = hi(s);
  }
  return c;
}
// r := a - c over all n limbs; returns the borrow. CT.
inline Limb sub_1(Limb *r, const Limb *a, std::size_t n, Limb c) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    const Wide d = Wide{a[i]} - c;
    r[i] = lo(d);
    c = hi(d) & 1;
  }
  return c;
}
// r := a + (b & mask); returns the carry. CT.
inline Limb cnd_add_n(Limb mask, Limb *r, const Limb *a, const Limb *b, std::size_t n) noexcept {
  Limb c = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Wide s = Wide{a[i]} + (b[i] & mask) + c;
    r[i] = lo(s);
    c = hi(s);
  }
  return c;
}
// r := a - (b & mask); returns the borrow. CT.
inline Limb cnd_sub_n(Limb mask, Limb *r, const Limb *a, const Limb *b, std::size_t n) noexcept {
  Limb borrow = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Wide d = Wide{a[i]} - (b[i] & mask) - borrow;
    r[i] = lo(d);
    borrow = hi(d) & 1;
  }
  return borrow;
}

// r := t - m when the value t + top * 2^(64n) is at least m, else t; for
// t + top * 2^(64n) < 2m (top is 0 or 1). Both are formed and the result is
// chosen by mask. r may be t. CT.
inline void sub_if_not_below(Limb *r, const Limb *t, Limb top, const Limb *m, std::size_t n) noexcept {
  Limb borrow = 0;
  for (std::size_t i = 0; i < n; ++i) borrow = static_cast<Limb>((Wide{t[i]} - m[i] - borrow) >> 127);
  // t >= m exactly when the top limb is set or the subtraction did not borrow.
  const Limb take = mask_nonzero(top | (borrow ^ 1));
  cnd_sub_n(take, r, t, m, n);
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
    const Wide d = Wide{r[i]} - lo(p);
    r[i] = lo(d);
    c = hi(p) + (hi(d) & 1);
  }
  return c;
}

// r[0..na+nb) := a * b by rows; r must not overlap a or b. CT.
inline void mul_schoolbook(Limb *r, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept {
  r[na] = mul_1(r, a, na, b[0]);
  for (std::size_t i = 1; i < nb; ++i) r[na + i] = addmul_1(r + i, a, na, b[i]);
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
  Limb c = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Wide sq = Wide{a[i]} * a[i];
    Wide s = Wide{r[2 * i]} + lo(sq) + c;
    r[2 * i] = lo(s);
    s = Wide{r[2 * i + 1]} + hi(sq) + hi(s);
    r[2 * i + 1] = lo(s);
    c = hi(s);
  }
}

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
    const Wide s = Wide{t[i + n]} + c + pending;
    t[i + n] = lo(s);
    pending = hi(s);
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
    Wide s = Wide{t[n]} + c;
    t[n] = lo(s);
    t[n + 1] = hi(s);
    const Limb u = t[0] * minv;
    // t + u * m is divisible by 2^64: add it and drop the low limb.
    Wide acc = Wide{u} * m[0] + t[0];
    c = hi(acc);
    for (std::size_t j = 1; j < n; ++j) {
      acc = Wide{u} * m[j] + t[j] + c;
      t[j - 1] = lo(acc);
      c = hi(acc);
    }
    s = Wide{t[n]} + c;
    t[n - 1] = lo(s);
    t[n] = t[n + 1] + hi(s);
  }
  sub_if_not_below(r, t, t[n], m, n);
}

// r := a^2 / 2^(64n) mod m for a < m: the square, then the reduction. r may
// be a; t as for mont_mul_n. CT.
inline void mont_sqr_n(Limb *r, const Limb *a, const Limb *m, Limb minv, std::size_t n, Limb *t) noexcept {
  sqr_schoolbook(t, a, n);
  redc_n(r, t, m, minv, n);
}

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
  mul_schoolbook(r, a, n, b, n);
}
// r[0..2n) := a^2; r must not overlap a. CT.
template <std::size_t n>
inline void sqr_n(Limb *r, const Limb *a) noexcept {
  sqr_schoolbook(r, a, n);
}
// r := t / 2^(64n) mod m as redc_n, t destroyed. CT.
template <std::size_t n>
inline void redc_n(Limb *r, Limb *t, const Limb *m, Limb minv) noexcept {
  redc_n(r, t, m, minv, n);
}
// r := a * b / 2^(64n) mod m as mont_mul_n, its scratch wiped. CT.
template <std::size_t n>
inline void mont_mul_n(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb minv) noexcept {
  Limb t[n + 2];
  mont_mul_n(r, a, b, m, minv, n, t);
  wipe_n(t, n + 2);
}
// r := a^2 / 2^(64n) mod m as mont_sqr_n, its scratch wiped. CT.
template <std::size_t n>
inline void mont_sqr_n(Limb *r, const Limb *a, const Limb *m, Limb minv) noexcept {
  Limb t[2 * n];
  mont_sqr_n(r, a, m, minv, n, t);
  wipe_n(t, 2 * n);
}

}  // namespace zc::limbs

#endif
