// The Montgomery context against GMP: conversions, products, squares and
// both powers on random and boundary values from one limb to the largest
// size, with outputs over inputs, on every CPU path (fixed-size, MULX/ADX,
// IFMA and portable kernels).
#include "arith/montgomery.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/cpu_paths.h"
#include "support/gmp_bridge.h"

namespace {

using zc::mont::Context;
using zc::mont::kMaxLimbs;
using zc::mont::Limb;
using Limbs = std::vector<Limb>;

using zt::gmp::limbs_of;
using zt::gmp::mpz_of;
using zt::gmp::pow2;

struct Rng {
  std::mt19937_64 gen;
  explicit Rng(unsigned seed) : gen(seed) {}
  Limbs limbs(std::size_t n) {
    Limbs v(n);
    for (Limb &x : v) x = gen();
    return v;
  }
  // Below m, now and then close to it.
  mpz_class below(const mpz_class &m, std::size_t n) {
    mpz_class v = mpz_of(limbs(n)) % m;
    if (gen() % 8 == 0) v = m - 1 - (v % 3);
    return v;
  }
};

// Moduli of n limbs: random odd with a full top limb, all ones, a top limb
// of 1 (the smallest n-limb moduli), and a prime where one is at hand.
std::vector<mpz_class> moduli(std::size_t n, Rng &rng) {
  std::vector<mpz_class> out;
  mpz_class m = mpz_of(rng.limbs(n)) | 1;
  m |= pow2(64 * n - 1);
  out.push_back(m);
  out.push_back(pow2(64 * n) - 1);
  if (n == 1) {
    out.push_back(1);
    out.push_back(3);
  } else {
    out.push_back(pow2(64 * (n - 1)) + (mpz_of(rng.limbs(n - 1)) | 1));
  }
  return out;
}

constexpr std::size_t kSizes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 17, 32, 48, 64, 65, 68};

class MontTest : public zt::CpuPathTest {};

TEST_P(MontTest, RejectsInvalidModuli) {
  Context c;
  const Limb odd[2] = {3, 1}, even[2] = {4, 1}, top_zero[2] = {3, 0};
  EXPECT_FALSE(c.init(even, 2));
  EXPECT_FALSE(c.init(top_zero, 2));
  EXPECT_FALSE(c.init(odd, 0));
  EXPECT_FALSE(c.init_vartime(even, 2));
  EXPECT_FALSE(c.init_vartime(top_zero, 2));
  Limbs big(kMaxLimbs + 1, ~Limb{0});
  EXPECT_FALSE(c.init(big.data(), kMaxLimbs + 1));
  EXPECT_TRUE(c.init(big.data(), kMaxLimbs));
  EXPECT_TRUE(c.init(odd, 2));
  EXPECT_EQ(c.size(), 2u);
}

