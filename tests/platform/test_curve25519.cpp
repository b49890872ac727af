#include "platform/curve25519/curve25519.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error_codes.h"
#include "edwards/test_ecies_support.h"
#include "support/seed.h"
#include "support/testutil.h"

namespace {

using zt::Bytes;

struct Words8 {
  std::uint32_t w[8];
};

// The 8 words of a little-endian (RFC 8032) encoding, and back.
Words8 words_of(const Bytes &le) {
  Words8 r{};
  for (int i = 0; i < 8; ++i) r.w[i] = zc::load_le32(le.data() + 4 * i);
  return r;
}
Bytes le_of(const std::uint32_t *w, int n = 8) {
  Bytes b(4 * n);
  for (int i = 0; i < n; ++i) zc::store_le32(b.data() + 4 * i, w[i]);
  return b;
}

// The pair-swapped bytes of a little-endian string: every two bytes swapped.
Bytes pairswap(Bytes b) {
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
  return b;
}

ECpoint25519 preset() {
  ECpoint25519 p{};
  p.Y[0] = 1;
  p.Z[0] = 1;
  return p;
}

// decode, multiply, encode: the product's encoding as little-endian bytes,
// or the first error.
std::int32_t multiply(const std::uint32_t a[16], const Bytes &point_le, Bytes *product) {
  const Words8 enc = words_of(point_le);
  ECpoint25519 p = preset(), r = preset();
  std::int32_t rc = UnderlinedToECpoint25519_ed25519(enc.w, &p);
  if (rc != 0) return rc;
  rc = ScalarMultiplicationPoint_ed25519(a, &p, &r);
  if (rc != 0) return rc;
  std::uint32_t out[8];
  rc = ECpoint25519ToUnderlined_ed25519(&r, out);
  if (rc == 0) *product = le_of(out);
  return rc;
}

// Key pairs: the public key is python3-cryptography's Ed25519 public key of
// the private key, pair-swapped; the secret scalar is the model's clamped
// SHA-512 half; and the scalar times the base point is the public key.
TEST(Curve25519, KeyPairsMatchEd25519) {
  constexpr int kPairs = 4;
  Bytes pub[kPairs], priv[kPairs];
  std::string driver =
      "from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey\n"
      "from cryptography.hazmat.primitives import serialization as s\n"
      "for k in [";
  for (int i = 0; i < kPairs; ++i) {
    pub[i].resize(32);
    priv[i].resize(32);
    ASSERT_EQ(EdDSA_Curve25519_GenerateKeys(pub[i].data(), priv[i].data()), 0);
    driver.append("'").append(zt::hex(priv[i])).append("',");
  }
  driver +=
      "]:\n"
      "  k = bytes.fromhex(k)\n"
      "  pk = Ed25519PrivateKey.from_private_bytes(k).public_key().public_bytes(s.Encoding.Raw, s.PublicFormat.Raw)\n"
      "  print(pk.hex(), scalar_25519(k).to_bytes(32, 'little').hex(), ED25519.encode(ED25519.B).hex())\n";
  const auto lines = zt::ecies_model(driver);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kPairs));
  EXPECT_NE(priv[0], priv[1]);
  for (int i = 0; i < kPairs; ++i) {
    const Bytes rfc_pub = zt::unhex(lines[i].substr(0, 64));
    const Bytes scalar = zt::unhex(lines[i].substr(65, 64));
    const Bytes base = zt::unhex(lines[i].substr(130, 64));
    EXPECT_EQ(pub[i], pairswap(rfc_pub));

    std::uint32_t a[16];
    std::memset(a, 0xAB, sizeof a);
    ASSERT_EQ(GenerateaFromk_ed25519(priv[i].data(), a), 0);
    EXPECT_EQ(le_of(a, 8), scalar);
    for (int w = 8; w < 16; ++w) EXPECT_EQ(a[w], 0u);

    Bytes product;
    ASSERT_EQ(multiply(a, base, &product), 0);
    EXPECT_EQ(product, rfc_pub);
  }
}

