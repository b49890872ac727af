// Stand-in for the shared Montgomery context (arith/montgomery.h) until it is
// on this branch: the same class and members, built on the integer library's
// limb kernels. Removed when the shared header arrives.
#ifndef ZC_RSA_MONT_COMPAT_H
#define ZC_RSA_MONT_COMPAT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "arith/bigint_div.h"
#include "arith/bigint_mont.h"
#include "base/secure.h"

namespace zc::mont {

using Limb = std::uint64_t;
inline constexpr std::size_t kMaxLimbs = 68;

// Montgomery arithmetic modulo one odd modulus m of n 64-bit limbs, with R = 2^(64n); init must
// succeed before any other member is used, and every operand and result has n limbs.
class Context {
 public:
  bool init(const Limb *m, std::size_t n) noexcept {
    // Montgomery reduction needs m odd; a zero top limb is refused, so n is the exact length and
    // the word trim below stops within one step.
    if (n == 0 || n > kMaxLimbs || (m[0] & 1) == 0 || m[n - 1] == 0) return false;
    n_ = n;
    std::memcpy(m_, m, n * sizeof(Limb));
    // -m^(-1) mod 2^64 by Newton's iteration from the 3-bit inverse.
    Limb inv = m[0];
    // For odd m, m*m = 1 mod 8, so inv starts correct to 3 bits; each step doubles that (6, 12,
    // 24, 48, 96), and five reach all 64.
    for (int i = 0; i < 5; ++i) inv *= 2 - m[0] * inv;
    minv_ = 0 - inv;
    std::uint32_t words[2 * kMaxLimbs];
    std::memcpy(words, m, n * sizeof(Limb));
    std::uint32_t nw = static_cast<std::uint32_t>(2 * n);
    while (words[nw - 1] == 0) --nw;
    std::uint32_t rem[2 * kMaxLimbs] = {};
    // For to_mont to give aR mod m, rr_ must hold R^2 mod m, and one_ (the second division) must
    // hold R mod m, the Montgomery form of 1.
    bignum::pow2_divmod<272>(static_cast<std::uint32_t>(4 * n), words, nw, nullptr, rem);
    std::memset(rr_, 0, sizeof(rr_));
    std::memcpy(rr_, rem, nw * sizeof(std::uint32_t));
    std::memset(rem, 0, sizeof(rem));
    bignum::pow2_divmod<272>(static_cast<std::uint32_t>(2 * n), words, nw, nullptr, rem);
    std::memset(one_, 0, sizeof(one_));
    std::memcpy(one_, rem, nw * sizeof(std::uint32_t));
    return true;
  }
  std::size_t size() const noexcept { return n_; }
  const Limb *modulus() const noexcept { return m_; }
  void to_mont(Limb *r, const Limb *a) const noexcept { bignum::mont::mul(r, a, rr_, m_, minv_, n_); }
  void from_mont(Limb *r, const Limb *x) const noexcept {
    Limb unit[kMaxLimbs] = {1};
    // A Montgomery product with plain 1 multiplies by R^(-1), taking x out of the Montgomery form.
    bignum::mont::mul(r, x, unit, m_, minv_, n_);
  }
  void mul(Limb *r, const Limb *a, const Limb *b) const noexcept { bignum::mont::mul(r, a, b, m_, minv_, n_); }
  void sqr(Limb *r, const Limb *a) const noexcept { bignum::mont::sqr(r, a, m_, minv_, n_); }

