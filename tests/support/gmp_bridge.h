// Moving numbers between GMP and the representations the suites check:
// little-endian arrays of unsigned words of any width (64-bit limbs, 32-bit
// words, bytes), big-endian byte strings, and the integer library's records
// (a `tab` of 32-bit words and a stored `length`).
//
// The writers never store past the room they are given. When a value does
// not fit (it is negative or too long), the value-returning forms throw
// std::length_error with the value and the room in its text: GoogleTest
// reports an exception that leaves a test body as that test's failure, so a
// fixture that builds a wrong operand fails loudly instead of checking a
// truncated one. store_le() is the form that cuts on purpose.
#ifndef ZC_TESTS_SUPPORT_GMP_BRIDGE_H
#define ZC_TESTS_SUPPORT_GMP_BRIDGE_H

#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace zt::gmp {

using Limb = std::uint64_t;

// 2^bits.
inline mpz_class pow2(unsigned long bits) {
  mpz_class v;
  mpz_ui_pow_ui(v.get_mpz_t(), 2, bits);
  return v;
}

template <class W>
concept Word = std::is_unsigned_v<W> && !std::is_same_v<W, bool>;

// The number whose words, least significant first, are w[0..n).
template <Word W>
mpz_class mpz_of(const W *w, std::size_t n) {
  mpz_class v;
  mpz_import(v.get_mpz_t(), n, -1, sizeof(W), 0, 0, w);
  return v;
}

template <class C>
using ElementOf = std::remove_cvref_t<decltype(*std::data(std::declval<const C &>()))>;

// The same over a whole contiguous container or C array of words (a limb
// vector, a std::array, a little-endian byte string).
template <class C>
  requires requires(const C &c) {
    std::data(c);
    std::size(c);
  } && Word<ElementOf<C>>
mpz_class mpz_of(const C &words) {
  return mpz_of(std::data(words), std::size(words));
}

// The number whose bytes, most significant first, are b[0..n).
inline mpz_class mpz_of_be(const std::uint8_t *b, std::size_t n) {
  mpz_class v;
  mpz_import(v.get_mpz_t(), n, 1, 1, 0, 0, b);
  return v;
}
inline mpz_class mpz_of_be(const std::vector<std::uint8_t> &b) { return mpz_of_be(b.data(), b.size()); }

// True when 0 <= x < 2^bits.
inline bool fits(const mpz_class &x, std::size_t bits) {
  return sgn(x) >= 0 && (x == 0 || mpz_sizeinbase(x.get_mpz_t(), 2) <= bits);
}

// Writes the n least significant words of |x| to out[0..n), zeros above
// them; true when nothing was cut (0 <= x < 2^(w·n) for w-bit words).
template <Word W>
bool store_le(W *out, std::size_t n, const mpz_class &x) {
  std::fill(out, out + n, W{0});
  mpz_class low;
  mpz_tdiv_r_2exp(low.get_mpz_t(), x.get_mpz_t(), 8 * sizeof(W) * n);
  if (low != 0) mpz_export(out, nullptr, -1, sizeof(W), 0, 0, low.get_mpz_t());
  return fits(x, 8 * sizeof(W) * n);
}

namespace detail {

[[noreturn]] inline void misfit(const mpz_class &x, std::size_t n, const char *unit) {
  throw std::length_error("zt::gmp: 0x" + x.get_str(16) + " does not fit " + std::to_string(n) + " " + unit);
}

template <Word W>
std::vector<W> words_le(const mpz_class &x, std::size_t n, const char *unit) {
  std::vector<W> out(n);
  if (!store_le(out.data(), n, x)) misfit(x, n, unit);
  return out;
}

}  // namespace detail

// x as exactly n 64-bit limbs, least significant first, zero-padded.
inline std::vector<Limb> limbs_of(const mpz_class &x, std::size_t n) { return detail::words_le<Limb>(x, n, "limbs"); }

// x as N 64-bit limbs in a std::array.
template <std::size_t N>
std::array<Limb, N> limbs_of(const mpz_class &x) {
  std::array<Limb, N> out;
  if (!store_le(out.data(), N, x)) detail::misfit(x, N, "limbs");
  return out;
}

// x as exactly n 32-bit words, least significant first, zero-padded.
inline std::vector<std::uint32_t> words_of(const mpz_class &x, std::size_t n) {
  return detail::words_le<std::uint32_t>(x, n, "32-bit words");
}

// x as exactly n bytes, least significant first (le_of) or most significant
// first (be_of), zero-padded.
inline std::vector<std::uint8_t> le_of(const mpz_class &x, std::size_t n) {
  return detail::words_le<std::uint8_t>(x, n, "bytes");
}
inline std::vector<std::uint8_t> be_of(const mpz_class &x, std::size_t n) {
  std::vector<std::uint8_t> out = le_of(x, n);
  std::reverse(out.begin(), out.end());
  return out;
}

// ---- The integer library's records -------------------------------------------
// A record holds its magnitude in tab[], 32-bit words least significant first,
// of which the stored `length` count (the words above are not read); records
// with a sign keep it in a separate flag, which these leave alone.

template <class R>
inline constexpr std::size_t kRecordWords = std::extent_v<decltype(R::tab)>;

template <class R>
concept Record = std::is_same_v<std::remove_extent_t<decltype(R::tab)>, std::uint32_t> && requires(R r) {
  r.length = std::uint32_t{0};
};

// The magnitude of r over its stored words; a stored length past the record
// reads the whole record.
template <Record R>
mpz_class mpz_of_record(const R &r) {
  return mpz_of(r.tab, std::min<std::size_t>(r.length, kRecordWords<R>));
}

// The record of x (0 <= x < 2^(32·capacity)): its words, the length of its
// significant words (0 for zero), everything else zero.
template <Record R>
R record_of(const mpz_class &x) {
  R r{};
  if (!store_le(r.tab, kRecordWords<R>, x)) detail::misfit(x, kRecordWords<R>, "record words");
  r.length = x == 0 ? 0 : static_cast<std::uint32_t>((mpz_sizeinbase(x.get_mpz_t(), 2) + 31) / 32);
  return r;
}

}  // namespace zt::gmp

#endif
