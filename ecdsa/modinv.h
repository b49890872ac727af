// Constant-time inversion modulo an odd constant modulus M by divsteps
// (Bernstein and Yang, "Fast constant-time gcd computation and modular
// inversion", 2019): a fixed number of steps on (delta, f, g), started from
// (1, M, x), brings g to 0 and f to +-gcd(M, x) = +-1, while d and e, kept
// with d·x = f and e·x = g (mod M), carry the inverse along.
//
// The steps run in batches of 62 on the low 64 bits of f and g, each batch
// giving a 2x2 matrix of signed 64-bit entries that is then applied to the
// full numbers. Those are held in a signed radix-2^62 form (limbs in
// [0, 2^62), the top limb signed), so that a limb times a matrix entry,
// plus its neighbour, sums in 128 bits. d and e are kept in [0, M): each
// batch divides them by 2^62 modulo M by first adding the multiple of M
// that clears their low 62 bits.
//
// The number of steps is the bound of the paper's theorem 11.2 for inputs
// below 2^bits: g reaches 0 within floor((49·bits + 57) / 17) steps for
// bits >= 46, and further steps leave (f, d) unchanged. Time and memory
// accesses depend on M only.
#ifndef ZC_ECDSA_MODINV_H
#define ZC_ECDSA_MODINV_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/secure.h"

namespace zc::ecdsa::modinv {

using Limb = std::uint64_t;

template <std::size_t N, std::size_t kBits>
struct Inverter {
  static_assert(kBits >= 46 && kBits <= 64 * N);
  static constexpr std::size_t L = kBits / 62 + 1;  // radix-2^62 limbs, one to spare for the sign
  static constexpr std::size_t kSteps = (49 * kBits + 57) / 17 + 1;
  static constexpr std::size_t kBatches = (kSteps + 61) / 62;
  static constexpr std::int64_t kMask62 = (std::int64_t{1} << 62) - 1;

  using S62 = std::array<std::int64_t, L>;
  struct Matrix {
    std::int64_t u, v, q, r;
  };

  // Radix 2^62 from N 64-bit limbs (a value below 2^(62(L-1)) + ...).
  static constexpr S62 to_s62(const Limb *x) noexcept {
    S62 r{};
    for (std::size_t i = 0; i < L; ++i) {
      const std::size_t bit = 62 * i, w = bit / 64, sh = bit % 64;
      Limb v = w < N ? x[w] >> sh : 0;
      if (sh > 2 && w + 1 < N) v |= x[w + 1] << (64 - sh);
      r[i] = static_cast<std::int64_t>(v & static_cast<Limb>(kMask62));
    }
    return r;
  }

  // N 64-bit limbs from radix 2^62 (a value in [0, 2^(64N))).
  static void from_s62(Limb *out, const S62 &a) noexcept {
    for (std::size_t w = 0; w < N; ++w) out[w] = 0;
    for (std::size_t i = 0; i < L; ++i) {
      const std::size_t bit = 62 * i, w = bit / 64, sh = bit % 64;
      const Limb v = static_cast<Limb>(a[i]);
      if (w < N) out[w] |= v << sh;
      if (sh > 2 && w + 1 < N) out[w + 1] |= v >> (64 - sh);
    }
  }

  // 1 / m mod 2^64 for odd m.
  static constexpr Limb inverse_2_64(Limb m) noexcept {
    Limb inv = m;  // right to 3 bits
    for (int i = 0; i < 6; ++i) inv *= 2 - m * inv;
    return inv;
  }

  // 62 steps on the low bits of f and g; returns the new delta. delta, f
  // and g follow the secret input, so each step's masks pass the value
  // barrier: formed as a sign shift or as 0 - bit, the compiler knows them to
  // be 0 or all ones and may turn `x & mask` or `(x ^ mask) - mask` into a
  // branch.
  static std::int64_t divsteps(std::int64_t delta, Limb f, Limb g, Matrix &t) noexcept {
    Limb u = 1, v = 0, q = 0, r = 1;  // rows (u, v) for f and (q, r) for g, scaled by 2^i
    for (int i = 0; i < 62; ++i) {
      // delta > 0, from the sign of -delta hidden from the optimiser, which
      // would otherwise see the test delta > 0 in the shift.
      const Limb positive = ct_value_barrier(static_cast<Limb>(ct_value_barrier(0 - delta) >> 63));
      const Limb odd = ct_mask_bit(g & 1);
      const Limb swap = positive & odd;
      // delta > 0 and g odd: (delta, f, g) := (-delta, g, -f), rows likewise.
      Limb x = (f ^ g) & swap;
      f ^= x;
      g ^= x;
      g = (g ^ swap) - swap;
      x = (u ^ q) & swap;
      u ^= x;
      q ^= x;
      q = (q ^ swap) - swap;
      x = (v ^ r) & swap;
      v ^= x;
      r ^= x;
      r = (r ^ swap) - swap;
      delta = static_cast<std::int64_t>((static_cast<Limb>(delta) ^ swap) - swap);
      // g odd: g := g + f (f is always odd, so after a swap g is odd too).
      g += f & odd;
      q += u & odd;
      r += v & odd;
      // g := g / 2; the f row doubles instead, which keeps the scale.
      g >>= 1;
      u <<= 1;
      v <<= 1;
      delta += 1;
    }
    t = {static_cast<std::int64_t>(u), static_cast<std::int64_t>(v), static_cast<std::int64_t>(q),
         static_cast<std::int64_t>(r)};
    return delta;
  }

