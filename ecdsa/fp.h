// The field arithmetic that key generation, signing and verification run
// on, tuned per curve:
//   MontField<P>  Montgomery arithmetic on N 64-bit limbs: unrolled portable
//                 products (P may supply a dedicated reduction; P-256 uses
//                 the special form of its prime) and, on x86-64, additions
//                 on the carry flag. Elements have the form and the
//                 representation of field::Field<P>, whose conversions and
//                 masks it keeps.
//   AdxField<P>   The same field with the products in MULX/ADCX/ADOX
//                 assembly (P-256 and P-384), for CPUs with BMI2 and ADX.
//   Fp521         2^521 - 1 on nine 58-bit limbs, so that a product column
//                 sums in 128 bits without carries and the reduction is a
//                 shifted fold.
// Inversions go through the divsteps of modinv.h. Every operation is
// constant-time: fixed sequences, no branch and no memory index on a value.
// pow() follows its exponent, which must be public.
//
// The operations leave their scratch in registers and on the stack; the
// secret-handling callers wipe the stretch of stack their computation used
// once they are done (wipe_stack below) instead of paying for a wipe per
// product.
#ifndef ZC_ECDSA_FP_H
#define ZC_ECDSA_FP_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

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
  limbs::add_diagonal(r, a, n);
}

// Montgomery reduction of t < p·2^(64n): r := t / 2^(64n) mod p, fully
// reduced; t is destroyed. Row i adds u·p with u chosen to clear limb i.
// (limbs::redc_rows without its copy and wipe of t: the callers wipe the
// stack once when the secret computation is done.)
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
    pending = limbs::add_carry(t[i + n], c, pending, &t[i + n]);
  }
  limbs::sub_if_not_below(r, t + n, pending, p, n);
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

  // Out of line: inlined into the point formulas, the 128-bit sums of the
  // portable code crowd the registers and run slower.
  static __attribute__((noinline)) Fe mul(const Fe &a, const Fe &b) noexcept {
    Limb t[2 * N];
    mul_wide<N>(t, a.data(), b.data());
    return reduce(t);
  }

  static __attribute__((noinline)) Fe sqr(const Fe &a) noexcept {
    Limb t[2 * N];
    sqr_wide<N>(t, a.data());
    return reduce(t);
  }

