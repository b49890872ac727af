// The field arithmetic that key generation, signing and verification run
// on, tuned per curve:
//   MontField<P>  Montgomery arithmetic on N 64-bit limbs with every loop
//                 unrolled; P may supply a dedicated reduction (P-256 uses the
//                 special form of its prime). Elements have the form and
//                 the representation of field::Field<P>, whose additions,
//                 conversions and masks it keeps.
//   Fp521         2^521 - 1 on nine 58-bit limbs, so that a product column
//                 sums in 128 bits without carries and the reduction is a
//                 shifted fold.
// Every operation is constant-time: fixed sequences, no branch and no
// memory index on a value. pow() follows its exponent, which must be
// public.
//
// The products leave their scratch in registers and stack slots of the
// caller's frame; the secret-handling callers wipe that region of the stack
// once they are done (wipe_stack below) instead of paying for a wipe per
// product.
#ifndef ZC_ECDSA_FP_H
#define ZC_ECDSA_FP_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "arith/field.h"
#include "ecdsa/curves.h"
#include "ecdsa/modinv.h"

namespace zc::ecdsa::fp {

using Limb = std::uint64_t;
using Wide = unsigned __int128;

#define ZC_FP_UNROLL _Pragma("GCC unroll 32")
#define ZC_FP_INLINE inline __attribute__((always_inline))

// ---- Fixed-size kernels -------------------------------------------------------

// r[0..2n) := a * b, one row per limb of b; r must not overlap a or b.
template <std::size_t n>
ZC_FP_INLINE void mul_wide(Limb *r, const Limb *a, const Limb *b) noexcept {
  {
    Limb c = 0;
    ZC_FP_UNROLL for (std::size_t j = 0; j < n; ++j) {
      const Wide s = Wide{a[j]} * b[0] + c;
      r[j] = static_cast<Limb>(s);
      c = static_cast<Limb>(s >> 64);
    }
    r[n] = c;
  }
  ZC_FP_UNROLL for (std::size_t i = 1; i < n; ++i) {
    Limb c = 0;
    ZC_FP_UNROLL for (std::size_t j = 0; j < n; ++j) {
      const Wide s = Wide{a[j]} * b[i] + r[i + j] + c;
      r[i + j] = static_cast<Limb>(s);
      c = static_cast<Limb>(s >> 64);
    }
    r[i + n] = c;
  }
}

// r[0..2n) := a^2: the products below the diagonal once, doubled, plus the
// squares on the diagonal; r must not overlap a.
template <std::size_t n>
ZC_FP_INLINE void sqr_wide(Limb *r, const Limb *a) noexcept {
  r[0] = 0;
  r[2 * n - 1] = 0;
  {
    Limb c = 0;
    ZC_FP_UNROLL for (std::size_t j = 1; j < n; ++j) {
      const Wide s = Wide{a[j]} * a[0] + c;
      r[j] = static_cast<Limb>(s);
      c = static_cast<Limb>(s >> 64);
    }
    r[n] = c;
  }
  ZC_FP_UNROLL for (std::size_t i = 1; i + 1 < n; ++i) {
    Limb c = 0;
    ZC_FP_UNROLL for (std::size_t j = i + 1; j < n; ++j) {
      const Wide s = Wide{a[j]} * a[i] + r[i + j] + c;
      r[i + j] = static_cast<Limb>(s);
      c = static_cast<Limb>(s >> 64);
    }
    r[i + n] = c;
  }
  ZC_FP_UNROLL for (std::size_t i = 2 * n - 1; i > 0; --i) r[i] = (r[i] << 1) | (r[i - 1] >> 63);
  r[0] <<= 1;
  Limb c = 0;
  ZC_FP_UNROLL for (std::size_t i = 0; i < n; ++i) {
    const Wide sq = Wide{a[i]} * a[i];
    Wide s = Wide{r[2 * i]} + static_cast<Limb>(sq) + c;
    r[2 * i] = static_cast<Limb>(s);
    s = Wide{r[2 * i + 1]} + static_cast<Limb>(sq >> 64) + static_cast<Limb>(s >> 64);
    r[2 * i + 1] = static_cast<Limb>(s);
    c = static_cast<Limb>(s >> 64);
  }
}

// r := t - p when t + carry·2^(64n) >= p, else t (for values below 2p).
template <std::size_t n>
ZC_FP_INLINE void sub_p_if_above(Limb *r, const Limb *t, Limb carry, const Limb *p) noexcept {
  Limb d[n];
  Limb borrow = 0;
  ZC_FP_UNROLL for (std::size_t i = 0; i < n; ++i) {
    const Wide x = Wide{t[i]} - p[i] - borrow;
    d[i] = static_cast<Limb>(x);
    borrow = static_cast<Limb>(x >> 64) & 1;
  }
  const Limb take = field::mask_if_nonzero(carry | (borrow ^ 1));
  ZC_FP_UNROLL for (std::size_t i = 0; i < n; ++i) r[i] = (d[i] & take) | (t[i] & ~take);
}

// Montgomery reduction of t < p·2^(64n): r := t / 2^(64n) mod p, fully
// reduced; t is destroyed. Row i adds u·p with u chosen to clear limb i.
template <std::size_t n>
ZC_FP_INLINE void redc_wide(Limb *r, Limb *t, const Limb *p, Limb minv) noexcept {
  Limb pending = 0;
  ZC_FP_UNROLL for (std::size_t i = 0; i < n; ++i) {
    const Limb u = t[i] * minv;
    Limb c = 0;
    ZC_FP_UNROLL for (std::size_t j = 0; j < n; ++j) {
      const Wide s = Wide{u} * p[j] + t[i + j] + c;
      t[i + j] = static_cast<Limb>(s);
      c = static_cast<Limb>(s >> 64);
    }
    const Wide s = Wide{t[i + n]} + c + pending;
    t[i + n] = static_cast<Limb>(s);
    pending = static_cast<Limb>(s >> 64);
  }
  sub_p_if_above<n>(r, t + n, pending, p);
}

// ---- Montgomery fields --------------------------------------------------------

// Picks P::redc when P declares kDedicatedRedc, else the generic rows.
template <class P>
concept HasDedicatedRedc = P::kDedicatedRedc;

template <class P>
struct MontField : field::Field<P> {
  using Base = field::Field<P>;
  using Fe = typename Base::Fe;
  static constexpr std::size_t N = P::N;
  static_assert(P::kMontgomery, "MontField holds Montgomery forms");

