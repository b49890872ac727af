// cSHAKE, KMAC and TupleHash: the NIST sample values, OpenSSL's KMAC, and
// the length encodings they are built from.
#include "hash/sha3.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <string>
#include <vector>

#include "support/testutil.h"

namespace {

using zt::Bytes;
using zt::bytes_of;
using zt::hex;
using zt::unhex;

// Returns n bytes counting up from first and wrapping modulo 256, so counting(4) is 00 01 02 03
// and counting(32, 0x40) is 40 through 5f.
Bytes counting(std::size_t n, std::uint8_t first = 0) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
  return b;
}

// Sizes the output as bits / 8 whole bytes and checks the return code with a non-fatal EXPECT, so
// a failed call still hands back the buffer for comparison.
Bytes kmac(int version, const Bytes &key, const Bytes &msg, const Bytes &custom,
           std::uint64_t bits) {
  Bytes out(bits / 8);
  EXPECT_EQ(SHA3_KMAC_BufferHash(key.data(), key.size(), msg.data(), msg.size(), bits,
                                 custom.data(), custom.size(), out.data(), version),
            0);
  return out;
}

// Flattens the strings into the parallel pointer and length arrays the C call takes; the lengths
// are in bytes, and the pointers stay valid only while strings lives.
Bytes tuple_hash(int version, const std::vector<Bytes> &strings, const Bytes &custom,
                 std::uint64_t bits) {
  std::vector<const std::uint8_t *> ptrs;
  std::vector<std::uint64_t> lens;
  for (const Bytes &s : strings) {
    ptrs.push_back(s.data());
    lens.push_back(s.size());
  }
  Bytes out(bits / 8);
  EXPECT_EQ(SHA3_TupleHASH_BufferHash(ptrs.data(), lens.data(), strings.size(), bits,
                                      custom.data(), custom.size(), out.data(), version),
            0);
  return out;
}

// ---- Encodings ---------------------------------------------------------------

TEST(Sp800185Encoding, LeftAndRightEncode) {
  // Each case holds x with its left_encode and right_encode forms: the byte count comes first on
  // the left and last on the right, and 0 still takes one zero byte.
  struct Case {
    std::uint64_t x;
    const char *left, *right;
  };
  const Case cases[] = {
      {0, "0100", "0001"},
      {168, "01a8", "a801"},
      {255, "01ff", "ff01"},
      {256, "020100", "010002"},
      {320, "020140", "014002"},
      {384, "020180", "018002"},
      {0xFFFFFFFFFFFFFFFFull, "08ffffffffffffffff", "ffffffffffffffff08"},
  };
  for (const Case &c : cases) {
    // Nine bytes fit the widest encoding: eight bytes for 2^64 - 1 plus the count byte.
    std::uint8_t buf[9];
    // left_encode and right_encode return the number of bytes they wrote, which limits the hex
    // comparison.
    const std::uint32_t n = left_encode(c.x, buf);
    EXPECT_EQ(hex(buf, n), c.left) << c.x;
    const std::uint32_t m = right_encode(c.x, buf);
    EXPECT_EQ(hex(buf, m), c.right) << c.x;
  }
}

TEST(Sp800185Encoding, EncodeStringTakesBits) {
  const Bytes abc = bytes_of("abc");
  std::uint8_t buf[16];
  // Twenty-four bits gives left_encode(24) = 01 18 and then "abc".
  EXPECT_EQ(hex(buf, encode_string(abc.data(), 24, buf)), "0118616263");
  // The length field carries the bits; only whole bytes follow.
  EXPECT_EQ(hex(buf, encode_string(abc.data(), 20, buf)), "01146162");
  // A NULL pointer with zero bits is accepted and encodes as left_encode(0) alone.
  EXPECT_EQ(hex(buf, encode_string(nullptr, 0, buf)), "0100");
  const Bytes forty = counting(40);
  std::uint8_t big[48];
  // 320 bits needs the two-byte length 02 01 40, so 3 + 40 = 43 bytes are written.
  ASSERT_EQ(encode_string(forty.data(), 320, big), 43u);
  EXPECT_EQ(hex(big, 3), "020140");
  EXPECT_EQ(Bytes(big + 3, big + 43), forty);
  // Only a lower bound is checked: length_encode_string(n) must leave room for n bytes plus
  // left_encode(8n), so it can size a buffer.
  for (std::uint64_t n : {0, 1, 31, 32, 255, 8191, 8192, 1 << 20}) {
    EXPECT_GE(length_encode_string(n), n + left_encode(8 * n, buf)) << n;
  }
}

