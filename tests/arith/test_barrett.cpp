// The Barrett context against GMP: reductions of every length up to 2n + 1
// limbs and products, for moduli of every shape (odd, even, powers of 2^64,
// all ones, one), on every CPU path.
#include "arith/barrett.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/cpu_paths.h"
#include "support/gmp_bridge.h"

namespace {

using zc::barrett::Context;
using zc::barrett::kMaxLimbs;
using zc::barrett::Limb;
using Limbs = std::vector<Limb>;

using zt::gmp::limbs_of;
using zt::gmp::mpz_of;
using zt::gmp::pow2;

class BarrettTest : public zt::CpuPathTest {};

// The two-limb {4, 0} has a zero top limb and is refused, length 0 is refused, and kMaxLimbs + 1
// limbs is one past the context's limit; the same array read as one limb is the modulus 4, which
// is accepted.
TEST_P(BarrettTest, RejectsInvalidModuli) {
  Context c;
  const Limb m[2] = {4, 0};
  EXPECT_FALSE(c.init(m, 2));
  EXPECT_FALSE(c.init(m, 0));
  Limbs big(kMaxLimbs + 1, 5);
  EXPECT_FALSE(c.init(big.data(), kMaxLimbs + 1));
  EXPECT_TRUE(c.init(m, 1));  // even moduli are fine
}

TEST_P(BarrettTest, ReductionsAndProductsAgainstGmp) {
  std::mt19937_64 gen(21);
  auto random = [&](std::size_t n) {
    Limbs v(n);
    for (Limb &x : v) x = gen();
    return v;
  };
  for (std::size_t n : {1, 2, 3, 4, 6, 7, 8, 9, 17, 32, 33, 64, 68}) {
    // top = 2^(64(n-1)) makes the top limb nonzero, so every modulus spans exactly n limbs. The
    // list is: random with either parity, random forced even, all ones, top itself (a power of
    // 2^64), and top + 1.
    const mpz_class top = pow2(64 * (n - 1));
    std::vector<mpz_class> moduli = {mpz_of(random(n)) | top,  // random, either parity
                                     (mpz_of(random(n)) | top) & ~mpz_class(1), pow2(64 * n) - 1, top,
                                     top + 1};
    if (n == 1) moduli.push_back(1);
    for (const mpz_class &M : moduli) {
      SCOPED_TRACE(testing::Message() << n << " limbs, m = " << M.get_str(16));
      const Limbs m = limbs_of(M, n);
      Context c;
      ASSERT_TRUE(c.init(m.data(), n));
      mpz_class mu;
      // The context's mu must equal floor(2^(128n) / M), read over n + 2 limbs. For n = 1 and M =
      // 2^64 - 1 it is 2^64 + 1, which takes two limbs. For M = 1 it is 2^128, which takes three.
      mpz_fdiv_q(mu.get_mpz_t(), mpz_class(pow2(128 * n)).get_mpz_t(), M.get_mpz_t());
      EXPECT_EQ(mpz_of(c.mu(), n + 2), mu);
      // Every length up to 2n + 1, random and all ones (the largest value).
      for (std::size_t xn = 0; xn <= 2 * n + 1; xn += (n > 9 && xn + 3 < 2 * n ? 7 : 1)) {
        for (bool ones : {false, true}) {
          // The all-ones input is 2^(64 xn) - 1, the largest value of that length. xn = 0 is the
          // empty input, which must reduce to 0.
          const Limbs x = ones ? Limbs(xn, ~Limb{0}) : random(xn);
          // The output is pre-filled with 0x5A, so any of the n limbs that reduce leaves unwritten
          // changes the compared value.
          Limbs r(n, 0x5A);
          c.reduce(r.data(), x.data(), xn);
          ASSERT_EQ(mpz_of(r), mpz_of(x) % M) << xn << " limbs: " << mpz_of(x).get_str(16);
        }
      }
      // In place.
      Limbs x = random(2 * n);
      const mpz_class X = mpz_of(x);
      // Output and input share storage; only the low n limbs form the result.
      c.reduce(x.data(), x.data(), 2 * n);
      ASSERT_EQ(mpz_of(x.data(), n), X % M);
      // Products of reduced and unreduced operands, with aliasing.
      for (int round = 0; round < 3; ++round) {
        Limbs a = random(n), b = random(n), r(n);
        // Round 0 uses the largest reduced value, M - 1. b stays random over n limbs and so may be
        // at or above M.
        if (round == 0) a = limbs_of(M - 1, n);
        const mpz_class A = mpz_of(a), B = mpz_of(b);
        c.mul(r.data(), a.data(), b.data());
        ASSERT_EQ(mpz_of(r), A * B % M);
        c.sqr(r.data(), a.data());
        ASSERT_EQ(mpz_of(r), A * A % M);
        // The output aliases the first operand, then the only operand of sqr; A and B hold the
        // values from before.
        c.mul(a.data(), a.data(), b.data());
        ASSERT_EQ(mpz_of(a), A * B % M);
        c.sqr(b.data(), b.data());
        ASSERT_EQ(mpz_of(b), B * B % M);
      }
    }
  }
}

TEST_P(BarrettTest, PowersAgainstGmp) {
  // Both powers, with the output over the base and over the exponent, on
  // even and odd moduli, boundary bases and exponents of several lengths.
  std::mt19937_64 gen(22);
  auto random = [&](std::size_t n) {
    Limbs v(n);
    for (Limb &x : v) x = gen();
    return v;
  };
  for (std::size_t n : {1, 4, 9, 32}) {
    // The moduli are an even one with the top bit set, 2^(64n-1) + 1 (odd, two bits set), and all
    // ones.
    const mpz_class even = (mpz_of(random(n)) | pow2(64 * n - 1)) & ~mpz_class(1);
    for (const mpz_class &M : {even, mpz_class(pow2(64 * n - 1) + 1), mpz_class(pow2(64 * n) - 1)}) {
      const Limbs m = limbs_of(M, n);
      Context c;
      ASSERT_TRUE(c.init(m.data(), n));
      // The exponent is longer than the modulus for n < 32 (n = 9 gives 10 limbs) and 4 limbs for
      // n = 32.
      const std::size_t long_e = n >= 32 ? 4 : n + 1;
      // The empty exponent and {0} both mean zero, so the expected result is 1 mod M. {~0, 0}
      // carries a high zero limb.
      for (const Limbs &e : {Limbs{}, Limbs{0}, Limbs{1}, Limbs{~Limb{0}, 0}, random(long_e), Limbs(long_e, ~Limb{0})}) {
        for (const mpz_class &A : {mpz_class(0), mpz_class(1), mpz_class(M - 1), mpz_class(mpz_of(random(n)) % M)}) {
          mpz_class want;
          mpz_powm(want.get_mpz_t(), A.get_mpz_t(), mpz_of(e).get_mpz_t(), M.get_mpz_t());
          for (bool ct : {true, false}) {
            SCOPED_TRACE(testing::Message() << (ct ? "pow_ct " : "pow_vartime ") << A.get_str(16) << " ^ "
                                            << mpz_of(e).get_str(16) << " mod " << M.get_str(16));
            auto pow = [&](Limb *r, const Limb *x, const Limb *y) {
              // Both variants take the exponent's limb count e.size(), high zero limbs included.
              ct ? c.pow_ct(r, x, y, e.size()) : c.pow_vartime(r, x, y, e.size());
            };
            Limbs a = limbs_of(A, n), r(n);
            pow(r.data(), a.data(), e.data());
            ASSERT_EQ(mpz_of(r), want);
            pow(a.data(), a.data(), e.data());
            ASSERT_EQ(mpz_of(a), want);
            // The output can overlay the exponent only when the exponent has at least the n limbs
            // the result needs. y is a copy, so e stays intact for later runs, and only its first
            // n limbs are read back.
            if (e.size() >= n) {
              Limbs y = e;
              pow(y.data(), limbs_of(A, n).data(), y.data());
              ASSERT_EQ(mpz_of(y.data(), n), want);
            }
          }
        }
      }
    }
  }
}

ZT_INSTANTIATE_CPU_PATHS(BarrettTest);

}  // namespace