  static ZC_FP_INLINE Fe reduce(Limb *t) noexcept {
    Fe r;
    if constexpr (HasDedicatedRedc<P>) {
      P::redc(r.data(), t);
    } else {
      redc_wide<N>(r.data(), t, P::p.data(), Base::kMinv);
    }
    return r;
  }

  static ZC_FP_INLINE Fe mul(const Fe &a, const Fe &b) noexcept {
    Limb t[2 * N];
    mul_wide<N>(t, a.data(), b.data());
    return reduce(t);
  }

  static ZC_FP_INLINE Fe sqr(const Fe &a) noexcept {
    Limb t[2 * N];
    sqr_wide<N>(t, a.data());
    return reduce(t);
  }

  // a^(2^k).
  static Fe sqr_n(Fe a, unsigned k) noexcept {
    for (unsigned i = 0; i < k; ++i) a = sqr(a);
    return a;
  }

  // a^e for a public exponent e, by sliding windows of up to 5 bits over
  // the precomputed odd powers a, a^3, ..., a^31.
  static Fe pow(const Fe &a, const Fe &e) noexcept {
    Fe odd[16];
    odd[0] = a;
    const Fe a2 = sqr(a);
    for (std::size_t i = 1; i < 16; ++i) odd[i] = mul(odd[i - 1], a2);
    auto bit = [&](std::size_t i) { return static_cast<unsigned>(e[i / 64] >> (i % 64)) & 1u; };
    Fe r = Base::one();
    bool started = false;
    for (std::size_t i = 64 * N; i-- > 0;) {
      if (bit(i) == 0) {
        if (started) r = sqr(r);
        continue;
      }
      // The longest window of at most 5 bits from i down that ends in a one.
      std::size_t low = i >= 4 ? i - 4 : 0;
      while (bit(low) == 0) ++low;
      unsigned value = 0;
      for (std::size_t j = i + 1; j-- > low;) value = (value << 1) | bit(j);
      if (started) {
        for (std::size_t j = low; j <= i; ++j) r = sqr(r);
        r = mul(r, odd[value >> 1]);
      } else {
        r = odd[value >> 1];
        started = true;
      }
      i = low;
    }
    zc::secure_wipe(odd, sizeof odd);
    return r;
  }

