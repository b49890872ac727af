// The integer library's core, written once for every record size.
//
// Two layers:
//   - word-span kernels (add, subtract, multiply, shift, compare) over
//     little-endian arrays of 32-bit words, with explicit counts; the hot
//     loops of every operation run here, over significant lengths;
//   - record operations, templates over the record type (intbase32,
//     intbase32ecc), that keep the record rules: words at or above `length`
//     zero, results normalised where the operation says so, the sign rules.
//
// Aliasing: every record operation with an output reads what it needs of its
// inputs before the output can overwrite it, so an output may be any input.
// The word-wise loops go up from index 0 and read index i before they write
// it, which is safe in place; the product works in local scratch.
//
// Capacity: a result longer than the record is cut to the record's words
// (the value modulo 2^(32*capacity)); `length` never exceeds the capacity and
// a `length` above it is read as the capacity, so nothing outside a record is
// ever touched.
#ifndef ZC_ARITH_BIGINT_CORE_H
#define ZC_ARITH_BIGINT_CORE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "arith/limbmath.h"
#include "base/error_codes.h"

namespace zc::bignum {

using Word = std::uint32_t;

// ---------------------------------------------------------------------------
// Word-span kernels
// ---------------------------------------------------------------------------

// Count of words up to and including the highest non-zero one among w[0..n).
inline std::uint32_t significant_length(const Word *w, std::uint32_t n) noexcept {
  while (n != 0 && w[n - 1] == 0) --n;
  return n;
}

// Compares a[0..na) and b[0..nb), both given by their significant lengths.
inline int compare_words(const Word *a, std::uint32_t na, const Word *b, std::uint32_t nb) noexcept {
  if (na != nb) return na > nb ? 1 : -1;
  for (std::uint32_t i = na; i-- != 0;) {
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  }
  return 0;
}

// r[0..na) := a[0..na) + b[0..nb) with na >= nb; returns the carry out.
// r may be a or b.
inline Word add_words(Word *r, const Word *a, std::uint32_t na, const Word *b, std::uint32_t nb) noexcept {
  std::uint64_t carry = 0;
  std::uint32_t i = 0;
  for (; i < nb; ++i) {
    const std::uint64_t s = std::uint64_t{a[i]} + b[i] + carry;
    r[i] = static_cast<Word>(s);
    carry = s >> 32;
  }
  for (; i < na; ++i) {
    const std::uint64_t s = std::uint64_t{a[i]} + carry;
    r[i] = static_cast<Word>(s);
    carry = s >> 32;
  }
  return static_cast<Word>(carry);
}

// r[0..na) := a[0..na) - b[0..nb) modulo 2^(32*na) with na >= nb; returns
// the borrow out (1 when b > a). r may be a or b.
inline Word sub_words(Word *r, const Word *a, std::uint32_t na, const Word *b, std::uint32_t nb) noexcept {
  std::uint64_t borrow = 0;
  std::uint32_t i = 0;
  for (; i < nb; ++i) {
    const std::uint64_t t = std::uint64_t{a[i]} - b[i] - borrow;
    r[i] = static_cast<Word>(t);
    borrow = t >> 63;
  }
  for (; i < na; ++i) {
    const std::uint64_t t = std::uint64_t{a[i]} - borrow;
    r[i] = static_cast<Word>(t);
    borrow = t >> 63;
  }
  return static_cast<Word>(borrow);
}

// r[0..n) := a[0..n) * m; returns the carry word. r may be a.
inline Word mul_word(Word *r, const Word *a, std::uint32_t n, Word m) noexcept {
  std::uint64_t carry = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint64_t uv = std::uint64_t{a[i]} * m + carry;
    r[i] = static_cast<Word>(uv);
    carry = uv >> 32;
  }
  return static_cast<Word>(carry);
}

// r[0..n) := the low n = min(na + nb, r_capacity) words of a[0..na) *
// b[0..nb), with 1 <= na, nb <= MaxWords; returns n. The operands are copied
// into 64-bit limb scratch before r is written, so r may overlap them.
// MaxWords is INTBASE32_WORDS or INTBASE32ECC_WORDS and sizes the stack
// scratch (about 8.5 KiB for the larger, 2 KiB for the smaller).
template <std::uint32_t MaxWords>
std::uint32_t mul_words(Word *r, std::uint32_t r_capacity, const Word *a, std::uint32_t na, const Word *b,
                        std::uint32_t nb) noexcept;

