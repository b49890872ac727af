// The hybrid encryption units, one test program per unit (ZC_ECIES_CURVE is
// 25519 or 511187): round trips against the Python model in both
// directions, and every refusal with its code and with nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/error_codes.h"
#include "edwards/test_ecies_support.h"
#include "support/testutil.h"

#if ZC_ECIES_CURVE == 25519
#include "edwards/hybrid25519.h"
#define ZC_UNIT(name) ECIES_Curve25519_##name
#else
#include "edwards/hybrid511187.h"
#define ZC_UNIT(name) ECIES_Curve511187_##name
#endif

namespace {

using zt::Bytes;

#if ZC_ECIES_CURVE == 25519
constexpr std::size_t P = 32;
constexpr const char *kModel = "HYBRID25519";
constexpr std::int32_t kTooShort = ZC_ERR_ECIES25519_CIPHER_LENGTH;
constexpr std::int32_t kNull = ZC_ERR_ECIES25519_NULL;
constexpr std::int32_t kNoMemory = ZC_ERR_ECIES25519_NO_MEMORY;
// Points outside the prime-order subgroup: refused by the layer's
// multiplication.
std::int32_t refusal_code(const Bytes &) { return ZC_ERR_ED25519_NOT_IN_SUBGROUP; }
// What a changed ephemeral key may meet: its decoding, its multiplication,
// or the MAC check with the keys it gives.
const std::int32_t kKeyRefusals[] = {ZC_ERR_ED25519_NOT_REDUCED, ZC_ERR_ED25519_NOT_SQUARE,
                                     ZC_ERR_ED25519_NOT_IN_SUBGROUP, ZC_ERR_AES_MAC_MISMATCH};
#else
constexpr std::size_t P = 64;
constexpr const char *kModel = "HYBRID511187";
constexpr std::int32_t kTooShort = ZC_ERR_ECIES511187_CIPHER_LENGTH;
constexpr std::int32_t kNull = ZC_ERR_ECIES511187_NULL;
constexpr std::int32_t kNoMemory = ZC_ERR_ECIES511187_NO_MEMORY;
// The decoding refuses y = 0 (the points of order 4) itself; the subgroup
// check refuses the rest.
std::int32_t refusal_code(const Bytes &point_le) {
  std::uint8_t y_bits = 0;
  for (std::size_t i = 0; i < P; ++i) y_bits |= i + 1 < P ? point_le[i] : point_le[i] & 0x7F;
  return y_bits == 0 ? ZC_ERR_ED511187_DECREMENT_ZERO : ZC_ERR_ED511187_NOT_ON_CURVE;
}
const std::int32_t kKeyRefusals[] = {ZC_ERR_ED511187_NOT_REDUCED, ZC_ERR_ED511187_NOT_SQUARE,
                                     ZC_ERR_ED511187_NOT_ON_CURVE, ZC_ERR_ED511187_DECREMENT_ZERO,
                                     ZC_ERR_AES_MAC_MISMATCH};
#endif

// Key and tag around the AES part; the length of an n-byte message's cipher
// text: (n & ~15) + 64 or + 96.
constexpr std::size_t kOverhead = P + 16;
constexpr std::size_t cipher_len(std::size_t n) { return (n & ~std::size_t{15}) + 16 + kOverhead; }

// The pair-swapped bytes of a little-endian string and back.
Bytes pairswap(Bytes b) {
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
  return b;
}

struct KeyPair {
  Bytes pub = Bytes(P), priv = Bytes(P);
  KeyPair() { EXPECT_EQ(ZC_UNIT(GenerateKeys)(pub.data(), priv.data()), 0); }
};

Bytes encrypt(const Bytes &message, const Bytes &pub, std::int32_t expect = 0) {
  static const std::uint8_t none = 0;
  Bytes out(cipher_len(message.size()) + 16, 0xEE);
  std::uint32_t len = 0;
  EXPECT_EQ(ZC_UNIT(EncryptionBinaryBuffer)(message.empty() ? &none : message.data(),
                                            static_cast<std::uint32_t>(message.size()), pub.data(), out.data(), &len),
            expect);
  if (expect != 0) return {};
  EXPECT_EQ(len, cipher_len(message.size()));
  out.resize(len);
  return out;
}

// Decrypts with the buffer form; on failure checks that the output buffer
// and the length were left as they were.
std::int32_t decrypt(const Bytes &cipher, const Bytes &priv, Bytes *plain) {
  static const std::uint8_t none = 0;
  Bytes out(cipher.size() + 1, 0xEE);
  std::uint32_t len = 777;
  const std::int32_t rc = ZC_UNIT(DecryptionBinaryBuffer)(
      cipher.empty() ? &none : cipher.data(), static_cast<std::uint32_t>(cipher.size()), priv.data(), out.data(), &len);
  if (rc != 0) {
    EXPECT_EQ(out, Bytes(cipher.size() + 1, 0xEE));
    EXPECT_EQ(len, 777u);
    return rc;
  }
  out.resize(len);
  *plain = out;
  return 0;
}

Bytes random_bytes(std::mt19937 &rng, std::size_t n) {
  Bytes b(n);
  for (auto &x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// Our cipher texts decrypt in the model and the model's decrypt with ours,
// for the lengths around a block and 1 MiB; the model derives the same
// public key from the private key. The file forms and the string forms
// take part on some of the messages.
TEST(Ecies, RoundTripsWithTheModel) {
  std::mt19937 rng(ZC_ECIES_CURVE);
  const std::vector<std::size_t> lengths = {0, 1, 15, 16, 17, std::size_t{1} << 20};
  zt::TempDir dir;
  KeyPair recipient;
  dir.write("priv", recipient.priv);
  dir.write("pub", recipient.pub);
  std::vector<Bytes> messages;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    messages.push_back(random_bytes(rng, lengths[i]));
    const std::string msg = dir.write("msg" + std::to_string(i), messages.back());
    dir.write("ours" + std::to_string(i), encrypt(messages.back(), recipient.pub));
    ASSERT_EQ(ZC_UNIT(EncryptionFile)(msg.c_str(), recipient.pub.data(), dir.file("file" + std::to_string(i)).c_str()),
              0);
  }
  const auto lines =
      zt::ecies_model(std::string("import os\nU = ") + kModel + "\nd = os.fsdecode(" +
                      zt::py_bytes(zt::bytes_of(dir.path())) + ")\n"
                      "rd = lambda n: open(d + '/' + n, 'rb').read()\n"
                      "priv, pub = rd('priv'), rd('pub')\n"
                      "print(U.public_key(priv) == pub)\n"
                      "for i in range(" +
                      std::to_string(lengths.size()) +
                      "):\n"
                      "  m = rd('msg%d' % i)\n"
                      "  print(U.decrypt(priv, rd('ours%d' % i)) == m, U.decrypt(priv, rd('file%d' % i)) == m)\n"
                      "  open(d + '/model%d' % i, 'wb').write(U.encrypt(pub, m, os.urandom(U.P)))\n");
  ASSERT_EQ(lines.size(), lengths.size() + 1);
  EXPECT_EQ(lines[0], "True") << "public key";
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    SCOPED_TRACE("length " + std::to_string(lengths[i]));
    EXPECT_EQ(lines[i + 1], "True True");
    const Bytes model = zt::read_file(dir.file("model" + std::to_string(i)));
    ASSERT_EQ(model.size(), cipher_len(lengths[i]));
    Bytes plain;
    ASSERT_EQ(decrypt(model, recipient.priv, &plain), 0);
    EXPECT_EQ(plain, messages[i]);
    const std::string out = dir.file("plain" + std::to_string(i));
    ASSERT_EQ(
        ZC_UNIT(DecryptionFile)(dir.file("model" + std::to_string(i)).c_str(), recipient.priv.data(), out.c_str()), 0);
    EXPECT_EQ(zt::read_file(out), messages[i]);
  }
}

// The string forms: strlen bytes in, the text and a NUL out.
TEST(Ecies, StringForms) {
  KeyPair recipient;
  const char *text = "attack at dawn, seventeen+";
  Bytes cipher(std::strlen(text) + kOverhead + 16);
  std::uint32_t len = 0;
  ASSERT_EQ(ZC_UNIT(EncryptionString)(text, recipient.pub.data(), cipher.data(), &len), 0);
  ASSERT_EQ(len, cipher_len(std::strlen(text)));
  std::vector<char> out(len, 'x');
  ASSERT_EQ(ZC_UNIT(DecryptionString)(cipher.data(), len, recipient.priv.data(), out.data()), 0);
  EXPECT_STREQ(out.data(), text);

  // An empty string is a 64/96-byte cipher text and decrypts to "".
  ASSERT_EQ(ZC_UNIT(EncryptionString)("", recipient.pub.data(), cipher.data(), &len), 0);
  EXPECT_EQ(len, kOverhead + 16);
  ASSERT_EQ(ZC_UNIT(DecryptionString)(cipher.data(), len, recipient.priv.data(), out.data()), 0);
  EXPECT_STREQ(out.data(), "");
}

// Every message gets a fresh ephemeral key: two cipher texts of one message
// differ and both decrypt. Encryption and decryption in place work too.
TEST(Ecies, FreshKeysAndInPlace) {
  KeyPair recipient;
  const Bytes message = zt::bytes_of("the same message, twice over");
  const Bytes a = encrypt(message, recipient.pub), b = encrypt(message, recipient.pub);
  EXPECT_NE(Bytes(a.begin(), a.begin() + P), Bytes(b.begin(), b.begin() + P));
  EXPECT_NE(a, b);
  Bytes plain;
  ASSERT_EQ(decrypt(b, recipient.priv, &plain), 0);
  EXPECT_EQ(plain, message);

  Bytes buf(message.size() + kOverhead + 16);
  std::memcpy(buf.data(), message.data(), message.size());
  std::uint32_t len = 0;
  ASSERT_EQ(ZC_UNIT(EncryptionBinaryBuffer)(buf.data(), static_cast<std::uint32_t>(message.size()),
                                            recipient.pub.data(), buf.data(), &len),
            0);
  ASSERT_EQ(ZC_UNIT(DecryptionBinaryBuffer)(buf.data(), len, recipient.priv.data(), buf.data(), &len), 0);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + len), message);
}

