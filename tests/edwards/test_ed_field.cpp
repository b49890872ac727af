// The two dedicated field reductions (p448 = 2^448 - 2^224 - 1 and
// p511 = 2^511 - 187) and the field operations built on them, against GMP:
// random products, the largest inputs the reductions take, and values
// around p, 2^448 and 2^511 where the folds carry.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "edwards/ed_curves.h"
#include "support/gmp_bridge.h"

namespace {

using zc::edwards::Limb;
using zt::gmp::limbs_of;
using zt::gmp::mpz_of;

template <class P>
class EdField : public ::testing::Test {};
using Primes = ::testing::Types<zc::edwards::P448, zc::edwards::P511>;
// Each TYPED_TEST below runs once with P448 and once with P511.
TYPED_TEST_SUITE(EdField, Primes);

TYPED_TEST(EdField, ReductionMatchesGmp) {
  using P = TypeParam;
  constexpr std::size_t N = P::N;
  const mpz_class p = mpz_of(P::p);
  const mpz_class p2 = p * p;
  gmp_randclass rng(gmp_randinit_default);
  // Seeding with N gives each prime its own fixed random sequence, so a failure repeats on every
  // run.
  rng.seed(static_cast<unsigned long>(N));
  // Edge values: zero, the neighbours of p, and the top of the reduction's range, p^2 - 1 and (p -
  // 1)^2.
  std::vector<mpz_class> inputs = {0, 1, p - 1, p, p + 1, p2 - 1, (p - 1) * (p - 1), p2 - p, p * (p - 1) - 1};
  for (unsigned k : {224u, 225u, 447u, 448u, 449u, 510u, 511u, 512u, 513u, 672u, 673u, 895u})
    for (int d : {-1, 0, 1}) {
      const mpz_class v = (mpz_class(1) << k) + d;
      // reduce is fed only values below p^2, so any power past that bound is dropped.
      if (v >= 0 && v < p2) inputs.push_back(v);
    }
  // Low half all ones with each high half that keeps t below p^2.
  const mpz_class low_ones = (mpz_class(1) << (64 * N)) - 1;
  for (const mpz_class &hi : std::vector<mpz_class>{1, 3, (p - 1) / 4, (p - 1) / 2, p - 2}) {
    // The low 64N bits are all ones and hi sits above them; for hi = 1 this gives 2^(64N+1) - 1.
    const mpz_class v = low_ones + (hi << (64 * N));
    if (v < p2) inputs.push_back(v);
  }
  for (int i = 0; i < 2000; ++i) inputs.push_back(rng.get_z_range(p2));
  for (const mpz_class &t : inputs) {
    // reduce reads 2N limbs and writes N.
    const auto tl = limbs_of(t, 2 * N);
    Limb r[N];
    P::reduce(r, tl.data());
    // The hex form of t is printed on a mismatch.
    EXPECT_EQ(mpz_of(r), t % p) << t.get_str(16);
  }
}

TYPED_TEST(EdField, OperationsMatchGmp) {
  using P = TypeParam;
  using F = zc::field::Field<P>;
  constexpr std::size_t N = P::N;
  const mpz_class p = mpz_of(P::p);
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(99);
  std::vector<mpz_class> values = {0, 1, 2, p - 1, p - 2, (p - 1) / 2};
  for (int i = 0; i < 300; ++i) values.push_back(rng.get_z_range(p));
  for (std::size_t i = 0; i < values.size(); ++i) {
    // b is taken at index (5i + 1) mod size, so each a meets a different partner; for i = 0 it is
    // values[1] = 1.
    const mpz_class &a = values[i], &b = values[(i * 5 + 1) % values.size()];
    const auto al = limbs_of(a, N), bl = limbs_of(b, N);
    const auto fa = F::from_limbs(al.data()), fb = F::from_limbs(bl.data());
    Limb out[N];
    F::to_limbs(out, F::mul(fa, fb));
    EXPECT_EQ(mpz_of(out), a * b % p);
    F::to_limbs(out, F::sqr(fa));
    EXPECT_EQ(mpz_of(out), a * a % p);
    // GMP's % keeps the sign of a - b, so a negative remainder is lifted by p: a = 0, b = 1 gives
    // p - 1.
    mpz_class d = (a - b) % p;
    if (d < 0) d += p;
    F::to_limbs(out, F::sub(fa, fb));
    EXPECT_EQ(mpz_of(out), d);
  }
}

}  // namespace
