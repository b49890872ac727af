// EdDSA over 2^511 - 187 against the independent Python model: public keys,
// signatures (deterministic) and scalar products byte for byte, the
// functions the ECIES unit builds on, and the rejections of verification.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

#include "arith/limbmath.h"
#include "ed_model.h"
#include "edwards/edwards511187.h"
#include "support/testutil.h"

namespace {

using zt::Bytes;
using zt::hex;

constexpr int32_t kBad = -908;

// A message pointer that is never NULL, also for an empty message.
const uint8_t *ptr(const Bytes &b) {
  static const uint8_t empty = 0;
  return b.empty() ? &empty : b.data();
}

Bytes public_of(const Bytes &sk) {
  // The public key as key generation writes it: the encoded a*B.
  uint32_t a[EDWARDS511187_WORDS];
  EXPECT_EQ(GenerateaFromk_edwards511187(sk.data(), a), 0);
  ECpoint511187 A;
  EXPECT_EQ(ScalarMultiplicationBase_edwards511187(a, A), 0);
  uint32_t ua[EDWARDS511187_UNDERLINED_WORDS];
  EXPECT_EQ(ECpoint511187ToUnderlined_edwards511187(A, ua), 0);
  Bytes pk(64);
  UnsignedIntToChar(ua, 16, pk.data());
  return pk;
}

Bytes sign(const Bytes &msg, const Bytes &sk, const Bytes &pk) {
  Bytes sig(EDWARDS511187_SIGNATURE_BYTES);
  EXPECT_EQ(EdDSA_Curve511187_Signature(ptr(msg), static_cast<uint32_t>(msg.size()), sk.data(), pk.data(),
                                        sig.data()),
            0);
  return sig;
}

int32_t verify(const Bytes &msg, const Bytes &pk, const Bytes &sig) {
  return EdDSA_Curve511187_Verification(ptr(msg), static_cast<uint32_t>(msg.size()), pk.data(), sig.data());
}

TEST(Ed511187, KeysAndSignaturesMatchTheModel) {
  std::mt19937_64 rng(511187);
  const std::size_t sizes[] = {0, 1, 63, 64, 167, 168, 1000};
  std::ostringstream py;
  py << edt::kPyPattern;
  std::vector<std::string> ours;
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    const Bytes sk = edt::random_bytes(rng, 64);
    const Bytes msg = edt::pattern(sizes[i], static_cast<unsigned>(i));
    const Bytes pk = public_of(sk);
    const Bytes sig = sign(msg, sk, pk);
    EXPECT_EQ(verify(msg, pk, sig), 0) << sizes[i];
    ours.push_back(hex(pk) + " " + hex(sig));
    py << "k = bytes.fromhex('" << hex(sk) << "'); msg = pattern(" << sizes[i] << ", " << i << ")\n"
       << "print(m.e511_public(k).hex(), m.e511_sign(k, msg).hex())\n";
  }
  const auto theirs = edt::model(py.str());
  ASSERT_EQ(theirs.size(), ours.size());
  for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], theirs[i]) << "message of " << sizes[i] << " bytes";
}

TEST(Ed511187, OneMebibyteMessage) {
  const Bytes sk(64, 0x5A);
  const Bytes msg = edt::pattern(1 << 20, 9);
  const Bytes pk = public_of(sk);
  const Bytes sig = sign(msg, sk, pk);
  EXPECT_EQ(verify(msg, pk, sig), 0);
  const auto theirs = edt::model(std::string(edt::kPyPattern) +
                                 "print(m.e511_sign(bytes([0x5A]) * 64, pattern(1 << 20, 9)).hex())\n");
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_EQ(hex(sig), theirs[0]);
}