  // 1/a (0 for a = 0), by divsteps on the plain value.
  static Fe inv(const Fe &a) noexcept {
    Limb x[N], y[N];
    Base::to_limbs(x, a);
    Inverter::invert(y, x, P::p);
    const Fe r = Base::from_limbs(y);
    zc::secure_wipe(x, sizeof x);
    zc::secure_wipe(y, sizeof y);
    return r;
  }

 private:
  static constexpr std::size_t bit_length(const std::array<Limb, N> &v) {
    for (std::size_t i = N; i-- > 0;)
      if (v[i] != 0) return 64 * i + 64 - static_cast<std::size_t>(__builtin_clzll(v[i]));
    return 0;
  }
  using Inverter = modinv::Inverter<N, bit_length(P::p)>;
};

// P-256: p = 2^256 - 2^224 + 2^192 + 2^96 - 1. With p = -1 mod 2^64 the
// Montgomery factor u of a row is the limb itself, and u·p splits into
// u·2^96 (two shifted halves) and u·(2^64 - 2^32 + 1)·2^192 (one product):
// the -u cancels the limb being cleared.
struct P256Prime {
  static constexpr std::size_t N = 4;
  static constexpr std::array<Limb, N> p = limbs_of<N>(P256::p);
  static_assert(p[0] == ~Limb{0} && p[1] == 0x00000000FFFFFFFFull && p[2] == 0 && p[3] == 0xFFFFFFFF00000001ull,
                "the reduction below is written for the P-256 prime");
  static constexpr bool kMontgomery = true;
  static constexpr bool kDedicatedRedc = true;
  static ZC_FP_INLINE void redc(Limb r[N], Limb t[2 * N]) noexcept {
    Limb pending = 0;
    ZC_FP_UNROLL for (std::size_t i = 0; i < N; ++i) {
      const Limb u = t[i];
      Wide s = Wide{t[i + 1]} + (u << 32);
      t[i + 1] = static_cast<Limb>(s);
      s = Wide{t[i + 2]} + (u >> 32) + static_cast<Limb>(s >> 64);
      t[i + 2] = static_cast<Limb>(s);
      const Wide m = Wide{u} * p[3];
      s = Wide{t[i + 3]} + static_cast<Limb>(m) + static_cast<Limb>(s >> 64);
      t[i + 3] = static_cast<Limb>(s);
      s = Wide{t[i + 4]} + static_cast<Limb>(m >> 64) + static_cast<Limb>(s >> 64) + pending;
      t[i + 4] = static_cast<Limb>(s);
      pending = static_cast<Limb>(s >> 64);
    }
    sub_p_if_above<N>(r, t + N, pending, p.data());
  }
};

// ---- 2^521 - 1 on 58-bit limbs ------------------------------------------------

// An element is nine limbs v[i] of weight 2^(58i) whose sum is congruent to
// the value. Every operation returns limbs below 2^59 (the top one below
// 2^57) and accepts limbs below 2^61; the canonical value (0 <= v < p) is
// formed only where one is needed: to_limbs, is_zero_mask and eq_mask.
struct Fp521 {
  static constexpr std::size_t N = 9;
  static_assert(limbs_of<N>(P521::p) == std::array<Limb, N>{~Limb{0}, ~Limb{0}, ~Limb{0}, ~Limb{0}, ~Limb{0}, ~Limb{0},
                                                          ~Limb{0}, ~Limb{0}, 0x1FF},
                "the representation below is written for 2^521 - 1");
  using Fe = std::array<Limb, N>;
  static constexpr Limb kMask58 = (Limb{1} << 58) - 1;
  static constexpr Limb kMask57 = (Limb{1} << 57) - 1;

  static constexpr Fe zero() noexcept { return Fe{}; }
  static constexpr Fe one() noexcept { return Fe{1, 0, 0, 0, 0, 0, 0, 0, 0}; }