TEST_P(MontTest, ConversionsProductsAndSquares) {
  Rng rng(11);
  for (std::size_t n : kSizes) {
    for (const mpz_class &M : moduli(n, rng)) {
      SCOPED_TRACE(testing::Message() << n << " limbs, m = " << M.get_str(16));
      const Limbs m = limbs_of(M, n);
      Context c;
      ASSERT_TRUE(c.init(m.data(), n));
      const mpz_class R = pow2(64 * n), Rinv = [&] {
        mpz_class v;
        mpz_invert(v.get_mpz_t(), R.get_mpz_t(), M.get_mpz_t());
        return v;
      }();
      EXPECT_EQ(mpz_of(Limbs(c.r2(), c.r2() + n)), R * R % M);
      // The variable-time build gives the same context.
      Context v;
      ASSERT_TRUE(v.init_vartime(m.data(), n));
      EXPECT_EQ(mpz_of(Limbs(v.r2(), v.r2() + n)), R * R % M);
      Limbs one(n);
      c.one(one.data());
      EXPECT_EQ(mpz_of(one), R % M);
      for (int round = 0; round < 4; ++round) {
        const mpz_class A = rng.below(M, n), B = rng.below(M, n);
        Limbs a = limbs_of(A, n), b = limbs_of(B, n), am(n), bm(n), r(n);
        c.to_mont(am.data(), a.data());
        c.to_mont(bm.data(), b.data());
        ASSERT_EQ(mpz_of(am), A * R % M);
        c.mul(r.data(), am.data(), bm.data());
        ASSERT_EQ(mpz_of(r), A * B * R % M);
        v.mul(r.data(), am.data(), bm.data());
        ASSERT_EQ(mpz_of(r), A * B * R % M);
        c.sqr(r.data(), am.data());
        ASSERT_EQ(mpz_of(r), A * A * R % M);
        // The first factor may be any n-limb value, not only one below m.
        const Limbs wide = rng.limbs(n);
        c.mul(r.data(), wide.data(), bm.data());
        ASSERT_EQ(mpz_of(r), mpz_of(wide) * B % M);
        c.from_mont(r.data(), wide.data());
        ASSERT_EQ(mpz_of(r), mpz_of(wide) * Rinv % M);
        // Outputs over inputs.
        Limbs x = am;
        c.mul(x.data(), x.data(), bm.data());
        ASSERT_EQ(mpz_of(x), A * B * R % M);
        x = bm;
        c.mul(x.data(), am.data(), x.data());
        ASSERT_EQ(mpz_of(x), A * B * R % M);
        x = am;
        c.mul(x.data(), x.data(), x.data());
        ASSERT_EQ(mpz_of(x), A * A * R % M);
        x = am;
        c.sqr(x.data(), x.data());
        ASSERT_EQ(mpz_of(x), A * A * R % M);
        c.from_mont(x.data(), am.data());
        ASSERT_EQ(mpz_of(x), A);
        x = am;
        c.from_mont(x.data(), x.data());
        ASSERT_EQ(mpz_of(x), A);
      }
    }
  }
}

// pow_ct and pow_vartime against mpz_powm, each also with the output over
// the base and over the exponent.
void check_pow(const Context &c, const mpz_class &M, const mpz_class &A, const Limbs &e, bool aliasing = true) {
  const std::size_t n = c.size();
  mpz_class want;
  const mpz_class E = mpz_of(e);
  mpz_powm(want.get_mpz_t(), A.get_mpz_t(), E.get_mpz_t(), M.get_mpz_t());
  const Limbs a = limbs_of(A, n);
  for (bool ct : {true, false}) {
    SCOPED_TRACE(testing::Message() << (ct ? "pow_ct" : "pow_vartime") << " a = " << A.get_str(16)
                                    << " e = " << E.get_str(16) << " (" << e.size() << " limbs)");
    auto pow = [&](Limb *r, const Limb *x, const Limb *y) {
      ct ? c.pow_ct(r, x, y, e.size()) : c.pow_vartime(r, x, y, e.size());
    };
    Limbs r(n);
    pow(r.data(), a.data(), e.data());
    ASSERT_EQ(mpz_of(r), want);
    if (!aliasing) continue;
    Limbs x = a;
    pow(x.data(), x.data(), e.data());
    ASSERT_EQ(mpz_of(x), want);
    if (e.size() >= n) {
      Limbs y = e;  // the result takes the low n limbs
      pow(y.data(), a.data(), y.data());
      ASSERT_EQ(mpz_of(Limbs(y.begin(), y.begin() + n)), want);
    }
  }
}

