// PKCS #1 v1.5 and OAEP encryption: interoperability with OpenSSL and
// python3-cryptography through the byte-order adapters (messages and
// ciphertexts reversed), every code on its path, and the rejections.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rsa/modulock.h"
#include "rsa/rsa_internal.h"
#include "rsa_test_util.h"

namespace {

using rt::Pad;
using zt::Bytes;

const uint8_t *label_of(const std::string &s) { return reinterpret_cast<const uint8_t *>(s.c_str()); }

// A non-null pointer for empty messages: the entry points refuse NULL.
const uint8_t *ptr(const Bytes &b) {
  static const uint8_t empty = 0;
  return b.empty() ? &empty : b.data();
}

Bytes encrypt_ours(const rt::Key &key, const Bytes &msg, bool oaep, uint32_t h = SHA_256, const std::string &label = "",
                   int32_t *rc_out = nullptr, bool ct = false) {
  Bytes out(key.k());
  const int32_t rc = oaep ? RSA_OAEPencryption(ptr(msg), static_cast<uint32_t>(msg.size()), label_of(label),
                                               out.data(), key.n.data(), key.e.data(), key.bits, ct,
                                               static_cast<hashfunction>(h))
                          : RSA_v1_5encryption(ptr(msg), static_cast<uint32_t>(msg.size()), out.data(),
                                               key.n.data(), key.e.data(), key.bits, ct);
  if (rc_out) *rc_out = rc;
  return rc == 0 ? out : Bytes{};
}

// Returns the code; out receives what the entry point wrote (k + 1 bytes).
int32_t decrypt_ours(const rt::Key &key, const Bytes &ct, bool oaep, Bytes &out, uint32_t h = SHA_256,
                     const std::string &label = "", bool ctflag = false) {
  out.assign(key.k() + 1, 0xEE);
  return oaep ? RSA_OAEPdecryption(ct.data(), label_of(label), out.data(), key.n.data(), key.d.data(), key.bits,
                                   ctflag, static_cast<hashfunction>(h))
              : RSA_v1_5decryption(ct.data(), out.data(), key.n.data(), key.d.data(), key.bits, ctflag);
}

TEST(RsaOaep, InteroperatesWithOpenSslBothWays) {
  for (unsigned bits : rt::kSizes) {
    const rt::Key &key = rt::key(bits);
    for (uint32_t h : {SHA_256, SHA_384, SHA_512}) {
      if (bits == 1024 && h == SHA_512) continue;
      const std::size_t max = key.k() - 2 * zc::rsa::hash_length(h) - 2;
      for (const std::string label : {"", "a label of some length"}) {
        const Bytes lab(label.begin(), label.end());
        for (std::size_t len : {std::size_t{0}, std::size_t{1}, max}) {
          const Bytes msg = rt::random_bytes(len);
          // Ours -> OpenSSL.
          const Bytes ct = encrypt_ours(key, msg, true, h, label, nullptr, len == 1);
          ASSERT_EQ(ct.size(), key.k());
          bool ok = false;
          EXPECT_EQ(rt::ossl_decrypt(key.pkey.get(), Pad::oaep, rt::reversed(ct), ok, rt::md_name(h), lab),
                    rt::reversed(msg));
          EXPECT_TRUE(ok) << bits << " " << h;
          // OpenSSL -> ours: the message and a zero byte.
          const Bytes theirs = rt::ossl_encrypt(key.pkey.get(), Pad::oaep, rt::reversed(msg), rt::md_name(h), lab);
          Bytes out;
          ASSERT_EQ(decrypt_ours(key, rt::reversed(theirs), true, out, h, label, len == 0), 0);
          EXPECT_EQ(Bytes(out.begin(), out.begin() + len), msg);
          EXPECT_EQ(out[len], 0);
          EXPECT_EQ(out[len + 1], 0xEE);  // nothing beyond mLen + 1
        }
      }
    }
  }
}

TEST(RsaOaep, Sha1DecryptsButDoesNotEncrypt) {
  const rt::Key &key = rt::key(2048);
  const Bytes msg = rt::random_bytes(30);
  const Bytes theirs = rt::ossl_encrypt(key.pkey.get(), Pad::oaep, rt::reversed(msg), "SHA1");
  Bytes out;
  ASSERT_EQ(decrypt_ours(key, rt::reversed(theirs), true, out, SHA_1), 0);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 30), msg);
  int32_t rc = 0;
  encrypt_ours(key, msg, true, SHA_1, "", &rc);
  EXPECT_EQ(rc, ZC_ERR_SHA1_NOT_ALLOWED);
  // The length test comes first.
  encrypt_ours(key, Bytes(300), true, SHA_1, "", &rc);
  EXPECT_EQ(rc, ZC_ERR_RSA_OAEP_MESSAGE_TOO_LONG);
}