// A one-bit change anywhere in a cipher text, or the wrong private key, is
// refused and nothing is written: in the cipher text or the tag at the MAC
// check (-205); in the ephemeral key at its decoding or at the MAC check.
TEST(Ecies, RefusesChangedCipherTextsAndWrongKeys) {
  KeyPair recipient, other;
  std::mt19937 rng(5);
  const Bytes cipher = encrypt(random_bytes(rng, 40), recipient.pub);
  Bytes plain;
  EXPECT_EQ(decrypt(cipher, other.priv, &plain), ZC_ERR_AES_MAC_MISMATCH);
  for (std::size_t bit = 0; bit < 8 * cipher.size(); bit += 3) {
    Bytes changed = cipher;
    changed[bit / 8] ^= static_cast<std::uint8_t>(1 << (bit % 8));
    const std::int32_t rc = decrypt(changed, recipient.priv, &plain);
    if (bit / 8 >= P) {
      EXPECT_EQ(rc, ZC_ERR_AES_MAC_MISMATCH) << bit;
    } else {
      EXPECT_NE(std::find(std::begin(kKeyRefusals), std::end(kKeyRefusals), rc), std::end(kKeyRefusals))
          << bit << ": " << rc;
    }
  }
}

// A cipher text with a right tag around a last block whose padding is bad
// (only the sender, who holds the ephemeral secret, can make one) is refused
// with -208 after the tag check, and writes nothing: not the blocks before
// the last, not the length, not the string's NUL, not the output file. The
// model seals the blocks unpadded with the keys of a fixed ephemeral secret;
// a last block with a good padding (the control) decrypts.
TEST(Ecies, BadPaddingUnderARightTagWritesNothing) {
  KeyPair recipient;
  const auto lines = zt::ecies_model(std::string("U = ") + kModel + "\nrecipient = " + zt::py_bytes(recipient.pub) +
                                     "\n"
                                     "eph = bytes(range(1, U.P + 1))\n"
                                     "kenc, kmac = U.keys(eph, recipient)\n"
                                     "def seal(blocks):\n"
                                     "  e = Cipher(algorithms.AES(kenc), modes.CBC(bytes(16))).encryptor()\n"
                                     "  body = e.update(blocks) + e.finalize()\n"
                                     "  t = cmac.CMAC(algorithms.AES(kmac))\n"
                                     "  t.update(body)\n"
                                     "  return U.public_key(eph) + body + t.finalize()\n"
                                     "two = bytes(range(100, 132))\n"
                                     "for last in (bytes(16), bytes([0x41] * 15 + [17]), bytes([0x41] * 13 + [3, 2, 3]),\n"
                                     "             bytes([0x42] * 15 + [1])):\n"
                                     "  print(seal(last).hex(), seal(two + last).hex())\n");
  ASSERT_EQ(lines.size(), 4u);
  zt::TempDir dir;
  const std::string out_file = dir.write("out", zt::bytes_of("precious"));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool control = i == 3;
    const std::size_t space = lines[i].find(' ');
    for (const std::string &hex : {lines[i].substr(0, space), lines[i].substr(space + 1)}) {
      const Bytes cipher = zt::unhex(hex);
      SCOPED_TRACE("case " + std::to_string(i) + ", " + std::to_string(cipher.size()) + " bytes");
      const std::int32_t want = control ? 0 : ZC_ERR_AES_BAD_PADDING;
      // The buffer form (decrypt() checks that a failure wrote nothing).
      Bytes plain;
      ASSERT_EQ(decrypt(cipher, recipient.priv, &plain), want);
      const std::size_t body = cipher.size() - kOverhead;
      if (control) {
        Bytes expected(body - 16, 0);
        for (std::size_t j = 0; j < expected.size(); ++j) expected[j] = static_cast<std::uint8_t>(100 + j);
        expected.insert(expected.end(), 15, 0x42);
        EXPECT_EQ(plain, expected);
      }
      // The string form.
      std::vector<char> text(body + 1, 'x');
      EXPECT_EQ(ZC_UNIT(DecryptionString)(cipher.data(), static_cast<std::uint32_t>(cipher.size()),
                                          recipient.priv.data(), text.data()),
                want);
      if (!control) {
        EXPECT_EQ(std::string(text.begin(), text.end()), std::string(body + 1, 'x'));
      }
      // The file form.
      const std::string in_file = dir.write("in", cipher);
      EXPECT_EQ(ZC_UNIT(DecryptionFile)(in_file.c_str(), recipient.priv.data(), out_file.c_str()), want);
      if (!control) {
        EXPECT_EQ(zt::read_file(out_file), zt::bytes_of("precious"));
      }
    }
  }
}

