// Arithmetic modulo a fixed prime on N 64-bit limbs, written once for every
// curve of the public-key units.
//
// Field<P> takes its parameters from P:
//   static constexpr std::size_t N;                    limbs
//   static constexpr std::array<Limb, N> p;            the odd modulus, p < 2^(64N)
//   static constexpr bool kMontgomery;                 how products are reduced
// and, when kMontgomery is false,
//   static void reduce(Limb r[N], const Limb t[2 * N]) noexcept;
// which returns the fully reduced t mod p (r < p) for any t < p^2, in time
// that does not depend on t (a dedicated reduction for a special prime).
// When kMontgomery is true, elements are held in Montgomery form (a·R mod p,
// R = 2^(64N)) and products use word-by-word Montgomery reduction; from_limbs
// and to_limbs convert, so callers never see the form.
//
// An element (Fe) is always fully reduced, 0 <= value < p. Every operation
// here runs in time that depends on N only: fixed loop counts, no branch and
// no memory index on a value, conditional steps done by mask. The exception
// is pow(), whose square-and-multiply sequence follows the exponent it is
// given: pass only public exponents (p - 2, (p + 1) / 4, ...).
#ifndef ZC_ARITH_FIELD_H
#define ZC_ARITH_FIELD_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "arith/limbs.h"
#include "base/secure.h"

namespace zc::field {

using Limb = limbs::Limb;
using Wide = limbs::Wide;

// ---- Fixed-count limb kernels ---------------------------------------------
// The fixed-size forms of arith/limbs.h, constant-time: add_n<n>, sub_n<n>,
// cmov_n<n>, mul_n<n> (r[0..2n) := a * b), sqr_n<n> (r[0..2n) := a^2).
// Masks are all ones or all zeros.

using limbs::add_n;
using limbs::cmov_n;
using limbs::mul_n;
using limbs::sqr_n;
using limbs::sub_n;

inline Limb mask_if_nonzero(Limb x) noexcept { return limbs::mask_nonzero(x); }

// Zeroes a small stack scratch array in line, without a call on the hot
// path of every product; the empty asm that reads the array keeps the
// compiler from dropping the stores as dead.
template <class T, std::size_t n>
inline void wipe_scratch(T (&a)[n]) noexcept {
  for (auto &x : a) x = 0;
  __asm__ __volatile__("" : : "r"(a) : "memory");
}

// ---- Compile-time helpers for the constants of a modulus --------------------

namespace detail {

template <std::size_t n>
constexpr bool geq(const std::array<Limb, n> &a, const std::array<Limb, n> &b) {
  for (std::size_t i = n; i-- > 0;)
    if (a[i] != b[i]) return a[i] > b[i];
  return true;
}

// 2^k mod p, by doubling 1 k times (compile time only).
template <std::size_t n>
constexpr std::array<Limb, n> pow2_mod(std::size_t k, const std::array<Limb, n> &p) {
  std::array<Limb, n> x{};
  x[0] = 1;
  for (std::size_t s = 0; s < k; ++s) {
    Limb carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const Limb v = x[i];
      x[i] = (v << 1) | carry;
      carry = v >> 63;
    }
    if (carry != 0 || geq(x, p)) {
      Limb borrow = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const Wide d = Wide{x[i]} - p[i] - borrow;
        x[i] = static_cast<Limb>(d);
        borrow = static_cast<Limb>(d >> 64) & 1;
      }
    }
  }
  return x;
}

// -p0^(-1) mod 2^64 for odd p0 (Newton's iteration doubles the good bits).
constexpr Limb neg_inverse(Limb p0) { return limbs::neg_inverse(p0); }

// p - k for a small k < p.
template <std::size_t n>
constexpr std::array<Limb, n> minus_small(const std::array<Limb, n> &p, Limb k) {
  std::array<Limb, n> r = p;
  Limb borrow = k;
  for (std::size_t i = 0; i < n && borrow != 0; ++i) {
    const Limb v = r[i];
    r[i] = v - borrow;
    borrow = v < borrow ? 1 : 0;
  }
  return r;
}

}  // namespace detail

// ---- The field -------------------------------------------------------------

template <class P>
struct Field {
  static constexpr std::size_t N = P::N;
  using Fe = std::array<Limb, N>;
  using Params = P;