TEST(RsaOaep, LengthLimits) {
  struct {
    unsigned bits;
    uint32_t h;
    std::size_t max;
  } cases[] = {{2048, SHA_256, 190}, {1024, SHA_384, 30}, {4096, SHA_512, 382}, {3072, 7, 254}};
  for (auto c : cases) {
    const rt::Key &key = rt::key(c.bits);
    int32_t rc = 1;
    const Bytes ct = encrypt_ours(key, rt::random_bytes(c.max), true, c.h, "", &rc);
    EXPECT_EQ(rc, 0);
    Bytes out;
    EXPECT_EQ(decrypt_ours(key, ct, true, out, c.h), 0);
    encrypt_ours(key, rt::random_bytes(c.max + 1), true, c.h, "", &rc);
    EXPECT_EQ(rc, ZC_ERR_RSA_OAEP_MESSAGE_TOO_LONG);
  }
  // 1024 bits with SHA-512: no message fits, and nothing decrypts.
  const rt::Key &key = rt::key(1024);
  int32_t rc = 0;
  encrypt_ours(key, Bytes{}, true, SHA_512, "", &rc);
  EXPECT_EQ(rc, ZC_ERR_RSA_OAEP_MESSAGE_TOO_LONG);
  const Bytes any = encrypt_ours(key, Bytes(5, 1), true, SHA_256);
  Bytes out;
  EXPECT_EQ(decrypt_ours(key, any, true, out, SHA_512), ZC_ERR_RSA_DECRYPTION);
  EXPECT_EQ(out[0], 0);
  // A hashfunction above 3 is SHA-512 for the label too.
  const Bytes msg = rt::random_bytes(10);
  const Bytes ct = encrypt_ours(rt::key(2048), msg, true, 9, "label");
  bool ok = false;
  EXPECT_EQ(rt::ossl_decrypt(rt::key(2048).pkey.get(), Pad::oaep, rt::reversed(ct), ok, "SHA512",
                             Bytes{'l', 'a', 'b', 'e', 'l'}),
            rt::reversed(msg));
}

TEST(RsaOaep, ByteOrderIsPreservedEndToEnd) {
  const rt::Key &key = rt::key(2048);
  Bytes msg = rt::random_bytes(64);
  msg[3] = 0;  // zero bytes travel too
  Bytes changed = msg;
  changed[17] ^= 0x40;
  Bytes a, b;
  ASSERT_EQ(decrypt_ours(key, encrypt_ours(key, msg, true), true, a), 0);
  ASSERT_EQ(decrypt_ours(key, encrypt_ours(key, changed, true), true, b), 0);
  for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(a[i] != b[i], i == 17);
}

// Builds an OAEP EM with a chosen seed and lets the test alter DB before
// masking: the decoder must refuse every malformed field.
Bytes oaep_em(std::size_t k, uint32_t h, const Bytes &msg, const std::string &label, const Bytes &seed,
              void (*tamper)(Bytes &db, std::size_t hlen, std::size_t mlen) = nullptr) {
  const zc::sha2::Algorithm alg = zc::rsa::hash_algorithm(h);
  const std::size_t hlen = zc::rsa::hash_length(h);
  Bytes em(k);
  zc::rsa::oaep_encode_seeded(msg.data(), static_cast<uint32_t>(msg.size()), label_of(label), k, h, seed.data(),
                              em.data());
  if (tamper == nullptr) return em;
  // Unmask, alter, mask again.
  Bytes s(em.begin() + 1, em.begin() + 1 + hlen), db(em.begin() + 1 + hlen, em.end());
  zc::rsa::mgf1_xor(s.data(), hlen, db.data(), db.size(), alg);  // s = seed
  zc::rsa::mgf1_xor(db.data(), db.size(), s.data(), hlen, alg);  // db = DB
  tamper(db, hlen, msg.size());
  zc::rsa::mgf1_xor(db.data(), db.size(), s.data(), hlen, alg);
  zc::rsa::mgf1_xor(s.data(), hlen, db.data(), db.size(), alg);
  std::copy(s.begin(), s.end(), em.begin() + 1);
  std::copy(db.begin(), db.end(), em.begin() + 1 + hlen);
  return em;
}

