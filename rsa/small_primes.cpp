// SmallPrimes, made at compile time by a sieve, and trial division by them
// with precomputed reciprocals.
//
// Trial division reduces x modulo products of consecutive primes (each
// product below 2^62, so three to fourteen primes share one pass over x's
// limbs), with the division by each product replaced by a multiplication by
// its precomputed reciprocal (Moller-Granlund). Whether a prime divides the
// remainder is then one multiplication by the prime's inverse modulo 2^64 and
// one borrow against a limit. Nothing branches on x but each group's verdict
// (a factor found), which is public: the candidate is thrown away.
#include <algorithm>

#include "rsa/rsa_internal.h"

namespace zc::rsa {
namespace {

using Wide = unsigned __int128;

constexpr std::uint32_t kLargestSmallPrime = 1299709;

constexpr std::array<std::uint32_t, kSmallPrimeCount> make_small_primes() {
  // Odd-only sieve on a bitset: bit i stands for 2i + 1. The compiler's
  // evaluation is slow per step, so the steps are few: the multiples of the
  // odd primes below 64 repeat with period p and are laid a word at a time
  // from p precomputed masks; the larger primes mark their multiples one by
  // one from p^2.
  constexpr std::uint32_t kHalf = kLargestSmallPrime / 2 + 1;
  constexpr std::uint32_t kWords = (kHalf + 63) / 64;
  std::array<std::uint64_t, kWords> composite{};
  constexpr std::uint32_t kBelow64[] = {3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61};
  for (std::uint32_t p : kBelow64) {
    std::array<std::uint64_t, 64> masks{};
    for (std::uint32_t off = 0; off < p; ++off)
      for (std::uint32_t b = off; b < 64; b += p) masks[off] |= std::uint64_t{1} << b;
    const std::uint32_t r = (p - 1) / 2;  // 2i + 1 = 0 mod p exactly when i = r mod p
    std::uint32_t base = 0;              // 64w mod p
    for (std::uint32_t w = 0; w < kWords; ++w) {
      composite[w] |= masks[(r + p - base) % p];
      base = (base + 64) % p;
    }
  }
  for (std::uint32_t p : kBelow64) composite[0] &= ~(std::uint64_t{1} << ((p - 1) / 2));  // the primes themselves
  composite[0] |= 1;                                                                       // 1 is not a prime
  for (std::uint32_t i = 32; (2 * i + 1) * (2 * i + 1) <= kLargestSmallPrime; ++i) {
    if ((composite[i / 64] >> (i % 64)) & 1) continue;
    const std::uint32_t p = 2 * i + 1;
    for (std::uint32_t j = p * p / 2; j < kHalf; j += p) composite[j / 64] |= std::uint64_t{1} << (j % 64);
  }
  std::array<std::uint32_t, kSmallPrimeCount> primes{};
  primes[0] = 2;
  std::size_t count = 1;
  for (std::uint32_t w = 0; w < kWords && count < kSmallPrimeCount; ++w) {
    std::uint64_t bits = ~composite[w];
    while (bits != 0 && count < kSmallPrimeCount) {
      const std::uint32_t i = 64 * w + static_cast<std::uint32_t>(__builtin_ctzll(bits));
      bits &= bits - 1;
      if (i < kHalf) primes[count++] = 2 * i + 1;
    }
  }
  return primes;
}

}  // namespace

// Declared extern in rsa_internal.h, so this constant has external linkage.
constexpr std::array<std::uint32_t, kSmallPrimeCount> SmallPrimes = make_small_primes();

static_assert(SmallPrimes[0] == 2 && SmallPrimes[1] == 3 && SmallPrimes[99999] == kLargestSmallPrime);
static_assert(SmallPrimes[99998] == 1299689 && SmallPrimes[17] == 61 && SmallPrimes[18] == 67);

namespace {

// Trial division reads the primes of index 1 .. 99998 (2 is tested as the
// parity, and at most 99,999 primes are ever used).
constexpr std::size_t kTrialPrimes = kSmallPrimeCount - 1;

// A run of consecutive primes [first, first + count) whose product d fits 62
// bits, with what the remainder loop needs: the product shifted to set its
// top bit and the reciprocal floor((2^128 - 1) / dn) - 2^64.
struct Group {
  Limb dn;
  Limb v;
  std::uint32_t first;
  std::uint16_t count;
  std::uint16_t shift;
};

// Per prime: its inverse modulo 2^64 and floor((2^64 - 1) / p): r is a
// multiple of p exactly when r * inv mod 2^64 <= limit.
struct Divisor {
  Limb inv;
  Limb limit;
};

// The reciprocal tables, built once on first use (about a millisecond):
// evaluating them in the compiler as well would multiply the build time of
// this file.
struct TrialTables {
  std::size_t group_count = 0;
  std::array<Group, kTrialPrimes> groups{};
  std::array<Divisor, kSmallPrimeCount> divisors{};