#if defined(__x86_64__) && defined(__GNUC__)
  // Additions on the carry flag (baseline x86-64). a + b: the sum minus p,
  // then p added back under the mask of the final borrow; a - b: the
  // difference, then p added back under the mask of its borrow. The masked
  // copy of p is formed in memory first, outside the carry chain.
  static ZC_FP_INLINE Fe add(const Fe &a, const Fe &b) noexcept {
    Fe r = a, pm;
    Limb mask, tmp;
    if constexpr (N == 4) {
      __asm__("addq 0(%[b]), %[r0]\n\tadcq 8(%[b]), %[r1]\n\tadcq 16(%[b]), %[r2]\n\t"
              "adcq 24(%[b]), %[r3]\n\tmovl $0, %k[m]\n\tadcq $0, %[m]\n\tsubq 0(%[p]), %[r0]\n\t"
              "sbbq 8(%[p]), %[r1]\n\tsbbq 16(%[p]), %[r2]\n\tsbbq 24(%[p]), %[r3]\n\tsbbq $0, %[m]\n\t"
              "movq 0(%[p]), %[t]\n\tandq %[m], %[t]\n\tmovq %[t], 0(%[pm])\n\tmovq 8(%[p]), %[t]\n\t"
              "andq %[m], %[t]\n\tmovq %[t], 8(%[pm])\n\tmovq 16(%[p]), %[t]\n\tandq %[m], %[t]\n\t"
              "movq %[t], 16(%[pm])\n\tmovq 24(%[p]), %[t]\n\tandq %[m], %[t]\n\tmovq %[t], 24(%[pm])\n\t"
              "addq 0(%[pm]), %[r0]\n\tadcq 8(%[pm]), %[r1]\n\tadcq 16(%[pm]), %[r2]\n\t"
              "adcq 24(%[pm]), %[r3]\n\t"
              : [r0] "+&r"(r[0]), [r1] "+&r"(r[1]), [r2] "+&r"(r[2]), [r3] "+&r"(r[3]),
                [m] "=&r"(mask), [t] "=&r"(tmp), "=m"(pm)
              : [b] "r"(b.data()), [p] "r"(P::p.data()), [pm] "r"(pm.data()), "m"(b), "m"(P::p)
              : "cc");
    } else if constexpr (N == 6) {
      __asm__("addq 0(%[b]), %[r0]\n\tadcq 8(%[b]), %[r1]\n\tadcq 16(%[b]), %[r2]\n\t"
              "adcq 24(%[b]), %[r3]\n\tadcq 32(%[b]), %[r4]\n\tadcq 40(%[b]), %[r5]\n\tmovl $0, %k[m]\n\t"
              "adcq $0, %[m]\n\tsubq 0(%[p]), %[r0]\n\tsbbq 8(%[p]), %[r1]\n\tsbbq 16(%[p]), %[r2]\n\t"
              "sbbq 24(%[p]), %[r3]\n\tsbbq 32(%[p]), %[r4]\n\tsbbq 40(%[p]), %[r5]\n\tsbbq $0, %[m]\n\t"
              "movq 0(%[p]), %[t]\n\tandq %[m], %[t]\n\tmovq %[t], 0(%[pm])\n\tmovq 8(%[p]), %[t]\n\t"
              "andq %[m], %[t]\n\tmovq %[t], 8(%[pm])\n\tmovq 16(%[p]), %[t]\n\tandq %[m], %[t]\n\t"
              "movq %[t], 16(%[pm])\n\tmovq 24(%[p]), %[t]\n\tandq %[m], %[t]\n\tmovq %[t], 24(%[pm])\n\t"
              "movq 32(%[p]), %[t]\n\tandq %[m], %[t]\n\tmovq %[t], 32(%[pm])\n\tmovq 40(%[p]), %[t]\n\t"
              "andq %[m], %[t]\n\tmovq %[t], 40(%[pm])\n\taddq 0(%[pm]), %[r0]\n\tadcq 8(%[pm]), %[r1]\n\t"
              "adcq 16(%[pm]), %[r2]\n\tadcq 24(%[pm]), %[r3]\n\tadcq 32(%[pm]), %[r4]\n\t"
              "adcq 40(%[pm]), %[r5]\n\t"
              : [r0] "+&r"(r[0]), [r1] "+&r"(r[1]), [r2] "+&r"(r[2]), [r3] "+&r"(r[3]), [r4] "+&r"(r[4]),
                [r5] "+&r"(r[5]),
                [m] "=&r"(mask), [t] "=&r"(tmp), "=m"(pm)
              : [b] "r"(b.data()), [p] "r"(P::p.data()), [pm] "r"(pm.data()), "m"(b), "m"(P::p)
              : "cc");
    } else {
      return Base::add(a, b);
    }
    return r;
  }

  static ZC_FP_INLINE Fe sub(const Fe &a, const Fe &b) noexcept {
    Fe r = a, pm;
    Limb mask, tmp;
    if constexpr (N == 4) {
      __asm__("subq 0(%[b]), %[r0]\n\tsbbq 8(%[b]), %[r1]\n\tsbbq 16(%[b]), %[r2]\n\t"
              "sbbq 24(%[b]), %[r3]\n\tsbbq %[m], %[m]\n\tmovq 0(%[p]), %[t]\n\tandq %[m], %[t]\n\t"
              "movq %[t], 0(%[pm])\n\tmovq 8(%[p]), %[t]\n\tandq %[m], %[t]\n\tmovq %[t], 8(%[pm])\n\t"
              "movq 16(%[p]), %[t]\n\tandq %[m], %[t]\n\tmovq %[t], 16(%[pm])\n\tmovq 24(%[p]), %[t]\n\t"
              "andq %[m], %[t]\n\tmovq %[t], 24(%[pm])\n\taddq 0(%[pm]), %[r0]\n\tadcq 8(%[pm]), %[r1]\n\t"
              "adcq 16(%[pm]), %[r2]\n\tadcq 24(%[pm]), %[r3]\n\t"
              : [r0] "+&r"(r[0]), [r1] "+&r"(r[1]), [r2] "+&r"(r[2]), [r3] "+&r"(r[3]),
                [m] "=&r"(mask), [t] "=&r"(tmp), "=m"(pm)
              : [b] "r"(b.data()), [p] "r"(P::p.data()), [pm] "r"(pm.data()), "m"(b), "m"(P::p)
              : "cc");
    } else if constexpr (N == 6) {
      __asm__("subq 0(%[b]), %[r0]\n\tsbbq 8(%[b]), %[r1]\n\tsbbq 16(%[b]), %[r2]\n\t"
              "sbbq 24(%[b]), %[r3]\n\tsbbq 32(%[b]), %[r4]\n\tsbbq 40(%[b]), %[r5]\n\tsbbq %[m], %[m]\n\t"
              "movq 0(%[p]), %[t]\n\tandq %[m], %[t]\n\tmovq %[t], 0(%[pm])\n\tmovq 8(%[p]), %[t]\n\t"
              "andq %[m], %[t]\n\tmovq %[t], 8(%[pm])\n\tmovq 16(%[p]), %[t]\n\tandq %[m], %[t]\n\t"
              "movq %[t], 16(%[pm])\n\tmovq 24(%[p]), %[t]\n\tandq %[m], %[t]\n\tmovq %[t], 24(%[pm])\n\t"
              "movq 32(%[p]), %[t]\n\tandq %[m], %[t]\n\tmovq %[t], 32(%[pm])\n\tmovq 40(%[p]), %[t]\n\t"
              "andq %[m], %[t]\n\tmovq %[t], 40(%[pm])\n\taddq 0(%[pm]), %[r0]\n\tadcq 8(%[pm]), %[r1]\n\t"
              "adcq 16(%[pm]), %[r2]\n\tadcq 24(%[pm]), %[r3]\n\tadcq 32(%[pm]), %[r4]\n\t"
              "adcq 40(%[pm]), %[r5]\n\t"
              : [r0] "+&r"(r[0]), [r1] "+&r"(r[1]), [r2] "+&r"(r[2]), [r3] "+&r"(r[3]), [r4] "+&r"(r[4]),
                [r5] "+&r"(r[5]),
                [m] "=&r"(mask), [t] "=&r"(tmp), "=m"(pm)
              : [b] "r"(b.data()), [p] "r"(P::p.data()), [pm] "r"(pm.data()), "m"(b), "m"(P::p)
              : "cc");
    } else {
      return Base::sub(a, b);
    }
    return r;
  }

  static ZC_FP_INLINE Fe neg(const Fe &a) noexcept { return sub(Base::zero(), a); }
