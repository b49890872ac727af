// ECDSA against OpenSSL and python3-cryptography (both as ECDSA over the
// message in reverse byte order), the rejections and their codes, point
// compression, and long messages.
#include <gtest/gtest.h>

#include <cstring>

#include "ecdsa_testing.h"

namespace {

using zt::gmp::mpz_of_be;
using zt::gmp::mpz_of;
using zt::Bytes;

template <class C>
class EcdsaScheme : public ::testing::Test {
 protected:
  static constexpr std::size_t L = C::L;
  struct Key {
    Bytes pub, priv;  // octet strings
  };
  static Key keypair() {
    Key k{Bytes(1 + 2 * L), Bytes(L)};
    EXPECT_EQ(C::o_gen(k.pub.data(), k.priv.data()), 0);
    return k;
  }
  // An empty message still has a (non-NULL) buffer.
  static const std::uint8_t *data(const Bytes &msg) {
    static const std::uint8_t empty = 0;
    return msg.empty() ? &empty : msg.data();
  }
  static Bytes sign(const Bytes &msg, const Bytes &priv) {
    Bytes sig(1 + 2 * L);
    EXPECT_EQ(C::o_sign(data(msg), static_cast<std::uint32_t>(msg.size()), priv.data(), sig.data()), 0);
    return sig;
  }
  static int verify(const Bytes &msg, const Bytes &pub, const Bytes &sig) {
    return C::o_verify(data(msg), static_cast<std::uint32_t>(msg.size()), pub.data(), sig.data());
  }
  static Bytes message(std::size_t n, unsigned seed) {
    Bytes m(n);
    for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<std::uint8_t>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
    return m;
  }
  // 0x04 || X || Y with the given coordinates.
  static Bytes point(const mpz_class &x, const mpz_class &y) {
    Bytes r{0x04};
    const Bytes xb = zt::gmp::be_of(x, L), yb = zt::gmp::be_of(y, L);
    r.insert(r.end(), xb.begin(), xb.end());
    r.insert(r.end(), yb.begin(), yb.end());
    return r;
  }
};
TYPED_TEST_SUITE(EcdsaScheme, et::Curves);

// Keys equal OpenSSL's d·G; our signatures verify in OpenSSL, OpenSSL's
// here; two signatures of one message differ and both verify.
TYPED_TEST(EcdsaScheme, InteroperatesWithOpenSsl) {
  using C = TypeParam;
  using T = TestFixture;
  const auto key = T::keypair();
  const mpz_class d = mpz_of_be(key.priv.data(), C::L);
  ASSERT_GT(d, 0);
  ASSERT_LT(d, et::N<C>());
  EXPECT_EQ(key.pub, et::openssl_public<C>(d));
  for (const std::size_t size : {0, 1, 64, 1100, 1101}) {
    SCOPED_TRACE(size);
    const Bytes msg = T::message(size, 1);
    const Bytes sig = T::sign(msg, key.priv);
    EXPECT_TRUE(et::openssl_verify<C>(msg, key.pub, sig));
    EXPECT_EQ(T::verify(msg, key.pub, sig), 0);
    const Bytes theirs = et::openssl_sign<C>(msg, d);
    EXPECT_EQ(T::verify(msg, key.pub, theirs), 0);
  }
  const Bytes msg = T::message(33, 2);
  const Bytes s1 = T::sign(msg, key.priv), s2 = T::sign(msg, key.priv);
  EXPECT_NE(s1, s2);
  EXPECT_EQ(T::verify(msg, key.pub, s1), 0);
  EXPECT_EQ(T::verify(msg, key.pub, s2), 0);
  // The digest covers the message last byte first: read in the given order
  // the signature does not verify.
  EXPECT_FALSE(et::openssl_verify<C>(et::reversed(msg), key.pub, s1));
}

TYPED_TEST(EcdsaScheme, InteroperatesWithPythonCryptography) {
  using C = TypeParam;
  using T = TestFixture;
  const auto key = T::keypair();
  const Bytes msg = T::message(200, 3), sig = T::sign(msg, key.priv);
  const std::string L = std::to_string(C::L);
  const std::string program = std::string(R"(
from cryptography.hazmat.primitives.asymmetric import ec, utils
from cryptography.hazmat.primitives import hashes
curve = ec.)") + C::kPyCurve + "()\nH = hashes." + C::kPyHash + "()\nL = " + L +
                              "\npub = " + zt::py_bytes(key.pub) + "\npriv = " + zt::py_bytes(key.priv) +
                              "\nmsg = " + zt::py_bytes(msg) + "\nsig = " + zt::py_bytes(sig) + R"(
pk = ec.EllipticCurvePublicKey.from_encoded_point(curve, pub)
r = int.from_bytes(sig[1:1+L], 'big'); s = int.from_bytes(sig[1+L:], 'big')
pk.verify(utils.encode_dss_signature(r, s), msg[::-1], ec.ECDSA(H))
sk = ec.derive_private_key(int.from_bytes(priv, 'big'), curve)
r, s = utils.decode_dss_signature(sk.sign(msg[::-1], ec.ECDSA(H)))
print((b'\x04' + r.to_bytes(L, 'big') + s.to_bytes(L, 'big')).hex())
)";
  const std::string theirs = zt::python(program);  // fails the test when Python rejects ours
  EXPECT_EQ(T::verify(msg, key.pub, zt::unhex(theirs)), 0);
}

