// Ed448 against the published RFC 8032 vectors, python3-cryptography and
// OpenSSL (keys and signatures byte for byte, each side verifying the
// other's), and the rejections and codes of verification.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

#include "arith/limbmath.h"
#include "ed_model.h"
#include "edwards/edwards448.h"
#include "support/testutil.h"

namespace {

using zt::Bytes;
using zt::hex;

// The status verification returns when it refuses a signature. The rejection loops also accept
// -1804, which comes from a key or R that no longer decodes.
constexpr int32_t kBad = -1808;

// Returns a non-null pointer even for an empty message. This lets the empty RFC vector reach
// signing and verification instead of the null-pointer check that returns -1801.
const uint8_t *ptr(const Bytes &b) {
  static const uint8_t empty = 0;
  return b.empty() ? &empty : b.data();
}

// Derives the public key the way key generation does: the clamped scalar a from sk, then a*B, then
// the encoding of that point written out as 57 bytes. A failing step is reported through EXPECT,
// but a key is still returned.
Bytes public_of(const Bytes &sk) {
  uint32_t a[EDWARDS448_WORDS];
  EXPECT_EQ(GenerateaFromk_edwards448(sk.data(), a), 0);
  ECpoint448 A;
  EXPECT_EQ(ScalarMultiplicationBase_edwards448(a, A), 0);
  uint32_t ua[EDWARDS448_UNDERLINED_WORDS];
  EXPECT_EQ(ECpoint448ToUnderlined_edwards448(A, ua), 0);
  Bytes pk(57);
  UnderlinedToChar_edwards448(ua, pk.data());
  return pk;
}

// The 114-byte signature holds R in bytes 0..56 and S in bytes 57..113. Rejections relies on this
// layout when it overwrites S or R.
Bytes sign(const Bytes &msg, const Bytes &sk, const Bytes &pk) {
  Bytes sig(EDWARDS448_SIGNATURE_BYTES);
  EXPECT_EQ(EdDSA_Curve448_Signature(ptr(msg), static_cast<uint32_t>(msg.size()), sk.data(), pk.data(), sig.data()),
            0);
  return sig;
}

// Returns the raw status, where 0 means accepted and kBad means refused. Other negative values
// come from argument checks or from decoding a key or R.
int32_t verify(const Bytes &msg, const Bytes &pk, const Bytes &sig) {
  return EdDSA_Curve448_Verification(ptr(msg), static_cast<uint32_t>(msg.size()), pk.data(), sig.data());
}

// RFC 8032 section 7.4, the vectors without context.
struct Vector {
  // The message field may be an empty string; unhex then gives an empty Bytes, which ptr passes
  // on.
  const char *secret, *pub, *message, *signature;
};
const Vector kRfc8032[] = {
    {"6c82a562cb808d10d632be89c8513ebf6c929f34ddfa8c9f63c9960ef6e348a3528c8a3fcc2f044e39a3fc5b94492f8f032e7549a20098f95b",
     "5fd7449b59b461fd2ce787ec616ad46a1da1342485a70e1f8a0ea75d80e96778edf124769b46c7061bd6783df1e50f6cd1fa1abeafe8256180",
     "",
     "533a37f6bbe457251f023c0d88f976ae2dfb504a843e34d2074fd823d41a591f2b233f034f628281f2fd7a22ddd47d7828c59bd0a21bfd39"
     "80ff0d2028d4b18a9df63e006c5d1c2d345b925d8dc00b4104852db99ac5c7cdda8530a113a0f4dbb61149f05a7363268c71d95808ff2e652600"},
    {"c4eab05d357007c632f3dbb48489924d552b08fe0c353a0d4a1f00acda2c463afbea67c5e8d2877c5e3bc397a659949ef8021e954e0a12274e",
     "43ba28f430cdff456ae531545f7ecd0ac834a55d9358c0372bfa0c6c6798c0866aea01eb00742802b8438ea4cb82169c235160627b4c3a9480",
     "03",
     "26b8f91727bd62897af15e41eb43c377efb9c610d48f2335cb0bd0087810f4352541b143c4b981b7e18f62de8ccdf633fc1bf037ab7cd779"
     "805e0dbcc0aae1cbcee1afb2e027df36bc04dcecbf154336c19f0af7e0a6472905e799f1953d2a0ff3348ab21aa4adafd1d234441cf807c03a00"},
    {"cd23d24f714274e744343237b93290f511f6425f98e64459ff203e8985083ffdf60500553abc0e05cd02184bdb89c4ccd67e187951267eb328",
     "dcea9e78f35a1bf3499a831b10b86c90aac01cd84b67a0109b55a36e9328b1e365fce161d71ce7131a543ea4cb5f7e9f1d8b00696447001400",
     "0c3e544074ec63b0265e0c",
     "1f0a8888ce25e8d458a21130879b840a9089d999aaba039eaf3e3afa090a09d389dba82c4ff2ae8ac5cdfb7c55e94d5d961a29fe0109941e00"
     "b8dbdeea6d3b051068df7254c0cdc129cbe62db2dc957dbb47b51fd3f213fb8698f064774250a5028961c9bf8ffd973fe5d5c206492b140e00"},
};

// Each vector checks derivation, byte-for-byte deterministic signing, acceptance of the published
// signature, and that IsValidKey returns 1 for the matching pair.
TEST(Ed448, Rfc8032Vectors) {
  for (const auto &v : kRfc8032) {
    const Bytes sk = zt::unhex(v.secret), pk = zt::unhex(v.pub), msg = zt::unhex(v.message);
    EXPECT_EQ(hex(public_of(sk)), v.pub);
    EXPECT_EQ(hex(sign(msg, sk, pk)), v.signature);
    EXPECT_EQ(verify(msg, pk, zt::unhex(v.signature)), 0);
    EXPECT_EQ(IsValidKey(pk.data(), sk.data()), 1);
  }
}

// Random keys and messages from 0 bytes to 1 MiB: our keys and signatures
// equal python3-cryptography's, and it verifies ours.
TEST(Ed448, MatchesPythonCryptography) {
  // A fixed seed keeps the keys and messages identical on every run, so a mismatch can be
  // reproduced.
  std::mt19937_64 rng(448);
  const std::size_t sizes[] = {0, 1, 57, 135, 136, 137, 1000, 1 << 20};
  std::ostringstream py;
  // The script grows alongside the C calls: one block per size, whose print line must line up with
  // the string pushed to ours in the same order.
  py << "from cryptography.hazmat.primitives.asymmetric.ed448 import Ed448PrivateKey, Ed448PublicKey\n"
     << "from cryptography.hazmat.primitives import serialization as s\n"
     << edt::kPyPattern;
  std::vector<std::string> ours;
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    const Bytes sk = edt::random_bytes(rng, 57);
    const Bytes msg = edt::pattern(sizes[i], static_cast<unsigned>(i));
    const Bytes pk = public_of(sk);
    const Bytes sig = sign(msg, sk, pk);
    ASSERT_EQ(verify(msg, pk, sig), 0) << sizes[i];
    // Python prints its trailing ok only after its verify call returns without raising. A matching
    // line therefore also shows that python3-cryptography accepted our signature.
    ours.push_back(hex(pk) + " " + hex(sig) + " ok");
    py << "k = Ed448PrivateKey.from_private_bytes(bytes.fromhex('" << hex(sk) << "')); msg = pattern(" << sizes[i]
       << ", " << i << ")\n"
       << "pk = k.public_key().public_bytes(s.Encoding.Raw, s.PublicFormat.Raw)\n"
       << "Ed448PublicKey.from_public_bytes(pk).verify(bytes.fromhex('" << hex(sig) << "'), msg)\n"
       << "print(pk.hex(), k.sign(msg).hex(), 'ok')\n";
  }
  // One line per size is expected. A shorter output means the script stopped part way, for example
  // when a verify raised.
  const auto theirs = zt::python_lines(py.str());
  ASSERT_EQ(theirs.size(), ours.size());
  for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], theirs[i]) << sizes[i] << " bytes";
}