  // One carry pass: limbs 0..7 to 58 bits, limb 8 to 57 bits, the bits of
  // limb 8 above 2^521 folded into limb 0 (2^521 = 1 mod p).
  static ZC_FP_INLINE void carry(Fe &r) noexcept {
    ZC_FP_UNROLL for (std::size_t i = 0; i < 8; ++i) {
      r[i + 1] += r[i] >> 58;
      r[i] &= kMask58;
    }
    const Limb top = r[8] >> 57;
    r[8] &= kMask57;
    r[0] += top;
  }

  // The columns of a product (each below 2^127), carried into limbs.
  static ZC_FP_INLINE Fe carry_columns(Wide *c) noexcept {
    ZC_FP_UNROLL for (std::size_t k = 0; k < 8; ++k) {
      c[k + 1] += c[k] >> 58;
      c[k] = static_cast<Limb>(c[k]) & kMask58;
    }
    const Wide top = c[8] >> 57;  // below 2^70 for limbs below 2^61
    Fe r;
    const Wide x = Wide{static_cast<Limb>(c[0])} + top;
    r[0] = static_cast<Limb>(x) & kMask58;
    r[1] = static_cast<Limb>(c[1]) + static_cast<Limb>(x >> 58);
    ZC_FP_UNROLL for (std::size_t k = 2; k < 8; ++k) r[k] = static_cast<Limb>(c[k]);
    r[8] = static_cast<Limb>(c[8]) & kMask57;
    return r;
  }

  // Column k gathers a_i·b_j for i + j = k, and twice a_i·b_j for
  // i + j = k + 9 (2^522 = 2 mod p).
  static ZC_FP_INLINE Fe mul(const Fe &a, const Fe &b) noexcept {
    Limb b2[N];
    ZC_FP_UNROLL for (std::size_t i = 0; i < N; ++i) b2[i] = b[i] << 1;
    Wide c[N];
    ZC_FP_UNROLL for (std::size_t k = 0; k < N; ++k) {
      Wide s = 0;
      ZC_FP_UNROLL for (std::size_t i = 0; i <= k; ++i) s += Wide{a[i]} * b[k - i];
      ZC_FP_UNROLL for (std::size_t i = k + 1; i < N; ++i) s += Wide{a[i]} * b2[k + N - i];
      c[k] = s;
    }
    return carry_columns(c);
  }

  static ZC_FP_INLINE Fe sqr(const Fe &a) noexcept {
    Limb a2[N];
    ZC_FP_UNROLL for (std::size_t i = 0; i < N; ++i) a2[i] = a[i] << 1;
    Wide c[N];
    ZC_FP_UNROLL for (std::size_t k = 0; k < N; ++k) {
      Wide s = 0;
      ZC_FP_UNROLL for (std::size_t i = 0; 2 * i < k; ++i) s += Wide{a2[i]} * a[k - i];
      if (k % 2 == 0) s += Wide{a[k / 2]} * a[k / 2];
      // Above the fold each pair counts twice and the fold doubles it again.
      ZC_FP_UNROLL for (std::size_t i = k + 1; 2 * i < k + N; ++i) s += Wide{a2[i]} * a2[k + N - i];
      if ((k + N) % 2 == 0) s += Wide{a[(k + N) / 2]} * a2[(k + N) / 2];
      c[k] = s;
    }
    return carry_columns(c);
  }

  static Fe sqr_n(Fe a, unsigned k) noexcept {
    for (unsigned i = 0; i < k; ++i) a = sqr(a);
    return a;
  }

  static ZC_FP_INLINE Fe add(const Fe &a, const Fe &b) noexcept {
    Fe r;
    ZC_FP_UNROLL for (std::size_t i = 0; i < N; ++i) r[i] = a[i] + b[i];
    carry(r);
    return r;
  }

  // a - b + 4p, limb by limb: 4p has limbs 2^60 - 4 (2^59 - 4 on top), above
  // any limb of b.
  static ZC_FP_INLINE Fe sub(const Fe &a, const Fe &b) noexcept {
    Fe r;
    ZC_FP_UNROLL for (std::size_t i = 0; i < 8; ++i) r[i] = a[i] + ((Limb{1} << 60) - 4) - b[i];
    r[8] = a[8] + ((Limb{1} << 59) - 4) - b[8];
    carry(r);
    return r;
  }