// Lengths: shorter than the minimum (-700/-800, before anything else), an
// AES part that is not whole blocks (-207), and a message whose cipher text
// length does not fit in 32 bits (-702/-802, without reading the input).
TEST(Ecies, RefusesBadLengths) {
  KeyPair recipient;
  const Bytes cipher = encrypt(Bytes(40, 1), recipient.pub);
  Bytes plain;
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, P, kOverhead, kOverhead + 15}) {
    EXPECT_EQ(decrypt(Bytes(cipher.begin(), cipher.begin() + n), recipient.priv, &plain), kTooShort) << n;
  }
  for (std::size_t n : {kOverhead + 17, kOverhead + 31, kOverhead + 33}) {
    EXPECT_EQ(decrypt(Bytes(cipher.begin(), cipher.begin() + n), recipient.priv, &plain), ZC_ERR_AES_CIPHER_LENGTH)
        << n;
  }
  std::uint8_t small[16] = {};
  std::uint8_t out[16];
  std::uint32_t len = 0;
  const std::uint32_t too_long = static_cast<std::uint32_t>(0x100000000 - kOverhead);
  EXPECT_EQ(ZC_UNIT(EncryptionBinaryBuffer)(small, too_long, recipient.pub.data(), out, &len), kNoMemory);
  EXPECT_EQ(ZC_UNIT(EncryptionBinaryBuffer)(small, UINT32_MAX, recipient.pub.data(), out, &len), kNoMemory);
}