// OpenSSL's command line signs with the same key (DER-wrapped) and gets our
// bytes, and verifies our signature.
TEST(Ed448, MatchesOpenSsl) {
  zt::TempDir dir;
  std::mt19937_64 rng(1448);
  // (pkeyutl cannot read an empty message; the empty one is covered above.)
  for (std::size_t size : {std::size_t{1}, std::size_t{300}, std::size_t{1} << 20}) {
    const Bytes sk = edt::random_bytes(rng, 57);
    const Bytes pk = public_of(sk);
    const Bytes msg = edt::pattern(size, 5);
    const Bytes sig = sign(msg, sk, pk);
    // The fixed prefixes, followed by the raw 57 key bytes, form the DER files that -keyform DER
    // reads.
    Bytes sk_der = zt::unhex("3047020100300506032b6571043b0439"), pk_der = zt::unhex("3043300506032b6571033a00");
    sk_der.insert(sk_der.end(), sk.begin(), sk.end());
    pk_der.insert(pk_der.end(), pk.begin(), pk.end());
    const std::string skf = dir.write("sk.der", sk_der), pkf = dir.write("pk.der", pk_der);
    const std::string msgf = dir.write("msg.bin", msg), sigf = dir.write("sig.bin", sig);
    // Signing is deterministic, so OpenSSL's signature over the same key and message must equal
    // ours byte for byte.
    zt::run("openssl pkeyutl -sign -rawin -keyform DER -inkey " + zt::shell_quote(skf) + " -in " +
            zt::shell_quote(msgf) + " -out " + zt::shell_quote(dir.file("theirs.bin")));
    EXPECT_EQ(hex(zt::read_file(dir.file("theirs.bin"))), hex(sig)) << size;
    EXPECT_NE(zt::run("openssl pkeyutl -verify -rawin -pubin -keyform DER -inkey " + zt::shell_quote(pkf) +
                      " -in " + zt::shell_quote(msgf) + " -sigfile " + zt::shell_quote(sigf))
                  .find("Verified Successfully"),
              std::string::npos);
  }
}

