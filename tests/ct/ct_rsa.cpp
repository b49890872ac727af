// Constant-time checks of the RSA secret paths, run under Valgrind memcheck
// with the secret bytes marked undefined: any branch or memory index that
// depends on them is reported.
//   - the private exponentiation (the private primitives) with d and the base
//     secret;
//   - the PKCS #1 v1.5 and OAEP decodings with the decrypted value secret,
//     also from records whose length is secret too;
//   - the decryption and signing entry points with d secret, on an odd
//     modulus (the Montgomery power) and an even one (the integer library's);
//   - key generation's modular helpers: d from phi, the CRT exponents and
//     qInv, with p, q and phi secret, and the tests on secret candidates
//     (trial division, gcd with e, the distance of p and q), whose verdicts
//     only may show.
//
// --plant runs the same secret exponent and base through Encryption_rsa,
// the public-exponent primitive, whose sliding-window power skips the
// exponent's zero bits: the harness must report it.
#include <cstdio>
#include <cstring>
#include <random>

#include "ct.h"
#include "rsa/modulock.h"
#include "rsa/rsa_internal.h"

namespace {

using zc::rsa::Limb;
std::mt19937_64 rng(1234);

void fill(Limb *a, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) a[i] = rng();
}

intbase32 record(const Limb *a, std::size_t n) {
  intbase32 r{};
  std::memcpy(r.tab, a, n * 8);
  r.length = static_cast<uint32_t>(2 * n);
  return r;
}

int private_exponentiation(bool plant) {
  constexpr std::size_t n = 32;  // 2048 bits
  Limb m[n], d[n], c[n];
  fill(m, n);
  m[0] |= 1;
  m[n - 1] |= Limb{1} << 63;
  fill(d, n);
  fill(c, n);
  c[n - 1] >>= 1;
  intbase32 nr = record(m, n), dr = record(d, n), cr = record(c, n), out{};
  // Only the words are secret: the record lengths are the public sizes.
  ZC_CT_SECRET(dr.tab, sizeof(dr.tab));
  ZC_CT_SECRET(cr.tab, sizeof(cr.tab));
  int rc = 0;
  if (plant) {
    rc = Encryption_rsa(nr, dr, cr, &out);
  } else {
    rc = Decryption_rsa(nr, dr, cr, &out);
    rc |= SignatureCT_rsa(nr, dr, cr, &out);
  }
  ZC_CT_PUBLIC(&out, sizeof(out));
  ZC_CT_PUBLIC(&rc, sizeof(rc));
  return rc;
}

int decodings() {
  constexpr std::size_t k = 256;
  std::uint8_t em[k], out[k + 1];
  // PKCS #1 v1.5: a valid encoding and a random one.
  for (int round = 0; round < 2; ++round) {
    for (auto &b : em) b = static_cast<std::uint8_t>(rng() | 1);
    if (round == 0) {
      em[0] = 0;
      em[1] = 2;
      em[100] = 0;
    }
    ZC_CT_SECRET(em, k);
    std::int32_t rc = zc::rsa::v15_decode(em, k, out, ~0u);
    ZC_CT_PUBLIC(&rc, sizeof(rc));
    ZC_CT_PUBLIC(out, sizeof(out));
    ZC_CT_PUBLIC(em, k);
  }
  // OAEP: a valid encoding of a short message and a tampered one.
  const std::uint8_t label[] = "";
  std::uint8_t lhash[32], seed[32], msg[20] = {1, 2, 3}, dec[k];
  zc::sha2::Hasher h(zc::sha2::Algorithm::sha256);
  h.final(lhash);
  for (auto &b : seed) b = static_cast<std::uint8_t>(rng());
  for (int round = 0; round < 2; ++round) {
    zc::rsa::oaep_encode_seeded(msg, sizeof(msg), label, k, SHA_256, seed, em);
    if (round == 1) em[200] ^= 0x10;
    ZC_CT_SECRET(em, k);
    std::uint32_t mlen = 0;
    std::uint32_t good = zc::rsa::oaep_decode_core(em, k, lhash, zc::sha2::Algorithm::sha256, dec, &mlen);
    ZC_CT_PUBLIC(&good, sizeof(good));
    ZC_CT_PUBLIC(&mlen, sizeof(mlen));
    ZC_CT_PUBLIC(dec, sizeof(dec));
    ZC_CT_PUBLIC(em, k);
    if ((good != 0) != (round == 0)) {
      std::fprintf(stderr, "OAEP decoding gave the wrong verdict\n");
      return 1;
    }
  }
  return 0;
}