  // (f, g) := (u·f + v·g, q·f + r·g) / 2^62, exact.
  static void update_fg(S62 &f, S62 &g, const Matrix &t) noexcept {
    __int128 cf = static_cast<__int128>(t.u) * f[0] + static_cast<__int128>(t.v) * g[0];
    __int128 cg = static_cast<__int128>(t.q) * f[0] + static_cast<__int128>(t.r) * g[0];
    cf >>= 62;
    cg >>= 62;
    for (std::size_t i = 1; i < L; ++i) {
      cf += static_cast<__int128>(t.u) * f[i] + static_cast<__int128>(t.v) * g[i];
      cg += static_cast<__int128>(t.q) * f[i] + static_cast<__int128>(t.r) * g[i];
      f[i - 1] = static_cast<std::int64_t>(cf) & kMask62;
      g[i - 1] = static_cast<std::int64_t>(cg) & kMask62;
      cf >>= 62;
      cg >>= 62;
    }
    f[L - 1] = static_cast<std::int64_t>(cf);
    g[L - 1] = static_cast<std::int64_t>(cg);
  }

  // All ones when a (radix 2^62) is negative. Behind the barrier: as an
  // arithmetic shift by 63 the compiler knows it is 0 or all ones, and clang
  // then turns `m[i] & mask` and the selections below into branches on the
  // sign of a secret.
  static Limb negative_mask(const S62 &a) noexcept { return ct_value_barrier(static_cast<Limb>(a[L - 1] >> 63)); }

  // a := a + (M & mask), or a - (M & mask) when subtract (a constant at
  // every call); limbs renormalised. mask comes from negative_mask or is a
  // constant.
  static void add_masked(S62 &a, const S62 &m, Limb mask, bool subtract) noexcept {
    std::int64_t c = 0;
    for (std::size_t i = 0; i < L; ++i) {
      const std::int64_t mi = m[i] & static_cast<std::int64_t>(mask);
      c += subtract ? a[i] - mi : a[i] + mi;
      if (i + 1 < L) {
        a[i] = c & kMask62;
        c >>= 62;
      } else {
        a[i] = c;
      }
    }
  }

  // (d, e) := (u·d + v·e, q·d + r·e) / 2^62 mod M, kept in [0, M).
  static void update_de(S62 &d, S62 &e, const Matrix &t, const S62 &m, Limb minv) noexcept {
    __int128 cd = static_cast<__int128>(t.u) * d[0] + static_cast<__int128>(t.v) * e[0];
    __int128 ce = static_cast<__int128>(t.q) * d[0] + static_cast<__int128>(t.r) * e[0];
    // The multiples of M that make the low 62 bits zero.
    const std::int64_t md = static_cast<std::int64_t>((0 - static_cast<Limb>(cd) * minv) & kMask62);
    const std::int64_t me = static_cast<std::int64_t>((0 - static_cast<Limb>(ce) * minv) & kMask62);
    cd += static_cast<__int128>(md) * m[0];
    ce += static_cast<__int128>(me) * m[0];
    cd >>= 62;
    ce >>= 62;
    for (std::size_t i = 1; i < L; ++i) {
      cd += static_cast<__int128>(t.u) * d[i] + static_cast<__int128>(t.v) * e[i] + static_cast<__int128>(md) * m[i];
      ce += static_cast<__int128>(t.q) * d[i] + static_cast<__int128>(t.r) * e[i] + static_cast<__int128>(me) * m[i];
      d[i - 1] = static_cast<std::int64_t>(cd) & kMask62;
      e[i - 1] = static_cast<std::int64_t>(ce) & kMask62;
      cd >>= 62;
      ce >>= 62;
    }
    d[L - 1] = static_cast<std::int64_t>(cd);
    e[L - 1] = static_cast<std::int64_t>(ce);
    // Both lie in (-M, 2M) now: into [0, M).
    normalize(d, m);
    normalize(e, m);
  }

  static void normalize(S62 &a, const S62 &m) noexcept {
    add_masked(a, m, negative_mask(a), false);
    S62 t = a;
    add_masked(t, m, ~Limb{0}, true);
    const Limb keep = negative_mask(t);  // a < M
    for (std::size_t i = 0; i < L; ++i)
      a[i] = static_cast<std::int64_t>(ct_select(keep, static_cast<Limb>(a[i]), static_cast<Limb>(t[i])));
  }

  // out := x^-1 mod M for x < M (0 for x = 0). Constant time.
  static void invert(Limb *out, const Limb *x, const std::array<Limb, N> &modulus) noexcept {
    const S62 m = to_s62(modulus.data());
    const Limb minv = inverse_2_64(modulus[0]);
    S62 f = m, g = to_s62(x), d{}, e{};
    e[0] = 1;
    std::int64_t delta = 1;
    Matrix t;
    for (std::size_t b = 0; b < kBatches; ++b) {
      const Limb f0 = static_cast<Limb>(f[0]) | (static_cast<Limb>(f[1]) << 62);
      const Limb g0 = static_cast<Limb>(g[0]) | (static_cast<Limb>(g[1]) << 62);
      delta = divsteps(delta, f0, g0, t);
      update_fg(f, g, t);
      update_de(d, e, t, m, minv);
    }
    // f = +-1 (or M for x = 0, with d = 0): the inverse is d·f.
    const Limb flip = negative_mask(f);
    for (std::size_t i = 0; i < L; ++i) d[i] = static_cast<std::int64_t>((static_cast<Limb>(d[i]) ^ flip) - flip);
    // -d as limbs (each in (-2^62, 0]): renormalise, then bring into [0, M).
    add_masked(d, m, 0, false);
    normalize(d, m);
    from_s62(out, d);
    zc::secure_wipe_object(f);
    zc::secure_wipe_object(g);
    zc::secure_wipe_object(d);
    zc::secure_wipe_object(e);
    zc::secure_wipe_object(t);
  }
};

}  // namespace zc::ecdsa::modinv

#endif