TEST(Ed511187, ModelSignaturesVerifyAndOnlyThem) {
  const auto lines = edt::model(
      "k = bytes(range(64)); pk = m.e511_public(k); msg = b'model message'\n"
      "print(pk.hex()); print(m.e511_sign(k, msg).hex())\n");
  ASSERT_EQ(lines.size(), 2u);
  const Bytes pk = zt::unhex(lines[0]);
  const Bytes sig = zt::unhex(lines[1]);
  const Bytes msg = zt::bytes_of("model message");
  EXPECT_EQ(verify(msg, pk, sig), 0);

  // Any one flipped bit of message, key or signature is refused (or, for a
  // key or R that no longer decodes, reported by the decoding).
  for (std::size_t bit = 0; bit < 8 * msg.size(); bit += 13) {
    Bytes m2 = msg;
    m2[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    EXPECT_EQ(verify(m2, pk, sig), kBad) << bit;
  }
  for (std::size_t bit = 0; bit < 8 * sig.size(); bit += 7) {
    Bytes s2 = sig;
    s2[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    const int32_t e = verify(msg, pk, s2);
    EXPECT_TRUE(e == kBad || e == -904 || e == -912) << bit << ": " << e;
  }
  for (std::size_t bit = 0; bit < 8 * pk.size(); bit += 5) {
    Bytes p2 = pk;
    p2[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    const int32_t e = verify(msg, p2, sig);
    EXPECT_TRUE(e == kBad || e == -904 || e == -912) << bit << ": " << e;
  }
}

// S >= l is refused even where S - l would verify: S + l and l itself.
TEST(Ed511187, ScalarAtOrAboveTheOrderIsRefused) {
  const Bytes sk(64, 7);
  const Bytes pk = public_of(sk);
  const Bytes msg = zt::bytes_of("order");
  const Bytes sig = sign(msg, sk, pk);
  uint32_t w[32];
  CharToUnsignedInt(sig.data(), 128, w);
  // S + l (fits: S < l < 2^509).
  uint64_t c = 0;
  uint32_t sum[16];
  for (int i = 0; i < 16; ++i) {
    c += uint64_t{w[i]} + l511187[i];
    sum[i] = static_cast<uint32_t>(c);
    c >>= 32;
  }
  Bytes s2 = sig;
  UnsignedIntToChar(sum, 16, s2.data());
  EXPECT_EQ(verify(msg, pk, s2), kBad);
  UnsignedIntToChar(l511187, 16, s2.data());
  EXPECT_EQ(verify(msg, pk, s2), kBad);
}

// Encodings that do not decode: a y without x gives -907 and an invalid
// verdict; y = 0 gives -912 and y above p gives -904, both passed on.
TEST(Ed511187, UndecodableKeysAndR) {
  const Bytes sk(64, 3);
  const Bytes pk = public_of(sk);
  const Bytes msg = zt::bytes_of("decode");
  const Bytes sig = sign(msg, sk, pk);

  uint32_t ua[16] = {};
  // Find a y with no x: y = 2, 3, ... (about half have none).
  int32_t e = 0;
  for (uint32_t y = 2; y < 64 && e != -907; ++y) {
    ua[0] = y;
    ECpoint511187 P;
    e = UnderlinedToECpoint511187_edwards511187(ua, P);
  }
  ASSERT_EQ(e, -907);
  Bytes bad(64);
  UnsignedIntToChar(ua, 16, bad.data());
  EXPECT_EQ(verify(msg, bad, sig), kBad);
  Bytes sig_bad_r = sig;
  std::memcpy(sig_bad_r.data() + 64, bad.data(), 64);
  EXPECT_EQ(verify(msg, pk, sig_bad_r), kBad);

  uint32_t zero[16] = {};
  UnsignedIntToChar(zero, 16, bad.data());
  EXPECT_EQ(verify(msg, bad, sig), -912);
  uint32_t above[16];
  std::memcpy(above, Modulo_Field511187, sizeof above);
  above[0] += 1;  // p + 1 < 2^511
  UnsignedIntToChar(above, 16, bad.data());
  EXPECT_EQ(verify(msg, bad, sig), -904);
  // The same y with bit 511 set: the sign bit is not part of y.
  above[15] |= 0x80000000u;
  UnsignedIntToChar(above, 16, bad.data());
  EXPECT_EQ(verify(msg, bad, sig), -904);
}

// Bit 511 of a public key selects -x: a valid point, but not the signer's.
TEST(Ed511187, FlippedSignOfXIsAnotherKey) {
  const Bytes sk(64, 11);
  const Bytes pk = public_of(sk);
  const Bytes msg = zt::bytes_of("sign of x");
  const Bytes sig = sign(msg, sk, pk);
  Bytes p2 = pk;
  p2[62] ^= 0x80;  // bit 31 of word 15 is the top bit of byte 62
  uint32_t ua[16];
  CharToUnsignedInt(p2.data(), 64, ua);
  ECpoint511187 P;
  EXPECT_EQ(UnderlinedToECpoint511187_edwards511187(ua, P), 0);
  EXPECT_EQ(verify(msg, p2, sig), kBad);
}

// Signing hashes the public key derived from the private key: a caller's
// mismatched key changes nothing.
TEST(Ed511187, SigningIgnoresAMismatchedPublicKey) {
  const Bytes sk(64, 21), other(64, 22);
  const Bytes pk = public_of(sk);
  const Bytes msg = zt::bytes_of("mismatch");
  EXPECT_EQ(sign(msg, sk, public_of(other)), sign(msg, sk, pk));
}

TEST(Ed511187, NullPointers) {
  uint8_t k[64] = {}, pk[64] = {}, sig[128] = {}, h[64];
  uint32_t a[32];
  EXPECT_EQ(EdDSA_Curve511187_Signature(nullptr, 0, k, pk, sig), -901);
  EXPECT_EQ(EdDSA_Curve511187_Signature(k, 0, nullptr, pk, sig), -901);
  EXPECT_EQ(EdDSA_Curve511187_Signature(k, 0, k, pk, nullptr), -901);
  EXPECT_EQ(EdDSA_Curve511187_Verification(nullptr, 0, pk, sig), -901);
  EXPECT_EQ(EdDSA_Curve511187_Verification(k, 0, nullptr, sig), -901);
  EXPECT_EQ(EdDSA_Curve511187_GenerateKeys(nullptr, k), -901);
  EXPECT_EQ(GenerateaFromk_edwards511187(nullptr, a), -901);
  EXPECT_EQ(GenerateSecretParametersFromk_edwards511187(k, nullptr, a), -901);
  (void)h;
}

// The five functions the ECIES unit builds on: key pairs, scalars, the two
// encodings and the point multiplication agree with the model, and two key
// pairs reach the same shared point.
TEST(Ed511187, FunctionsForEcies) {
  uint8_t pk1[64], sk1[64], pk2[64], sk2[64];
  ASSERT_EQ(EdDSA_Curve511187_GenerateKeys(pk1, sk1), 0);
  ASSERT_EQ(EdDSA_Curve511187_GenerateKeys(pk2, sk2), 0);
  EXPECT_EQ(hex(public_of(Bytes(sk1, sk1 + 64))), hex(pk1, 64));

  uint32_t a1[32], a2[32], ua1[16], ua2[16];
  ASSERT_EQ(GenerateaFromk_edwards511187(sk1, a1), 0);
  ASSERT_EQ(GenerateaFromk_edwards511187(sk2, a2), 0);
  CharToUnsignedInt(pk1, 64, ua1);
  CharToUnsignedInt(pk2, 64, ua2);
  ECpoint511187 A1, A2, S12, S21;
  ASSERT_EQ(UnderlinedToECpoint511187_edwards511187(ua1, A1), 0);
  ASSERT_EQ(UnderlinedToECpoint511187_edwards511187(ua2, A2), 0);
  uint32_t round[16];
  ASSERT_EQ(ECpoint511187ToUnderlined_edwards511187(A1, round), 0);
  EXPECT_EQ(0, std::memcmp(round, ua1, sizeof round));

  uint32_t a1c[32], a2c[32];
  std::memcpy(a1c, a1, sizeof a1);
  std::memcpy(a2c, a2, sizeof a2);
  ASSERT_EQ(ScalarMultiplicationPoint_edwards511187(a1c, A2, S12), 0);
  ASSERT_EQ(ScalarMultiplicationPoint_edwards511187(a2c, A1, S21), 0);
  EXPECT_EQ(EqualityPoint_edwards511187(S12, S21), 1);
  uint32_t us[16];
  ASSERT_EQ(ECpoint511187ToUnderlined_edwards511187(S12, us), 0);
  Bytes shared(64);
  UnsignedIntToChar(us, 16, shared.data());

  // The model: the clamped scalar of sk1 (unreduced words) and a1 * A2.
  Bytes a1_bytes(128);
  for (int i = 0; i < 32; ++i)
    for (int k = 0; k < 4; ++k) a1_bytes[4 * i + k] = static_cast<uint8_t>(a1[i] >> (8 * k));
  const auto lines = edt::model("a, _ = m.e511_expand(bytes.fromhex('" + hex(sk1, 64) +
                                "'))\nprint(a.to_bytes(128, 'little').hex())\n"
                                "A2 = m.e511_decode(bytes.fromhex('" +
                                hex(pk2, 64) + "'))\nprint(m.e511_encode(m.E511.mul(a, A2)).hex())\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(hex(a1_bytes), lines[0]);
  EXPECT_EQ(hex(shared), lines[1]);
}

}  // namespace