  // Computes a^e mod m from a in normal form. Every one of the e_limbs*64 exponent bits is
  // processed, leading zeros included, and every table entry is read, so the work depends only on
  // n and e_limbs.
  [[gnu::noinline]] void pow_ct(Limb *r, const Limb *a, const Limb *e, std::size_t e_limbs) const noexcept {
    // Window of 4 bits up to 64 limbs, 3 above (the table stays within 8 KiB).
    const unsigned kW = n_ <= 64 ? 4 : 3;
    const std::size_t entries = std::size_t{1} << kW;
    Limb table[16 * 64];
    Limb acc[kMaxLimbs], pick[kMaxLimbs];
    const std::size_t n = n_;
    std::memcpy(table, one_, n * sizeof(Limb));
    to_mont(table + n, a);
    for (std::size_t i = 2; i < entries; ++i) mul(table + i * n, table + (i - 1) * n, table + n);
    std::memcpy(acc, one_, n * sizeof(Limb));
    const std::size_t bits = e_limbs * 64;
    std::size_t pos = bits;
    // The first window takes the leftover bits so the rest stay whole: with kW = 3 and one limb,
    // 64 % 3 = 1, so one bit, then 21 windows of 3.
    const std::size_t first = bits % kW == 0 ? kW : bits % kW;
    bool start = true;
    while (pos > 0) {
      const std::size_t w = start ? first : kW;
      pos -= w;
      Limb idx = 0;
      for (std::size_t j = 0; j < w; ++j) {
        const std::size_t b = pos + w - 1 - j;
        idx = (idx << 1) | ((e[b / 64] >> (b % 64)) & 1);
      }
      // No squaring before the first window: acc is still 1.
      if (!start)
        for (std::size_t j = 0; j < w; ++j) sqr(acc, acc);
      std::memset(pick, 0, n * sizeof(Limb));
      for (Limb t = 0; t < entries; ++t) {
        const Limb mask = 0 - static_cast<Limb>(ct_mask_zero(static_cast<std::uint32_t>(t ^ idx)) & 1);
        for (std::size_t i = 0; i < n; ++i) pick[i] |= table[t * n + i] & mask;
      }
      mul(acc, acc, pick);
      start = false;
    }
    from_mont(r, acc);
    secure_wipe(table, sizeof(table));
    secure_wipe(acc, sizeof(acc));
    secure_wipe(pick, sizeof(pick));
  }

  // Sliding-window power whose running time depends on e. table[i] holds a^(2i+1) in Montgomery
  // form, and an all-zero e leaves acc at one_, giving 1.
  [[gnu::noinline]] void pow_vartime(Limb *r, const Limb *a, const Limb *e, std::size_t e_limbs) const noexcept {
    Limb table[8][kMaxLimbs], a2[kMaxLimbs], acc[kMaxLimbs];
    const std::size_t n = n_;
    to_mont(table[0], a);
    sqr(a2, table[0]);
    for (int i = 1; i < 8; ++i) mul(table[i], table[i - 1], a2);
    std::memcpy(acc, one_, n * sizeof(Limb));
    auto bit = [&](std::int64_t b) { return (e[b / 64] >> (b % 64)) & 1; };
    std::int64_t i = static_cast<std::int64_t>(e_limbs * 64) - 1;
    while (i >= 0 && !bit(i)) --i;
    bool started = false;
    while (i >= 0) {
      if (!bit(i)) {
        sqr(acc, acc);
        --i;
        continue;
      }
      std::int64_t low = i >= 3 ? i - 3 : 0;
      while (!bit(low)) ++low;
      unsigned v = 0;
      for (std::int64_t j = i; j >= low; --j) {
        v = (v << 1) | static_cast<unsigned>(bit(j));
        if (started) sqr(acc, acc);
      }
      if (started)
        mul(acc, acc, table[v >> 1]);
      else
        std::memcpy(acc, table[v >> 1], n * sizeof(Limb));
      started = true;
      i = low - 1;
    }
    from_mont(r, acc);
  }

 private:
  std::size_t n_ = 0;
  // -m^(-1) mod 2^64, the reduction factor.
  Limb minv_ = 0;
  Limb m_[kMaxLimbs] = {};
  Limb rr_[kMaxLimbs] = {};
  Limb one_[kMaxLimbs] = {};
};

}  // namespace zc::mont

#endif