// Every refusal of verification, in its order, and the signing of keys
// that are not range-checked.
TYPED_TEST(EcdsaScheme, VerificationRejections) {
  using C = TypeParam;
  using T = TestFixture;
  constexpr std::size_t L = C::L;
  const mpz_class n = et::N<C>(), p = et::P<C>();
  const auto key = T::keypair();
  const Bytes msg = T::message(50, 4), sig = T::sign(msg, key.priv);
  const mpz_class r = mpz_of_be(sig.data() + 1, L), s = mpz_of_be(sig.data() + 1 + L, L);
  auto with = [&](const mpz_class &rr, const mpz_class &ss) { return T::point(rr, ss); };

  EXPECT_EQ(T::verify(msg, key.pub, with(0, s)), -923);
  EXPECT_EQ(T::verify(msg, key.pub, with(n, s)), -923);
  EXPECT_EQ(T::verify(msg, key.pub, with(r, 0)), -924);
  EXPECT_EQ(T::verify(msg, key.pub, with(r, n)), -924);
  EXPECT_EQ(T::verify(msg, key.pub, with(n - 1, s)), -925);  // in range, wrong

  // One changed bit in the message, the key or the signature.
  for (std::size_t bit : {0u, 9u, 8u * 50 - 1}) {
    Bytes m = msg;
    m[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    EXPECT_EQ(T::verify(m, key.pub, sig), -925);
  }
  for (std::size_t byte : {std::size_t{1}, L, 2 * L}) {
    Bytes s2 = sig;
    s2[byte] ^= 0x10;
    EXPECT_NE(T::verify(msg, key.pub, s2), 0);
    Bytes k2 = key.pub;
    k2[byte] ^= 0x10;
    EXPECT_EQ(T::verify(msg, k2, sig), -921);
  }
  const auto other = T::keypair();
  EXPECT_EQ(T::verify(msg, other.pub, sig), -925);

  // A point of another curve; coordinates of p or more standing for a
  // curve point; formats; NULL pointers (the format is checked first).
  const Bytes foreign = C::L == 32 ? et::openssl_public_on(NID_secp256k1, 32, 5) : et::openssl_public<et::P256>(5);
  EXPECT_EQ(T::verify(msg, T::point(mpz_of_be(foreign.data() + 1, 32), mpz_of_be(foreign.data() + 33, 32)), sig), -921);
  for (mpz_class x = 0;; ++x) {  // a curve point with a small x, written as x + p
    const mpz_class rhs = ((x * x * x - 3 * x + mpz_of_be(zt::gmp::be_of(zt::gmp::mpz_of(C::b(), C::W), L).data(), L)) % p + p) % p;
    mpz_class y;
    const mpz_class e = (p + 1) / 4;
    mpz_powm(y.get_mpz_t(), rhs.get_mpz_t(), e.get_mpz_t(), p.get_mpz_t());
    if (y * y % p != rhs) continue;
    EXPECT_EQ(T::verify(msg, T::point(x, y), sig), -925);  // the point itself is accepted
    EXPECT_EQ(T::verify(msg, T::point(x + p, y), sig), -921);
    if (y + p < mpz_class(1) << (8 * L)) {
      EXPECT_EQ(T::verify(msg, T::point(x, y + p), sig), -921);
    }
    break;
  }
  Bytes compressed(1 + L);
  ASSERT_EQ(C::compress(key.pub.data(), compressed.data()), 0);
  compressed.resize(1 + 2 * L);
  EXPECT_EQ(T::verify(msg, compressed, sig), -927);
  Bytes bad_sig = sig;
  bad_sig[0] = 0x03;
  EXPECT_EQ(T::verify(msg, key.pub, bad_sig), -927);
  EXPECT_EQ(C::o_verify(nullptr, 0, key.pub.data(), bad_sig.data()), -927);
  EXPECT_EQ(C::o_verify(nullptr, 0, key.pub.data(), sig.data()), -901);
  EXPECT_EQ(C::o_verify(msg.data(), 50, nullptr, sig.data()), -901);
  EXPECT_EQ(C::o_verify(msg.data(), 50, key.pub.data(), nullptr), -901);

  // u1·G + u2·Q at infinity: Q = G and r = -e mod n.
  const Bytes g = et::openssl_public<C>(1);
  Bytes digest(EVP_MD_get_size(C::md()));
  const Bytes rev = et::reversed(msg);
  EVP_Digest(rev.data(), rev.size(), digest.data(), nullptr, C::md(), nullptr);
  const mpz_class e = mpz_of_be(digest.data(), digest.size()) % n;
  EXPECT_EQ(T::verify(msg, g, with((n - e) % n, 12345)), -917);

  // The private key is used modulo n, not refused.
  if (n + 5 < mpz_class(1) << (8 * L)) {
    const Bytes big_key = zt::gmp::be_of(n + 5, L);
    EXPECT_EQ(T::verify(msg, et::openssl_public<C>(5), T::sign(msg, big_key)), 0);
  }
  Bytes out(1 + 2 * L, 0xEE);
  EXPECT_EQ(C::o_sign(nullptr, 0, key.priv.data(), out.data()), -901);
  EXPECT_EQ(C::o_sign(msg.data(), 1, nullptr, out.data()), -901);
  EXPECT_EQ(out, Bytes(1 + 2 * L, 0xEE));
  EXPECT_EQ(C::o_gen(nullptr, out.data()), -901);
}

// The coordinate layer writes whole rows: stale bytes in reused buffers do
// not leak into keys or signatures. Its rows are the octet strings reversed.
TYPED_TEST(EcdsaScheme, CoordinateLayer) {
  using C = TypeParam;
  using T = TestFixture;
  constexpr std::size_t L = C::L;
  Bytes pub(2 * L, 0xFF), priv(L, 0xFF), sig(2 * L, 0xFF);
  ASSERT_EQ(C::gen(pub.data(), priv.data()), 0);
  const mpz_class d = mpz_of(priv.data(), L);
  const Bytes expect = et::openssl_public<C>(d);
  EXPECT_EQ(et::reversed(Bytes(pub.begin(), pub.begin() + L)), Bytes(expect.begin() + 1, expect.begin() + 1 + L));
  EXPECT_EQ(et::reversed(Bytes(pub.begin() + L, pub.end())), Bytes(expect.begin() + 1 + L, expect.end()));
  const Bytes msg = T::message(10, 5);
  ASSERT_EQ(C::sign(msg.data(), 10, priv.data(), sig.data()), 0);
  EXPECT_EQ(C::verify(msg.data(), 10, pub.data(), sig.data()), 0);
  Bytes octets(1 + 2 * L);
  ASSERT_EQ(C::to_octets(sig.data(), octets.data()), 0);
  EXPECT_TRUE(et::openssl_verify<C>(msg, expect, octets));
  Bytes back(2 * L);
  ASSERT_EQ(C::from_octets(octets.data(), back.data()), 0);
  EXPECT_EQ(back, sig);
  EXPECT_EQ(C::verify(nullptr, 0, pub.data(), sig.data()), -901);
  if (L == 66) {  // P-521 keys and coordinates lie below 2^521
    EXPECT_LE(priv[65], 1);
    EXPECT_LE(pub[65], 1);
    EXPECT_LE(pub[131], 1);
  }
}

TYPED_TEST(EcdsaScheme, Compression) {
  using C = TypeParam;
  constexpr std::size_t L = C::L;
  const mpz_class p = et::P<C>();
  for (const mpz_class &d : {mpz_class(1), mpz_class(2), mpz_class(3), mpz_class("123456789123456789123456789")}) {
    const Bytes pub = et::openssl_public<C>(d), theirs = et::openssl_public<C>(d, true);
    Bytes comp(1 + L), back(1 + 2 * L);
    ASSERT_EQ(C::compress(pub.data(), comp.data()), 0);
    EXPECT_EQ(comp[0], theirs[0]);
    EXPECT_EQ(Bytes(comp.begin() + 1, comp.end()), et::reversed(Bytes(theirs.begin() + 1, theirs.end())));
    ASSERT_EQ(C::decompress(comp.data(), back.data()), 0);
    EXPECT_EQ(back, pub);
  }
  // Refusals write nothing: wrong first bytes, X >= p, and an X whose
  // x^3 - 3x + b is not a square.
  Bytes comp(1 + L, 0), out(1 + 2 * L, 0x5A), pt(1 + 2 * L, 0);
  comp[0] = 0x04;
  EXPECT_EQ(C::decompress(comp.data(), out.data()), -927);
  pt[0] = 0x02;
  EXPECT_EQ(C::compress(pt.data(), comp.data()), -927);
  EXPECT_EQ(comp[0], 0x04);
  comp = Bytes(1 + L, 0);
  comp[0] = 0x02;
  const Bytes pl = zt::gmp::le_of(p, L);
  std::copy(pl.begin(), pl.end(), comp.begin() + 1);
  EXPECT_EQ(C::decompress(comp.data(), out.data()), -927);
  const mpz_class b = zt::gmp::mpz_of(C::b(), C::W);
  for (mpz_class x = 1;; ++x) {
    const mpz_class rhs = ((x * x * x - 3 * x + b) % p + p) % p;
    if (mpz_legendre(rhs.get_mpz_t(), p.get_mpz_t()) != -1) continue;
    const Bytes xl = zt::gmp::le_of(x, L);
    std::copy(xl.begin(), xl.end(), comp.begin() + 1);
    EXPECT_EQ(C::decompress(comp.data(), out.data()), -927);
    break;
  }
  EXPECT_EQ(out, Bytes(1 + 2 * L, 0x5A));
  EXPECT_EQ(C::decompress(nullptr, out.data()), -901);
  EXPECT_EQ(C::compress(pt.data(), nullptr), -901);
}

TYPED_TEST(EcdsaScheme, OneMebibyteMessage) {
  using C = TypeParam;
  using T = TestFixture;
  const auto key = T::keypair();
  const Bytes msg = T::message(1 << 20, 6), sig = T::sign(msg, key.priv);
  EXPECT_EQ(T::verify(msg, key.pub, sig), 0);
  EXPECT_TRUE(et::openssl_verify<C>(msg, key.pub, sig));
}

}  // namespace