#endif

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
      const Wide m = Wide{u} * p[3];
      Limb c = limbs::add_carry(t[i + 1], u << 32, 0, &t[i + 1]);
      c = limbs::add_carry(t[i + 2], u >> 32, c, &t[i + 2]);
      c = limbs::add_carry(t[i + 3], static_cast<Limb>(m), c, &t[i + 3]);
      // The high half of a product is at most 2^64 - 2: adding the carry
      // cannot wrap.
      pending = limbs::add_carry(t[i + 4], static_cast<Limb>(m >> 64) + c, pending, &t[i + 4]);
    }
    limbs::sub_if_not_below(r, t + N, pending, p.data(), N);
  }
};

// ---- MULX/ADCX/ADOX products (BMI2 and ADX) ------------------------------------
//
// The same Montgomery products in assembly: MULX leaves the flags alone, so
// one carry chain (ADCX, CF) takes the low halves of a row while another
// (ADOX, OF) takes the high halves. The accumulator stays in registers; each
// row of b[i] is followed by its reduction row, after which the accumulator
// moves down one register (the names rotate through the rows). Callers pick
// these only when zc::cpu reports BMI2 and ADX. The operands a and b are
// read through their addresses, so they are also passed as memory inputs:
// the compiler then stores them before the block runs. The P-384 block takes
// 13 registers, which leaves one even with a frame pointer.

// Unoptimised builds cannot allocate the registers these blocks name; they
// take the portable products.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__OPTIMIZE__)

#define ZC_FP_MUL_STEP(j, lo_acc, hi_acc)             \
  "mulxq 8*" #j "(%[a]), %[lo], %[hi]\n\t"            \
  "adcxq %[lo], %[" lo_acc "]\n\t"                    \
  "adoxq %[hi], %[" hi_acc "]\n\t"
#define ZC_FP_RED_STEP(j, lo_acc, hi_acc)             \
  "mulxq 8*" #j "+%[p], %[lo], %[hi]\n\t"             \
  "adcxq %[lo], %[" lo_acc "]\n\t"                    \
  "adoxq %[hi], %[" hi_acc "]\n\t"
// The carries left in CF (into top) and OF (into spare, which is zeroed).
#define ZC_FP_ROW_END(top, spare)                     \
  "movl $0, %k[lo]\n\t"                               \
  "movl $0, %k[" spare "]\n\t"                        \
  "adcxq %[lo], %[" top "]\n\t"                       \
  "adoxq %[lo], %[" spare "]\n\t"                     \
  "adcxq %[lo], %[" spare "]\n\t"