// Public keys that are no point of the prime-order subgroup, as the
// recipient's key and as the ephemeral key of a cipher text: the points of
// order 1, 2, 4 and 8, and points with such a component, are refused with
// the unit's code and nothing is written.
TEST(Ecies, RefusesSmallOrderAndMixedOrderPoints) {
  const auto lines = zt::ecies_model(std::string("U = ") + kModel +
                                     "\n"
                                     "c = U.curve\n"
                                     "G = c.mul(987654321, c.B)\n"
                                     "for o in (1, 2, 4, 8):\n"
                                     "  T = c.torsion_point(o)\n"
                                     "  for Q in (T, c.mul(3, T), c.add(G, T)):\n"
                                     "    if Q != G: print(c.encode(Q).hex())\n");
  ASSERT_EQ(lines.size(), 11u);
  KeyPair recipient;
  const Bytes good = encrypt(Bytes(5, 7), recipient.pub);
  for (const std::string &line : lines) {
    SCOPED_TRACE(line);
    const Bytes point = zt::unhex(line);
    const Bytes key = pairswap(point);
    // As the recipient's key.
    Bytes out(P + 32, 0xEE);
    std::uint32_t len = 99;
    EXPECT_EQ(ZC_UNIT(EncryptionBinaryBuffer)(out.data() + P, 5, key.data(), out.data(), &len), refusal_code(point));
    EXPECT_EQ(len, 99u);
    EXPECT_EQ(out, Bytes(P + 32, 0xEE));
    // As the ephemeral key.
    Bytes forged = good;
    std::memcpy(forged.data(), key.data(), P);
    Bytes plain;
    EXPECT_EQ(decrypt(forged, recipient.priv, &plain), refusal_code(point));
  }
}

