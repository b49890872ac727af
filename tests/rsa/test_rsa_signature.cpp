// PKCS #1 v1.5 and PSS signatures: byte equality and interoperability with
// OpenSSL and python3-cryptography through the byte-order adapters, the
// codes in their order, and messages of any length.
#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/rsa.h>

#include <cstring>
#include <memory>

#include "rsa/modulock.h"
#include "rsa/rsa_internal.h"
#include "rsa_test_util.h"

namespace {

using rt::Pad;
using zt::Bytes;

// A non-null pointer for empty messages: the entry points refuse NULL.
const uint8_t *ptr(const Bytes &b) {
  // A static byte keeps the returned pointer valid after the call returns.
  static const uint8_t empty = 0;
  return b.empty() ? &empty : b.data();
}

// Pre-fills the k-byte signature with 0xEE, so a failing call returns a visibly untouched buffer.
// The code goes to rc_out only when a pointer is given. slen is passed only on the PSS path.
Bytes sign_ours(const rt::Key &key, const Bytes &msg, bool pss, uint32_t h, uint32_t slen = 0, int32_t *rc_out = nullptr,
                bool ct = false) {
  Bytes sig(key.k(), 0xEE);
  const auto len = static_cast<uint32_t>(msg.size());
  const int32_t rc = pss ? RSA_PSSSignature(ptr(msg), len, sig.data(), key.n.data(), key.d.data(), key.bits, ct,
                                            static_cast<hashfunction>(h), slen)
                         : RSA_v1_5Signature(ptr(msg), len, sig.data(), key.n.data(), key.d.data(), key.bits, ct,
                                             static_cast<hashfunction>(h));
  if (rc_out) *rc_out = rc;
  return sig;
}

// Returns the entry point's code directly: 0 when the signature verifies. The v1.5 path ignores
// slen.
int32_t verify_ours(const rt::Key &key, const Bytes &msg, const Bytes &sig, bool pss, uint32_t h, uint32_t slen = 0,
                    bool ct = false) {
  const auto len = static_cast<uint32_t>(msg.size());
  return pss ? RSA_PSSVerification(ptr(msg), len, sig.data(), key.n.data(), key.e.data(), key.bits, ct,
                                   static_cast<hashfunction>(h), slen)
             : RSA_v1_5Verification(ptr(msg), len, sig.data(), key.n.data(), key.e.data(), key.bits, ct,
                                    static_cast<hashfunction>(h));
}

TEST(RsaV15Signature, ByteEqualToOpenSslAndVerifiesTheirs) {
  for (unsigned bits : rt::kSizes) {
    const rt::Key &key = rt::key(bits);
    for (uint32_t h : {SHA_1, SHA_256, SHA_384, SHA_512}) {
      const Bytes msg = rt::random_bytes(1 + bits / 64);
      // v1.5 signing has no random input, so our bytes must equal OpenSSL's. The constant-time
      // flag is turned on for SHA-1 only, so both exponentiation paths are compared.
      const Bytes ours = sign_ours(key, msg, false, h, 0, nullptr, h == SHA_1);
      const Bytes theirs = rt::ossl_sign(key.pkey.get(), Pad::v15, rt::reversed(msg), rt::md_name(h));
      EXPECT_EQ(ours, rt::reversed(theirs)) << bits << " " << h;
      EXPECT_EQ(verify_ours(key, msg, rt::reversed(theirs), false, h), 0);
      // Our own signature also verifies through the constant-time path.
      EXPECT_EQ(verify_ours(key, msg, ours, false, h, 0, true), 0);
    }
  }
}

TEST(RsaPssSignature, InteroperatesWithOpenSslBothWays) {
  for (unsigned bits : rt::kSizes) {
    const rt::Key &key = rt::key(bits);
    for (uint32_t h : {SHA_256, SHA_384, SHA_512}) {
      const uint32_t hlen = static_cast<uint32_t>(zc::rsa::hash_length(h));
      // Largest salt is k - hLen - 2. For example, a 2048-bit key with SHA-256 gives 256 - 32 - 2
      // = 222.
      const uint32_t max = static_cast<uint32_t>(key.k()) - hlen - 2;
      for (uint32_t slen : {0u, 20u, hlen, max}) {
        if (slen > max) continue;  // 1024 bits with SHA-512 has room for 62 octets
        const Bytes msg = rt::random_bytes(77);
        // Only the 20-octet salt is signed on the constant-time path, so both paths meet OpenSSL's
        // verifier.
        const Bytes ours = sign_ours(key, msg, true, h, slen, nullptr, slen == 20);
        EXPECT_TRUE(rt::ossl_verify(key.pkey.get(), Pad::pss, rt::reversed(msg), rt::reversed(ours), rt::md_name(h),
                                    static_cast<int>(slen)))
            << bits << " " << h << " " << slen;
        EXPECT_EQ(verify_ours(key, msg, ours, true, h, slen, slen == 0), 0);
        const Bytes theirs =
            rt::ossl_sign(key.pkey.get(), Pad::pss, rt::reversed(msg), rt::md_name(h), static_cast<int>(slen));
        EXPECT_EQ(verify_ours(key, msg, rt::reversed(theirs), true, h, slen), 0);
        // Another salt length than the signer's does not verify.
        EXPECT_EQ(verify_ours(key, msg, rt::reversed(theirs), true, h, slen == 0 ? 1 : slen - 1),
                  ZC_ERR_RSA_INCONSISTENT);
      }
    }
  }
}

TEST(RsaPssSignature, Sha1VerifiesButDoesNotSign) {
  const rt::Key &key = rt::key(2048);
  const Bytes msg = rt::random_bytes(50);
  const Bytes theirs = rt::ossl_sign(key.pkey.get(), Pad::pss, rt::reversed(msg), "SHA1", 20);
  EXPECT_EQ(verify_ours(key, msg, rt::reversed(theirs), true, SHA_1, 20), 0);
  int32_t rc = 0;
  sign_ours(key, msg, true, SHA_1, 20, &rc);
  EXPECT_EQ(rc, ZC_ERR_SHA1_NOT_ALLOWED);
  // -107 comes before the salt length test.
  sign_ours(key, msg, true, SHA_1, 1000, &rc);
  EXPECT_EQ(rc, ZC_ERR_SHA1_NOT_ALLOWED);
}

TEST(RsaPssSignature, SaltLengthLimits) {
  const rt::Key &key = rt::key(2048);
  const Bytes msg = rt::random_bytes(10);
  int32_t rc = 1;
  // 222 is exactly the largest salt for this key and hash; 223 is one octet too many.
  const Bytes sig = sign_ours(key, msg, true, SHA_256, 222, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(verify_ours(key, msg, sig, true, SHA_256, 222), 0);
  const Bytes untouched = sign_ours(key, msg, true, SHA_256, 223, &rc);
  EXPECT_EQ(rc, ZC_ERR_RSA_PSS_ENCODING);
  // A refused salt length writes nothing: the 0xEE fill is still there.
  EXPECT_EQ(untouched, Bytes(256, 0xEE));
  EXPECT_EQ(verify_ours(key, msg, sig, true, SHA_256, 223), ZC_ERR_RSA_INCONSISTENT);
  // Lengths near the top of the 32-bit range must be refused even though, for example, 0xFFFFFFFF
  // + 34 wraps to 33 in 32-bit arithmetic.
  for (uint32_t slen : {0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u, 0x20000000u}) {
    sign_ours(key, msg, true, SHA_256, slen, &rc);
    EXPECT_EQ(rc, ZC_ERR_RSA_PSS_ENCODING) << slen;
    EXPECT_EQ(verify_ours(key, msg, sig, true, SHA_256, slen), ZC_ERR_RSA_INCONSISTENT);
  }
  // sLen 0 is deterministic; other lengths are not.
  EXPECT_EQ(sign_ours(key, msg, true, SHA_256, 0), sign_ours(key, msg, true, SHA_256, 0));
  EXPECT_NE(sign_ours(key, msg, true, SHA_256, 32), sign_ours(key, msg, true, SHA_256, 32));
}

TEST(RsaSignature, RejectsWhatDoesNotMatch) {
  const rt::Key &key = rt::key(3072);
  Bytes msg = rt::random_bytes(64);
  for (bool pss : {false, true}) {
    const Bytes sig = sign_ours(key, msg, pss, SHA_256, 32);
    ASSERT_EQ(verify_ours(key, msg, sig, pss, SHA_256, 32), 0);
    EXPECT_EQ(verify_ours(key, rt::reversed(msg), sig, pss, SHA_256, 32), ZC_ERR_RSA_INCONSISTENT);
    EXPECT_EQ(verify_ours(key, msg, sig, pss, SHA_384, 32), ZC_ERR_RSA_INCONSISTENT);
    // Flips the lowest bit, a middle bit and the top bit of the 3072-bit little-endian signature.
    // bit / 8 picks the byte and bit % 8 picks the bit within it.
    for (std::size_t bit : {0u, 1000u, 3071u}) {
      Bytes bad = sig;
      bad[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
      EXPECT_EQ(verify_ours(key, msg, bad, pss, SHA_256, 32), ZC_ERR_RSA_INCONSISTENT) << bit;
    }
  }
}

TEST(RsaSignature, MessagesOfAnyLength) {
  const rt::Key &key = rt::key(2048);
  // The lengths run from an empty message, through ptr, up to 1 MiB.
  for (std::size_t len : {std::size_t{0}, std::size_t{1100}, std::size_t{1101}, std::size_t{1} << 20}) {
    const Bytes msg = rt::random_bytes(len);
    for (bool pss : {false, true}) {
      // The salt length 64 matters only on the PSS path.
      const Bytes sig = sign_ours(key, msg, pss, SHA_512, 64);
      EXPECT_EQ(verify_ours(key, msg, sig, pss, SHA_512, 64), 0) << len;
      EXPECT_TRUE(rt::ossl_verify(key.pkey.get(), pss ? Pad::pss : Pad::v15, rt::reversed(msg), rt::reversed(sig),
                                  "SHA512", 64));
    }
  }
}

TEST(RsaPssSignature, DigestWithALeadingZeroOctet) {
  // A salt for which H starts with a zero octet (about 1 in 256): H is
  // still taken by position in both directions.
  const rt::Key &key = rt::key(2048);
  const Bytes msg = rt::random_bytes(31);
  Bytes salt(20, 0), em(256);
  for (uint32_t i = 0;; ++i) {
    std::memcpy(salt.data(), &i, 4);
    // em comes out big-endian here, so H occupies em[223..254] just below the trailer octet, and
    // em[256 - 33] is H's first octet. The counter in the salt's first four bytes gives a new
    // digest on each pass.
    ASSERT_EQ(zc::rsa::pss_encode_salted(msg.data(), 31, 2047, SHA_256, salt.data(), 20, em.data()), 0);
    if (em[256 - 33] == 0) break;
  }
  // Sign EM with the raw private operation, then verify both ways.
  bool ok = false;
  // The raw private operation on EM, with no padding, yields the signature in big-endian order. ok
  // reports whether it succeeded.
  const Bytes sig_be = rt::ossl_decrypt(key.pkey.get(), Pad::none, em, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(verify_ours(key, msg, rt::reversed(sig_be), true, SHA_256, 20), 0);
  // sig_be is already big-endian, so only the message is reversed for OpenSSL.
  EXPECT_TRUE(rt::ossl_verify(key.pkey.get(), Pad::pss, rt::reversed(msg), sig_be, "SHA256", 20));
}

TEST(RsaSignature, Codes) {
  const rt::Key &key = rt::key(2048);
  Bytes msg(10, 1), sig(256, 0xEE);
  EXPECT_EQ(RSA_v1_5Signature(msg.data(), 10, sig.data(), key.n.data(), nullptr, 2048, false, SHA_256),
            ZC_ERR_RSA_NULL);
  EXPECT_EQ(RSA_PSSSignature(nullptr, 10, sig.data(), key.n.data(), key.d.data(), 1000, false, SHA_256, 0),
            ZC_ERR_RSA_NULL);
  EXPECT_EQ(RSA_PSSSignature(msg.data(), 10, sig.data(), key.n.data(), key.d.data(), 1000, false, SHA_256, 0),
            ZC_ERR_RSA_MODULUS_SIZE);
  EXPECT_EQ(RSA_PSSVerification(msg.data(), 10, nullptr, key.n.data(), key.e.data(), 2048, false, SHA_256, 0),
            ZC_ERR_RSA_NULL);
  // None of the failing calls above touched the signature buffer.
  EXPECT_EQ(sig, Bytes(256, 0xEE));
  intbase32 em{};
  EXPECT_EQ(v1_5Signaturepadding_rsa(msg.data(), 10, 256, &em, SHA_512), 0);
  // A 40-octet frame cannot hold the 64-octet SHA-512 digest along with its encoding.
  EXPECT_EQ(v1_5Signaturepadding_rsa(msg.data(), 10, 40, &em, SHA_512), ZC_ERR_RSA_MODULUS_SIZE);
  ASSERT_EQ(PSSpadding_rsa(msg.data(), 10, 2047, &em, SHA_256, 32), 0);
  EXPECT_EQ(PSSdepadding_rsa(msg.data(), 10, em, 2047, SHA_256, 32), 0);
  // Depadding with a salt length one short of the padding's 32 fails.
  EXPECT_EQ(PSSdepadding_rsa(msg.data(), 10, em, 2047, SHA_256, 31), ZC_ERR_RSA_INCONSISTENT);
  // SHA-1 is refused by the PSS padding itself, as it is by the signing entry point.
  EXPECT_EQ(PSSpadding_rsa(msg.data(), 10, 2047, &em, SHA_1, 32), ZC_ERR_SHA1_NOT_ALLOWED);
}

TEST(RsaSignature, InteroperatesWithPythonCryptography) {
  const rt::Key &key = rt::key(2048);
  const Bytes msg = rt::random_bytes(200);
  const Bytes pss = sign_ours(key, msg, true, SHA_256, 32);
  const Bytes v15 = sign_ours(key, msg, false, SHA_384);
  // The file must hold the same key as rt::key(2048), or Python's signature would not verify with
  // our key below.
  const std::string pem = std::string(ZC_TEST_DATA_DIR) + "/rsa2048.pem";
  const auto lines = zt::python_lines(
      "from cryptography.hazmat.primitives import serialization, hashes\n"
      "from cryptography.hazmat.primitives.asymmetric import padding\n"
      "import sys\n"
      "k=serialization.load_pem_private_key(open(sys.argv[1],'rb').read(),None)\n"
      "m=" + zt::py_bytes(rt::reversed(msg)) + "\n"
      "p=padding.PSS(mgf=padding.MGF1(hashes.SHA256()),salt_length=32)\n"
      "k.public_key().verify(" + zt::py_bytes(rt::reversed(pss)) + ",m,p,hashes.SHA256())\n"
      "k.public_key().verify(" + zt::py_bytes(rt::reversed(v15)) + ",m,padding.PKCS1v15(),hashes.SHA384())\n"
      "print('ok')\n"
      "print(k.sign(m,p,hashes.SHA256()).hex())\n",
      {pem});
  // A failing verify raises in Python and stops before printing, so 'ok' appears only when both
  // signatures verify.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "ok");
  // Python draws a random 32-octet salt; our verifier must accept it with the same salt length.
  EXPECT_EQ(verify_ours(key, msg, rt::reversed(zt::unhex(lines[1])), true, SHA_256, 32), 0);
}

}  // namespace

namespace {

// Builds an rt::Key by hand from a freshly generated OpenSSL key whose modulus is shorter than its
// frame.
TEST(RsaPssSignature, EmBitsFollowTheModulusBitLength) {
  // A 2041-bit modulus in a 2048-bit frame (top byte 0x01): emBits = 2040,
  // so EM takes 255 octets and the octet above it is zero.
  EVP_PKEY_CTX *c = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY_keygen_init(c);
  EVP_PKEY_CTX_set_rsa_keygen_bits(c, 2041);
  EVP_PKEY *raw = nullptr;
  ASSERT_EQ(EVP_PKEY_generate(c, &raw), 1);
  EVP_PKEY_CTX_free(c);
  std::shared_ptr<EVP_PKEY> pkey(raw, EVP_PKEY_free);
  rt::Key key;
  // The frame size is 2048 bits, while the modulus itself has only 2041.
  key.bits = 2048;
  key.pkey = pkey;
  // Reads one key parameter as a little-endian byte string zero-padded to len bytes, the layout
  // the entry points take.
  auto param = [&](const char *name, std::size_t len) {
    BIGNUM *bn = nullptr;
    EVP_PKEY_get_bn_param(raw, name, &bn);
    Bytes out(len);
    BN_bn2lebinpad(bn, out.data(), static_cast<int>(len));
    BN_free(bn);
    return out;
  };
  key.n = param("n", 256);
  key.e = param("e", 32);
  key.d = param("d", 256);
  // A 2041-bit n has its highest set bit at bit 2040, which is bit 0 of byte 255, so that byte is
  // 0x01.
  ASSERT_EQ(key.n[255], 0x01);
  const Bytes msg = rt::random_bytes(40);
  const Bytes ours = sign_ours(key, msg, true, SHA_256, 32);
  EXPECT_TRUE(rt::ossl_verify(raw, Pad::pss, rt::reversed(msg), rt::reversed(ours), "SHA256", 32));
  const Bytes theirs = rt::ossl_sign(raw, Pad::pss, rt::reversed(msg), "SHA256", 32);
  EXPECT_EQ(verify_ours(key, msg, rt::reversed(theirs), true, SHA_256, 32), 0);
  // A signature made with SHA-256 must not verify as SHA-384.
  EXPECT_EQ(verify_ours(key, msg, ours, true, SHA_384, 32), ZC_ERR_RSA_INCONSISTENT);
}

}  // namespace