// w[0..n) := floor(w / 2^s) for 0 < s < 32, in place; the bits shifted out
// at the bottom are dropped.
inline void shift_down_bits(Word *w, std::uint32_t n, unsigned s) noexcept {
  if (n == 0) return;
  for (std::uint32_t i = 0; i + 1 < n; ++i) w[i] = (w[i] >> s) | (w[i + 1] << (32 - s));
  w[n - 1] >>= s;
}

// w[0..n) := w * 2^s mod 2^(32n) for 0 < s < 32, in place; returns the s
// bits shifted out at the top.
inline Word shift_up_bits(Word *w, std::uint32_t n, unsigned s) noexcept {
  Word carry = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const Word x = w[i];
    w[i] = (x << s) | carry;
    carry = x >> (32 - s);
  }
  return carry;
}

inline Word reverse_word_bits(Word x) noexcept {
  x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
  x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
  x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
  return __builtin_bswap32(x);
}

// Rand_intbase32 with its byte source as a parameter: the entry point passes
// RandomBuffer, the tests a source that fails or gives known bytes.
using ByteSource = std::int32_t (*)(std::uint32_t len, std::uint8_t *buffer);
std::int32_t random_record(intbase32 &a, std::uint32_t length, ByteSource source) noexcept;

// ---------------------------------------------------------------------------
// Record operations
// ---------------------------------------------------------------------------

template <class R>
inline constexpr std::uint32_t capacity = std::extent_v<decltype(R::tab)>;

template <class R>
concept WordRecord = std::is_trivially_copyable_v<R> && std::is_same_v<std::remove_extent_t<decltype(R::tab)>, Word> &&
                     requires(R r) {
                       r.length;
                       r.negative;
                     };

// The stored length, read as at most the capacity.
template <WordRecord R>
inline std::uint32_t stored_length(const R &a) noexcept {
  return std::min(a.length, capacity<R>);
}

template <WordRecord R>
inline std::uint32_t real_length(const R &a) noexcept {
  return significant_length(a.tab, stored_length(a));
}

// Ends an operation whose result words are r.tab[0..n): zeroes the words
// above, normalises the length and sets the sign.
template <WordRecord R>
inline void finish(R &r, std::uint32_t n, bool negative) noexcept {
  std::fill(r.tab + n, r.tab + capacity<R>, Word{0});
  r.length = significant_length(r.tab, n);
  r.negative = negative;
}

template <WordRecord R>
inline void memset_zero(R &a) noexcept {
  std::fill(a.tab, a.tab + capacity<R>, Word{0});
}

template <WordRecord R>
inline void copy(const R &a, R &r) noexcept {
  const std::uint32_t len = real_length(a);
  const bool negative = a.negative;
  if (&a != &r) std::memcpy(r.tab, a.tab, sizeof r.tab);
  r.length = len;
  r.negative = negative;
}

// Grows the stored length to `len`, zeroing the new words.
template <WordRecord R>
inline void recopy_new_length(R &a, std::uint32_t len) noexcept {
  len = std::min(len, capacity<R>);
  const std::uint32_t old = stored_length(a);
  if (old < len) std::fill(a.tab + old, a.tab + len, Word{0});
  a.length = len;
}

// a := floor(a / 2^(32*k)); length and sign unchanged.
template <WordRecord R>
inline void divide_pow2_words(R &a, std::uint32_t k) noexcept {
  const std::uint32_t len = real_length(a);
  if (len <= k) {
    memset_zero(a);
    return;
  }
  std::memmove(a.tab, a.tab + k, std::size_t{len - k} * sizeof(Word));
  std::fill(a.tab + (len - k), a.tab + len, Word{0});
}

// a := a * 2^(32*k); the length grows to Reallength + k when it was smaller.
// A shift of the whole record or more leaves zero words (the value modulo
// 2^(32*capacity)) without forming any address past the record.
template <WordRecord R>
inline void multiply_pow2_words(R &a, std::uint32_t k) noexcept {
  constexpr std::uint32_t n = capacity<R>;
  const std::uint32_t len = real_length(a);
  const std::uint64_t grown = std::uint64_t{len} + k;
  if (grown > a.length) recopy_new_length(a, static_cast<std::uint32_t>(std::min<std::uint64_t>(grown, n)));
  if (k == 0) return;
  if (k >= n) {
    memset_zero(a);
    return;
  }
  std::memmove(a.tab + k, a.tab, std::size_t{std::min(len, n - k)} * sizeof(Word));
  std::fill(a.tab, a.tab + k, Word{0});
}

