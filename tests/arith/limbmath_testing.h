// Helpers shared by the integer-library tests: building records, comparing
// them whole, moving values to and from GMP, and random operands of every
// awkward shape.
#ifndef ZC_TESTS_ARITH_LIMBMATH_TESTING_H
#define ZC_TESTS_ARITH_LIMBMATH_TESTING_H

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>

#include "arith/limbmath.h"
#include "support/gmp_bridge.h"

namespace lt {

using zt::gmp::pow2;

template <class R>
inline constexpr std::uint32_t kWords = std::extent_v<decltype(R::tab)>;

// A record with the given low words, stored length and sign.
template <class R = intbase32>
R rec(std::initializer_list<std::uint32_t> words, std::uint32_t length, bool negative = false) {
  R r{};
  std::copy(words.begin(), words.end(), r.tab);
  r.length = length;
  r.negative = negative;
  return r;
}

template <class R>
std::string show(const R &r) {
  std::ostringstream os;
  std::uint32_t top = kWords<R>;
  while (top != 0 && r.tab[top - 1] == 0) --top;
  os << "{length " << r.length << (r.negative ? ", negative" : "") << ", words";
  for (std::uint32_t i = 0; i < top; ++i) os << ' ' << std::hex << r.tab[i] << std::dec;
  os << '}';
  return os.str();
}

// Whole-record equality: every word, the length and the sign.
template <class R>
::testing::AssertionResult same(const R &got, const R &want) {
  const bool eq = std::equal(got.tab, got.tab + kWords<R>, want.tab) && got.length == want.length &&
                  got.negative == want.negative;
  if (eq) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << show(got) << "\n want " << show(want);
}

// The magnitude of a record over its stored words.
template <class R>
mpz_class mag(const R &r) {
  return zt::gmp::mpz_of_record(r);
}

inline std::uint32_t word_count(const mpz_class &v) {
  return v == 0 ? 0 : static_cast<std::uint32_t>((mpz_sizeinbase(v.get_mpz_t(), 2) + 31) / 32);
}

// The record holding v mod 2^(32 * capacity) with the given stored length
// (default: normalised) and sign.
template <class R>
R from_mpz(mpz_class v, bool negative, std::int64_t length = -1) {
  R r{};
  v %= pow2(32 * kWords<R>);
  zt::gmp::store_le(r.tab, kWords<R>, v);
  r.length = length < 0 ? word_count(v) : static_cast<std::uint32_t>(length);
  r.negative = negative;
  return r;
}

// The record of v (v >= 0), normalised, with the given sign flag.
template <class R>
R num(const mpz_class &v, bool negative = false) {
  return from_mpz<R>(v, negative);
}

// The entry points of one record size under common names, so one typed test
// covers both: Api<intbase32>::Add is Add_intbase32, and so on.
#define LT_ENTRY_POINTS(X)                                                                                      \
  X(Copy) X(Reallength) X(Leftshiftbase) X(Rightshiftbase) X(Add) X(Subtraction) X(AddwithNeg)                  \
  X(SubtractionwithNeg) X(Mult) X(LittleMult) X(Comparison) X(Equalzero) X(Equalone) X(Decrement) X(Numberbits) \
  X(Testbit) X(Realnumberbits) X(Bittoone) X(Leftshiftnbit) X(Rightshiftnbit) X(Integerdivision)               \
  X(ClassicalModulo) X(ModuloPower2) X(Montgomery) X(CalculmuBarrett) X(BarrettReduction) X(ExpMod)             \
  X(ExpModOdd) X(ExpModEven)

template <class R>
struct Api;

#define LT_ENTRY_32(name) static constexpr auto name = name##_intbase32;
#define LT_ENTRY_ECC(name) static constexpr auto name = name##_intbase32ecc;
template <>
struct Api<intbase32> {
  LT_ENTRY_POINTS(LT_ENTRY_32)
};
template <>
struct Api<intbase32ecc> {
  LT_ENTRY_POINTS(LT_ENTRY_ECC)
};
#undef LT_ENTRY_32
#undef LT_ENTRY_ECC
#undef LT_ENTRY_POINTS

// Random operands: significant lengths up to `max_words`, a stored length
// that may carry high zero words, either sign, and words that are random,
// all ones, top-bit-set or sparse.
class Gen {
 public:
  explicit Gen(std::uint64_t seed) : rng_(seed) {}

  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }
  std::uint32_t word() { return static_cast<std::uint32_t>(rng_()); }
  bool coin() { return (rng_() & 1) != 0; }

  template <class R>
  R operand(std::uint32_t max_words = kWords<R>) {
    R r{};
    std::uint32_t len;
    switch (below(8)) {
      case 0: len = 0; break;
      case 1: len = 1; break;
      case 2: len = max_words; break;
      default: len = below(max_words + 1); break;
    }
    const std::uint32_t shape = below(5);
    for (std::uint32_t i = 0; i < len; ++i) {
      switch (shape) {
        case 0: r.tab[i] = 0xFFFFFFFFu; break;
        case 1: r.tab[i] = below(4) == 0 ? 0 : word(); break;
        case 2: r.tab[i] = below(3) == 0 ? 0xFFFFFFFFu : (below(2) ? 0 : 1); break;
        default: r.tab[i] = word(); break;
      }
    }
    if (len != 0 && (r.tab[len - 1] == 0 || below(3) == 0)) r.tab[len - 1] |= 0x80000000u >> below(2);
    // A stored length above the significant one, within the record.
    const std::uint32_t spare = below(4) == 0 ? below(kWords<R> - len + 1) : 0;
    r.length = std::min(len + spare, max_words > len ? max_words : len);
    r.negative = coin();
    return r;
  }

 private:
  std::mt19937_64 rng_;
};

}  // namespace lt

#endif
