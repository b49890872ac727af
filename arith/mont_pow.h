// The exponentiation loops of the Montgomery context, written once over a
// "domain": the representation the products work in (64-bit limbs with the
// context's kernels, or 52-bit limbs with AVX-512 IFMA). Internal to arith/.
//
// A domain D provides
//   using Elem = ...;                          a working value, trivially copyable
//   static constexpr std::size_t kTableLimbs;  room for the table, at most kMaxTableLimbs
//   std::size_t packed_limbs() const;          limbs of one table entry
//   void to_domain(Elem &x, const Limb *a);    x := a (n plain limbs, a < 2^(64n))
//   void one(Elem &x);                         x := 1
//   void from_domain(Limb *r, const Elem &x);  r := the plain value, fully reduced (n limbs)
//   void mul(Elem &r, const Elem &a, const Elem &b);   r may be a or b
//   void sqr(Elem &r, const Elem &a);                  r may be a
//   void pack(Limb *entry, const Elem &x);     a table entry of packed_limbs() limbs
//   void unpack(Elem &x, const Limb *entry);
//   void select(Elem &x, const Limb *table, std::size_t count, std::size_t index);
// with every member constant-time except where noted by the caller (select
// reads every entry).
#ifndef ZC_ARITH_MONT_POW_H
#define ZC_ARITH_MONT_POW_H

#include <cstddef>
#include <cstdint>

#include "arith/limbs.h"
#include "base/secure.h"

