#include "platform/aes/aes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/error_codes.h"
#include "platform/aes/aes_core.h"
#include "support/cpu_paths.h"
#include "support/testutil.h"

namespace {

using zt::Bytes;

// A pointer to the bytes that is not NULL for an empty vector either: the
// functions refuse NULL even for empty inputs.
const std::uint8_t *ptr(const Bytes &b) {
  static const std::uint8_t none = 0;
  return b.empty() ? &none : b.data();
}

Bytes random_bytes(std::mt19937 &rng, std::size_t n) {
  Bytes b(n);
  for (auto &x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// The AES-CMAC examples of NIST SP 800-38B (Appendix D.1 and D.3): the
// prefixes of 0, 16, 40 and 64 bytes of one message, under a 128- and a
// 256-bit key, on every CPU path (the AES-NI engine and libcrypto).
class AesCmacPaths : public zt::CpuPathTest {};

TEST_P(AesCmacPaths, PublishedExamples) {
  const Bytes message = zt::unhex(
      "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");
  struct Case {
    const char *key;
    std::size_t len;
    const char *tag;
  };
  const Case cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c", 0, "bb1d6929e95937287fa37d129b756746"},
      {"2b7e151628aed2a6abf7158809cf4f3c", 16, "070a16b46b4d4144f79bdd9dd04a287c"},
      {"2b7e151628aed2a6abf7158809cf4f3c", 40, "dfa66747de9ae63030ca32611497c827"},
      {"2b7e151628aed2a6abf7158809cf4f3c", 64, "51f0bebf7e3b9d92fc49741779363cfe"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", 0, "028962f61b7bf89efc6b551f4667d983"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", 16, "28a7023f452e8f82bd4bf28d8c37c35c"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", 40, "aaf3d8f1de5640c232f5b169b9c911e6"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", 64, "e1992190549f6ed5696a2c056c315410"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) + " / " + std::to_string(c.len));
    const Bytes key = zt::unhex(c.key);
    const auto bits = static_cast<std::int32_t>(8 * key.size());
    std::uint8_t tag[16];
    ASSERT_EQ(
        AES_MAC_GenerationBinaryBuffer(message.data(), static_cast<std::uint32_t>(c.len), key.data(), bits, tag, 128),
        0);
    EXPECT_EQ(zt::hex(tag, 16), c.tag);
    EXPECT_EQ(
        AES_MAC_VerificationBinaryBuffer(message.data(), static_cast<std::uint32_t>(c.len), key.data(), bits, tag, 128),
        0);
  }
}

ZT_INSTANTIATE_CPU_PATHS(AesCmacPaths);

// Every one of the 16 padding lengths (messages of 0 to 48 bytes), under
// every key size, on every CPU path, against python3-cryptography's AES-CBC with a zero IV and
// its PKCS #7 padder: our cipher text must be its cipher text, and ours must
// decrypt it back. The CMAC of each cipher text is compared too.
TEST(AesCbc, MatchesPythonForEveryPaddingLength) {
  std::mt19937 rng(7);
  struct Row {
    Bytes key, message;
  };
  std::vector<Row> rows;
  std::string program =
      "from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes\n"
      "from cryptography.hazmat.primitives import padding, cmac\n"
      "rows = [\n";
  for (std::size_t key_bytes : {16u, 24u, 32u}) {
    for (std::size_t n = 0; n <= 48; ++n) {
      rows.push_back({random_bytes(rng, key_bytes), random_bytes(rng, n)});
      program += "  ('" + zt::hex(rows.back().key) + "', '" + zt::hex(rows.back().message) + "'),\n";
    }
  }
  program +=
      "]\n"
      "for k, m in rows:\n"
      "  k, m = bytes.fromhex(k), bytes.fromhex(m)\n"
      "  p = padding.PKCS7(128).padder(); m = p.update(m) + p.finalize()\n"
      "  e = Cipher(algorithms.AES(k), modes.CBC(bytes(16))).encryptor()\n"
      "  c = e.update(m) + e.finalize()\n"
      "  t = cmac.CMAC(algorithms.AES(k)); t.update(c)\n"
      "  print(c.hex(), t.finalize().hex())\n";
  const auto lines = zt::python_lines(program);
  ASSERT_EQ(lines.size(), rows.size());
  zt::for_each_cpu_path([&] {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Row &r = rows[i];
      SCOPED_TRACE("key " + std::to_string(r.key.size()) + " bytes, message " + std::to_string(r.message.size()));
      const Bytes expected = zt::unhex(lines[i].substr(0, lines[i].find(' ')));
      const std::string expected_tag = lines[i].substr(lines[i].find(' ') + 1);
      const auto bits = static_cast<std::int32_t>(8 * r.key.size());
      const std::size_t n = r.message.size();

      Bytes cipher(n + 16, 0xEE);
      std::uint32_t cipher_len = 0;
      ASSERT_EQ(AES_EncryptBinaryBuffer(ptr(r.message), static_cast<std::uint32_t>(n), cipher.data(), &cipher_len,
                                        r.key.data(), bits, 0, "", 1, 0),
                0);
      ASSERT_EQ(cipher_len, (n & ~std::size_t{15}) + 16);
      cipher.resize(cipher_len);
      EXPECT_EQ(cipher, expected);

      Bytes plain(expected.size(), 0xEE);
      std::uint32_t plain_len = 0;
      ASSERT_EQ(AES_DecryptBinaryBuffer(expected.data(), static_cast<std::uint32_t>(expected.size()), plain.data(),
                                        &plain_len, r.key.data(), bits, 0, "", 1, 0),
                0);
      plain.resize(plain_len);
      EXPECT_EQ(plain, r.message);

      std::uint8_t tag[16];
      ASSERT_EQ(AES_MAC_GenerationBinaryBuffer(expected.data(), static_cast<std::uint32_t>(expected.size()),
                                               r.key.data(), bits, tag, 128),
                0);
      EXPECT_EQ(zt::hex(tag, 16), expected_tag);
    }
  });
}