template <WordRecord R>
inline int compare(const R &a, const R &b) noexcept {
  return compare_words(a.tab, real_length(a), b.tab, real_length(b));
}

template <WordRecord R>
inline bool is_zero(const R &a) noexcept {
  return real_length(a) == 0;
}

template <WordRecord R>
inline bool is_one(const R &a) noexcept {
  if (a.tab[0] != 1) return false;
  const std::uint32_t len = stored_length(a);
  for (std::uint32_t i = 1; i < len; ++i) {
    if (a.tab[i] != 0) return false;
  }
  return true;
}

// c := |a| + |b|; a zero operand makes c a copy of the other one.
template <WordRecord R>
inline void add(const R &a, const R &b, R &c) noexcept {
  const std::uint32_t la = real_length(a), lb = real_length(b);
  if (la == 0) return copy(b, c);
  if (lb == 0) return copy(a, c);
  const Word carry = la >= lb ? add_words(c.tab, a.tab, la, b.tab, lb) : add_words(c.tab, b.tab, lb, a.tab, la);
  std::uint32_t n = std::max(la, lb);
  if (carry != 0 && n < capacity<R>) c.tab[n++] = carry;
  finish(c, n, false);
}

// c := |a| - |b| over a's stored length; exact when |a| >= |b|.
template <WordRecord R>
inline void subtract(const R &a, const R &b, R &c) noexcept {
  const std::uint32_t lb = real_length(b);
  if (lb == 0) return copy(a, c);
  const std::uint32_t na = stored_length(a);
  sub_words(c.tab, a.tab, na, b.tab, std::min(lb, na));
  finish(c, na, false);
}

// c := a + (-1)^flip_b * b as signed numbers. The magnitude comes from one
// addition or one subtraction of the larger magnitude minus the smaller; a
// zero result takes the sign of the second addend.
template <WordRecord R>
inline void add_signed(const R &a, const R &b, bool flip_b, R &c) noexcept {
  const bool a_negative = a.negative;
  const bool b_negative = b.negative != flip_b;
  if (a_negative == b_negative) {
    add(a, b, c);
    c.negative = a_negative;
  } else if (compare(a, b) == 1) {
    subtract(a, b, c);
    c.negative = a_negative;
  } else {
    subtract(b, a, c);
    c.negative = b_negative;
  }
}

template <WordRecord R>
inline void multiply(const R &a, const R &b, R &r) noexcept {
  constexpr std::uint32_t n = capacity<R>;
  const std::uint32_t la = real_length(a), lb = real_length(b);
  const bool negative = a.negative != b.negative;
  if (la == 0 || lb == 0) return finish(r, 0, negative);
  finish(r, mul_words<n>(r.tab, n, a.tab, la, b.tab, lb), negative);
}

template <WordRecord R>
inline void multiply_word(const R &a, Word m, R &r) noexcept {
  std::uint32_t len = real_length(a);
  const Word carry = mul_word(r.tab, a.tab, len, m);
  if (carry != 0 && len < capacity<R>) r.tab[len++] = carry;
  finish(r, len, false);
}

// Adds one at word i and carries upward; the length grows by one word when
// the carry leaves the top stored word (dropped at full capacity).
template <WordRecord R>
inline void carry_from(R &a, std::uint32_t i) noexcept {
  std::uint32_t len = stored_length(a);
  for (; i < len; ++i) {
    if (++a.tab[i] != 0) {
      a.length = len;
      return;
    }
  }
  if (len < capacity<R>) a.tab[len++] = 1;
  a.length = len;
}

template <WordRecord R>
inline void increment(R &a) noexcept {
  if (a.length == 0) {
    a.length = 1;
    a.tab[0] = 1;
    return;
  }
  carry_from(a, 0);
}

template <WordRecord R>
inline void plus_two(R &a) noexcept {
  if (a.length == 0) {
    a.length = 1;
    a.tab[0] = 2;
    return;
  }
  const Word w = a.tab[0];
  a.tab[0] = w + 2;
  if (w >= 0xFFFFFFFEu) carry_from(a, 1);
}