#define ZC_FP_RED_END(top, spare)                     \
  "movl $0, %k[lo]\n\t"                               \
  "adcxq %[lo], %[" top "]\n\t"                       \
  "adoxq %[lo], %[" spare "]\n\t"                     \
  "adcxq %[lo], %[" spare "]\n\t"

// P-256, accumulator s0..s4 and spare s5: acc += a·b[i], then the
// reduction row of the dedicated form (u = s0, see P256Prime).
#define ZC_P256_ROW(i, s0, s1, s2, s3, s4, s5)        \
  "movq 8*" #i "(%[b]), %%rdx\n\t"                    \
  "xorl %k[lo], %k[lo]\n\t"                           \
  ZC_FP_MUL_STEP(0, s0, s1)                           \
  ZC_FP_MUL_STEP(1, s1, s2)                           \
  ZC_FP_MUL_STEP(2, s2, s3)                           \
  ZC_FP_MUL_STEP(3, s3, s4)                           \
  ZC_FP_ROW_END(s4, s5)                               \
  "movq %[" s0 "], %%rdx\n\t"                         \
  "movq %%rdx, %[lo]\n\t"                             \
  "shlq $32, %[lo]\n\t"                               \
  "movq %%rdx, %[hi]\n\t"                             \
  "shrq $32, %[hi]\n\t"                               \
  "addq %[lo], %[" s1 "]\n\t"                         \
  "adcq %[hi], %[" s2 "]\n\t"                         \
  "mulxq 24+%[p], %[lo], %[hi]\n\t"                   \
  "adcq %[lo], %[" s3 "]\n\t"                         \
  "adcq %[hi], %[" s4 "]\n\t"                         \
  "adcq $0, %[" s5 "]\n\t"

// P-384, accumulator s0..s6 and spare s7: acc += a·b[i], then u·p with
// u = s0·(2^32 + 1), the factor that clears s0 (p = 2^32 - 1 mod 2^64).
#define ZC_P384_ROW(i, s0, s1, s2, s3, s4, s5, s6, s7)  \
  "movq 8*" #i "(%[b]), %%rdx\n\t"                      \
  "xorl %k[lo], %k[lo]\n\t"                             \
  ZC_FP_MUL_STEP(0, s0, s1)                             \
  ZC_FP_MUL_STEP(1, s1, s2)                             \
  ZC_FP_MUL_STEP(2, s2, s3)                             \
  ZC_FP_MUL_STEP(3, s3, s4)                             \
  ZC_FP_MUL_STEP(4, s4, s5)                             \
  ZC_FP_MUL_STEP(5, s5, s6)                             \
  ZC_FP_ROW_END(s6, s7)                                 \
  "movq %[" s0 "], %%rdx\n\t"                           \
  "shlq $32, %%rdx\n\t"                                 \
  "addq %[" s0 "], %%rdx\n\t"                           \
  "xorl %k[lo], %k[lo]\n\t"                             \
  ZC_FP_RED_STEP(0, s0, s1)                             \
  ZC_FP_RED_STEP(1, s1, s2)                             \
  ZC_FP_RED_STEP(2, s2, s3)                             \
  ZC_FP_RED_STEP(3, s3, s4)                             \
  ZC_FP_RED_STEP(4, s4, s5)                             \
  ZC_FP_RED_STEP(5, s5, s6)                             \
  ZC_FP_RED_END(s6, s7)

// The prime as the products read it, at a fixed offset from the instruction
// pointer: a copy with internal linkage, since position-independent code
// reaches the shared (weak) constant only through the GOT, which clang's
// assembler cannot offset.
template <class P>
static constexpr std::array<Limb, P::N> kAsmPrime = P::p;

template <class P>
struct AdxField : MontField<P> {
  using Base = MontField<P>;
  using Fe = typename Base::Fe;
  static constexpr std::size_t N = P::N;
  static constexpr std::array<Limb, N> p = P::p;
  static_assert(N != 4 || std::is_same_v<P, P256Prime>, "the 4-limb rows reduce by the P-256 form");
  static_assert(N != 6 || Base::kMinv == 0x100000001ull, "the 6-limb rows form u as s0·(2^32 + 1)");

  // Out of line: the blocks are large, and a call costs less than copying
  // one into every formula.
  static __attribute__((noinline)) Fe mul(const Fe &a, const Fe &b) noexcept { return montgomery_product(a, b); }

  static ZC_FP_INLINE Fe sqr(const Fe &a) noexcept { return mul(a, a); }

