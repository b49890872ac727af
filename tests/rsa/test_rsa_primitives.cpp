// The exponentiation primitives against GMP, MGF1 against Python's hashlib,
// the byte-order helpers, and the frame every entry point runs through.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstring>

#include "rsa/modulock.h"
#include "rsa_test_util.h"
#include "support/gmp_bridge.h"

namespace {

using zt::Bytes;

// Records from values and back, and little-endian byte strings.
constexpr auto rec = zt::gmp::record_of<intbase32>;
constexpr auto num = zt::gmp::mpz_of_record<intbase32>;
using zt::gmp::le_of;
using zt::gmp::mpz_of;

using Primitive = int32_t (*)(intbase32, intbase32, intbase32, intbase32 *);

TEST(RsaPrimitives, MatchGmpAtEverySize) {
  const Primitive prims[] = {Encryption_rsa,    EncryptionCT_rsa,     Decryption_rsa,        DecryptionCT_rsa,
                             Signature_rsa,     SignatureCT_rsa,      VerificationSign_rsa,  VerificationSignCT_rsa};
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(5);
  for (unsigned bits : rt::kSizes) {
    const rt::Key &key = rt::key(bits);
    const mpz_class n = mpz_of(key.n), e = mpz_of(key.e), d = mpz_of(key.d);
    for (int i = 0; i < 1; ++i) {
      // Values below n, the edges, and values above n (the primitives
      // reduce them; the entry points refuse them).
      const mpz_class values[] = {rng.get_z_range(n), 0, 1, n - 1, n, n + 5, rng.get_z_bits(bits + 40)};
      for (const mpz_class &v : values) {
        for (int j = 0; j < 8; ++j) {
          const mpz_class &x = j >= 2 && j < 6 ? d : e;
          mpz_class want;
          mpz_powm(want.get_mpz_t(), v.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t());
          intbase32 out{};
          ASSERT_EQ(prims[j](rec(n), rec(x), rec(v), &out), 0);
          EXPECT_EQ(num(out), want) << bits << " primitive " << j;
        }
      }
    }
  }
}

TEST(RsaPrimitives, EdgeModuliAndExponents) {
  // Even moduli, a modulus of 1, a zero modulus and a zero exponent give the
  // integer library's results.
  const mpz_class n_even = (mpz_class(1) << 700) + 12345678;
  mpz_class want;
  mpz_powm(want.get_mpz_t(), mpz_class(987654321).get_mpz_t(), mpz_class(65537).get_mpz_t(), n_even.get_mpz_t());
  intbase32 out{};
  ASSERT_EQ(Encryption_rsa(rec(n_even), rec(65537), rec(987654321), &out), 0);
  EXPECT_EQ(num(out), want);
  ASSERT_EQ(Decryption_rsa(rec(n_even), rec(65537), rec(987654321), &out), 0);
  EXPECT_EQ(num(out), want);
  EXPECT_EQ(Encryption_rsa(rec(0), rec(3), rec(2), &out), ZC_ERR_MODULUS_ZERO);
  ASSERT_EQ(Signature_rsa(rec(mpz_class(1000003)), rec(0), rec(5), &out), 0);
  EXPECT_EQ(num(out), 1);
  EXPECT_EQ(Encryption_rsa(rec(7), rec(3), rec(2), nullptr), ZC_ERR_RSA_NULL);
}

TEST(RsaMgf, MatchesHashlib) {
  const Bytes seed = rt::random_bytes(37);
  const uint32_t lengths[] = {0, 1, 20, 40, 63, 64, 65, 491};
  const char *names[] = {"sha1", "sha256", "sha384", "sha512", "sha512"};  // values above 3 are SHA-512
  std::string program = "import hashlib\nseed=" + zt::py_bytes(seed) +
                        "\ndef mgf(h,n):\n out=b''\n c=0\n while len(out)<n:\n"
                        "  out+=hashlib.new(h,seed+c.to_bytes(4,'big')).digest()\n  c+=1\n return out[:n]\n";
  for (const char *name : names)
    for (uint32_t len : lengths) program += "print(mgf('" + std::string(name) + "'," + std::to_string(len) + ").hex())\n";
  const auto want = zt::python_lines(program);
  ASSERT_EQ(want.size(), 40u);
  std::size_t line = 0;
  for (uint32_t h = 0; h < 5; ++h) {
    for (uint32_t len : lengths) {
      intbase8 a{}, b{};
      Convertchartointbase8_rsa(rt::reversed(seed).data(), &a, 37);  // digit 36 is the seed's first octet
      b.length = 7;
      b.tab[len] = 0x1234;  // the cell just above the mask stays
      ASSERT_EQ(MGF_rsa(a, len, &b, static_cast<hashfunction>(h)), 0);
      EXPECT_EQ(b.length, len);
      EXPECT_EQ(b.tab[len], 0x1234);
      Bytes mask(len);
      for (uint32_t i = 0; i < len; ++i) mask[i] = static_cast<uint8_t>(b.tab[len - 1 - i]);
      EXPECT_EQ(zt::hex(mask), want[line++]) << h << " " << len;
    }
  }
  intbase8 a{}, b{};
  EXPECT_EQ(MGF_rsa(a, 1101, &b, SHA_256), ZC_ERR_RSA_SEED_LENGTH);
}

TEST(RsaConverters, KeepLengthsAndTerminate) {
  intbase8 m{};
  m.length = 10;
  const uint8_t bytes[3] = {1, 2, 3};
  Convertchartointbase8_rsa(bytes, &m, 3);
  EXPECT_EQ(m.length, 10u);  // a larger length stays
  EXPECT_EQ(m.tab[2], 3);
  intbase8 z{};
  uint8_t out[2] = {9, 9};
  Convertintbase8tochar_rsa(z, out);
  EXPECT_EQ(out[0], 0);  // length 0: a single zero byte
  EXPECT_EQ(out[1], 9);
  intbase8 t{};
  Convertchartointbase8_rsa(bytes, &t, 3);
  uint8_t back[4] = {7, 7, 7, 7};
  Convertintbase8tochar_rsa(t, back);
  EXPECT_EQ(Bytes(back, back + 4), (Bytes{1, 2, 3, 0}));
}

// The frame, seen through the v1.5 entry points.
TEST(RsaFrame, ChecksInOrder) {
  const rt::Key &key = rt::key(1024);
  Bytes msg(10, 7), ct(128, 0xEE), out(129, 0xEE);
  // NULL tests come before the size test.
  EXPECT_EQ(RSA_v1_5encryption(msg.data(), 10, nullptr, key.n.data(), key.e.data(), 1000, false), ZC_ERR_RSA_NULL);
  EXPECT_EQ(RSA_v1_5encryption(nullptr, 10, ct.data(), key.n.data(), key.e.data(), 1000, false), ZC_ERR_RSA_NULL);
  EXPECT_EQ(RSA_v1_5encryption(msg.data(), 10, ct.data(), key.n.data(), nullptr, 1024, false), ZC_ERR_RSA_NULL);
  EXPECT_EQ(RSA_v1_5Verification(msg.data(), 10, ct.data(), key.n.data(), nullptr, 1024, false, SHA_256),
            ZC_ERR_RSA_NULL);
  EXPECT_EQ(RSA_v1_5encryption(msg.data(), 10, ct.data(), key.n.data(), key.e.data(), 1000, false),
            ZC_ERR_RSA_MODULUS_SIZE);
  EXPECT_EQ(ct, Bytes(128, 0xEE));
  // A key shorter than its size (top byte zero) is refused.
  Bytes short_n = key.n;
  short_n[127] = 0;
  EXPECT_EQ(RSA_v1_5encryption(msg.data(), 10, ct.data(), short_n.data(), key.e.data(), 1024, false),
            ZC_ERR_RSA_MODULUS_SIZE);
  EXPECT_EQ(RSA_v1_5decryption(ct.data(), out.data(), short_n.data(), key.d.data(), 1024, false),
            ZC_ERR_RSA_MODULUS_SIZE);
  EXPECT_EQ(ct, Bytes(128, 0xEE));
  // Values at or above n are refused before any exponentiation.
  for (const mpz_class &v : std::vector<mpz_class>{mpz_of(key.n), mpz_of(key.n) + 1, (mpz_class(1) << 1024) - 1}) {
    const Bytes c = le_of(v, 128);
    out.assign(129, 0xEE);
    EXPECT_EQ(RSA_v1_5decryption(c.data(), out.data(), key.n.data(), key.d.data(), 1024, false),
              ZC_ERR_RSA_DECRYPTION);
    EXPECT_EQ(out, Bytes(129, 0));
    out.assign(129, 0xEE);
    EXPECT_EQ(RSA_OAEPdecryption(c.data(), reinterpret_cast<const uint8_t *>(""), out.data(), key.n.data(),
                                 key.d.data(), 1024, true, SHA_256),
              ZC_ERR_RSA_DECRYPTION);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(RSA_v1_5Verification(msg.data(), 10, c.data(), key.n.data(), key.e.data(), 1024, false, SHA_256),
              ZC_ERR_RSA_INCONSISTENT);
    EXPECT_EQ(RSA_PSSVerification(msg.data(), 10, c.data(), key.n.data(), key.e.data(), 1024, false, SHA_256, 0),
              ZC_ERR_RSA_INCONSISTENT);
  }
}

TEST(RsaFrame, SmallValuesAreWrittenAtFullLength) {
  // A signature whose value is tiny still takes k bytes: sign with d = 1 so
  // that s = EM, then with an exponent giving s = 1.
  const rt::Key &key = rt::key(2048);
  Bytes one(256, 0);
  one[0] = 1;
  Bytes sig(256, 0xEE);
  ASSERT_EQ(RSA_v1_5Signature(one.data(), 0, sig.data(), key.n.data(), one.data(), 2048, false, SHA_256), 0);
  EXPECT_EQ(sig[255], 0);  // EM's first octet is 0: the top byte is written as zero
  EXPECT_EQ(sig[254], 1);
  Bytes zero(256, 0);
  ASSERT_EQ(RSA_v1_5Signature(one.data(), 0, sig.data(), key.n.data(), zero.data(), 2048, false, SHA_256), 0);
  EXPECT_EQ(sig, one);  // EM^0 = 1, written as 01 00 ... 00
}

TEST(RsaFrame, EvenModulusGoesThroughTheIntegerLibrary) {
  // Not an RSA key, but the operation is defined: c = m^e mod n.
  Bytes n = rt::random_bytes(128);
  n[0] &= 0xFE;
  n[127] |= 0x80;
  const Bytes e = rt::key(1024).e;
  const Bytes msg = rt::random_bytes(20);
  Bytes ct(128);
  ASSERT_EQ(RSA_v1_5encryption(msg.data(), 20, ct.data(), n.data(), e.data(), 1024, false), 0);
  Bytes ct2(128);
  ASSERT_EQ(RSA_v1_5encryption(msg.data(), 20, ct2.data(), n.data(), e.data(), 1024, true), 0);
  EXPECT_LT(mpz_of(ct), mpz_of(n));
  EXPECT_LT(mpz_of(ct2), mpz_of(n));
  // A private exponent with zero words on top: the constant-time power runs
  // over all of them and still gives EM^d mod n.
  Bytes d = rt::random_bytes(128);
  std::fill(d.begin() + 100, d.end(), 0);
  Bytes sig(128);
  ASSERT_EQ(RSA_v1_5Signature(msg.data(), 20, sig.data(), n.data(), d.data(), 1024, true, SHA_256), 0);
  intbase32 em{};
  ASSERT_EQ(v1_5Signaturepadding_rsa(msg.data(), 20, 128, &em, SHA_256), 0);
  mpz_class want;
  mpz_powm(want.get_mpz_t(), num(em).get_mpz_t(), mpz_of(d).get_mpz_t(), mpz_of(n).get_mpz_t());
  EXPECT_EQ(mpz_of(sig), want);
}

}  // namespace