// The string forms: strlen bytes in, a NUL-terminated string out; a zero
// byte inside a plaintext ends the string there.
TEST(AesCbc, StringForms) {
  const std::uint8_t key[16] = {1, 2, 3};
  const char *text = "seventeen letters";
  std::uint8_t cipher[48];
  std::uint32_t len = 0;
  ASSERT_EQ(AES_EncryptString(text, cipher, &len, key, 128, 0, "", 1, 0), 0);
  ASSERT_EQ(len, 32u);
  std::uint8_t from_buffer[48];
  std::uint32_t len2 = 0;
  ASSERT_EQ(AES_EncryptBinaryBuffer(reinterpret_cast<const std::uint8_t *>(text), 17, from_buffer, &len2, key, 128, 0,
                                    "", 1, 0),
            0);
  EXPECT_EQ(0, std::memcmp(cipher, from_buffer, 32));

  char out[32];
  std::memset(out, 'x', sizeof out);
  ASSERT_EQ(AES_DecryptString(cipher, 32, out, key, 128, 0, "", 1, 0), 0);
  EXPECT_STREQ(out, text);

  const std::uint8_t with_zero[5] = {'a', 'b', 0, 'c', 'd'};
  ASSERT_EQ(AES_EncryptBinaryBuffer(with_zero, 5, cipher, &len, key, 128, 0, "", 1, 0), 0);
  ASSERT_EQ(AES_DecryptString(cipher, len, out, key, 128, 0, "", 1, 0), 0);
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(out[3], 'c');
  EXPECT_EQ(out[5], 0);
}

// The cipher text of a chosen final plaintext block B: the first block of
// the encryption of B alone (zero IV), which decrypts to B.
Bytes cipher_of_block(const std::uint8_t *key, const std::uint8_t block[16]) {
  Bytes c(32);
  EXPECT_EQ(zc::aes::cbc_encrypt(key, 16, block, 16, c.data()), 0);
  c.resize(16);
  return c;
}