TEST(Ecies, NullPointers) {
  KeyPair k;
  std::uint8_t buf[256] = {};
  std::uint32_t len = 0;
  const std::uint8_t *pub = k.pub.data(), *priv = k.priv.data();
  EXPECT_EQ(ZC_UNIT(EncryptionBinaryBuffer)(nullptr, 1, pub, buf, &len), kNull);
  EXPECT_EQ(ZC_UNIT(EncryptionBinaryBuffer)(buf, 1, nullptr, buf, &len), kNull);
  EXPECT_EQ(ZC_UNIT(EncryptionBinaryBuffer)(buf, 1, pub, nullptr, &len), kNull);
  EXPECT_EQ(ZC_UNIT(EncryptionBinaryBuffer)(buf, 1, pub, buf, nullptr), kNull);
  EXPECT_EQ(ZC_UNIT(EncryptionString)(nullptr, pub, buf, &len), kNull);
  EXPECT_EQ(ZC_UNIT(EncryptionString)("x", pub, nullptr, &len), kNull);
  EXPECT_EQ(ZC_UNIT(EncryptionFile)(nullptr, pub, "x"), kNull);
  EXPECT_EQ(ZC_UNIT(EncryptionFile)("x", pub, nullptr), kNull);
  EXPECT_EQ(ZC_UNIT(DecryptionBinaryBuffer)(nullptr, 128, priv, buf, &len), kNull);
  EXPECT_EQ(ZC_UNIT(DecryptionBinaryBuffer)(buf, 128, nullptr, buf, &len), kNull);
  EXPECT_EQ(ZC_UNIT(DecryptionBinaryBuffer)(buf, 128, priv, nullptr, &len), kNull);
  EXPECT_EQ(ZC_UNIT(DecryptionString)(buf, 128, priv, nullptr), kNull);
  EXPECT_EQ(ZC_UNIT(DecryptionString)(nullptr, 128, priv, reinterpret_cast<char *>(buf)), kNull);
  EXPECT_EQ(ZC_UNIT(DecryptionFile)("x", nullptr, "y"), kNull);
}

