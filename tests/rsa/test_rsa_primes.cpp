// Probable primes: the small-prime table, trial division, Miller-Rabin and
// the random candidates, against GMP and an independent sieve.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rsa/modulock.h"
#include "rsa/rsa_internal.h"
#include "rsa_test_util.h"
#include "support/gmp_bridge.h"

namespace {

// Records from values and back.
constexpr auto rec = zt::gmp::record_of<intbase32>;
constexpr auto num = zt::gmp::mpz_of_record<intbase32>;

mpz_class random_odd(gmp_randclass &rng, unsigned bits) {
  mpz_class v = rng.get_z_bits(bits);
  mpz_setbit(v.get_mpz_t(), bits - 1);
  mpz_setbit(v.get_mpz_t(), 0);
  return v;
}

TEST(RsaPrimes, SmallPrimesMatchAnIndependentSieve) {
  std::vector<bool> composite(1299710, false);
  std::vector<uint32_t> primes;
  for (uint32_t i = 2; i < composite.size() && primes.size() < 100000; ++i) {
    if (composite[i]) continue;
    primes.push_back(i);
    for (uint64_t j = uint64_t{i} * i; j < composite.size(); j += i) composite[j] = true;
  }
  ASSERT_EQ(primes.size(), 100000u);
  EXPECT_EQ(0, std::memcmp(primes.data(), zc::rsa::SmallPrimes.data(), sizeof(uint32_t) * 100000));
}

TEST(RsaPrimes, TrialDivision) {
  struct Case {
    mpz_class x;
    uint32_t B;
    int32_t expect;
  } cases[] = {
      {mpz_class(1299689) * 1299689, 100000, 0},  // the largest prime used, in a two-word x
      {mpz_class(1299709) * 1299709, 100000, 1},  // its factor lies beyond the primes used
      {2, 100000, 0},         {3, 100000, 1},  {97, 100000, 1}, {65537, 100000, 1},
      {91, 3, 1},             {91, 4, 0},      {1, 100000, 1},  {0, 100000, 0},
      {mpz_class(3) * 1000003, 0, 1},  // no primes: 1 for any odd x
      {mpz_class("340282366920938463463374607431768211457"), 100000, 1},  // 2^128 + 1 has factors beyond the table
      {mpz_class(59) * mpz_class("18446744073709551557"), 16, 1},  // 59 is the 17th prime: not tried
      {mpz_class(59) * mpz_class("18446744073709551557"), 17, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(TrialDivision_rsa(rec(c.x), c.B), c.expect) << c.x.get_str();
}

TEST(RsaPrimes, TrialDivisionMatchesGmpOnRandomComposites) {
  // Products of a random small prime and a large odd number, at every
  // position of the table.
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(7);
  for (int i = 0; i < 300; ++i) {
    const uint32_t idx = 1 + static_cast<uint32_t>(mpz_class(rng.get_z_range(99998)).get_ui());
    const mpz_class x = mpz_class(zc::rsa::SmallPrimes[idx]) * random_odd(rng, 64 + 64 * (i % 16));
    bool has = false;
    for (uint32_t j = 1; j < 99999 && !has; ++j) has = mpz_divisible_ui_p(x.get_mpz_t(), zc::rsa::SmallPrimes[j]);
    EXPECT_EQ(TrialDivision_rsa(rec(x), 100000), has ? 0 : 1);
    EXPECT_EQ(TrialDivision_rsa(rec(x), idx + 1), 0);  // the prime itself is reached
  }
}

TEST(RsaPrimes, MillerRabinAgainstGmp) {
  const char *composites[] = {
      "3215031751",  // strong pseudoprime to bases 2, 3, 5, 7
      "2047",        "1373653", "25326001", "3825123056546413051",
      "561",         "41041",   "825265",   "321197185",  // Carmichael numbers
      "318665857834031151167461",                          // strong pseudoprime to the first 12 primes
      "3317044064679887385961981",
  };
  // Random bases pass some of these with chance close to 1/4 per round
  // (3215031751 and 3825123056546413051 measured at 0.25 over the bases
  // drawn): 40 rounds refuse each but once in 2^80.
  for (const char *c : composites) {
    EXPECT_EQ(MillerRabin_rsa(rec(mpz_class(c)), 40), 0) << c;
    EXPECT_EQ(IsPseudoPrime_rsa(rec(mpz_class(c)), 40, 2048), 0) << c;
  }
  const char *primes[] = {"5", "7", "65537", "4294967291", "18446744073709551557",
                          "170141183460469231731687303715884105727"};
  for (const char *p : primes) {
    EXPECT_EQ(MillerRabin_rsa(rec(mpz_class(p)), 5), 1) << p;
    EXPECT_EQ(IsPseudoPrime_rsa(rec(mpz_class(p)), 5, 2048), 1) << p;
  }
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(11);
  int primes_seen = 0;
  // The composites of this seed that trial division lets through are far
  // from passing 5 rounds by chance: the ten of 96 bits have at most 450
  // strong liars among their 2^94 possible bases, and no base in 10^6 drawn
  // passes any of the nine of 512 bits.
  for (int i = 0; i < 400; ++i) {
    const mpz_class w = random_odd(rng, i < 300 ? 96 : 512);
    const bool prime = mpz_probab_prime_p(w.get_mpz_t(), 30) != 0;
    primes_seen += prime;
    EXPECT_EQ(IsPseudoPrime_rsa(rec(w), 5, 1024), prime ? 1 : 0) << w.get_str();
  }
  EXPECT_GT(primes_seen, 0);
  // Large primes from GMP, with the full trial division behind Miller-Rabin.
  for (unsigned bits : {512u, 1024u}) {
    mpz_class p;
    mpz_class start = random_odd(rng, bits);
    mpz_nextprime(p.get_mpz_t(), start.get_mpz_t());
    EXPECT_EQ(IsPseudoPrime_rsa(rec(p), 4, 2048), 1);
    EXPECT_EQ(IsPseudoPrime_rsa(rec(p * 1299689), 4, 2048), 0);
  }
}

TEST(RsaPrimes, MillerRabinSmallAndDegenerateValues) {
  EXPECT_EQ(MillerRabin_rsa(rec(0), 5), ZC_ERR_DECREMENT_ZERO);
  EXPECT_EQ(MillerRabin_rsa(rec(mpz_class(561)), 0), 1);  // no rounds: every round passed
  struct {
    unsigned w;
    int32_t expect;
  } cases[] = {{1, 0}, {2, 1}, {3, 1}, {4, 0}, {9, 0}, {100, 0}};
  for (auto c : cases) EXPECT_EQ(MillerRabin_rsa(rec(c.w), 5), c.expect) << c.w;
  EXPECT_EQ(IsPseudoPrime_rsa(rec(3), 5, 2048), 1);
  EXPECT_EQ(IsPseudoPrime_rsa(rec(2), 5, 2048), 0);  // even: trial division says 0
}

TEST(RsaPrimes, RoundCounts) {
  EXPECT_EQ(NbIterationsRabinMillerpq_rsa(1024), 5);
  EXPECT_EQ(NbIterationsRabinMillerpq_rsa(2048), 5);
  EXPECT_EQ(NbIterationsRabinMillerpq_rsa(3072), 4);
  EXPECT_EQ(NbIterationsRabinMillerpq_rsa(4096), 4);
  EXPECT_EQ(NbIterationsRabinMillerpq_rsa(1000), 4);
}

TEST(RsaPrimes, RandomDraws) {
  for (int i = 0; i < 50; ++i) {
    intbase32 a{};
    ASSERT_EQ(GenerateIntegerFixedLength_rsa(&a, 8), 0);
    EXPECT_GE(a.tab[0], 128u);
    EXPECT_LE(a.tab[0], 255u);
    intbase32 b{};
    ASSERT_EQ(GenerateIntegerFixedLength_rsa(&b, 2), 0);
    EXPECT_TRUE(b.tab[0] == 2 || b.tab[0] == 3);
    intbase32 c{};
    ASSERT_EQ(GenerateIntegerFixedLength_rsa(&c, 1), 0);  // no scratch bytes needed
    EXPECT_EQ(c.tab[0], 1u);
    intbase32 e{};
    ASSERT_EQ(Generatione_rsa(&e), 0);
    const mpz_class ev = num(e);
    EXPECT_TRUE(mpz_odd_p(ev.get_mpz_t()));
    EXPECT_GT(ev, mpz_class(65536));
    EXPECT_LT(mpz_sizeinbase(ev.get_mpz_t(), 2), 257u);
    intbase32 p{};
    ASSERT_EQ(RandomBits_rsa(512, &p), 0);
    EXPECT_EQ(p.length, 17u);
    EXPECT_EQ(p.tab[16], 0u);
    const mpz_class pv = num(p);
    EXPECT_EQ(mpz_sizeinbase(pv.get_mpz_t(), 2), 512u);
    EXPECT_TRUE(mpz_tstbit(pv.get_mpz_t(), 510) && mpz_odd_p(pv.get_mpz_t()));
  }
}

TEST(RsaPrimes, PrimePairsKeepTheirDistance) {
  const unsigned g[] = {412, 924};
  int idx = 0;
  for (unsigned bits : {1024u, 2048u}) {
    intbase32 p{}, q{};
    ASSERT_EQ(rt::retry_prime_search([&] { return GenerationRandomProbablePrimepq_rsa(bits, &p, &q, rec(65537)); }), 0);
    const mpz_class pv = num(p), qv = num(q), diff = abs(pv - qv);
    EXPECT_GT(diff, mpz_class(1) << g[idx++]);
    for (const mpz_class &v : {pv, qv}) {
      EXPECT_EQ(mpz_sizeinbase(v.get_mpz_t(), 2), bits / 2);
      EXPECT_TRUE(mpz_tstbit(v.get_mpz_t(), bits / 2 - 2));
      EXPECT_NE(mpz_probab_prime_p(v.get_mpz_t(), 30), 0);
      EXPECT_EQ(mpz_class(gcd(mpz_class(v - 1), mpz_class(65537))), 1);
    }
  }
  intbase32 p{}, q{};
  EXPECT_EQ(GenerationRandomProbablePrimepq_rsa(1000, &p, &q, rec(65537)), ZC_ERR_RSA_MODULUS_SIZE);
  // An even e shares the factor 2 with every p - 1: the search gives up.
  EXPECT_EQ(GenerationRandomProbablePrime_rsa(64, &p, rec(65536)), ZC_ERR_RSA_PRIME_SEARCH);
}

TEST(RsaPrimes, FarEnoughComparesAgainstTheExactBound) {
  // |p - q| must exceed 2^g: equal to it is not enough.
  zc::rsa::Limb p[2] = {0, 1}, q[2] = {0, 0};
  EXPECT_FALSE(zc::rsa::far_enough(p, q, 2, 64));
  EXPECT_FALSE(zc::rsa::far_enough(q, p, 2, 64));
  q[0] = ~zc::rsa::Limb{0};  // |p - q| = 1
  EXPECT_FALSE(zc::rsa::far_enough(p, q, 2, 0));
  q[0] = 0;
  p[0] = 1;  // 2^64 + 1
  EXPECT_TRUE(zc::rsa::far_enough(p, q, 2, 64));
  EXPECT_TRUE(zc::rsa::far_enough(q, p, 2, 64));
}

}  // namespace