// The raw public operation on an EM: our ciphertext, in our byte order.
Bytes raw_encrypt(const rt::Key &key, const Bytes &em) {
  return rt::reversed(rt::ossl_encrypt(key.pkey.get(), Pad::none, em));
}

TEST(RsaOaep, RejectsEveryMalformedField) {
  const rt::Key &key = rt::key(2048);
  Bytes msg = rt::random_bytes(40);
  const Bytes seed = rt::random_bytes(32);
  // The message's first octet in EM (the buffer's last byte: buffer byte j is
  // octet mLen - 1 - j) follows the separator. Were it 0x00 or 0x01, a zeroed
  // separator could leave a valid encoding of a shorter message.
  msg.back() = 0x5A;
  Bytes out;
  ASSERT_EQ(decrypt_ours(key, raw_encrypt(key, oaep_em(256, SHA_256, msg, "L", seed)), true, out, SHA_256, "L"), 0);
  using Tamper = void (*)(Bytes &, std::size_t, std::size_t);
  const Tamper tampers[] = {
      [](Bytes &db, std::size_t hlen, std::size_t) { db[hlen + 3] = 0x07; },           // PS octet non-zero
      [](Bytes &db, std::size_t hlen, std::size_t) { db[hlen + 3] = 0x01; },           // an early 0x01 hides the real one...
      [](Bytes &db, std::size_t, std::size_t mlen) { db[db.size() - mlen - 1] = 0x02; },  // wrong separator
      [](Bytes &db, std::size_t, std::size_t mlen) { db[db.size() - mlen - 1] = 0x00; },  // separator missing
      [](Bytes &db, std::size_t, std::size_t) { db[5] ^= 0x80; },                       // lHash
  };
  // The early 0x01 makes a valid encoding of a longer message: accepted.
  const int32_t expected[] = {ZC_ERR_RSA_DECRYPTION, 0, ZC_ERR_RSA_DECRYPTION, ZC_ERR_RSA_DECRYPTION,
                              ZC_ERR_RSA_DECRYPTION};
  for (std::size_t i = 0; i < 5; ++i) {
    const Bytes ct = raw_encrypt(key, oaep_em(256, SHA_256, msg, "L", seed, tampers[i]));
    EXPECT_EQ(decrypt_ours(key, ct, true, out, SHA_256, "L"), expected[i]) << i;
    if (expected[i] != 0) {
      EXPECT_EQ(out[0], 0);
      EXPECT_EQ(Bytes(out.begin() + 1, out.end()), Bytes(256, 0xEE)) << i;  // one zero byte, nothing else
    }
  }
  // Y non-zero, a wrong label, and a bit flipped anywhere in the ciphertext.
  Bytes em = oaep_em(256, SHA_256, msg, "L", seed);
  em[0] = 0x01;
  EXPECT_EQ(decrypt_ours(key, raw_encrypt(key, em), true, out, SHA_256, "L"), ZC_ERR_RSA_DECRYPTION);
  const Bytes good = raw_encrypt(key, oaep_em(256, SHA_256, msg, "L", seed));
  EXPECT_EQ(decrypt_ours(key, good, true, out, SHA_256, "M"), ZC_ERR_RSA_DECRYPTION);
  for (std::size_t bit : {0u, 777u, 2040u}) {
    Bytes ct = good;
    ct[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    EXPECT_EQ(decrypt_ours(key, ct, true, out, SHA_256, "L"), ZC_ERR_RSA_DECRYPTION) << bit;
  }
}

TEST(RsaOaep, ZeroTopWordOfEmKeepsItsPlace) {
  // A seed found by search (once in about 2^24 seeds) whose masked form
  // starts with three zero octets: EM's top 32-bit word is zero, so the
  // decrypted integer is a word shorter than k octets.
  const rt::Key &key = rt::key(1024);
  const std::string text = "zero top word seed!!";
  const Bytes msg(text.begin(), text.end());
  Bytes seed(32, 0);
  const uint32_t found = 831277;
  std::memcpy(seed.data(), &found, 4);
  const Bytes em = oaep_em(128, SHA_256, msg, "", seed);
  ASSERT_EQ(Bytes(em.begin(), em.begin() + 4), Bytes(4, 0));
  Bytes out;
  ASSERT_EQ(decrypt_ours(key, raw_encrypt(key, em), true, out), 0);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 20), msg);
  // The same EM handed to the exported decoding as a normalised record.
  intbase32 m{};
  zc::rsa::em_to_record(m, em.data(), 128);
  EXPECT_EQ(m.length, 31u);
  Bytes out2(128, 0xEE);
  ASSERT_EQ(OAEPdepadding_rsa(m, out2.data(), label_of(""), 1024, SHA_256), 0);
  EXPECT_EQ(Bytes(out2.begin(), out2.begin() + 20), msg);
}