// In place: the content moves right past left_encode(w) and zeros follow up
// to the next multiple of w (none when it is already one).
TEST(Sp800185Encoding, BytepadInPlace) {
  // 166 fills exactly one 168-byte block after the 2-byte prefix, so no zeros are added, while 167
  // spills into a second block.
  for (std::size_t len : {0, 1, 100, 166, 167, 300}) {
    const Bytes content = counting(len, 1);
    // 400 bytes holds the largest case, 300 bytes plus the prefix, padded to 336.
    Bytes x(400, 0);
    std::copy(content.begin(), content.end(), x.begin());
    const std::uint64_t padded = bytepad(x.data(), len, 168);
    // Rounds 2 + len up to a multiple of 168: len 0 gives 168, 166 gives 168 and 167 gives 336.
    const std::uint64_t expected_len = (2 + len + 167) / 168 * 168;
    ASSERT_EQ(padded, expected_len) << len;
    // 01 A8 is left_encode(168), the prefix bytepad writes ahead of the content.
    Bytes expected = {0x01, 0xA8};
    expected.insert(expected.end(), content.begin(), content.end());
    expected.resize(expected_len, 0);
    EXPECT_EQ(Bytes(x.begin(), x.begin() + padded), expected) << len;
  }
  // The cSHAKE prefix lengths, in bits: KMAC's name with a 40-byte
  // customization string under the 136-byte rate.
  const std::uint64_t strings = (2 + 4) + (3 + 40);
  // The prefix is 2 (left_encode(136)) + 6 + 43 = 51 bytes, one 136-byte block, so the 1000
  // message bytes make 1136 bytes, or 9088 bits.
  EXPECT_EQ(length_input(1000, 40, 4, 136), 8 * ((2 + strings + 135) / 136 * 136 + 1000));
  // Three empty fields still take 2 bytes each, and the result is padded to one full block: 168
  // bytes, 1344 bits.
  EXPECT_EQ(length_input(0, 0, 0, 168), 8u * 168);
}

// ---- NIST sample values --------------------------------------------------------

TEST(Sp800185Samples, CShake) {
  // SHA3_cSHAKE_BufferHash takes only the customization string; its name is empty in these cases.
  const Bytes custom = bytes_of("Email Signature");
  struct Case {
    int version;
    Bytes msg;
    std::uint64_t bits;
    const char *out;
  };
  // Version 256 selects the 168-byte rate and 512 the 136-byte rate, as the OpenSSL mapping and
  // the KMAC test below also use.
  const Case cases[] = {
      {256, counting(4), 256, "c1c36925b6409a04f1b504fcbca9d82b4017277cb5ed2b2065fc1d3814d5aaf5"},
      {256, counting(200), 256, "c5221d50e4f822d96a2e8881a961420f294b7b24fe3d2094baed2c6524cc166b"},
      {512, counting(4), 512,
       "d008828e2b80ac9d2218ffee1d070c48b8e4c87bff32c9699d5b6896eee0edd1"
       "64020e2be0560858d9c00c037e34a96937c561a74c412bb4c746469527281c8c"},
      {512, counting(200), 512,
       "07dc27b11e51fbac75bc7b3c1d983e8b4b85fb1defaf218912ac864302730917"
       "27f42b17ed1df63e8ec118f04b23633c1dfb1574c8fb55cb45da8e25afb092bb"},
  };
  for (const Case &c : cases) {
    Bytes out(c.bits / 8);
    ASSERT_EQ(SHA3_cSHAKE_BufferHash(c.msg.data(), c.msg.size(), c.bits, custom.data(),
                                     custom.size(), out.data(), c.version),
              0);
    EXPECT_EQ(hex(out), c.out) << c.version << " " << c.msg.size();
  }
}

