// The word-level modular arithmetic of the unit as C++ templates, shared by
// the C entry points (field.cpp) and the point functions (points.cpp).
// A number is W little-endian 32-bit words; ModOps<C, false> works modulo
// the curve's p, ModOps<C, true> modulo its order n.
#ifndef ZC_ECDSA_WORDS_H
#define ZC_ECDSA_WORDS_H

#include <cstdint>

#include "base/error_codes.h"
#include "ecdsa/curves.h"

namespace zc::ecdsa {

// Compares W words from the top: 1, -1 or 0.
template <std::size_t W>
inline int compare(const Word *a, const Word *b) noexcept {
  for (std::size_t i = W; i-- > 0;)
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  return 0;
}

template <std::size_t W>
inline bool is_zero(const Word *a) noexcept {
  Word acc = 0;
  for (std::size_t i = 0; i < W; ++i) acc |= a[i];
  return acc == 0;
}

template <std::size_t W>
inline void copy(const Word *a, Word *b) noexcept {
  for (std::size_t i = 0; i < W; ++i) b[i] = a[i];
}

template <class C, bool kOrder>
struct ModOps {
  static constexpr std::size_t W = C::W;
  static constexpr const Words<W> &m = kOrder ? C::n : C::p;

  // res := (a + b) mod m; operands up to m accepted, one subtraction.
  static int add(const Word *a, const Word *b, Word *res) noexcept;
  // res := (a - b) mod m, as (m - b) + a.
  static int sub(const Word *a, const Word *b, Word *res) noexcept;
  // res := a mod m for a of `size` words.
  static int reduce(const Word *a, Word *res, std::uint32_t size) noexcept;
  static int mul(const Word *a, const Word *b, Word *res) noexcept;
  static int inv(const Word *a, Word *res) noexcept;
};

// a^((p+1)/4) mod p.
template <class C>
int mod_sqrt(const Word *a, Word *res) noexcept;

// 2^-1 mod p, fixed at compile time from the curve's constant 2.
template <class C>
constexpr Words<C::W> half_constant() {
  // Binary inversion of `two` modulo p on plain words (compile time only).
  constexpr std::size_t W = C::W;
  using Big = std::array<std::uint64_t, W + 1>;
  auto from = [](const Words<W> &w) {
    Big r{};
    for (std::size_t i = 0; i < W; ++i) r[i] = w[i];
    return r;
  };
  auto is_one = [](const Big &x) {
    if (x[0] != 1) return false;
    for (std::size_t i = 1; i <= W; ++i)
      if (x[i] != 0) return false;
    return true;
  };
  auto geq = [](const Big &a, const Big &b) {
    for (std::size_t i = W + 1; i-- > 0;)
      if (a[i] != b[i]) return a[i] > b[i];
    return true;
  };
  auto sub = [](Big &a, const Big &b) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i <= W; ++i) {
      const std::uint64_t d = a[i] - b[i] - borrow;  // words below 2^32: wraps only when negative
      a[i] = d & 0xFFFFFFFFu;
      borrow = d >> 63;
    }
  };
  auto add = [](Big &a, const Big &b) {
    std::uint64_t c = 0;
    for (std::size_t i = 0; i <= W; ++i) {
      const std::uint64_t s = a[i] + b[i] + c;
      a[i] = s & 0xFFFFFFFFu;
      c = s >> 32;
    }
  };
  auto half = [](Big &a) {
    for (std::size_t i = 0; i <= W; ++i) a[i] = (a[i] >> 1) | (i < W ? (a[i + 1] & 1) << 31 : 0);
  };
  const Big p = from(C::p);
  Big u = from(C::two), v = p, x1{}, x2{};
  x1[0] = 1;
  // Invariants: u = two·x1, v = two·x2 (mod p).
  auto halve_mod = [&](Big &x) {
    if (x[0] & 1) add(x, p);
    half(x);
  };
  auto sub_mod = [&](Big &a, const Big &b) {
    if (geq(a, b)) {
      sub(a, b);
    } else {
      add(a, p);
      sub(a, b);
    }
  };
  while (!is_one(u) && !is_one(v)) {
    while ((u[0] & 1) == 0) {
      half(u);
      halve_mod(x1);
    }
    while ((v[0] & 1) == 0) {
      half(v);
      halve_mod(x2);
    }
    if (geq(u, v)) {
      sub(u, v);
      sub_mod(x1, x2);
    } else {
      sub(v, u);
      sub_mod(x2, x1);
    }
  }
  const Big &r = is_one(u) ? x1 : x2;
  Words<W> out{};
  for (std::size_t i = 0; i < W; ++i) out[i] = static_cast<Word>(r[i]);
  return out;
}

extern template struct ModOps<P256, false>;
extern template struct ModOps<P256, true>;
extern template struct ModOps<P384, false>;
extern template struct ModOps<P384, true>;
extern template struct ModOps<P521, false>;
extern template struct ModOps<P521, true>;

}  // namespace zc::ecdsa

#endif