 private:
  static ZC_FP_INLINE Fe montgomery_product(const Fe &a, const Fe &b) noexcept {
    Limb t[N + 1];
    // One register per operand serves both as the base of the loads and as
    // the address of the memory input.
    const Limb(*pa)[N] = reinterpret_cast<const Limb(*)[N]>(a.data());
    const Limb(*pb)[N] = reinterpret_cast<const Limb(*)[N]>(b.data());
    if constexpr (N == 4) {
      Limb t0 = 0, t1 = 0, t2 = 0, t3 = 0, t4 = 0, t5, lo, hi, rdx;
      __asm__(ZC_P256_ROW(0, "t0", "t1", "t2", "t3", "t4", "t5")
              ZC_P256_ROW(1, "t1", "t2", "t3", "t4", "t5", "t0")
              ZC_P256_ROW(2, "t2", "t3", "t4", "t5", "t0", "t1")
              ZC_P256_ROW(3, "t3", "t4", "t5", "t0", "t1", "t2")
              : [t0] "+&r"(t0), [t1] "+&r"(t1), [t2] "+&r"(t2), [t3] "+&r"(t3), [t4] "+&r"(t4), [t5] "=&r"(t5),
                [lo] "=&r"(lo), [hi] "=&r"(hi), "=&d"(rdx)
              : [a] "r"(pa), [b] "r"(pb), [p] "m"(kAsmPrime<P>), "m"(*pa), "m"(*pb)
              : "cc");
      t[0] = t4, t[1] = t5, t[2] = t0, t[3] = t1, t[4] = t2;
    } else {
      static_assert(N == 6, "products in assembly for 4 and 6 limbs");
      Limb t0 = 0, t1 = 0, t2 = 0, t3 = 0, t4 = 0, t5 = 0, t6 = 0, t7, lo, hi, rdx;
      __asm__(ZC_P384_ROW(0, "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7")
              ZC_P384_ROW(1, "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t0")
              ZC_P384_ROW(2, "t2", "t3", "t4", "t5", "t6", "t7", "t0", "t1")
              ZC_P384_ROW(3, "t3", "t4", "t5", "t6", "t7", "t0", "t1", "t2")
              ZC_P384_ROW(4, "t4", "t5", "t6", "t7", "t0", "t1", "t2", "t3")
              ZC_P384_ROW(5, "t5", "t6", "t7", "t0", "t1", "t2", "t3", "t4")
              : [t0] "+&r"(t0), [t1] "+&r"(t1), [t2] "+&r"(t2), [t3] "+&r"(t3), [t4] "+&r"(t4), [t5] "+&r"(t5),
                [t6] "+&r"(t6), [t7] "=&r"(t7), [lo] "=&r"(lo), [hi] "=&r"(hi), "=&d"(rdx)
              : [a] "r"(pa), [b] "r"(pb), [p] "m"(kAsmPrime<P>), "m"(*pa), "m"(*pb)
              : "cc");
      t[0] = t6, t[1] = t7, t[2] = t0, t[3] = t1, t[4] = t2, t[5] = t3, t[6] = t4;
    }
    Fe r;
    limbs::sub_if_not_below(r.data(), t, t[N], p.data(), N);
    return r;
  }
};

#undef ZC_P384_ROW
#undef ZC_P256_ROW
#undef ZC_FP_RED_END
#undef ZC_FP_ROW_END
#undef ZC_FP_RED_STEP
#undef ZC_FP_MUL_STEP

#else

template <class P>
using AdxField = MontField<P>;

#endif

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
  // Products and squares out of line: the column sums fill the registers,
  // and copied into every formula they make the code large for no gain.
  static __attribute__((noinline)) Fe mul(const Fe &a, const Fe &b) noexcept {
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

  static __attribute__((noinline)) Fe sqr(const Fe &a) noexcept {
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

  static ZC_FP_INLINE void cmov(Fe &r, const Fe &a, Limb mask) noexcept { limbs::cmov_n<N>(r.data(), a.data(), mask); }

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
    const Limb top = s[8] >> 9;
    s[8] &= 0x1FF;
    limbs::add_1(s, s, N, top);  // below 2^522: no carry out
    Limb t[N];
    limbs::add_1(t, s, N, 1);
    const Limb take = field::mask_if_nonzero(t[8] >> 9);
    t[8] &= 0x1FF;
    ZC_FP_UNROLL for (std::size_t i = 0; i < N; ++i) out[i] = limbs::select(take, t[i], s[i]);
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