TEST(Sp800185Samples, Kmac) {
  // The key is the 32 bytes 40 through 5f; the cases run with this tag or with an empty
  // customization.
  const Bytes key = counting(32, 0x40);
  const Bytes tag = bytes_of("My Tagged Application");
  struct Case {
    int version;
    Bytes msg, custom;
    std::uint64_t bits;
    const char *out;
  };
  const Case cases[] = {
      {256, counting(4), {}, 256, "e5780b0d3ea6f7d3a429c5706aa43a00fadbd7d49628839e3187243f456ee14e"},
      {256, counting(4), tag, 256, "3b1fba963cd8b0b59e8c1a6d71888b7143651af8ba0a7070c0979e2811324aa5"},
      {256, counting(200), tag, 256,
       "1f5b4e6cca02209e0dcb5ca635b89a15e271ecc760071dfd805faa38f9729230"},
      {512, counting(4), tag, 512,
       "20c570c31346f703c9ac36c61c03cb64c3970d0cfc787e9b79599d273a68d2f7"
       "f69d4cc3de9d104a351689f27cf6f5951f0103f33f4f24871024d9c27773a8dd"},
      {512, counting(200), {}, 512,
       "75358cf39e41494e949707927cee0af20a3ff553904c86b08f21cc414bcfd691"
       "589d27cf5e15369cbbff8b9a4c2eb17800855d0235ff635da82533ec6b759b69"},
      {512, counting(200), tag, 512,
       "b58618f71f92e1d56c1b8c55ddd7cd188b97b4ca4d99831eb2699a837da2e4d9"
       "70fbacfde50033aea585f1a2708510c32d07880801bd182898fe476876fc8965"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(hex(kmac(c.version, key, c.msg, c.custom, c.bits)), c.out)
        << c.version << " " << c.msg.size() << " " << c.custom.size();
  }
}

TEST(Sp800185Samples, TupleHash) {
  const Bytes app = bytes_of("My Tuple App");
  // The tuples are 000102 and 101112131415, and three adds 20 through 28.
  const std::vector<Bytes> two = {counting(3), counting(6, 0x10)};
  const std::vector<Bytes> three = {counting(3), counting(6, 0x10), counting(9, 0x20)};
  struct Case {
    int version;
    std::vector<Bytes> strings;
    Bytes custom;
    std::uint64_t bits;
    const char *out;
  };
  const Case cases[] = {
      {256, two, {}, 256, "c5d8786c1afb9b82111ab34b65b2c0048fa64e6d48e263264ce1707d3ffc8ed1"},
      {256, two, app, 256, "75cdb20ff4db1154e841d758e24160c54bae86eb8c13e7f5f40eb35588e96dfb"},
      {256, three, app, 256, "e60f202c89a2631eda8d4c588ca5fd07f39e5151998deccf973adb3804bb6e84"},
      {512, two, {}, 512,
       "cfb7058caca5e668f81a12a20a2195ce97a925f1dba3e7449a56f82201ec6073"
       "11ac2696b1ab5ea2352df1423bde7bd4bb78c9aed1a853c78672f9eb23bbe194"},
      {512, two, app, 512,
       "147c2191d5ed7efd98dbd96d7ab5a11692576f5fe2a5065f3e33de6bba9f3aa1"
       "c4e9a068a289c61c95aab30aee1e410b0b607de3620e24a4e3bf9852a1d4367e"},
      {512, three, app, 512,
       "45000be63f9b6bfd89f54717670f69a9bc763591a4f05c50d68891a744bcc6e7"
       "d6d5b5e82c018da999ed35b0bb49c9678e526abd8e85c13ed254021db9e790ce"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(hex(tuple_hash(c.version, c.strings, c.custom, c.bits)), c.out)
        << c.version << " " << c.strings.size() << " " << c.custom.size();
  }
}

// ---- KMAC against OpenSSL --------------------------------------------------------

Bytes openssl_kmac(int version, const Bytes &key, const Bytes &msg, const Bytes &custom,
                   std::size_t out_len) {
  // Version 256 maps to OpenSSL's KMAC128 and 512 to KMAC256, matching the 168- and 136-byte
  // rates.
  EVP_MAC *mac = EVP_MAC_fetch(nullptr, version == 256 ? "KMAC128" : "KMAC256", nullptr);
  EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
  // Keeps the parameter's data pointer non-NULL when custom is empty; the size passed stays 0.
  static std::uint8_t none = 0;
  // The requested output size, which KMAC also encodes as L, so it must equal out_len.
  std::size_t size = out_len;
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_octet_string(
          OSSL_MAC_PARAM_CUSTOM,
          custom.empty() ? &none : const_cast<std::uint8_t *>(custom.data()), custom.size()),
      OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size), OSSL_PARAM_construct_end()};
  Bytes out(out_len);
  std::size_t got = 0;
  // The && chain stops at the first failing step, and the context and MAC are freed either way.
  const bool ok = EVP_MAC_init(ctx, key.data(), key.size(), params) == 1 &&
                  EVP_MAC_update(ctx, msg.data(), msg.size()) == 1 &&
                  EVP_MAC_final(ctx, out.data(), &got, out.size()) == 1;
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
  EXPECT_TRUE(ok);
  // got is written by EVP_MAC_final and must equal the requested size.
  EXPECT_EQ(got, out_len);
  return out;
}

