// Key generation at 3072 and 4096 bits, and the provable path at 2048.
#include <gtest/gtest.h>

#include "rsa/modulock.h"
#include "rsa_test_util.h"

namespace {

TEST(RsaKeygenLarge, KeysEncryptAndSignWithOpenSsl) {
  for (unsigned bits : {3072u, 4096u}) {
    const std::size_t k = bits / 8;
    // 384 and 512 bytes for n and d, and half that for each factor and CRT value.
    zt::Bytes n(k), e(32), d(k), p(k / 2), q(k / 2), dp(k / 2), dq(k / 2), qinv(k / 2);
    ASSERT_EQ(rt::retry_prime_search([&] {
                return RSA_GenerateKeysX509(bits, n.data(), e.data(), d.data(), p.data(), q.data(), dp.data(),
                                            dq.data(), qinv.data());
              }),
              0);
    // Builds an OpenSSL key from the generated parts so that OpenSSL's private and pairwise checks
    // can judge it.
    auto pkey = rt::openssl_key(n, e, d, p, q);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(pkey.get(), nullptr);
    EXPECT_EQ(EVP_PKEY_private_check(ctx), 1);
    EXPECT_EQ(EVP_PKEY_pairwise_check(ctx), 1);
    EVP_PKEY_CTX_free(ctx);
    // Our signature verifies there.
    const zt::Bytes msg = rt::random_bytes(100);
    zt::Bytes sig(k);
    ASSERT_EQ(RSA_PSSSignature(msg.data(), 100, sig.data(), n.data(), d.data(), bits, false, SHA_256, 32), 0);
    // Our byte strings are little-endian and OpenSSL reads big-endian, so the message and
    // signature are reversed before verifying.
    EXPECT_TRUE(rt::ossl_verify(pkey.get(), rt::Pad::pss, rt::reversed(msg), rt::reversed(sig), "SHA256", 32));
  }
  // A second 3072-bit key from the plain generator, used only for a v1.5 encryption round trip.
  zt::Bytes n(384), e(32), d(384);
  ASSERT_EQ(rt::retry_prime_search([&] { return RSA_GenerateKeys(3072, n.data(), e.data(), d.data()); }), 0);
  zt::Bytes msg = rt::random_bytes(50), ct(384), out(385);
  ASSERT_EQ(RSA_v1_5encryption(msg.data(), 50, ct.data(), n.data(), e.data(), 3072, false), 0);
  ASSERT_EQ(RSA_v1_5decryption(ct.data(), out.data(), n.data(), d.data(), 3072, false), 0);
  // Only the first 50 bytes of out are compared, since those carry the 50-byte message.
  EXPECT_EQ(zt::Bytes(out.begin(), out.begin() + 50), msg);
}

TEST(RsaKeygenLarge, ProvableKeyOf2048Bits) {
  zt::Bytes n(256), e(32), d(256), p(128), q(128), dp(128), dq(128), qinv(128);
  // Starting at the not-invertible code makes the loop run at least once. It stops at the first
  // other code or after five attempts.
  int32_t rc = ZC_ERR_NOT_INVERTIBLE;
  for (int attempt = 0; attempt < 5 && rc == ZC_ERR_NOT_INVERTIBLE; ++attempt)
    rc = ComputeKeysProvablePrimesX509_rsa(2048, n.data(), e.data(), d.data(), p.data(), q.data(), dp.data(),
                                           dq.data(), qinv.data());
  ASSERT_EQ(rc, 0);
  auto pkey = rt::openssl_key(n, e, d, p, q);
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(pkey.get(), nullptr);
  EXPECT_EQ(EVP_PKEY_private_check(ctx), 1);
  EVP_PKEY_CTX_free(ctx);
}

}  // namespace
