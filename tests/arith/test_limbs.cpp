// The limb kernels that the contexts and the integer library do not cover on
// their own, against GMP: long division (every correction of the quotient
// estimate), the general product across the Karatsuba threshold, the
// truncated product, and the fixed-size column kernels at every size the
// curves use.
#include "arith/limbs.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/gmp_bridge.h"

namespace {

using namespace zc::limbs;
using zt::gmp::limbs_of;
using zt::gmp::mpz_of;
using zt::gmp::pow2;
using Limbs = std::vector<Limb>;

struct Gen {
  std::mt19937_64 gen{31};
  // Random limbs, now and then runs of all ones or zeros, which drive the
  // quotient estimates to their corrections.
  Limbs limbs(std::size_t n) {
    Limbs v(n);
    const unsigned shape = gen() % 4;
    for (Limb &x : v) x = shape == 0 ? ~Limb{0} : shape == 1 && gen() % 2 ? 0 : gen();
    return v;
  }
};

TEST(Limbs, DivisionAgainstGmp) {
  Gen g;
  for (int round = 0; round < 3000; ++round) {
    const std::size_t ny = 1 + g.gen() % 12, nx = ny + g.gen() % 12;
    Limbs x = g.limbs(nx), y = g.limbs(ny);
    if (y[ny - 1] == 0) y[ny - 1] = g.gen() % 3 == 0 ? 1 : Limb{1} << 63;
    Limbs q(nx - ny + 1), r(ny), scratch(nx + ny + 1);
    divrem(q.data(), r.data(), x.data(), nx, y.data(), ny, scratch.data());
    const mpz_class X = mpz_of(x), Y = mpz_of(y);
    ASSERT_EQ(mpz_of(q), X / Y) << X.get_str(16) << " / " << Y.get_str(16);
    ASSERT_EQ(mpz_of(r), X % Y) << X.get_str(16) << " / " << Y.get_str(16);
  }
  // A division whose first quotient estimate passes the two-limb test and
  // is still one too large, so the divisor is added back.
  const Limbs x = {0, 0xa6e72757b5c26253ull, ~0ull, 0x8000000000000000ull};
  const Limbs y = {0xcc10e995e889c64aull, ~0ull, 0x8000000000000000ull};
  Limbs q(2), r(3), scratch(8);
  divrem(q.data(), r.data(), x.data(), 4, y.data(), 3, scratch.data());
  EXPECT_EQ(mpz_of(q), mpz_of(x) / mpz_of(y));
  EXPECT_EQ(mpz_of(r), mpz_of(x) % mpz_of(y));
}

TEST(Limbs, ProductsAgainstGmp) {
  Gen g;
  for (std::size_t nb : {1, 5, 23, 24, 25, 48, 67, 136}) {
    for (std::size_t na : {nb, nb + 1, 2 * nb + 3, 3 * nb}) {
      const Limbs a = g.limbs(na), b = g.limbs(nb);
      Limbs r(na + nb), scratch(mul_scratch_limbs(na));
      mul(r.data(), a.data(), na, b.data(), nb, scratch.data());
      ASSERT_EQ(mpz_of(r), mpz_of(a) * mpz_of(b)) << na << " x " << nb;
      for (std::size_t nr : {std::size_t{1}, nb, na + nb}) {
        Limbs low(nr);
        mul_low(low.data(), nr, a.data(), na, b.data(), nb);
        ASSERT_EQ(mpz_of(low), mpz_of(a) * mpz_of(b) % pow2(64 * nr)) << na << " x " << nb << " low " << nr;
      }
    }
  }
}

// The column kernels of size N against GMP, the Montgomery ones with an odd
// modulus of N limbs and with the all-ones modulus.
template <std::size_t N>
void check_columns(Gen &g) {
  SCOPED_TRACE(N);
  for (int round = 0; round < 50; ++round) {
    Limbs m = g.limbs(N);
    m[0] |= 1;
    if (m[N - 1] == 0) m[N - 1] = 1;
    const mpz_class M = mpz_of(m), R = pow2(64 * N);
    const Limb minv = neg_inverse(m[0]);
    Limbs a = g.limbs(N), b = g.limbs(N);
    const mpz_class A = mpz_of(a), Bm = mpz_of(b) % M;
    b = limbs_of(Bm, N);
    mpz_class Rinv;
    mpz_invert(Rinv.get_mpz_t(), R.get_mpz_t(), M.get_mpz_t());
    Limbs wide(2 * N), r(N);
    mul_n<N>(wide.data(), a.data(), b.data());
    ASSERT_EQ(mpz_of(wide), A * Bm);
    sqr_n<N>(wide.data(), a.data());
    ASSERT_EQ(mpz_of(wide), A * A);
    mont_mul_n<N>(r.data(), a.data(), b.data(), m.data(), minv);
    ASSERT_EQ(mpz_of(r), A * Bm * Rinv % M);
    mont_sqr_n<N>(r.data(), b.data(), m.data(), minv);
    ASSERT_EQ(mpz_of(r), Bm * Bm * Rinv % M);
    // redc of the largest input it takes, m * R - 1, and of a product.
    const Limbs top = limbs_of(M * R - 1, 2 * N);
    redc_n<N>(r.data(), top.data(), m.data(), minv);
    ASSERT_EQ(mpz_of(r), (M * R - 1) * Rinv % M);
    mul_n<N>(wide.data(), b.data(), b.data());
    redc_n<N>(r.data(), wide.data(), m.data(), minv);
    ASSERT_EQ(mpz_of(r), Bm * Bm * Rinv % M);
  }
}

TEST(Limbs, FixedSizeColumnsAgainstGmp) {
  Gen g;
  check_columns<1>(g);
  check_columns<2>(g);
  check_columns<3>(g);
  check_columns<4>(g);
  check_columns<5>(g);
  check_columns<6>(g);
  check_columns<7>(g);
  check_columns<8>(g);
  check_columns<9>(g);
}

}  // namespace