  static constexpr Fe p = P::p;
  static constexpr bool kMontgomery = P::kMontgomery;
  static_assert((P::p[0] & 1) == 1, "the modulus must be odd");
  static_assert(P::p[N - 1] != 0, "the top limb of the modulus must be used");

  // Montgomery constants (unused for a dedicated reduction).
  static constexpr Limb kMinv = detail::neg_inverse(P::p[0]);
  static constexpr Fe kR = detail::pow2_mod<N>(64 * N, P::p);       // R mod p
  static constexpr Fe kR2 = detail::pow2_mod<N>(128 * N, P::p);     // R^2 mod p
  static constexpr Fe kR3 = detail::pow2_mod<N>(192 * N, P::p);     // R^3 mod p
  // 2^(64N) mod p in the internal form: the weight of a limb chunk.
  static constexpr Fe kChunkWeight = kMontgomery ? kR2 : kR;
  static constexpr Fe kPMinus2 = detail::minus_small<N>(P::p, 2);

  static constexpr Fe zero() noexcept { return Fe{}; }
  static constexpr Fe one() noexcept {
    if constexpr (kMontgomery) {
      return kR;
    } else {
      Fe r{};
      r[0] = 1;
      return r;
    }
  }

  // Montgomery reduction of t < p·R (2N limbs): returns t / R mod p, fully
  // reduced.
  static Fe redc(const Limb *t) noexcept {
    Fe r;
    limbs::redc_rows<N>(r.data(), t, p.data(), kMinv);
    return r;
  }

  // Reduces a product t < p^2 (2N limbs) to a field element.
  static Fe reduce_product(const Limb *t) noexcept {
    if constexpr (kMontgomery) {
      return redc(t);
    } else {
      Fe r;
      P::reduce(r.data(), t);
      return r;
    }
  }

  // The product, then its reduction: with p a compile-time constant, the
  // compiler folds the reduction's products by the limbs of p.
  static Fe mul(const Fe &a, const Fe &b) noexcept {
    Limb t[2 * N];
    mul_n<N>(t, a.data(), b.data());
    const Fe r = reduce_product(t);
    wipe_scratch(t);
    return r;
  }

  static Fe sqr(const Fe &a) noexcept {
    Limb t[2 * N];
    sqr_n<N>(t, a.data());
    const Fe r = reduce_product(t);
    wipe_scratch(t);
    return r;
  }

  static Fe add(const Fe &a, const Fe &b) noexcept {
    Fe s;
    const Limb carry = add_n<N>(s.data(), a.data(), b.data());
    Fe r;
    limbs::sub_if_not_below(r.data(), s.data(), carry, p.data(), N);
    return r;
  }

  static Fe sub(const Fe &a, const Fe &b) noexcept {
    Fe d;
    const Limb borrow = sub_n<N>(d.data(), a.data(), b.data());
    // Add p back when the subtraction went below zero.
    Fe pm;
    const Limb mask = limbs::mask_bit(borrow);
    for (std::size_t i = 0; i < N; ++i) pm[i] = p[i] & mask;
    add_n<N>(d.data(), d.data(), pm.data());
    return d;
  }

  static Fe neg(const Fe &a) noexcept { return sub(zero(), a); }

  // a / 2 mod p: add p when a is odd, then shift right by one.
  static Fe half(const Fe &a) noexcept {
    Fe t;
    Fe pm;
    const Limb mask = limbs::mask_bit(a[0] & 1);
    for (std::size_t i = 0; i < N; ++i) pm[i] = p[i] & mask;
    const Limb carry = add_n<N>(t.data(), a.data(), pm.data());
    Fe r;
    for (std::size_t i = 0; i + 1 < N; ++i) r[i] = (t[i] >> 1) | (t[i + 1] << 63);
    r[N - 1] = (t[N - 1] >> 1) | (carry << 63);
    return r;
  }

  // All ones when a is zero, else 0.
  static Limb is_zero_mask(const Fe &a) noexcept {
    Limb acc = 0;
    for (std::size_t i = 0; i < N; ++i) acc |= a[i];
    return limbs::mask_zero(acc);
  }
  // All ones when a equals b, else 0.
  static Limb eq_mask(const Fe &a, const Fe &b) noexcept {
    Limb acc = 0;
    for (std::size_t i = 0; i < N; ++i) acc |= a[i] ^ b[i];
    return limbs::mask_zero(acc);
  }