namespace zc::mont::detail {

using limbs::Limb;

// The precomputed powers of an exponentiation live on the stack in at most
// this many limbs (8 KiB), which keeps every frame of the library within its
// 10 KiB budget; the window is the widest that fits.
inline constexpr std::size_t kMaxTableLimbs = 1024;

// Width of a fixed window over `bits` exponent bits: the one with the fewest
// products (one per window plus the table), among those whose table fits
// table_limbs.
inline unsigned fixed_window_bits(std::size_t bits, std::size_t entry_limbs, std::size_t table_limbs) noexcept {
  unsigned best = 1;
  std::size_t best_cost = ~std::size_t{0};
  for (unsigned w = 1; w <= 7 && (std::size_t{1} << w) * entry_limbs <= table_limbs; ++w) {
    const std::size_t cost = (bits + w - 1) / w + (std::size_t{1} << w);
    if (cost < best_cost) {
      best_cost = cost;
      best = w;
    }
  }
  return best;
}

// Width of a sliding window over `bits` bits: a window every w + 1 bits on
// average, a table of 2^(w-1) odd powers.
inline unsigned sliding_window_bits(std::size_t bits, std::size_t entry_limbs, std::size_t table_limbs) noexcept {
  unsigned best = 1;
  std::size_t best_cost = ~std::size_t{0};
  for (unsigned w = 1; w <= 7 && (std::size_t{1} << (w - 1)) * entry_limbs <= table_limbs; ++w) {
    const std::size_t cost = bits / (w + 1) + (std::size_t{1} << (w - 1));
    if (cost < best_cost) {
      best_cost = cost;
      best = w;
    }
  }
  return best;
}

// Bits [pos, pos + w) of e (el limbs), w < 64. The position is public; the
// value is read without a branch on it.
inline Limb exp_bits(const Limb *e, std::size_t el, std::size_t pos, unsigned w) noexcept {
  const std::size_t i = pos / 64;
  const unsigned s = pos % 64;
  Limb v = e[i] >> s;
  if (s + w > 64 && i + 1 < el) v |= e[i + 1] << (64 - s);
  return v & ((Limb{1} << w) - 1);
}

// The number of significant bits of e. VARTIME.
inline std::size_t exp_bit_length(const Limb *e, std::size_t el) noexcept {
  el = limbs::normalized_size(e, el);
  return el == 0 ? 0 : 64 * el - static_cast<std::size_t>(__builtin_clzll(e[el - 1]));
}

// r := a^e by a fixed window over all 64 * el bits: the table of a^0 ..
// a^(2^w - 1), then for every window w squarings and one product by the
// entry that a masked scan of the whole table selects. CT in a and e.
template <class D>
[[gnu::noinline]] void pow_ct_generic(const D &d, Limb *r, const Limb *a, const Limb *e, std::size_t el) noexcept {
  const std::size_t P = d.packed_limbs();
  const std::size_t bits = 64 * el;
  static_assert(D::kTableLimbs <= kMaxTableLimbs);
  const unsigned w = fixed_window_bits(bits, P, D::kTableLimbs);
  const std::size_t count = std::size_t{1} << w;
  Limb table[D::kTableLimbs];
  typename D::Elem acc, t;
  d.one(acc);
  if (bits == 0) {
    d.from_domain(r, acc);
    return;
  }
  d.pack(table, acc);
  d.to_domain(t, a);  // t holds the base while the table is built
  d.pack(table + P, t);
  for (std::size_t k = 2; k < count; ++k) {
    if (k % 2 == 0) {
      d.unpack(acc, table + (k / 2) * P);
      d.sqr(acc, acc);
    } else {
      d.mul(acc, acc, t);
    }
    d.pack(table + k * P, acc);
  }
  // The top window takes what is left over above whole windows.
  std::size_t pos = bits;
  const unsigned first = bits % w != 0 ? static_cast<unsigned>(bits % w) : w;
  pos -= first;
  d.select(acc, table, count, exp_bits(e, el, pos, first));
  while (pos != 0) {
    pos -= w;
    for (unsigned s = 0; s < w; ++s) d.sqr(acc, acc);
    d.select(t, table, count, exp_bits(e, el, pos, w));
    d.mul(acc, acc, t);
  }
  d.from_domain(r, acc);
  zc::secure_wipe(table, count * P * sizeof(Limb));
  zc::secure_wipe(&acc, sizeof acc);
  zc::secure_wipe(&t, sizeof t);
}

// r := a^e by a sliding window over the odd powers a, a^3, ..., which skips
// the zero bits of e: the sequence of operations follows e. VARTIME in e
// (constant-time in a).
template <class D>
[[gnu::noinline]] void pow_vartime_generic(const D &d, Limb *r, const Limb *a, const Limb *e, std::size_t el) noexcept {
  const std::size_t P = d.packed_limbs();
  const std::size_t bits = exp_bit_length(e, el);
  typename D::Elem acc, t;
  if (bits == 0) {
    d.one(acc);
    d.from_domain(r, acc);
    return;
  }
  static_assert(D::kTableLimbs <= kMaxTableLimbs);
  const unsigned w = sliding_window_bits(bits, P, D::kTableLimbs);
  const std::size_t count = std::size_t{1} << (w - 1);
  Limb table[D::kTableLimbs];
  d.to_domain(t, a);
  d.pack(table, t);
  if (count > 1) {
    d.sqr(acc, t);  // a^2
    for (std::size_t k = 1; k < count; ++k) {
      d.mul(t, t, acc);
      d.pack(table + k * P, t);
    }
  }
  auto bit = [&](std::size_t i) { return (e[i / 64] >> (i % 64)) & 1; };
  bool started = false;
  std::size_t i = bits;  // bits i-1 and below remain
  while (i != 0) {
    if (bit(i - 1) == 0) {
      d.sqr(acc, acc);  // started is true: the top bit is set
      --i;
      continue;
    }
    // The window [low, i - 1]: at most w bits, ending on a set bit.
    std::size_t low = i > w ? i - w : 0;
    while (bit(low) == 0) ++low;
    std::size_t value = 0;
    for (std::size_t j = i; j-- > low;) value = (value << 1) | bit(j);
    if (started) {
      for (std::size_t j = low; j < i; ++j) d.sqr(acc, acc);
      d.unpack(t, table + (value >> 1) * P);
      d.mul(acc, acc, t);
    } else {
      d.unpack(acc, table + (value >> 1) * P);
      started = true;
    }
    i = low;
  }
  d.from_domain(r, acc);
  zc::secure_wipe(table, count * P * sizeof(Limb));
  zc::secure_wipe(&acc, sizeof acc);
  zc::secure_wipe(&t, sizeof t);
}

}  // namespace zc::mont::detail

#endif