// Decryption checks the whole padding: its value must lie in 1..16 and
// every padding byte must hold it. A refused padding returns -208 with the
// output cleared; a good one of each length is accepted.
TEST(AesCbc, RefusesEveryKindOfBadPadding) {
  const std::uint8_t key[16] = {9, 8, 7};
  struct Case {
    const char *what;
    std::uint8_t last[16];
    std::int32_t rc;
    std::size_t len;
  };
  Case cases[] = {
      {"pad value 0", {}, ZC_ERR_AES_BAD_PADDING, 0},
      {"pad value 17", {}, ZC_ERR_AES_BAD_PADDING, 0},
      {"pad value 255", {}, ZC_ERR_AES_BAD_PADDING, 0},
      {"pad 2, byte 14 differs", {}, ZC_ERR_AES_BAD_PADDING, 0},
      {"pad 16, byte 0 differs", {}, ZC_ERR_AES_BAD_PADDING, 0},
      {"pad 5, byte 11 differs", {}, ZC_ERR_AES_BAD_PADDING, 0},
      {"pad 1", {}, 0, 15},
      {"pad 16", {}, 0, 0},
      {"pad 9", {}, 0, 7},
  };
  auto fill = [](std::uint8_t *b, int v) { std::memset(b, v, 16); };
  fill(cases[0].last, 0xA0), cases[0].last[15] = 0;
  fill(cases[1].last, 17);
  fill(cases[2].last, 255);
  fill(cases[3].last, 2), cases[3].last[14] = 3;
  fill(cases[4].last, 16), cases[4].last[0] = 15;
  fill(cases[5].last, 5), cases[5].last[11] = 4;
  fill(cases[6].last, 0x41), cases[6].last[15] = 1;
  fill(cases[7].last, 16);
  fill(cases[8].last, 9), std::memset(cases[8].last, 'z', 7);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes cipher = cipher_of_block(key, c.last);
    std::uint8_t out[16];
    std::memset(out, 0xEE, sizeof out);
    std::uint32_t len = 12345;
    EXPECT_EQ(AES_DecryptBinaryBuffer(cipher.data(), 16, out, &len, key, 128, 0, "", 1, 0), c.rc);
    if (c.rc != 0) {
      EXPECT_EQ(len, 12345u);
      EXPECT_EQ(zt::hex(out, 16), std::string(32, '0'));
    } else {
      EXPECT_EQ(len, c.len);
      EXPECT_EQ(0, std::memcmp(out, c.last, c.len));
    }
  }
}

TEST(Aes, ArgumentErrors) {
  const std::uint8_t key[32] = {};
  std::uint8_t buf[64] = {};
  std::uint8_t tag[16] = {};
  std::uint32_t len = 0;
  char str[64];
  // NULL pointers.
  EXPECT_EQ(AES_EncryptBinaryBuffer(nullptr, 0, buf, &len, key, 128, 0, "", 1, 0), ZC_ERR_AES_NULL);
  EXPECT_EQ(AES_EncryptBinaryBuffer(buf, 0, nullptr, &len, key, 128, 0, "", 1, 0), ZC_ERR_AES_NULL);
  EXPECT_EQ(AES_EncryptBinaryBuffer(buf, 0, buf, nullptr, key, 128, 0, "", 1, 0), ZC_ERR_AES_NULL);
  EXPECT_EQ(AES_EncryptString("x", buf, &len, nullptr, 128, 0, "", 1, 0), ZC_ERR_AES_NULL);
  EXPECT_EQ(AES_EncryptString("x", buf, &len, key, 128, 0, nullptr, 1, 0), ZC_ERR_AES_NULL);
  EXPECT_EQ(AES_DecryptBinaryBuffer(buf, 16, nullptr, &len, key, 128, 0, "", 1, 0), ZC_ERR_AES_NULL);
  EXPECT_EQ(AES_DecryptString(buf, 16, nullptr, key, 128, 0, "", 1, 0), ZC_ERR_AES_NULL);
  EXPECT_EQ(AES_MAC_GenerationBinaryBuffer(buf, 16, key, 128, nullptr, 128), ZC_ERR_AES_NULL);
  EXPECT_EQ(AES_MAC_VerificationBinaryBuffer(nullptr, 16, key, 128, tag, 128), ZC_ERR_AES_NULL);
  // Key sizes.
  for (std::int32_t bits : {0, 64, 127, 129, 512}) {
    EXPECT_EQ(AES_EncryptBinaryBuffer(buf, 1, buf + 32, &len, key, bits, 0, "", 1, 0), ZC_ERR_AES_KEY_SIZE);
    EXPECT_EQ(AES_DecryptBinaryBuffer(buf, 16, buf + 32, &len, key, bits, 0, "", 1, 0), ZC_ERR_AES_KEY_SIZE);
    EXPECT_EQ(AES_MAC_GenerationBinaryBuffer(buf, 16, key, bits, tag, 128), ZC_ERR_AES_KEY_SIZE);
  }
  // The one mode setting, and the one tag size.
  EXPECT_EQ(AES_EncryptBinaryBuffer(buf, 1, buf + 32, &len, key, 128, 1, "", 1, 0), ZC_ERR_AES_BAD_MODE);
  EXPECT_EQ(AES_EncryptBinaryBuffer(buf, 1, buf + 32, &len, key, 128, 0, "00", 1, 0), ZC_ERR_AES_BAD_MODE);
  EXPECT_EQ(AES_EncryptBinaryBuffer(buf, 1, buf + 32, &len, key, 128, 0, "", 0, 0), ZC_ERR_AES_BAD_MODE);
  EXPECT_EQ(AES_DecryptString(buf, 16, str, key, 128, 0, "", 1, 1), ZC_ERR_AES_BAD_MODE);
  EXPECT_EQ(AES_MAC_GenerationBinaryBuffer(buf, 16, key, 128, tag, 64), ZC_ERR_AES_TAG_LENGTH);
  EXPECT_EQ(AES_MAC_VerificationBinaryBuffer(buf, 16, key, 128, tag, 120), ZC_ERR_AES_TAG_LENGTH);
  // Cipher lengths: not a multiple of 16, and empty (no room for a padding).
  for (std::uint32_t n : {1u, 15u, 17u, 31u, 33u}) {
    EXPECT_EQ(AES_DecryptBinaryBuffer(buf, n, buf + 32, &len, key, 128, 0, "", 1, 0), ZC_ERR_AES_CIPHER_LENGTH);
  }
  EXPECT_EQ(AES_DecryptBinaryBuffer(buf, 0, buf + 32, &len, key, 128, 0, "", 1, 0), ZC_ERR_AES_BAD_PADDING);
}