TEST(RsaV15, InteroperatesWithOpenSslBothWays) {
  for (unsigned bits : rt::kSizes) {
    const rt::Key &key = rt::key(bits);
    for (std::size_t len : {std::size_t{0}, std::size_t{1}, key.k() - 11}) {
      const Bytes msg = rt::random_bytes(len);
      const Bytes ct = encrypt_ours(key, msg, false, 0, "", nullptr, len == 1);
      bool ok = false;
      EXPECT_EQ(rt::ossl_decrypt(key.pkey.get(), Pad::v15, rt::reversed(ct), ok), rt::reversed(msg));
      EXPECT_TRUE(ok);
      const Bytes theirs = rt::ossl_encrypt(key.pkey.get(), Pad::v15, rt::reversed(msg));
      Bytes out;
      ASSERT_EQ(decrypt_ours(key, rt::reversed(theirs), false, out, 0, "", len == 0), 0);
      // k + 1 bytes: the message, then zeros.
      Bytes want(key.k() + 1, 0);
      std::copy(msg.begin(), msg.end(), want.begin());
      EXPECT_EQ(out, want);
    }
    int32_t rc = 0;
    encrypt_ours(key, Bytes(key.k() - 10), false, 0, "", &rc);
    EXPECT_EQ(rc, ZC_ERR_RSA_V15_MESSAGE_TOO_LONG);
  }
}

TEST(RsaV15, RejectsMalformedPadding) {
  const rt::Key &key = rt::key(2048);
  auto em_with = [](std::size_t ps_len, uint8_t first, uint8_t second, bool separator) {
    Bytes em(256, 0x5A);
    em[0] = first;
    em[1] = second;
    if (separator) em[2 + ps_len] = 0;
    return em;
  };
  struct {
    Bytes em;
    int32_t rc;
  } cases[] = {
      {em_with(8, 0, 2, true), 0},  // PS of exactly 8 octets
      {em_with(7, 0, 2, true), ZC_ERR_RSA_DECRYPTION},
      {em_with(20, 1, 2, true), ZC_ERR_RSA_DECRYPTION},
      {em_with(20, 0, 1, true), ZC_ERR_RSA_DECRYPTION},
      {em_with(20, 0, 2, false), ZC_ERR_RSA_DECRYPTION},
  };
  for (auto &c : cases) {
    Bytes out;
    EXPECT_EQ(decrypt_ours(key, raw_encrypt(key, c.em), false, out), c.rc);
    if (c.rc != 0) {
      EXPECT_EQ(out, Bytes(257, 0));
    }
  }
}