// Generated pairs sign and verify; IsValidKey tells pairs apart; the
// built-in round trip holds.
TEST(Ed448, KeyPairsAndSelfTest) {
  // Two independent pairs, so each check can also try the key of the other pair.
  uint8_t pk1[57], sk1[57], pk2[57], sk2[57];
  ASSERT_EQ(EdDSA_Curve448_GenerateKeys(pk1, sk1), 0);
  ASSERT_EQ(EdDSA_Curve448_GenerateKeys(pk2, sk2), 0);
  const Bytes msg = zt::bytes_of("key pairs");
  const Bytes p1(pk1, pk1 + 57), s1(sk1, sk1 + 57), p2(pk2, pk2 + 57);
  EXPECT_EQ(hex(public_of(s1)), hex(p1));
  const Bytes sig = sign(msg, s1, p1);
  EXPECT_EQ(verify(msg, p1, sig), 0);
  EXPECT_EQ(verify(msg, p2, sig), kBad);
  EXPECT_EQ(IsValidKey(pk1, sk1), 1);
  // For a well-formed key that belongs to another secret, IsValidKey returns 0 rather than an
  // error code.
  EXPECT_EQ(IsValidKey(pk2, sk1), 0);
  EXPECT_EQ(testEdwards448(), 1);
}