// |a| := |a| - 1 with the length kept; -5 when a is zero.
template <WordRecord R>
inline std::int32_t decrement(R &a) noexcept {
  const std::uint32_t len = stored_length(a);
  std::uint32_t k = 0;
  while (k < len && a.tab[k] == 0) ++k;
  if (k == len) return ZC_ERR_DECREMENT_ZERO;
  --a.tab[k];
  std::fill(a.tab, a.tab + k, 0xFFFFFFFFu);
  return 0;
}

// ---- bits ----

template <WordRecord R>
inline bool test_bit(const R &a, std::uint32_t pos) noexcept {
  const std::uint32_t q = pos / 32;
  return q < stored_length(a) && ((a.tab[q] >> (pos % 32)) & 1u) != 0;
}

template <WordRecord R>
inline std::uint32_t bit_length(const R &a) noexcept {
  const std::uint32_t len = real_length(a);
  if (len == 0) return 0;
  return 32 * len - static_cast<std::uint32_t>(__builtin_clz(a.tab[len - 1]));
}

// Sets bit pos, growing the length to hold it; a bit beyond the capacity is
// dropped and the length stops at the capacity.
template <WordRecord R>
inline void set_bit(R &a, std::uint32_t pos) noexcept {
  const std::uint32_t q = pos / 32;
  if (q + 1 > a.length) recopy_new_length(a, q + 1);
  if (q < capacity<R>) a.tab[q] |= Word{1} << (pos % 32);
}

template <WordRecord R>
inline void clear_bit(R &a, std::uint32_t pos) noexcept {
  const std::uint32_t q = pos / 32;
  if (q < a.length) {
    if (q < capacity<R>) a.tab[q] &= ~(Word{1} << (pos % 32));
  } else if (q > a.length) {
    recopy_new_length(a, q);
  }
}

// a := floor(a / 2^nb) over the stored words; length unchanged.
template <WordRecord R>
inline void divide_pow2(R &a, std::uint32_t nb) noexcept {
  if (a.length == 0) return;
  if (nb >= 32) divide_pow2_words(a, nb / 32);
  if (nb % 32 != 0) shift_down_bits(a.tab, stored_length(a), nb % 32);
}

// a := a * 2^nb, growing the length as needed; a zero of length 0 only gets
// the length nb / 32.
template <WordRecord R>
inline void multiply_pow2(R &a, std::uint32_t nb) noexcept {
  if (a.length == 0) return recopy_new_length(a, nb / 32);
  if (nb >= 32) multiply_pow2_words(a, nb / 32);
  if (nb % 32 == 0) return;
  const std::uint32_t len = stored_length(a);
  const Word carry = shift_up_bits(a.tab, len, nb % 32);
  if (carry != 0 && len < capacity<R>) {
    a.tab[len] = carry;
    a.length = len + 1;
  }
}

// c := a OP b word by word over the larger stored length; sign false.
template <WordRecord R, class Op>
inline void bitwise(const R &a, const R &b, R &c, Op op) noexcept {
  const std::uint32_t n = std::max(stored_length(a), stored_length(b));
  for (std::uint32_t i = 0; i < n; ++i) c.tab[i] = op(a.tab[i], b.tab[i]);
  finish(c, n, false);
}

template <WordRecord R>
inline void truncate(R &a, std::uint32_t len) noexcept {
  len = std::min(len, capacity<R>);
  std::fill(a.tab + len, a.tab + capacity<R>, Word{0});
  a.length = len;
}

// Rotates the 32*len-bit field in[0..len) by s < 32*len bits toward the most
// significant end into out[0..len): bit p of out is bit (p - s) mod 32*len of
// in. out must not overlap in.
inline void rotate_field_up(const Word *in, std::uint32_t len, std::uint32_t s, Word *out) noexcept {
  const std::uint32_t q = s / 32, r = s % 32;
  for (std::uint32_t t = 0; t < len; ++t) {
    const Word low_part = in[(t + len - q) % len];
    if (r == 0) {
      out[t] = low_part;
    } else {
      const Word high_part = in[(t + 2 * len - q - 1) % len];
      out[t] = (low_part << r) | (high_part >> (32 - r));
    }
  }
}

}  // namespace zc::bignum

#endif