TEST(RsaEncryption, Codes) {
  const rt::Key &key = rt::key(2048);
  Bytes msg(10, 1), ct(256), out(257);
  const uint8_t *L = reinterpret_cast<const uint8_t *>("");
  EXPECT_EQ(RSA_OAEPencryption(msg.data(), 10, nullptr, ct.data(), key.n.data(), key.e.data(), 2048, false, SHA_256),
            ZC_ERR_RSA_NULL);
  EXPECT_EQ(RSA_OAEPencryption(nullptr, 10, L, ct.data(), key.n.data(), key.e.data(), 1000, false, SHA_256),
            ZC_ERR_RSA_NULL);
  EXPECT_EQ(RSA_OAEPencryption(msg.data(), 10, L, ct.data(), key.n.data(), key.e.data(), 1000, false, SHA_256),
            ZC_ERR_RSA_MODULUS_SIZE);
  EXPECT_EQ(RSA_OAEPdecryption(ct.data(), L, out.data(), key.n.data(), nullptr, 2048, false, SHA_256), ZC_ERR_RSA_NULL);
  EXPECT_EQ(RSA_OAEPdecryption(nullptr, L, out.data(), key.n.data(), key.d.data(), 2048, false, SHA_256),
            ZC_ERR_RSA_NULL);
  EXPECT_EQ(RSA_v1_5decryption(ct.data(), nullptr, key.n.data(), key.d.data(), 2048, false), ZC_ERR_RSA_NULL);
  EXPECT_EQ(RSA_v1_5decryption(ct.data(), out.data(), key.n.data(), key.d.data(), 3000, false),
            ZC_ERR_RSA_MODULUS_SIZE);
  intbase32 em{};
  EXPECT_EQ(v1_5padding_rsa(msg.data(), 10, &em, 1000), ZC_ERR_RSA_MODULUS_SIZE);
  EXPECT_EQ(v1_5padding_rsa(msg.data(), 246, &em, 2048), ZC_ERR_RSA_V15_MESSAGE_TOO_LONG);
  ASSERT_EQ(v1_5padding_rsa(msg.data(), 10, &em, 2048), 0);
  EXPECT_EQ(v1_5depadding_rsa(em, out.data(), 2048), 0);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 10), msg);
  ASSERT_EQ(OAEPpadding_rsa(msg.data(), 10, &em, L, 2048, SHA_384), 0);
  EXPECT_EQ(OAEPdepadding_rsa(em, out.data(), L, 2048, SHA_384), 0);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 10), msg);
  // A value longer than k octets is not an encoding; a word at or above the
  // length is not part of the value.
  em.tab[64] = 1;
  em.length = 65;
  EXPECT_EQ(OAEPdepadding_rsa(em, out.data(), L, 2048, SHA_384), ZC_ERR_RSA_DECRYPTION);
  em.length = 64;
  EXPECT_EQ(OAEPdepadding_rsa(em, out.data(), L, 2048, SHA_384), 0);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 10), msg);
}

TEST(RsaEncryption, InteroperatesWithPythonCryptography) {
  const rt::Key &key = rt::key(2048);
  const Bytes msg = rt::random_bytes(33);
  const Bytes oaep = encrypt_ours(key, msg, true, SHA_384, "py");
  const Bytes v15 = encrypt_ours(key, msg, false);
  const std::string pem = std::string(ZC_TEST_DATA_DIR) + "/rsa2048.pem";
  const auto lines = zt::python_lines(
      "from cryptography.hazmat.primitives import serialization, hashes\n"
      "from cryptography.hazmat.primitives.asymmetric import padding\n"
      "import sys\n"
      "k=serialization.load_pem_private_key(open(sys.argv[1],'rb').read(),None)\n"
      "o=padding.OAEP(mgf=padding.MGF1(hashes.SHA384()),algorithm=hashes.SHA384(),label=b'py')\n"
      "print(k.decrypt(" + zt::py_bytes(rt::reversed(oaep)) + ",o).hex())\n"
      "print(k.decrypt(" + zt::py_bytes(rt::reversed(v15)) + ",padding.PKCS1v15()).hex())\n"
      "m=" + zt::py_bytes(rt::reversed(msg)) + "\n"
      "print(k.public_key().encrypt(m,o).hex())\n"
      "print(k.public_key().encrypt(m,padding.PKCS1v15()).hex())\n",
      {pem});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], zt::hex(rt::reversed(msg)));
  EXPECT_EQ(lines[1], zt::hex(rt::reversed(msg)));
  Bytes out;
  ASSERT_EQ(decrypt_ours(key, rt::reversed(zt::unhex(lines[2])), true, out, SHA_384, "py"), 0);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 33), msg);
  ASSERT_EQ(decrypt_ours(key, rt::reversed(zt::unhex(lines[3])), false, out), 0);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 33), msg);
}

}  // namespace