// The file forms: a failed decryption (a changed tag, a 50-byte file, a
// missing input) leaves an existing output file as it was and no temporary
// file behind; a file encrypted onto itself decrypts back.
TEST(Ecies, FilesAreWrittenWholeOrNotAtAll) {
  KeyPair recipient;
  zt::TempDir dir;
  const Bytes message = zt::bytes_of("file contents, a little over two blocks");
  const std::string msg = dir.write("msg", message);
  const std::string enc = dir.file("enc");
  ASSERT_EQ(ZC_UNIT(EncryptionFile)(msg.c_str(), recipient.pub.data(), enc.c_str()), 0);
  Bytes cipher = zt::read_file(enc);
  cipher.back() ^= 1;
  const std::string bad = dir.write("bad", cipher);
  const std::string fifty = dir.write("fifty", Bytes(50, 3));
  const std::string out = dir.write("out", zt::bytes_of("precious"));

  EXPECT_EQ(ZC_UNIT(DecryptionFile)(bad.c_str(), recipient.priv.data(), out.c_str()), ZC_ERR_AES_MAC_MISMATCH);
  EXPECT_EQ(ZC_UNIT(DecryptionFile)(fifty.c_str(), recipient.priv.data(), out.c_str()), ZC_ERR_AES_CIPHER_LENGTH);
  EXPECT_EQ(ZC_UNIT(DecryptionFile)(dir.file("missing").c_str(), recipient.priv.data(), out.c_str()), ZC_ERR_AES_FILE);
  EXPECT_EQ(ZC_UNIT(DecryptionFile)(dir.path().c_str(), recipient.priv.data(), out.c_str()), ZC_ERR_AES_FILE);
  EXPECT_EQ(ZC_UNIT(EncryptionFile)(dir.file("missing").c_str(), recipient.pub.data(), out.c_str()), ZC_ERR_AES_FILE);
  EXPECT_EQ(zt::read_file(out), zt::bytes_of("precious"));
  // An output that cannot be created.
  EXPECT_EQ(ZC_UNIT(EncryptionFile)(msg.c_str(), recipient.pub.data(), dir.file("no/such/dir").c_str()),
            ZC_ERR_AES_FILE);
  EXPECT_EQ(ZC_UNIT(DecryptionFile)(enc.c_str(), recipient.priv.data(), dir.path().c_str()), ZC_ERR_AES_FILE);

  // In place: encrypt the file onto itself, then decrypt it onto itself.
  const std::string same = dir.write("same", message);
  ASSERT_EQ(ZC_UNIT(EncryptionFile)(same.c_str(), recipient.pub.data(), same.c_str()), 0);
  EXPECT_EQ(zt::read_file(same).size(), cipher_len(message.size()));
  ASSERT_EQ(ZC_UNIT(DecryptionFile)(same.c_str(), recipient.priv.data(), same.c_str()), 0);
  EXPECT_EQ(zt::read_file(same), message);

  std::size_t files = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 6u);  // msg enc bad fifty out same, and no temporary file
}

}  // namespace
