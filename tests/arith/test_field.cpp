// The fixed-size field template against GMP, on a Montgomery-form modulus
// of each size the curves use and on a modulus with a dedicated reduction.
#include "arith/field.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "support/gmp_bridge.h"

namespace {

using zc::field::Limb;
using zt::gmp::limbs_of;
using zt::gmp::mpz_of;

// The limbs are little-endian 64-bit words. The Montgomery flag is set and no reduce hook is
// given, unlike P25519, which pairs a false flag with its own reduce.
struct P256 {
  static constexpr std::size_t N = 4;
  static constexpr std::array<Limb, 4> p = {0xFFFFFFFFFFFFFFFFull, 0x00000000FFFFFFFFull, 0, 0xFFFFFFFF00000001ull};
  static constexpr bool kMontgomery = true;
};

struct P521 {
  static constexpr std::size_t N = 9;
  // The top limb 0x1FF holds 9 bits, so p = 2^521 - 1 spans 8·64 + 9 = 521 bits.
  static constexpr std::array<Limb, 9> p = {~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, 0x1FF};
  static constexpr bool kMontgomery = true;
};

// 2^255 - 19 with a plain fold: t = hi·2^256 + lo = lo + 38·hi, then the
// top bits folded again with 19, then one conditional subtraction.
struct P25519 {
  static constexpr std::size_t N = 4;
  static constexpr std::array<Limb, 4> p = {0xFFFFFFFFFFFFFFEDull, ~0ull, ~0ull, 0x7FFFFFFFFFFFFFFFull};
  static constexpr bool kMontgomery = false;
  static void reduce(Limb r[4], const Limb t[8]) noexcept {
    using zc::field::Wide;
    Limb x[4];
    Limb c = 0;
    for (int i = 0; i < 4; ++i) {
      // 2^256 = 2·2^255 ≡ 2·19 = 38 (mod p). Each column is at most 38(2^64 - 1) + (2^64 - 1) + c,
      // so it fits the wide type and the carry stays below 40.
      const Wide s = Wide{t[i + 4]} * 38 + t[i] + c;
      x[i] = static_cast<Limb>(s);
      c = static_cast<Limb>(s >> 64);
    }
    // c·2^256 + x: fold bit 255 and up with 19.
    Limb top = (c << 1) | (x[3] >> 63);
    x[3] &= 0x7FFFFFFFFFFFFFFFull;
    Wide s = Wide{top} * 19 + x[0];
    x[0] = static_cast<Limb>(s);
    // The remaining carry ripples up. With x[3] masked below 2^63, x is below 2^255 + 1501 < 2p,
    // so one conditional subtraction lands in [0, p).
    for (int i = 1; i < 4; ++i) {
      s = Wide{x[i]} + static_cast<Limb>(s >> 64);
      x[i] = static_cast<Limb>(s);
    }
    zc::limbs::sub_if_not_below(r, x, 0, p.data(), 4);
  }
};

template <class P>
class FieldVsGmp : public ::testing::Test {};
using Params = ::testing::Types<P256, P521, P25519>;
TYPED_TEST_SUITE(FieldVsGmp, Params);

TYPED_TEST(FieldVsGmp, OperationsMatchGmp) {
  using F = zc::field::Field<TypeParam>;
  constexpr std::size_t N = F::N;
  const mpz_class p = mpz_of(F::p);
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(7);
  // These boundary values come first, then 200 uniform draws from [0, p).
  std::vector<mpz_class> values = {0, 1, 2, p - 1, p - 2, (p - 1) / 2, (p + 1) / 2};
  for (int i = 0; i < 200; ++i) values.push_back(rng.get_z_range(p));
  for (std::size_t i = 0; i < values.size(); ++i) {
    const mpz_class &a = values[i];
    // Stepping by 7 pairs boundary values with random ones and with each other.
    const mpz_class &b = values[(i * 7 + 3) % values.size()];
    const auto al = limbs_of<N>(a), bl = limbs_of<N>(b);
    const auto fa = F::from_limbs(al.data()), fb = F::from_limbs(bl.data());
    auto check = [&](const typename F::Fe &x, const mpz_class &want, const char *what) {
      std::array<Limb, N> out;
      F::to_limbs(out.data(), x);
      EXPECT_EQ(mpz_of(out), want) << what << " a=" << a.get_str(16) << " b=" << b.get_str(16);
    };
    mpz_class t;
    check(F::add(fa, fb), (a + b) % p, "add");
    t = (a - b) % p;
    if (t < 0) t += p;
    check(F::sub(fa, fb), t, "sub");
    check(F::neg(fa), (p - a) % p, "neg");
    check(F::mul(fa, fb), (a * b) % p, "mul");
    check(F::sqr(fa), (a * a) % p, "sqr");
    // Halving adds p (odd) to an odd a first. For p = 7 and a = 3, (3 + 7)/2 = 5, and 2·5 = 10 ≡
    // 3.
    mpz_class h = a;
    if (mpz_odd_p(h.get_mpz_t())) h += p;
    check(F::half(fa), h / 2, "half");
    // Zero has no inverse, so the inv check runs only for nonzero a.
    if (a != 0) {
      mpz_invert(t.get_mpz_t(), a.get_mpz_t(), p.get_mpz_t());
      check(F::inv(fa), t, "inv");
    }
    EXPECT_EQ(F::is_zero_mask(fa) != 0, a == 0);
    EXPECT_EQ(F::eq_mask(fa, fb) != 0, a == b);
  }
}

TYPED_TEST(FieldVsGmp, WideValuesAndBytesReduce) {
  using F = zc::field::Field<TypeParam>;
  constexpr std::size_t N = F::N;
  const mpz_class p = mpz_of(F::p);
  std::mt19937_64 rng(11);
  // The wide lengths fall below, at and above N and 2N, up to 5N limbs.
  for (std::size_t m : {std::size_t{1}, N, N + 1, 2 * N, 2 * N + 3, 5 * N}) {
    std::vector<Limb> w(m);
    for (auto &x : w) x = rng();
    mpz_class v = mpz_of(w);
    std::array<Limb, N> out;
    F::to_limbs(out.data(), F::from_wide(w.data(), m));
    EXPECT_EQ(mpz_of(out), v % p) << m;
    // 8m - 3 bytes are cut from w's little-endian bytes, so the length is not a multiple of 8 (m =
    // 1 gives 5 bytes). The output is 8N + 2 bytes, so its extra high bytes must come back zero.
    std::vector<std::uint8_t> bytes(8 * m - 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(w[i / 8] >> (8 * (i % 8)));
    v = mpz_of(bytes);
    const auto fe = F::from_bytes_le(bytes.data(), bytes.size());
    std::vector<std::uint8_t> back(8 * N + 2);
    F::to_bytes_le(back.data(), back.size(), fe);
    EXPECT_EQ(mpz_of(back), v % p) << m;
  }
}

// The product kernels on every size from 1 to 9 limbs, with all-ones limbs
// (the largest column sums and carries) and random ones, against GMP.
template <std::size_t n>
void check_kernels(std::mt19937_64 &rng) {
  for (int round = 0; round < 20; ++round) {
    std::array<Limb, n> a, b;
    for (std::size_t i = 0; i < n; ++i) {
      // Round 0 makes both operands all ones. Round 1 makes only b all ones. Later rounds are
      // random.
      a[i] = round == 0 ? ~Limb{0} : rng();
      b[i] = round <= 1 ? ~Limb{0} : rng();
    }
    std::array<Limb, 2 * n> r;
    zc::field::mul_n<n>(r.data(), a.data(), b.data());
    EXPECT_EQ(mpz_of(r), mpz_of(a) * mpz_of(b)) << n << " limbs, mul";
    zc::field::sqr_n<n>(r.data(), a.data());
    EXPECT_EQ(mpz_of(r), mpz_of(a) * mpz_of(a)) << n << " limbs, sqr";
  }
}

TEST(FieldKernels, ProductsMatchGmp) {
  std::mt19937_64 rng(5);
  // The index sequence 0..8 expands the fold into check_kernels<1> through check_kernels<9>, all
  // sharing one generator.
  [&]<std::size_t... I>(std::index_sequence<I...>) { (check_kernels<I + 1>(rng), ...); }(std::make_index_sequence<9>{});
}

}  // namespace