// The entry points with a secret d. With d = 1 the decrypted block is the
// ciphertext itself, so a valid encoding decodes and the success path runs
// as well as the failure path; the power cannot tell d is 1.
int entry_points() {
  constexpr std::size_t k = 256;
  std::uint8_t n[k], d[k] = {1}, c[k], em[k], out[k + 1], sig[k];
  for (auto &b : n) b = static_cast<std::uint8_t>(rng());
  n[0] |= 1;
  n[k - 1] |= 0x80;
  const std::uint8_t label[] = "";
  std::uint8_t seed[32], msg[20] = {4, 5, 6};
  for (auto &b : seed) b = static_cast<std::uint8_t>(rng());
  int failures = 0;
  auto decrypt = [&](bool oaep, bool valid) {
    for (std::size_t i = 0; i < k; ++i) c[i] = em[k - 1 - i];  // the value of EM, least significant byte first
    ZC_CT_SECRET(d, k);
    std::int32_t rc = oaep ? RSA_OAEPdecryption(c, label, out, n, d, 2048, true, SHA_256)
                           : RSA_v1_5decryption(c, out, n, d, 2048, true);
    ZC_CT_PUBLIC(d, k);
    ZC_CT_PUBLIC(out, sizeof(out));  // the caller's output
    if ((rc == 0) != valid || (valid && std::memcmp(out, msg, sizeof(msg)) != 0)) {
      std::fprintf(stderr, "%s decryption gave the wrong result\n", oaep ? "OAEP" : "v1.5");
      ++failures;
    }
  };
  for (bool valid : {true, false}) {
    zc::rsa::oaep_encode_seeded(msg, sizeof(msg), label, k, SHA_256, seed, em);
    if (!valid) em[150] ^= 1;
    decrypt(true, valid);
    em[0] = 0;
    em[1] = valid ? 2 : 3;
    for (std::size_t i = 2; i < k - sizeof(msg) - 1; ++i) em[i] = static_cast<std::uint8_t>(rng() | 1);
    em[k - sizeof(msg) - 1] = 0;
    for (std::size_t j = 0; j < sizeof(msg); ++j) em[k - 1 - j] = msg[j];
    decrypt(false, valid);
  }
  // Signing with a random secret d, on the odd modulus, then on an even one.
  for (auto &b : d) b = static_cast<std::uint8_t>(rng());
  ZC_CT_SECRET(d, k);
  std::int32_t rc = RSA_PSSSignature(msg, sizeof(msg), sig, n, d, 2048, true, SHA_256, 32);
  rc |= RSA_v1_5Signature(msg, sizeof(msg), sig, n, d, 2048, true, SHA_256);
  n[0] &= 0xFE;
  rc |= RSA_v1_5Signature(msg, sizeof(msg), sig, n, d, 2048, true, SHA_256);
  ZC_CT_PUBLIC(&rc, sizeof(rc));
  ZC_CT_PUBLIC(sig, sizeof(sig));
  // The padding removals on records whose words and length are secret, as
  // the normalised record of a decrypted value has.
  intbase32 block{};
  rc |= v1_5padding_rsa(msg, sizeof(msg), &block, 2048);
  ZC_CT_SECRET(&block, sizeof(block));
  std::int32_t verdict = v1_5depadding_rsa(block, out, 2048);
  rc |= OAEPpadding_rsa(msg, sizeof(msg), &block, label, 2048, SHA_256);
  ZC_CT_SECRET(&block, sizeof(block));
  verdict |= OAEPdepadding_rsa(block, out, label, 2048, SHA_256);
  ZC_CT_PUBLIC(out, sizeof(out));
  if (rc != 0 || verdict != 0) {
    std::fprintf(stderr, "signing or padding failed\n");
    ++failures;
  }
  return failures;
}

int key_helpers() {
  constexpr std::size_t hl = 16, fl = 32;  // 2048-bit keys
  Limb p[hl], q[hl], pm1[hl], qm1[hl], phi[fl], d[fl], dp[hl], qr[hl], qinv[hl];
  fill(p, hl);
  fill(q, hl);
  p[0] |= 1;
  q[0] |= 1;
  p[hl - 1] |= Limb{3} << 62;
  q[hl - 1] |= Limb{3} << 62;
  ZC_CT_SECRET(p, sizeof(p));
  ZC_CT_SECRET(q, sizeof(q));
  const Limb one[hl] = {1};
  zc::rsa::sub_n(pm1, p, one, hl);
  zc::rsa::sub_n(qm1, q, one, hl);
  zc::rsa::mul_n(phi, pm1, hl, qm1, hl);
  const Limb e[1] = {65537};
  Limb ok = zc::rsa::ct_inverse_of_public(d, e, 1, phi, fl);
  zc::rsa::ct_mod(dp, d, fl, pm1, hl);
  zc::rsa::masked_sub_n(qr, q, p, hl, ~zc::rsa::ct_less_mask(q, p, hl));
  ok &= zc::rsa::ct_inverse_odd(qinv, qr, p, hl);
  // The candidate tests declassify their verdicts themselves.
  bool kept = zc::rsa::far_enough(p, q, hl, 900);
  kept &= zc::rsa::coprime_to_public(pm1, hl, e, 1);
  kept &= zc::rsa::no_small_factor(p, hl, 1, 4096);
  (void)kept;
  // The verdicts are results the caller branches on.
  ZC_CT_PUBLIC(&ok, sizeof(ok));
  ZC_CT_PUBLIC(d, sizeof(d));
  ZC_CT_PUBLIC(dp, sizeof(dp));
  ZC_CT_PUBLIC(qinv, sizeof(qinv));
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const bool plant = argc > 1 && std::strcmp(argv[1], "--plant") == 0;
  int rc = private_exponentiation(plant);
  if (!plant) {
    rc |= decodings();
    rc |= entry_points();
    rc |= key_helpers();
  }
  return rc == 0 ? 0 : 1;
}