// The fixed-size kernels end on one masked subtraction, whose two outcomes
// (and a sum that carries out of the top limb) each need operands near the
// modulus to show: every pair from a set with 0, 1, m - 1, m - 2 and random
// values, against GMP, for moduli whose top limb is full, all ones or
// small.
TEST_P(MontTest, ProductsNearTheModulus) {
  Rng rng(29);
  for (std::size_t n = 1; n <= 10; ++n) {
    std::vector<mpz_class> ms = moduli(n, rng);
    ms.push_back(pow2(64 * n) - 1 - 2 * (mpz_of(rng.limbs(1)) % 1000));
    for (const mpz_class &M : ms) {
      SCOPED_TRACE(testing::Message() << n << " limbs, m = " << M.get_str(16));
      const Limbs m = limbs_of(M, n);
      Context c;
      ASSERT_TRUE(c.init(m.data(), n));
      mpz_class Rinv;
      const mpz_class R = pow2(64 * n);
      mpz_invert(Rinv.get_mpz_t(), R.get_mpz_t(), M.get_mpz_t());
      std::vector<mpz_class> xs;
      for (const mpz_class &X : {mpz_class(0), mpz_class(1), mpz_class(M - 1), mpz_class(M - 2)}) {
        if (X >= 0 && X < M) xs.push_back(X);
      }
      for (int i = 0; i < 12; ++i) xs.push_back(rng.below(M, n));
      Limbs r(n);
      for (const mpz_class &X : xs) {
        const Limbs x = limbs_of(X, n);
        c.sqr(r.data(), x.data());
        ASSERT_EQ(mpz_of(r), X * X * Rinv % M) << "x = " << X.get_str(16);
        for (const mpz_class &Y : xs) {
          const Limbs y = limbs_of(Y, n);
          c.mul(r.data(), x.data(), y.data());
          ASSERT_EQ(mpz_of(r), X * Y * Rinv % M) << "x = " << X.get_str(16) << " y = " << Y.get_str(16);
        }
      }
    }
  }
}

TEST_P(MontTest, PowersAgainstGmp) {
  Rng rng(12);
  for (std::size_t n : kSizes) {
    bool full_done = false;
    // At the large sizes the boundary cases take short exponents and one
    // full-length exponent follows, which keeps the portable paths quick.
    const bool large = n >= 32;
    for (const mpz_class &M : moduli(n, rng)) {
      SCOPED_TRACE(testing::Message() << n << " limbs, m = " << M.get_str(16));
      const Limbs m = limbs_of(M, n);
      Context c;
      ASSERT_TRUE(c.init(m.data(), n));
      const std::size_t len = large ? 2 : n;
      std::vector<Limbs> exponents = {{}, {0}, {1}, {2}, Limbs(len, ~Limb{0}), rng.limbs(len), {rng.gen(), 0, 0}};
      if (!large) exponents.push_back(limbs_of(M - 1, n));
      for (const Limbs &e : exponents) {
        for (const mpz_class &A : {mpz_class(0), mpz_class(1), mpz_class(2), mpz_class(M - 1), rng.below(M, n)}) {
          check_pow(c, M, A, e);
        }
      }
      if (large && !full_done) check_pow(c, M, rng.below(M, n), rng.limbs(n), false);
      full_done = true;
    }
  }
}

TEST_P(MontTest, InversesModuloPrimes) {
  // 2^255 - 19, the P-256 prime, and the Mersenne primes 2^521 - 1 and
  // 2^2203 - 1.
  const mpz_class primes[] = {pow2(255) - 19, pow2(256) - pow2(224) + pow2(192) + pow2(96) - 1, pow2(521) - 1,
                              pow2(2203) - 1};
  Rng rng(13);
  for (const mpz_class &P : primes) {
    const std::size_t n = (mpz_sizeinbase(P.get_mpz_t(), 2) + 63) / 64;
    const Limbs p = limbs_of(P, n);
    Context c;
    ASSERT_TRUE(c.init(p.data(), n));
    for (const mpz_class &A : {mpz_class(1), mpz_class(P - 1), rng.below(P, n)}) {
      Limbs r(n);
      c.inv_prime_ct(r.data(), limbs_of(A, n).data());
      ASSERT_EQ(mpz_of(r) * A % P, 1) << P.get_str(16);
    }
    Limbs r(n, 7);
    c.inv_prime_ct(r.data(), Limbs(n, 0).data());
    EXPECT_EQ(mpz_of(r), 0);
  }
}

ZT_INSTANTIATE_CPU_PATHS(MontTest);

}  // namespace