  // r := a when mask is set.
  static void cmov(Fe &r, const Fe &a, Limb mask) noexcept { cmov_n<N>(r.data(), a.data(), mask); }
  // Swaps a and b when mask is set.
  static void cswap(Fe &a, Fe &b, Limb mask) noexcept { limbs::cswap_n(a.data(), b.data(), N, mask); }

  // a^e for a public exponent e of N limbs, by a 4-bit fixed window: the
  // sequence of squarings and products depends on e only.
  static Fe pow(const Fe &a, const Fe &e) noexcept {
    Fe table[16];
    table[0] = one();
    table[1] = a;
    for (std::size_t i = 2; i < 16; ++i) table[i] = mul(table[i - 1], a);
    Fe r = one();
    bool started = false;
    for (std::size_t i = 64 * N / 4; i-- > 0;) {
      const unsigned digit = static_cast<unsigned>(e[i / 16] >> (4 * (i % 16))) & 15;
      if (started) {
        r = sqr(sqr(sqr(sqr(r))));
        if (digit != 0) r = mul(r, table[digit]);
      } else if (digit != 0) {
        r = table[digit];
        started = true;
      }
    }
    zc::secure_wipe(table, sizeof table);
    return r;
  }

  // a^(p-2) = 1/a for a != 0 (Fermat); 0 for a = 0.
  static Fe inv(const Fe &a) noexcept { return pow(a, kPMinus2); }

  // The element of the N-limb value x (any x < 2^(64N), reduced mod p).
  static Fe from_limbs(const Limb *x) noexcept {
    if constexpr (kMontgomery) {
      Limb t[2 * N];
      mul_n<N>(t, x, kR2.data());  // x·R^2 < R·p, as redc needs
      const Fe r = redc(t);
      wipe_scratch(t);
      return r;
    } else {
      Limb t[2 * N] = {};
      for (std::size_t i = 0; i < N; ++i) t[i] = x[i];
      Fe r;
      P::reduce(r.data(), t);
      limbs::wipe_n(t, 2 * N);
      return r;
    }
  }

  // The canonical value of a (0 <= value < p) as N limbs.
  static void to_limbs(Limb *out, const Fe &a) noexcept {
    if constexpr (kMontgomery) {
      Limb t[2 * N] = {};
      for (std::size_t i = 0; i < N; ++i) t[i] = a[i];
      const Fe r = redc(t);
      for (std::size_t i = 0; i < N; ++i) out[i] = r[i];
    } else {
      for (std::size_t i = 0; i < N; ++i) out[i] = a[i];
    }
  }

  // The element of a value of m limbs (any m, e.g. a wide hash), reduced
  // mod p: Horner's rule over N-limb chunks from the top.
  static Fe from_wide(const Limb *x, std::size_t m) noexcept {
    Fe acc = zero();
    std::size_t chunks = (m + N - 1) / N;
    for (std::size_t c = chunks; c-- > 0;) {
      Limb chunk[N] = {};
      for (std::size_t i = 0; i < N && c * N + i < m; ++i) chunk[i] = x[c * N + i];
      acc = add(mul(acc, kChunkWeight), from_limbs(chunk));
      zc::secure_wipe(chunk, sizeof chunk);
    }
    return acc;
  }

  // Little-endian bytes in (any length, reduced mod p) and out (exactly len
  // bytes of the canonical value, zero-filled above 8N bytes).
  static Fe from_bytes_le(const std::uint8_t *in, std::size_t len) noexcept {
    Fe acc = zero();
    const std::size_t chunks = (len + 8 * N - 1) / (8 * N);
    for (std::size_t c = chunks; c-- > 0;) {
      Limb chunk[N] = {};
      for (std::size_t i = c * 8 * N; i < len && i < (c + 1) * 8 * N; ++i)
        chunk[(i / 8) % N] |= Limb{in[i]} << (8 * (i % 8));
      acc = add(mul(acc, kChunkWeight), from_limbs(chunk));
      zc::secure_wipe(chunk, sizeof chunk);
    }
    return acc;
  }

  static void to_bytes_le(std::uint8_t *out, std::size_t len, const Fe &a) noexcept {
    Limb v[N];
    to_limbs(v, a);
    for (std::size_t i = 0; i < len; ++i) out[i] = i < 8 * N ? static_cast<std::uint8_t>(v[i / 8] >> (8 * (i % 8))) : 0;
    zc::secure_wipe(v, sizeof v);
  }

};

}  // namespace zc::field

#endif
