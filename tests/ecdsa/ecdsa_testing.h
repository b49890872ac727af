// Shared pieces of the ECDSA suites: one traits struct per curve with its
// entry points behind flat byte and word pointers, its constants as GMP
// numbers, and OpenSSL as the outside oracle (keys, ECDSA over a message
// given in reverse byte order, point compression).
#ifndef ZC_TESTS_ECDSA_TESTING_H
#define ZC_TESTS_ECDSA_TESTING_H

#include <gmpxx.h>
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ecdsa/primesign.h"
#include "support/gmp_bridge.h"
#include "support/testutil.h"

namespace et {

using zt::Bytes;
using Words = std::vector<std::uint32_t>;

// NAME names the traits struct, CURVE prefixes the key, sign and verify entry points, and sfx
// suffixes the arithmetic functions and constant arrays. WW is the number of 32-bit words in a
// field element and LL its length in bytes. W1 must be WW + 1, because p1 and n1 are checked as WW
// + 1 word copies. Each wrapper only forwards its call, casting flat pointers to the row-array
// types A2/CA2 (rows of W words, one row per coordinate) or B2/CB2 (rows of L bytes), so typed
// tests can call every curve in the same way.
#define ET_CURVE(NAME, CURVE, sfx, WW, LL, W1, NID, GROUP, MD, PYCURVE, PYHASH)                                  \
  struct NAME {                                                                                               \
    static constexpr std::size_t W = WW, L = LL;                                                               \
    static constexpr int kNid = NID;                                                                           \
    static constexpr const char *kGroup = GROUP, *kPyCurve = PYCURVE, *kPyHash = PYHASH;                      \
    static const EVP_MD *md() { return MD(); }                                                                 \
    static const std::uint32_t *p() { return Modulo_Field_##WW##_##sfx; }                                      \
    static const std::uint32_t *p1() { return Modulo_Field_##W1##_##sfx; }                                     \
    static const std::uint32_t *n() { return G_Order_##WW##_##sfx; }                                           \
    static const std::uint32_t *n1() { return G_Order_##W1##_##sfx; }                                         \
    static const std::uint32_t *mu() { return mu_##sfx; }                                                      \
    static const std::uint32_t *b() { return b_##sfx; }                                                        \
    static const std::uint32_t *one() { return one_##sfx; }                                                    \
    static const std::uint32_t *two() { return two_##sfx; }                                                    \
    static const std::uint32_t *G() { return &Base_Point_G_##sfx[0][0]; }                                      \
    using A2 = std::uint32_t (*)[W];                                                                           \
    using CA2 = const std::uint32_t (*)[W];                                                                    \
    using B2 = std::uint8_t (*)[L];                                                                            \
    using CB2 = const std::uint8_t (*)[L];                                                                     \
    static int mod_add(const std::uint32_t *a, const std::uint32_t *b, std::uint32_t *r) { return Mod_Add_##sfx(a, b, r); } \
    static int modn_add(const std::uint32_t *a, const std::uint32_t *b, std::uint32_t *r) { return Modn_Add_##sfx(a, b, r); } \
    static int mod_sub(const std::uint32_t *a, const std::uint32_t *b, std::uint32_t *r) {                     \
      return Mod_Subtraction_##sfx(a, b, r);                                                                   \
    }                                                                                                          \
    static int modn_sub(const std::uint32_t *a, const std::uint32_t *b, std::uint32_t *r) {                    \
      return Modn_Subtraction_##sfx(a, b, r);                                                                  \
    }                                                                                                          \
    static int mod(const std::uint32_t *a, std::uint32_t *r, std::uint32_t size) { return Mod_##sfx(a, r, size); } \
    static int modn(const std::uint32_t *a, std::uint32_t *r, std::uint32_t size) { return Modn_##sfx(a, r, size); } \
    static int mod_mult(const std::uint32_t *a, const std::uint32_t *b, std::uint32_t *r) { return Mod_Mult_##sfx(a, b, r); } \
    static int modn_mult(const std::uint32_t *a, const std::uint32_t *b, std::uint32_t *r) { return Modn_Mult_##sfx(a, b, r); } \
    static int mod_sqrt(const std::uint32_t *a, std::uint32_t *r) { return Mod_Sqrt_##sfx(a, r); }              \
    static int mod_inv(const std::uint32_t *a, std::uint32_t *r) { return Mod_Inv_##sfx(a, r); }                \
    static int modn_inv(const std::uint32_t *a, std::uint32_t *r) { return Modn_Inv_##sfx(a, r); }              \
    static int on_curve(const std::uint32_t *S) { return Is_On_Curve_Point_##sfx(CA2(S)); }                     \
    static void projectify(const std::uint32_t *S, std::uint32_t *R) { Projectify_Point_##sfx(CA2(S), A2(R)); } \
    static int affinify(const std::uint32_t *S, std::uint32_t *R) { return Affinify_Point_##sfx(CA2(S), A2(R)); } \
    static int dbl(const std::uint32_t *S, std::uint32_t *R) { return Double_Point_##sfx(CA2(S), A2(R)); }      \
    static int add(const std::uint32_t *S, const std::uint32_t *T, std::uint32_t *R) {                         \
      return Add_Point_##sfx(CA2(S), CA2(T), A2(R));                                                           \
    }                                                                                                          \
    static int full_add(const std::uint32_t *S, const std::uint32_t *T, std::uint32_t *R) {                    \
      return Full_Add_Point_##sfx(CA2(S), CA2(T), A2(R));                                                      \
    }                                                                                                          \
    static int full_sub(const std::uint32_t *S, const std::uint32_t *T, std::uint32_t *R) {                    \
      return Full_Subtraction_Point_##sfx(CA2(S), CA2(T), A2(R));                                              \
    }                                                                                                          \
    static int mult(const std::uint32_t *d, std::uint32_t *S, std::uint32_t *R) {                              \
      return Mult_Point_##sfx(d, A2(S), A2(R));                                                                \
    }                                                                                                          \
    static int twin(const std::uint32_t *d0, const std::uint32_t *S, const std::uint32_t *d1,                  \
                    const std::uint32_t *T, std::uint32_t *R) {                                                \
      return Twin_Mult_Point_##sfx(d0, CA2(S), d1, CA2(T), A2(R));                                             \
    }                                                                                                          \
    static int gen(std::uint8_t *pub, std::uint8_t *priv) { return CURVE##_GenerateKeys(B2(pub), priv); }      \
    static int sign(const std::uint8_t *m, std::uint32_t len, const std::uint8_t *priv, std::uint8_t *sig) {  \
      return CURVE##_Signature(m, len, priv, B2(sig));                                                         \
    }                                                                                                          \
    static int verify(const std::uint8_t *m, std::uint32_t len, const std::uint8_t *pub, const std::uint8_t *sig) { \
      return CURVE##_Verification(m, len, CB2(pub), CB2(sig));                                                 \
    }                                                                                                          \
    static int o_gen(std::uint8_t *pub, std::uint8_t *priv) { return ECDSA_##CURVE##_GenerateKeys(pub, priv); } \
    static int o_sign(const std::uint8_t *m, std::uint32_t len, const std::uint8_t *priv, std::uint8_t *sig) { \
      return ECDSA_##CURVE##_Signature(m, len, priv, sig);                                                     \
    }                                                                                                          \
    static int o_verify(const std::uint8_t *m, std::uint32_t len, const std::uint8_t *pub, const std::uint8_t *sig) { \
      return ECDSA_##CURVE##_Verification(m, len, pub, sig);                                                   \
    }                                                                                                          \
    static int to_octets(const std::uint8_t *pt, std::uint8_t *out) { return ECDSA_##CURVE##_PointToOctetString(CB2(pt), out); } \
    static int from_octets(const std::uint8_t *o, std::uint8_t *pt) { return ECDSA_##CURVE##_OctetStringToPoint(o, B2(pt)); } \
    static int decompress(const std::uint8_t *c, std::uint8_t *o) { return ECDSA_##CURVE##_CompressToOctetString(c, o); } \
    static int compress(const std::uint8_t *o, std::uint8_t *c) { return ECDSA_##CURVE##_OctetStringToCompress(o, c); } \
    static int test_ec() { return Test_EC_Functions_##sfx(); }                                                 \
    static int test_ecdsa() { return Test_ECDSA_##sfx(); }                                                     \
  };

// Word and byte counts follow from the bit sizes: 256/32 = 8 words and 32 bytes; 384 bits give 12
// words and 48 bytes; 521 bits round up to 17 words (544 bits) and 66 bytes (528 bits).
ET_CURVE(P256, CurveP256, p256, 8, 32, 9, NID_X9_62_prime256v1, "prime256v1", EVP_sha256, "SECP256R1", "SHA256")
ET_CURVE(P384, CurveP384, p384, 12, 48, 13, NID_secp384r1, "secp384r1", EVP_sha384, "SECP384R1", "SHA384")
ET_CURVE(P521, CurveP521, p521, 17, 66, 18, NID_secp521r1, "secp521r1", EVP_sha512, "SECP521R1", "SHA512")
#undef ET_CURVE

using Curves = ::testing::Types<P256, P384, P521>;

// ---- Numbers ------------------------------------------------------------------

inline Bytes reversed(Bytes b) {
  // The argument is taken by value, so the caller's message is left as it was; the helpers below
  // pass this reversed copy to OpenSSL, while the curve entry points are given the original
  // message.
  std::reverse(b.begin(), b.end());
  return b;
}

// The W words are read least significant first, as the word tests in the field suite confirm.
template <class C>
mpz_class P() { return zt::gmp::mpz_of(C::p(), C::W); }
template <class C>
mpz_class N() { return zt::gmp::mpz_of(C::n(), C::W); }

// ---- OpenSSL --------------------------------------------------------------------

inline BIGNUM *bn_of(const mpz_class &x) {
  // get_str(16) gives bare hex digits, which BN_hex2bn parses. Because bn starts out null,
  // BN_hex2bn allocates a new BIGNUM, and the caller must free it with BN_free.
  const std::string hex = x.get_str(16);
  BIGNUM *bn = nullptr;
  BN_hex2bn(&bn, hex.c_str());
  return bn;
}

// 0x04 || X || Y (or the compressed SEC 1 form) of d·G, by OpenSSL.
inline Bytes openssl_public_on(int nid, std::size_t L, const mpz_class &d, bool compressed = false) {
  // EC_POINT_mul with only its second argument set computes d times the group's generator.
  EC_GROUP *g = EC_GROUP_new_by_curve_name(nid);
  EC_POINT *q = EC_POINT_new(g);
  BIGNUM *bn = bn_of(d);
  EC_POINT_mul(g, q, bn, nullptr, nullptr, nullptr);
  // The buffer is sized for the uncompressed form, 1 + 2L bytes (65 on P-256). point2oct returns
  // the length it wrote, for example 33 = 1 + L for a compressed P-256 point, and resize trims the
  // vector to that length.
  Bytes out(1 + 2 * L);
  const std::size_t len = EC_POINT_point2oct(
      g, q, compressed ? POINT_CONVERSION_COMPRESSED : POINT_CONVERSION_UNCOMPRESSED, out.data(), out.size(), nullptr);
  out.resize(len);
  // Everything this function allocates is freed before it returns, so the caller receives only the
  // byte vector.
  BN_free(bn);
  EC_POINT_free(q);
  EC_GROUP_free(g);
  return out;
}
template <class C>
Bytes openssl_public(const mpz_class &d, bool compressed = false) {
  // The curve's traits supply the NID and the coordinate length.
  return openssl_public_on(C::kNid, C::L, d, compressed);
}

// An EVP key from an uncompressed public key and, when given, the private key.
template <class C>
EVP_PKEY *openssl_key(const Bytes &pub, const mpz_class *priv = nullptr) {
  // The parameter list holds the group name, the public key octets and, when priv is given, the
  // private scalar.
  OSSL_PARAM_BLD *bld = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, C::kGroup, 0);
  OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, pub.data(), pub.size());
  BIGNUM *bn = priv != nullptr ? bn_of(*priv) : nullptr;
  if (bn != nullptr) OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_PRIV_KEY, bn);
  OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(bld);
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
  EVP_PKEY *key = nullptr;
  EVP_PKEY_fromdata_init(ctx);
  // With a private key the result is a key pair; without one it is a public key only. If OpenSSL
  // rejects the data, key stays null and is returned as null; otherwise the caller frees it with
  // EVP_PKEY_free.
  EVP_PKEY_fromdata(ctx, &key, priv != nullptr ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params);
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  // bn is freed only here, after OSSL_PARAM_BLD_to_param has built the list from the builder that
  // referenced it.
  BN_free(bn);
  return key;
}

// Our signature string 0x04 || r || s as DER, and back.
template <class C>
Bytes der_of(const Bytes &sig) {
  ECDSA_SIG *s = ECDSA_SIG_new();
  // Byte 0 is skipped without being checked. r is read big-endian from bytes 1..L and s from bytes
  // L+1..2L; on P-256 these are bytes 1..32 and 33..64 of 65. ECDSA_SIG_set0 takes ownership of
  // both BIGNUMs, so they are freed together with s.
  ECDSA_SIG_set0(s, BN_bin2bn(sig.data() + 1, C::L, nullptr), BN_bin2bn(sig.data() + 1 + C::L, C::L, nullptr));
  unsigned char *der = nullptr;
  // With der null, i2d_ECDSA_SIG allocates the encoding itself; the bytes are copied out and then
  // released with OPENSSL_free.
  const int len = i2d_ECDSA_SIG(s, &der);
  Bytes out(der, der + len);
  OPENSSL_free(der);
  ECDSA_SIG_free(s);
  return out;
}

// True when OpenSSL accepts sig (0x04 || r || s) on msg read in reverse order.
template <class C>
bool openssl_verify(const Bytes &msg, const Bytes &pub, const Bytes &sig) {
  EVP_PKEY *key = openssl_key<C>(pub);
  // A public key OpenSSL cannot import makes this return false instead of going on to verify with
  // a null key.
  if (key == nullptr) return false;
  const Bytes der = der_of<C>(sig), rev = reversed(msg);
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  EVP_DigestVerifyInit(ctx, nullptr, C::md(), nullptr, key);
  // EVP_DigestVerify hashes the reversed message with the curve's digest. It returns 1 for a valid
  // signature, 0 for an invalid one and a negative value on error, so only 1 counts as accepted.
  const int ok = EVP_DigestVerify(ctx, der.data(), der.size(), rev.data(), rev.size());
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return ok == 1;
}

// OpenSSL's signature of msg read in reverse order, as 0x04 || r || s.
template <class C>
Bytes openssl_sign(const Bytes &msg, const mpz_class &d) {
  // The key pair is built from d together with OpenSSL's own d·G, so the public half always
  // matches the private one.
  EVP_PKEY *key = openssl_key<C>(openssl_public<C>(d), &d);
  const Bytes rev = reversed(msg);
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  EVP_DigestSignInit(ctx, nullptr, C::md(), nullptr, key);
  std::size_t len = 0;
  // The first call, with a null buffer, only reports the largest DER length. The second call
  // writes the signature and sets len to its real size, which can be shorter, so len and not
  // der.size() is used to parse it.
  EVP_DigestSign(ctx, nullptr, &len, rev.data(), rev.size());
  Bytes der(len);
  EVP_DigestSign(ctx, der.data(), &len, rev.data(), rev.size());
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  const unsigned char *q = der.data();
  // d2i_ECDSA_SIG advances q, which is why it gets its own pointer rather than der.data().
  ECDSA_SIG *s = d2i_ECDSA_SIG(nullptr, &q, static_cast<long>(len));
  Bytes out(1 + 2 * C::L);
  out[0] = 0x04;
  // BN_bn2binpad pads r and s with leading zeros to L bytes. An r below 2^248 on P-256 therefore
  // still fills 32 bytes, and s always starts at offset 1 + L.
  BN_bn2binpad(ECDSA_SIG_get0_r(s), out.data() + 1, C::L);
  BN_bn2binpad(ECDSA_SIG_get0_s(s), out.data() + 1 + C::L, C::L);
  ECDSA_SIG_free(s);
  return out;
}

// A uniformly drawn value below m (test randomness, not for keys).
inline mpz_class random_below(gmp_randclass &rng, const mpz_class &m) { return rng.get_z_range(m); }

}  // namespace et

#endif
