// Key generation: the properties every key must have, checked with GMP, and
// OpenSSL's own key check on the full private key.
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "rsa/modulock.h"
#include "rsa_test_util.h"
#include "support/gmp_bridge.h"

namespace {

using zt::Bytes;
using zt::gmp::mpz_of;

// mpz_sizeinbase reports 1 for zero, so zero is mapped to 0 bits here. For example, 65537 gives
// 17.
unsigned bits_of(const mpz_class &v) { return v == 0 ? 0 : static_cast<unsigned>(mpz_sizeinbase(v.get_mpz_t(), 2)); }

// Output buffers for one generated key, each a little-endian byte string as the generators write
// it.
struct KeySet {
  Bytes n, e, d, p, q, dp, dq, qinv;
};

enum class Entry { plain, x509, provable, provable_x509 };

// Sizes every buffer for the requested modulus and fills it with 0xAA, so a caller can tell
// whether a failing generator wrote anything. Returns the generator's code unchanged.
int32_t generate(Entry entry, unsigned bits, KeySet &ks) {
  const std::size_t k = bits / 8;
  ks.n.assign(k, 0xAA);
  ks.e.assign(32, 0xAA);
  ks.d.assign(k, 0xAA);
  // The five CRT-related buffers take k/2 bytes each: 64 for a 1024-bit key, 128 for a 2048-bit
  // key.
  for (Bytes *b : {&ks.p, &ks.q, &ks.dp, &ks.dq, &ks.qinv}) b->assign(k / 2, 0xAA);
  switch (entry) {
    case Entry::plain:
      return RSA_GenerateKeys(bits, ks.n.data(), ks.e.data(), ks.d.data());
    case Entry::x509:
      return RSA_GenerateKeysX509(bits, ks.n.data(), ks.e.data(), ks.d.data(), ks.p.data(), ks.q.data(),
                                  ks.dp.data(), ks.dq.data(), ks.qinv.data());
    case Entry::provable:
      return ComputeKeysProvablePrimes_rsa(bits, ks.n.data(), ks.e.data(), ks.d.data());
    case Entry::provable_x509:
      return ComputeKeysProvablePrimesX509_rsa(bits, ks.n.data(), ks.e.data(), ks.d.data(), ks.p.data(),
                                               ks.q.data(), ks.dp.data(), ks.dq.data(), ks.qinv.data());
  }
  // Reached only for a value outside the four enumerators.
  return -1;
}

// Checks one generated key; returns false when the provable path met an e
// that is not prime to phi (the -10 case it allows).
void check_key(Entry entry, unsigned bits, const KeySet &ks) {
  const mpz_class n = mpz_of(ks.n), e = mpz_of(ks.e), d = mpz_of(ks.d);
  EXPECT_EQ(bits_of(n), bits);
  EXPECT_TRUE(mpz_odd_p(e.get_mpz_t()));
  if (entry == Entry::plain || entry == Entry::provable) {
    // The plain and provable generators choose a random odd e that is above 65536, at most 256
    // bits long and prime.
    EXPECT_GT(e, mpz_class(65536));
    EXPECT_LE(bits_of(e), 256u);
    EXPECT_NE(mpz_probab_prime_p(e.get_mpz_t(), 30), 0);
  } else {
    EXPECT_EQ(e, 65537);
  }
  // d must decrypt what e encrypts: m^(ed) = m for random m.
  gmp_randclass rng(gmp_randinit_default);
  // Seeding with the size makes the test message the same for each key size on every run.
  rng.seed(bits);
  // m is drawn from [0, n), so it is a valid input to the round trip below.
  const mpz_class m = rng.get_z_range(n);
  mpz_class c, back;
  mpz_powm(c.get_mpz_t(), m.get_mpz_t(), e.get_mpz_t(), n.get_mpz_t());
  mpz_powm(back.get_mpz_t(), c.get_mpz_t(), d.get_mpz_t(), n.get_mpz_t());
  EXPECT_EQ(back, m);
  // The plain and provable entries return no factors, so the checks below apply only to the X509
  // forms.
  if (entry == Entry::plain || entry == Entry::provable) return;

  const mpz_class p = mpz_of(ks.p), q = mpz_of(ks.q);
  EXPECT_EQ(p * q, n);
  const mpz_class phi = (p - 1) * (q - 1);
  EXPECT_EQ(mpz_class(e * d % phi), 1);
  EXPECT_LT(d, phi);
  // Required gap exponent: 1024 bits gives 512 - 100 = 412, 2048 bits gives 1024 - 100 = 924, and
  // larger sizes subtract 112.
  const unsigned g = bits / 2 - (bits <= 2048 ? 100 : 112);
  EXPECT_GT(mpz_class(abs(p - q)), mpz_class(1) << g);
  for (const mpz_class &x : {p, q}) {
    EXPECT_EQ(bits_of(x), bits / 2);
    // With both top bits set, p and q are at least 1.5 · 2^(h-1) for h = bits/2. So p·q ≥ 2.25 ·
    // 2^(bits-2), and the product always has exactly bits bits.
    EXPECT_TRUE(mpz_tstbit(x.get_mpz_t(), bits / 2 - 2));
    EXPECT_NE(mpz_probab_prime_p(x.get_mpz_t(), 30), 0);
  }
  EXPECT_EQ(mpz_of(ks.dp), mpz_class(d % (p - 1)));
  EXPECT_EQ(mpz_of(ks.dq), mpz_class(d % (q - 1)));
  // qinv must be the inverse of q modulo p.
  EXPECT_EQ(mpz_class(mpz_of(ks.qinv) * q % p), 1);
  // OpenSSL's check of the whole private key.
  auto pkey = rt::openssl_key(ks.n, ks.e, ks.d, ks.p, ks.q);
  // Stops here on a null key, since the context below is built from it.
  ASSERT_TRUE(pkey);
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(pkey.get(), nullptr);
  EXPECT_EQ(EVP_PKEY_private_check(ctx), 1);
  EXPECT_EQ(EVP_PKEY_pairwise_check(ctx), 1);
  EVP_PKEY_CTX_free(ctx);
}

TEST(RsaKeygen, GeneratedKeysHaveTheirProperties) {
  for (unsigned bits : {1024u, 2048u}) {
    for (Entry entry : {Entry::plain, Entry::x509}) {
      KeySet ks;
      // The lambda writes into the same ks each time, so a retry overwrites the earlier output.
      ASSERT_EQ(rt::retry_prime_search([&] { return generate(entry, bits, ks); }), 0);
      check_key(entry, bits, ks);
    }
  }
}

TEST(RsaKeygen, ProvableKeys) {
  // The provable pair ignores e, so d may not exist (-10, nothing written);
  // retry a few times.
  for (Entry entry : {Entry::provable, Entry::provable_x509}) {
    int32_t rc = 0;
    KeySet ks;
    for (int attempt = 0; attempt < 5; ++attempt) {
      rc = generate(entry, 1024, ks);
      // Any code other than not-invertible ends the retries, so an unexpected failure reaches the
      // assert below.
      if (rc != ZC_ERR_NOT_INVERTIBLE) break;
      // The failed call left n as the 128 bytes of 0xAA that generate filled it with.
      EXPECT_EQ(ks.n, Bytes(128, 0xAA));
    }
    ASSERT_EQ(rc, 0);
    check_key(entry, 1024, ks);
  }
}

TEST(RsaKeygen, ProvablePrimes) {
  for (uint32_t k : {20u, 21u, 41u, 64u, 512u}) {
    intbase32 p{};
    ASSERT_EQ(GenerationRandomProvablePrime_rsa(k, &p), 0);
    const mpz_class v = zt::gmp::mpz_of_record(p);
    EXPECT_EQ(bits_of(v), k);
    // The second-highest bit must be set; k is printed with any failure.
    EXPECT_TRUE(mpz_tstbit(v.get_mpz_t(), k - 2)) << k;
    EXPECT_NE(mpz_probab_prime_p(v.get_mpz_t(), 40), 0) << v.get_str();
    EXPECT_EQ(MillerRabin_rsa(p, 7), 1);
  }
  intbase32 p{}, q{};
  // 1000 is not a modulus size the pair generator accepts.
  EXPECT_EQ(GenerationRandomProvablePrimepq_rsa(1000, &p, &q), ZC_ERR_RSA_MODULUS_SIZE);
}

TEST(RsaKeygen, Codes) {
  // The 0x55 fills show any write. h serves as every CRT output, since none is written.
  Bytes n(128, 0x55), e(32, 0x55), d(128, 0x55), h(64, 0x55);
  // A bad size draws e first, then fails with nothing written.
  EXPECT_EQ(RSA_GenerateKeys(1000, n.data(), e.data(), d.data()), ZC_ERR_RSA_MODULUS_SIZE);
  EXPECT_EQ(RSA_GenerateKeysX509(1000, n.data(), e.data(), d.data(), h.data(), h.data(), h.data(), h.data(),
                                 h.data()),
            ZC_ERR_RSA_MODULUS_SIZE);
  EXPECT_EQ(ComputeKeysProvablePrimes_rsa(1000, n.data(), e.data(), d.data()), ZC_ERR_RSA_MODULUS_SIZE);
  // All three failing calls above left their outputs unchanged.
  EXPECT_EQ(n, Bytes(128, 0x55));
  EXPECT_EQ(e, Bytes(32, 0x55));
  EXPECT_EQ(d, Bytes(128, 0x55));
  EXPECT_EQ(RSA_GenerateKeys(1024, n.data(), nullptr, d.data()), ZC_ERR_RSA_NULL);
  EXPECT_EQ(RSA_GenerateKeys(1024, n.data(), e.data(), nullptr), ZC_ERR_RSA_NULL);
  EXPECT_EQ(RSA_GenerateKeys(1024, nullptr, e.data(), d.data()), ZC_ERR_RSA_NULL);
  // The CRT outputs are tested too, before any work.
  for (int i = 0; i < 5; ++i) {
    uint8_t *out[5] = {h.data(), h.data(), h.data(), h.data(), h.data()};
    // Each pass nulls exactly one of the five CRT outputs, so i = 0..4 covers p, q, dp, dq and
    // qinv in turn.
    out[i] = nullptr;
    EXPECT_EQ(RSA_GenerateKeysX509(1024, n.data(), e.data(), d.data(), out[0], out[1], out[2], out[3], out[4]),
              ZC_ERR_RSA_NULL);
  }
}

}  // namespace