// Keys and customization strings across the length-field sizes (40 bytes is
// 02 01 40) and past one rate (a 200-byte key pads to two blocks); outputs
// across the squeeze boundary; L = 384 ends in right_encode 01 80 02.
TEST(Sp800185Kmac, MatchesOpenSsl) {
  for (int version : {256, 512}) {
    // A 168-byte key encodes to 3 + 168 bytes plus the 2-byte bytepad prefix, past one block at
    // either rate.
    for (std::size_t key_len : {4, 32, 40, 168, 200}) {
      for (std::size_t custom_len : {0, 1, 40, 300}) {
        // 200 output bytes exceed both rates, so the squeeze runs over more than one block.
        for (std::size_t out_len : {1, 32, 48, 64, 200}) {
          for (std::size_t msg_len : {0, 167, 400}) {
            SCOPED_TRACE(testing::Message() << "KMAC version " << version << " key " << key_len
                                            << " S " << custom_len << " out " << out_len
                                            << " msg " << msg_len);
            const Bytes key = counting(key_len, 7), custom = counting(custom_len, 99);
            const Bytes msg = counting(msg_len, 200);
            // The helper takes bits, so the byte count is multiplied by 8.
            EXPECT_EQ(kmac(version, key, msg, custom, 8 * out_len),
                      openssl_kmac(version, key, msg, custom, out_len));
          }
        }
      }
    }
  }
}

// ---- Behaviour -------------------------------------------------------------------

// With no name and no customization cSHAKE is SHAKE; a name alone is not.
TEST(Sp800185CShake, EmptyNameAndCustomizationIsShake) {
  const Bytes msg = counting(300);
  for (int version : {256, 512}) {
    // 1600 bits is 200 bytes, more than one squeeze block at either rate.
    Bytes ours(200), shake(200), named(200);
    ASSERT_EQ(SHA3_cSHAKE_BufferHash(msg.data(), msg.size(), 1600, nullptr, 0, ours.data(),
                                     version),
              0);
    // SHA3_XOF_BufferHash takes the bit count before the version, unlike the cSHAKE calls.
    ASSERT_EQ(SHA3_XOF_BufferHash(msg.data(), 300, 1600, version, shake.data()), 0);
    EXPECT_EQ(ours, shake) << version;
    const Bytes name = bytes_of("N");
    // The lower-level cSHAKE takes the customization S first and then the name N; here S is empty
    // and N is "N".
    ASSERT_EQ(cSHAKE(msg.data(), msg.size(), 1600, nullptr, 0, name.data(), 1, named.data(),
                     version),
              0);
    EXPECT_NE(named, shake) << version;
  }
}

// KMAC is cSHAKE over bytepad(encode_string(K), w) || X || right_encode(L)
// with the name "KMAC", built here from the encoders. With L = 260 the
// encoding carries 260 while 32 bytes are written.
TEST(Sp800185Kmac, BitLengthNotAWholeByte) {
  const Bytes key = counting(200, 3), msg = counting(50), custom = bytes_of("tag");
  for (int version : {256, 512}) {
    // The rate selected by the version: 168 bytes for 256 and 136 for 512.
    const std::uint64_t w = version == 256 ? 168 : 136;
    Bytes x(1024, 0);
    // The key is encoded at the start of x because bytepad then moves it right in place.
    const std::uint64_t key_enc = encode_string(key.data(), 8 * key.size(), x.data());
    std::uint64_t len = bytepad(x.data(), key_enc, w);
    // The 200-byte key encodes to 203 bytes and the prefix adds 2, so 205 bytes pad to 336 at rate
    // 168 and to 272 at rate 136: two blocks either way.
    EXPECT_EQ(len, 2 * w) << version;
    std::copy(msg.begin(), msg.end(), x.begin() + static_cast<std::ptrdiff_t>(len));
    len += msg.size();
    // right_encode(260) is 01 04 02, three bytes.
    len += right_encode(260, x.data() + len);
    const Bytes kmac_name = bytes_of("KMAC");
    // Both buffers hold one byte more than the 32 written, set to 0xCC so that a write past them
    // shows.
    Bytes expected(33, 0xCC), out(33, 0xCC);
    ASSERT_EQ(cSHAKE(x.data(), len, 260, custom.data(), custom.size(), kmac_name.data(), 4,
                     expected.data(), version),
              0);
    ASSERT_EQ(SHA3_KMAC_BufferHash(key.data(), key.size(), msg.data(), msg.size(), 260,
                                   custom.data(), custom.size(), out.data(), version),
              0);
    EXPECT_EQ(out, expected) << version;
    EXPECT_EQ(out[32], 0xCC);
    // L is part of the input, so 260 bits do not give the prefix of the 256-bit tag.
    EXPECT_NE(Bytes(out.begin(), out.begin() + 32), kmac(version, key, msg, custom, 256));
  }
}