TEST(Ed448, Rejections) {
  // Vector 2 has an 11-byte message, so the flip loops have 88 bits to sample.
  const Bytes sk = zt::unhex(kRfc8032[2].secret), pk = zt::unhex(kRfc8032[2].pub);
  const Bytes msg = zt::unhex(kRfc8032[2].message), sig = zt::unhex(kRfc8032[2].signature);

  // Stepping by 3 bits still touches every byte of the message. Each flip must give kBad, never a
  // decoding code, because the key and R are untouched.
  for (std::size_t bit = 0; bit < 8 * msg.size(); bit += 3) {
    Bytes m2 = msg;
    m2[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    EXPECT_EQ(verify(m2, pk, sig), kBad) << bit;
  }
  // A flip inside R can make R fail to decode (-1804) instead of failing the equation, so either
  // code is allowed. The same holds for the key loop below.
  for (std::size_t bit = 0; bit < 8 * sig.size(); bit += 5) {
    Bytes s2 = sig;
    s2[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    const int32_t e = verify(msg, pk, s2);
    EXPECT_TRUE(e == kBad || e == -1804) << bit << ": " << e;
  }
  for (std::size_t bit = 0; bit < 8 * 57; bit += 5) {
    Bytes p2 = pk;
    p2[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    const int32_t e = verify(msg, p2, sig);
    EXPECT_TRUE(e == kBad || e == -1804) << bit << ": " << e;
  }

  // S = l and S + l.
  Bytes s2 = sig;
  // Builds l from its 32-bit words, least significant byte first. Byte 56 stays 0 because l is
  // below 2^448.
  Bytes l(57, 0);
  for (int i = 0; i < 56; ++i) l[i] = static_cast<uint8_t>(l448[i / 4] >> (8 * (i % 4)));
  // S = l is congruent to 0 modulo l, yet it must still be refused.
  std::memcpy(s2.data() + 57, l.data(), 57);
  EXPECT_EQ(verify(msg, pk, s2), kBad);
  // Adds l to the real S with a byte carry. Since S < l < 2^447, the sum fits in 57 bytes. S + l
  // is congruent to S, so only a range check on S can refuse it.
  unsigned carry = 0;
  for (int i = 0; i < 57; ++i) {
    carry += unsigned{sig[57 + i]} + l[i];
    s2[57 + i] = static_cast<uint8_t>(carry);
    carry >>= 8;
  }
  EXPECT_EQ(verify(msg, pk, s2), kBad);

  // A key whose y has no x: the verdict is invalid; IsValidKey reports it.
  Bytes bad(57, 0);
  int32_t e = 0;
  // Tries y = 2, 3, ... in the low byte until IsValidKey reports -1807, the code for a y with no
  // x. The search gives up at 63, and the ASSERT then fails.
  for (uint8_t y = 2; y < 64 && e != -1807; ++y) {
    bad[0] = y;
    e = IsValidKey(bad.data(), sk.data());
  }
  ASSERT_EQ(e, -1807);
  // As a public key, the undecodable encoding gives the verdict kBad, not -1807.
  EXPECT_EQ(verify(msg, bad, sig), kBad);
  Bytes sig_bad_r = sig;
  // The same encoding placed as R is also refused with kBad.
  std::memcpy(sig_bad_r.data(), bad.data(), 57);
  EXPECT_EQ(verify(msg, pk, sig_bad_r), kBad);
  // y = 0 and y above p are passed on.
  EXPECT_EQ(verify(msg, Bytes(57, 0), sig), -1812);
  EXPECT_EQ(verify(msg, Bytes(57, 0xFF), sig), -1804);
}

// Bits 448..454 of an encoding are not part of y: the point decodes as
// before, but the bytes hashed differ, so the signature no longer verifies.
TEST(Ed448, IgnoredEncodingBits) {
  const Bytes sk = zt::unhex(kRfc8032[1].secret), pk = zt::unhex(kRfc8032[1].pub);
  const Bytes msg = zt::unhex(kRfc8032[1].message), sig = zt::unhex(kRfc8032[1].signature);
  Bytes p2 = pk;
  // Byte 56 carries bits 448..455. Setting its low seven bits leaves bit 455, the sign of x, as it
  // was.
  p2[56] |= 0x7F;
  uint32_t ua[15], ub[15];
  // The point is decoded directly, so the test sees the point itself and not only the verdict of
  // verification.
  CharToUnsignedInt_NaCl(pk.data(), 57, ua);
  CharToUnsignedInt_NaCl(p2.data(), 57, ub);
  ECpoint448 A, B;
  ASSERT_EQ(UnderlinedToECpoint448_edwards448(ua, A), 0);
  ASSERT_EQ(UnderlinedToECpoint448_edwards448(ub, B), 0);
  EXPECT_EQ(EqualityPoint_edwards448(A, B), 1);
  EXPECT_EQ(verify(msg, p2, sig), kBad);
  // IsValidKey judges the decoded point, which is unchanged, so it still returns 1.
  EXPECT_EQ(IsValidKey(p2.data(), sk.data()), 1);
}

// Signing hashes the public key derived from the private key: a caller's
// key of another pair changes nothing, and the signature verifies.
TEST(Ed448, SigningIgnoresAMismatchedPublicKey) {
  const Bytes sk = zt::unhex(kRfc8032[0].secret), pk = zt::unhex(kRfc8032[0].pub);
  const Bytes other = zt::unhex(kRfc8032[1].pub), msg = zt::bytes_of("mismatch");
  const Bytes sig = sign(msg, sk, other);
  EXPECT_EQ(sig, sign(msg, sk, pk));
  EXPECT_EQ(verify(msg, pk, sig), 0);
}

TEST(Ed448, NullPointersAndEmptyMessage) {
  // The buffers are zeroed. Each call must stop at its null check before the zeroed contents
  // matter.
  uint8_t k[57] = {}, pk[57] = {}, sig[114] = {}, h[57];
  uint32_t a[29];
  // A null message is refused even with length 0, which is why the helpers pass ptr(msg) instead
  // of data().
  EXPECT_EQ(EdDSA_Curve448_Signature(nullptr, 0, k, pk, sig), -1801);
  EXPECT_EQ(EdDSA_Curve448_Signature(k, 0, nullptr, pk, sig), -1801);
  EXPECT_EQ(EdDSA_Curve448_Signature(k, 0, k, pk, nullptr), -1801);
  EXPECT_EQ(EdDSA_Curve448_Verification(nullptr, 0, pk, sig), -1801);
  EXPECT_EQ(EdDSA_Curve448_Verification(k, 0, pk, nullptr), -1801);
  EXPECT_EQ(EdDSA_Curve448_GenerateKeys(pk, nullptr), -1801);
  EXPECT_EQ(IsValidKey(nullptr, k), -1801);
  EXPECT_EQ(GenerateaFromk_edwards448(k, nullptr), -1801);
  EXPECT_EQ(GenerateSecretParametersFromk_edwards448(nullptr, h, a), -1801);

  const Bytes sk = zt::unhex(kRfc8032[0].secret), pub = zt::unhex(kRfc8032[0].pub);
  // An empty message goes through ptr, then signs and verifies.
  EXPECT_EQ(verify(Bytes{}, pub, sign(Bytes{}, sk, pub)), 0);
}

// The secret scalar and the prefix against the RFC 8032 definition.
TEST(Ed448, SecretParameters) {
  const Bytes sk = zt::unhex(kRfc8032[2].secret);
  uint8_t h[57];
  uint32_t a[29];
  // The 0xAB fill exposes any word the function leaves unset, because such a word would not match
  // the model's scalar.
  std::memset(a, 0xAB, sizeof a);  // the function sets every word itself
  ASSERT_EQ(GenerateSecretParametersFromk_edwards448(sk.data(), h, a), 0);
  Bytes a_bytes(116);
  // Writes a's 29 words as 116 little-endian bytes, matching Python's s.to_bytes(116, 'little')
  // line.
  for (int i = 0; i < 116; ++i) a_bytes[i] = static_cast<uint8_t>(a[i / 4] >> (8 * (i % 4)));
  const auto lines = edt::model("s, prefix = m.ed448_expand(bytes.fromhex('" + hex(sk) +
                                "'))\nprint(s.to_bytes(116, 'little').hex()); print(prefix.hex())\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(hex(a_bytes), lines[0]);
  EXPECT_EQ(hex(h, 57), lines[1]);
}

}  // namespace