// A tag is accepted only as it is: every single-bit change in the tag, and
// a change in any byte of the data, returns -205.
TEST(AesCmac, RefusesAnyChange) {
  std::mt19937 rng(3);
  const Bytes key = random_bytes(rng, 32);
  Bytes data = random_bytes(rng, 48);
  std::uint8_t tag[16];
  ASSERT_EQ(AES_MAC_GenerationBinaryBuffer(data.data(), 48, key.data(), 256, tag, 128), 0);
  for (int bit = 0; bit < 128; ++bit) {
    tag[bit / 8] ^= static_cast<std::uint8_t>(1 << (bit % 8));
    EXPECT_EQ(AES_MAC_VerificationBinaryBuffer(data.data(), 48, key.data(), 256, tag, 128), ZC_ERR_AES_MAC_MISMATCH)
        << bit;
    tag[bit / 8] ^= static_cast<std::uint8_t>(1 << (bit % 8));
  }
  for (std::size_t i : {0u, 15u, 16u, 47u}) {
    data[i] ^= 0x80;
    EXPECT_EQ(AES_MAC_VerificationBinaryBuffer(data.data(), 48, key.data(), 256, tag, 128), ZC_ERR_AES_MAC_MISMATCH);
    data[i] ^= 0x80;
  }
  EXPECT_EQ(AES_MAC_VerificationBinaryBuffer(data.data(), 47, key.data(), 256, tag, 128), ZC_ERR_AES_MAC_MISMATCH);
}

// The one-pass encrypt-then-MAC stream gives the cipher text of
// cbc_encrypt and the tag of cmac over it, however the message is cut into
// pieces, on every CPU path (AES-NI engine and libcrypto).
class SealStreamPaths : public zt::CpuPathTest {};

TEST_P(SealStreamPaths, MatchesSeparateEncryptionAndMac) {
  std::mt19937 rng(11);
  for (std::size_t key_bytes : {16u, 24u, 32u}) {
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 257u, 4096u}) {
      SCOPED_TRACE("key " + std::to_string(key_bytes) + ", length " + std::to_string(n));
      const Bytes kenc = random_bytes(rng, key_bytes), kmac = random_bytes(rng, key_bytes);
      const Bytes message = random_bytes(rng, n);
      const std::size_t len = zc::aes::padded_length(n);
      Bytes expected(len);
      ASSERT_EQ(zc::aes::cbc_encrypt(kenc.data(), key_bytes, ptr(message), n, expected.data()), 0);
      std::uint8_t expected_tag[16];
      ASSERT_EQ(zc::aes::cmac(kmac.data(), key_bytes, expected.data(), len, expected_tag), 0);

      for (int split = 0; split < 4; ++split) {
        zc::aes::SealStream s;
        ASSERT_EQ(s.init(kenc.data(), kmac.data(), key_bytes), 0);
        Bytes out(len, 0xEE);
        std::size_t done = 0, at = 0;
        while (at < n) {
          // Pieces of random sizes, empty ones included.
          std::size_t piece = split == 0 ? n : rng() % 40;
          if (piece > n - at) piece = n - at;
          std::size_t w = 0;
          ASSERT_EQ(s.update(message.data() + at, piece, out.data() + done, &w), 0);
          ASSERT_EQ(w % 16, 0u);
          done += w;
          at += piece;
          ASSERT_EQ(done, at & ~std::size_t{15});
        }
        std::uint8_t tag[16];
        ASSERT_EQ(s.finish(out.data() + done, tag), 0);
        EXPECT_EQ(out, expected);
        EXPECT_EQ(zt::hex(tag, 16), zt::hex(expected_tag, 16));
      }
    }
  }
}
ZT_INSTANTIATE_CPU_PATHS(SealStreamPaths);

}  // namespace