// Products of any 16-word scalar (acting modulo the group order) and
// points of the prime-order subgroup, against the integer model; scalars 1
// and l + 1 give the point back.
TEST(Curve25519, MultiplicationMatchesModel) {
  std::mt19937 rng(25519);
  // The points are k·B for private keys k drawn here (not by key generation)
  // so that a failing run can be repeated with its seed.
  zt::SeededRng keys("points");
  const Bytes base = zt::unhex("5866666666666666666666666666666666666666666666666666666666666666");  // RFC 8032's B
  struct Row {
    std::uint32_t a[16];
    Bytes point;
  };
  std::vector<Row> rows(6);
  std::string driver = "rows = [\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::uint32_t k[16] = {};
    ASSERT_EQ(GenerateaFromk_ed25519(keys.bytes(32).data(), k), 0);
    ASSERT_EQ(multiply(k, base, &rows[i].point), 0);
    for (auto &w : rows[i].a) w = static_cast<std::uint32_t>(rng());
    if (i == 1) std::fill(std::begin(rows[i].a) + 8, std::end(rows[i].a), 0u);
    driver += "  ('" + zt::hex(le_of(rows[i].a, 16)) + "', '" + zt::hex(rows[i].point) + "'),\n";
  }
  driver +=
      "]\n"
      "for a, P in rows:\n"
      "  a = int.from_bytes(bytes.fromhex(a), 'little')\n"
      "  print(ED25519.encode(ED25519.mul(a, ED25519.decode(bytes.fromhex(P)))).hex())\n";
  const auto lines = zt::ecies_model(driver);
  ASSERT_EQ(lines.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Bytes product;
    ASSERT_EQ(multiply(rows[i].a, rows[i].point, &product), 0) << i;
    EXPECT_EQ(zt::hex(product), lines[i]) << i;
  }

  // 1 and l + 1 (l = 2^252 + 27742317777372353535851937790883648493).
  const Bytes l_le = zt::unhex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
  std::uint32_t one[16] = {1};
  std::uint32_t l_plus_1[16] = {};
  std::memcpy(l_plus_1, words_of(l_le).w, 32);
  l_plus_1[0] += 1;
  for (const std::uint32_t *a :
       {static_cast<const std::uint32_t *>(one), static_cast<const std::uint32_t *>(l_plus_1)}) {
    Bytes product;
    ASSERT_EQ(multiply(a, rows[0].point, &product), 0);
    EXPECT_EQ(product, rows[0].point);
  }
  // A multiple of l would give the neutral point: refused.
  std::uint32_t l_words[16] = {};
  std::memcpy(l_words, words_of(l_le).w, 32);
  Bytes product;
  EXPECT_EQ(multiply(l_words, rows[0].point, &product), ZC_ERR_ED25519_NOT_IN_SUBGROUP);
}