  TrialTables() noexcept {
    std::size_t i = 1;
    while (i < kTrialPrimes) {
      const std::size_t first = i;
      Wide product = 1;
      while (i < kTrialPrimes && product * SmallPrimes[i] < (Wide{1} << 62)) product *= SmallPrimes[i++];
      const Limb d = static_cast<Limb>(product);
      const unsigned shift = static_cast<unsigned>(__builtin_clzll(d));
      const Limb dn = d << shift;
      groups[group_count++] = Group{dn, static_cast<Limb>(~Wide{0} / dn - (Wide{1} << 64)),
                                    static_cast<std::uint32_t>(first), static_cast<std::uint16_t>(i - first),
                                    static_cast<std::uint16_t>(shift)};
    }
    for (std::size_t j = 1; j < kSmallPrimeCount; ++j) {
      const Limb p = SmallPrimes[j];
      Limb inv = p;
      for (int k = 0; k < 5; ++k) inv *= 2 - p * inv;
      divisors[j] = Divisor{inv, ~Limb{0} / p};
    }
  }
};

const TrialTables &trial_tables() noexcept {
  static const TrialTables tables;
  return tables;
}

// x mod d for the group, with x[0..n) read from the top limb down. The
// running remainder is kept shifted left by g.shift bits (so below dn), and
// each step divides a two-limb value by dn with the reciprocal.
inline Limb group_remainder(const Group &g, const Limb *x, std::size_t n) noexcept {
  const unsigned s = g.shift;  // at least 2: every product is below 2^62
  Limb r = 0;
  for (std::size_t i = n; i-- != 0;) {
    const Limb u1 = r | (x[i] >> (64 - s));
    const Limb u0 = x[i] << s;
    const Wide q = Wide{g.v} * u1 + ((Wide{u1 + 1} << 64) | u0);
    const Limb q1 = static_cast<Limb>(q >> 64);
    const Limb q0 = static_cast<Limb>(q);
    Limb rem = u0 - q1 * g.dn;
    // The two corrections by mask, their conditions read from borrows
    // (q0 - rem borrows exactly when rem > q0, rem - dn exactly when
    // rem < dn): a comparison could be compiled into a jump on the value of
    // a candidate that may become a secret prime.
    Limb unused;
    rem += g.dn & limbs::mask_bit(limbs::sub_borrow(q0, rem, 0, &unused));
    Limb reduced;
    const Limb below = limbs::sub_borrow(rem, g.dn, 0, &reduced);
    rem = limbs::select(limbs::mask_bit(below), rem, reduced);
    r = rem;
  }
  return r >> s;
}

}  // namespace

bool no_small_factor(const Limb *x, std::size_t n, std::size_t from, std::size_t to) noexcept {
  from = std::max<std::size_t>(from, 1);
  to = std::min(to, kTrialPrimes);
  if (from >= to) return true;
  const TrialTables &t = trial_tables();
  const Group *begin = t.groups.data(), *end = begin + t.group_count;
  // The group holding prime index `from`.
  const Group *it = std::upper_bound(begin, end, from, [](std::size_t idx, const Group &g) { return idx < g.first; });
  for (const Group *g = it - 1; g != end && g->first < to; ++g) {
    const Limb r = group_remainder(*g, x, n);
    const std::size_t lo = std::max<std::size_t>(g->first, from);
    const std::size_t hi = std::min<std::size_t>(g->first + g->count, to);
    // p_i divides r exactly when r * inv_i <= limit_i, that is when
    // limit_i - r * inv_i does not borrow. The group's verdict is public (a
    // candidate with a factor is thrown away), the remainders are not.
    Limb divides = 0, unused;
    for (std::size_t i = lo; i < hi; ++i)
      divides |= limbs::sub_borrow(t.divisors[i].limit, r * t.divisors[i].inv, 0, &unused) ^ 1;
    ct_declassify(&divides, sizeof divides);
    if (divides != 0) return false;
  }
  return true;
}

std::int32_t trial_division_word(std::uint32_t x, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = SmallPrimes[i];
    if (p >= x) return 1;
    if (x % p == 0) return 0;
  }
  return 1;
}

std::int32_t trial_division(const Limb *x, std::size_t n, std::uint32_t B) noexcept {
  if (n == 0 || (x[0] & 1) == 0) return 0;
  const std::size_t count = std::min<std::size_t>(B, kTrialPrimes);
  if (count == 0) return 1;
  if (significant_limbs(x, n) <= 1 && x[0] <= 0xFFFFFFFFu) return trial_division_word(static_cast<std::uint32_t>(x[0]), count);
  return no_small_factor(x, n, 1, count) ? 1 : 0;
}

}  // namespace zc::rsa