TEST(Sp800185TupleHash, NoStringsAndStringBoundaries) {
  const Bytes custom = bytes_of("S");
  for (int version : {256, 512}) {
    // Zero strings: right_encode(L) alone under the name "TupleHash".
    std::uint8_t enc[9];
    // right_encode(256) is 01 00 02, three bytes.
    const std::uint32_t n = right_encode(256, enc);
    const Bytes name = bytes_of("TupleHash");
    Bytes expected(32);
    ASSERT_EQ(cSHAKE(enc, n, 256, custom.data(), custom.size(), name.data(), name.size(),
                     expected.data(), version),
              0);
    Bytes out(32);
    // NULL arrays are accepted when the count is zero, unlike the count-one case in Errors.
    ASSERT_EQ(SHA3_TupleHASH_BufferHash(nullptr, nullptr, 0, 256, custom.data(), custom.size(),
                                        out.data(), version),
              0);
    EXPECT_EQ(out, expected) << version;
    // Where one string ends and the next begins is part of the input.
    EXPECT_NE(tuple_hash(version, {bytes_of("ab"), bytes_of("c")}, custom, 256),
              tuple_hash(version, {bytes_of("a"), bytes_of("bc")}, custom, 256));
  }
}

TEST(Sp800185, Errors) {
  const Bytes msg = counting(10), key = counting(32), custom = bytes_of("S");
  // The second entry is NULL and is reached only when the count is 2; a count of 1 reads just msg.
  const std::uint8_t *strings[] = {msg.data(), nullptr};
  const std::uint64_t lens[] = {10, 5};
  // Every case should fail before writing, so the 0x99 fill must survive all of them.
  Bytes out(64, 0x99);
  struct Case {
    const char *what;
    std::int32_t got, want;
  };
  // A bad version is -1004 in this family, the empty N and S path included.
  const Case cases[] = {
      {"cSHAKE 384", SHA3_cSHAKE_BufferHash(msg.data(), 10, 256, custom.data(), 1, out.data(), 384),
       -1004},
      {"SHAKE path 384", SHA3_cSHAKE_BufferHash(msg.data(), 10, 256, nullptr, 0, out.data(), 384),
       -1004},
      {"KMAC 384", SHA3_KMAC_BufferHash(key.data(), 32, msg.data(), 10, 256, nullptr, 0,
                                        out.data(), 384),
       -1004},
      {"TupleHash 384", SHA3_TupleHASH_BufferHash(strings, lens, 1, 256, nullptr, 0, out.data(),
                                                  384),
       -1004},
      {"version before NULL", SHA3_KMAC_BufferHash(nullptr, 32, nullptr, 10, 256, nullptr, 0,
                                                   nullptr, 0),
       -1004},
      {"cSHAKE NULL input", cSHAKE(nullptr, 10, 256, nullptr, 0, nullptr, 0, out.data(), 256),
       -1001},
      {"cSHAKE NULL name", cSHAKE(msg.data(), 10, 256, nullptr, 0, nullptr, 3, out.data(), 256),
       -1001},
      {"cSHAKE NULL output", SHA3_cSHAKE_BufferHash(msg.data(), 10, 256, nullptr, 0, nullptr, 256),
       -1001},
      {"KMAC NULL key", SHA3_KMAC_BufferHash(nullptr, 32, msg.data(), 10, 256, nullptr, 0,
                                             out.data(), 256),
       -1001},
      {"KMAC NULL salt", SHA3_KMAC_BufferHash(key.data(), 32, msg.data(), 10, 256, nullptr, 4,
                                              out.data(), 512),
       -1001},
      {"TupleHash NULL arrays", SHA3_TupleHASH_BufferHash(nullptr, lens, 1, 256, nullptr, 0,
                                                          out.data(), 256),
       -1001},
      {"TupleHash NULL string", SHA3_TupleHASH_BufferHash(strings, lens, 2, 256, nullptr, 0,
                                                          out.data(), 256),
       -1001},
  };
  // Reports each mismatch under its label without stopping at the first.
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(out, Bytes(64, 0x99));
}

}  // namespace