// Points the layer refuses: y not below p at decoding (-404); y with no x
// (-407), points of small order, the neutral point and points with a
// small-order component (-410) at the multiplication, which never writes
// its result then.
TEST(Curve25519, RefusesPointsOutsideThePrimeOrderSubgroup) {
  const auto lines = zt::ecies_model(
      "c = ED25519\n"
      "G = c.mul(12345, c.B)\n"
      "for o in (1, 2, 4, 8):\n"
      "  T = c.torsion_point(o)\n"
      "  print('small', o, c.encode(T).hex())\n"
      "  print('small', o, c.encode(c.mul(3, T)).hex())\n"
      "  if o > 1: print('mixed', o, c.encode(c.add(G, T)).hex())\n"
      "y = 2\n"
      "while c.decode(y.to_bytes(32, 'little')) is not None: y += 1\n"
      "print('offcurve', 0, y.to_bytes(32, 'little').hex())\n"
      "print('sign', 0, ((1 << 255) | 1).to_bytes(32, 'little').hex())\n");
  ASSERT_EQ(lines.size(), 13u);
  struct Case {
    std::string what;
    Bytes point;
    std::int32_t rc;
  };
  std::vector<Case> cases;
  for (const std::string &line : lines) {
    const std::string kind = line.substr(0, line.find(' '));
    const Bytes point = zt::unhex(line.substr(line.rfind(' ') + 1));
    cases.push_back({line, point, kind == "offcurve" ? ZC_ERR_ED25519_NOT_SQUARE : ZC_ERR_ED25519_NOT_IN_SUBGROUP});
  }
  // y = p, p + 1 and 2^255 - 1, with either sign bit.
  for (std::uint32_t low : {0xFFFFFFEDu, 0xFFFFFFEEu, 0xFFFFFFFFu}) {
    for (std::uint32_t sign : {0u, 0x80000000u}) {
      std::uint32_t w[8] = {low, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, 0x7FFFFFFFu | sign};
      cases.push_back({"y >= p", le_of(w), ZC_ERR_ED25519_NOT_REDUCED});
    }
  }
  std::uint32_t a[16] = {9, 8, 7};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Words8 enc = words_of(c.point);
    ECpoint25519 p = preset(), r = preset();
    std::int32_t rc = UnderlinedToECpoint25519_ed25519(enc.w, &p);
    if (rc == 0) {
      ECpoint25519 untouched = r;
      rc = ScalarMultiplicationPoint_ed25519(a, &p, &r);
      EXPECT_EQ(0, std::memcmp(&r, &untouched, sizeof r));
    }
    EXPECT_EQ(rc, c.rc);
  }
}

TEST(Curve25519, EncodingRoundTripAndArgumentErrors) {
  Bytes pub(32), priv(32);
  ASSERT_EQ(EdDSA_Curve25519_GenerateKeys(pub.data(), priv.data()), 0);
  const Words8 enc = words_of(pairswap(pub));
  ECpoint25519 p = preset();
  ASSERT_EQ(UnderlinedToECpoint25519_ed25519(enc.w, &p), 0);
  std::uint32_t back[8];
  ASSERT_EQ(ECpoint25519ToUnderlined_ed25519(&p, back), 0);
  EXPECT_EQ(0, std::memcmp(back, enc.w, sizeof back));

  std::uint32_t a[16] = {};
  EXPECT_EQ(EdDSA_Curve25519_GenerateKeys(nullptr, priv.data()), ZC_ERR_ED25519_NULL);
  EXPECT_EQ(EdDSA_Curve25519_GenerateKeys(pub.data(), nullptr), ZC_ERR_ED25519_NULL);
  EXPECT_EQ(GenerateaFromk_ed25519(nullptr, a), ZC_ERR_ED25519_NULL);
  EXPECT_EQ(GenerateaFromk_ed25519(priv.data(), nullptr), ZC_ERR_ED25519_NULL);
  EXPECT_EQ(UnderlinedToECpoint25519_ed25519(nullptr, &p), ZC_ERR_ED25519_NULL);
  EXPECT_EQ(UnderlinedToECpoint25519_ed25519(enc.w, nullptr), ZC_ERR_ED25519_NULL);
  EXPECT_EQ(ScalarMultiplicationPoint_ed25519(nullptr, &p, &p), ZC_ERR_ED25519_NULL);
  EXPECT_EQ(ScalarMultiplicationPoint_ed25519(a, nullptr, &p), ZC_ERR_ED25519_NULL);
  EXPECT_EQ(ScalarMultiplicationPoint_ed25519(a, &p, nullptr), ZC_ERR_ED25519_NULL);
  EXPECT_EQ(ECpoint25519ToUnderlined_ed25519(nullptr, back), ZC_ERR_ED25519_NULL);
  EXPECT_EQ(ECpoint25519ToUnderlined_ed25519(&p, nullptr), ZC_ERR_ED25519_NULL);
  // A point with bits above its 256 set is not one of the layer's.
  p.Y[8] = 1;
  a[0] = 5;
  EXPECT_EQ(ScalarMultiplicationPoint_ed25519(a, &p, &p), ZC_ERR_ED25519_FIELD_TOO_LONG);
  EXPECT_EQ(ECpoint25519ToUnderlined_ed25519(&p, back), ZC_ERR_ED25519_FIELD_TOO_LONG);
}

}  // namespace