  static ZC_FP_INLINE Fe neg(const Fe &a) noexcept { return sub(zero(), a); }

  static ZC_FP_INLINE void cmov(Fe &r, const Fe &a, Limb mask) noexcept {
    ZC_FP_UNROLL for (std::size_t i = 0; i < N; ++i) r[i] ^= (r[i] ^ a[i]) & mask;
  }

  // The canonical value as nine 64-bit limbs.
  static void to_limbs(Limb *out, const Fe &a) noexcept {
    // s := the sum of the limbs at their weights, below 2^529.
    Limb s[N];
    Wide acc = 0;
    std::size_t have = 0, w = 0;
    ZC_FP_UNROLL for (std::size_t i = 0; i < N; ++i) {
      acc += Wide{a[i]} << have;
      have += 58;
      if (have >= 64) {
        s[w++] = static_cast<Limb>(acc);
        acc >>= 64;
        have -= 64;
      }
    }
    s[8] = static_cast<Limb>(acc);
    // Fold the bits above 2^521 onto the bottom (2^521 = 1 mod p): s is then
    // below 2p, and s >= p exactly when s + 1 reaches 2^521.
    Limb c = s[8] >> 9;
    s[8] &= 0x1FF;
    ZC_FP_UNROLL for (std::size_t i = 0; i < N; ++i) {
      const Wide x = Wide{s[i]} + c;
      s[i] = static_cast<Limb>(x);
      c = static_cast<Limb>(x >> 64);
    }
    Limb t[N];
    c = 1;
    ZC_FP_UNROLL for (std::size_t i = 0; i < N; ++i) {
      const Wide x = Wide{s[i]} + c;
      t[i] = static_cast<Limb>(x);
      c = static_cast<Limb>(x >> 64);
    }
    const Limb take = field::mask_if_nonzero(t[8] >> 9);
    t[8] &= 0x1FF;
    ZC_FP_UNROLL for (std::size_t i = 0; i < N; ++i) out[i] = (t[i] & take) | (s[i] & ~take);
  }

  // The element of a value of nine 64-bit limbs (any value below 2^576).
  static Fe from_limbs(const Limb *x) noexcept {
    Fe r;
    ZC_FP_UNROLL for (std::size_t i = 0; i < N; ++i) {
      const std::size_t bit = 58 * i, w = bit / 64, sh = bit % 64;
      Limb v = x[w] >> sh;
      if (sh != 0 && w + 1 < N) v |= x[w + 1] << (64 - sh);
      r[i] = v & kMask58;
    }
    // Bits 522..575 sit in x[8] above bit 10: weight 2^522 = 2 mod p.
    r[0] += (x[8] >> 10) << 1;
    carry(r);
    return r;
  }

  static Limb is_zero_mask(const Fe &a) noexcept {
    Limb v[N];
    to_limbs(v, a);
    Limb acc = 0;
    for (Limb x : v) acc |= x;
    return ~field::mask_if_nonzero(acc);
  }

  static Limb eq_mask(const Fe &a, const Fe &b) noexcept { return is_zero_mask(sub(a, b)); }

  // 1/a (0 for a = 0), by divsteps on the canonical value.
  static Fe inv(const Fe &a) noexcept {
    Limb x[N], y[N];
    to_limbs(x, a);
    modinv::Inverter<N, 521>::invert(y, x, kP);
    const Fe r = from_limbs(y);
    zc::secure_wipe(x, sizeof x);
    zc::secure_wipe(y, sizeof y);
    return r;
  }

 private:
  static constexpr std::array<Limb, N> kP = limbs_of<N>(P521::p);
};

// Zeroes `bytes` of the stack below the caller's frame: the scratch that
// the inlined field operations of a finished secret computation left there.
template <std::size_t bytes>
__attribute__((noinline)) void wipe_stack() noexcept {
  volatile unsigned char area[bytes];
  zc::secure_wipe(const_cast<unsigned char *>(area), bytes);
}

}  // namespace zc::ecdsa::fp

#endif
