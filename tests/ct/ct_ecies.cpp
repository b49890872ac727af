// The symmetric half of the hybrid units in constant time: with the AES and
// MAC keys and the plaintext secret, the one-pass encrypt-then-MAC stream,
// the CMAC check and the CBC decryptions with their padding checks may
// neither branch on them nor index memory by them; the checks hand their
// verdicts back as values. Only what the caller is told becomes public
// here: the cipher text and tag, a MAC verdict, a padding verdict and the
// plaintext length. Both engines run: AES-NI and libcrypto.
//
// Then hybrid511187 whole: a decryption with the recipient's private key
// secret (its scalar times the ephemeral point, the encoding of the shared
// point, the derived keys, the tag check and the padding check), with a
// good and a damaged tag, and an encryption of a secret plaintext. The
// Curve25519 unit is not judged here: its layer hands the secrets to
// libsodium, whose multiplication tells whether its product is the neutral
// point.
//
// --plant compares the secret tags with an early-exit loop, the fault this
// test exists to catch.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "arith/limbmath.h"
#include "base/cpu.h"
#include "base/error_codes.h"
#include "ct.h"
#include "edwards/edwards511187.h"
#include "edwards/hybrid511187.h"
#include "platform/aes/aes_core.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace aes = zc::aes;

int g_failures = 0;

void expect(bool ok, const char *what, std::size_t key_bytes, std::size_t n) {
  if (!ok) {
    std::fprintf(stderr, "unexpected result: %s, %zu-byte keys, %zu bytes\n", what, key_bytes, n);
    ++g_failures;
  }
}

__attribute__((noinline)) bool leaky_equal(const std::uint8_t *a, const std::uint8_t *b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

Bytes pattern(std::size_t n, unsigned seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * seed + 11);
  return b;
}

void check(std::size_t key_bytes, std::size_t n, bool plant) {
  Bytes kenc = pattern(key_bytes, 7), kmac = pattern(key_bytes, 13), plain = pattern(n, 29);
  // The expected cipher text and tag, computed before anything is secret.
  const std::size_t len = aes::padded_length(n);
  Bytes expected(len);
  std::uint8_t expected_tag[16];
  if (aes::cbc_encrypt(kenc.data(), key_bytes, plain.data(), n, expected.data()) != 0 ||
      aes::cmac(kmac.data(), key_bytes, expected.data(), len, expected_tag) != 0) {
    expect(false, "reference", key_bytes, n);
    return;
  }

  ZC_CT_SECRET(kenc.data(), kenc.size());
  ZC_CT_SECRET(kmac.data(), kmac.size());
  ZC_CT_SECRET(plain.data(), plain.size());

  // Encrypt-then-MAC: the cipher text and the tag are public.
  Bytes out(len + 16);
  std::uint8_t tag[16];
  std::size_t written = 0;
  aes::SealStream s;
  bool ok = s.init(kenc.data(), kmac.data(), key_bytes) == 0 && s.update(plain.data(), n, out.data(), &written) == 0 &&
            s.finish(out.data() + written, tag) == 0;
  ZC_CT_PUBLIC(out.data(), out.size());
  ZC_CT_PUBLIC(tag, sizeof tag);
  expect(ok && std::memcmp(out.data(), expected.data(), len) == 0 && std::memcmp(tag, expected_tag, 16) == 0, "seal",
         key_bytes, n);

  // The tag checks, right and wrong, with the tag under test secret too.
  for (int wrong = 0; wrong < 2; ++wrong) {
    std::uint8_t t[16];
    std::memcpy(t, expected_tag, 16);
    t[15] ^= static_cast<std::uint8_t>(wrong);
    ZC_CT_SECRET(t, sizeof t);
    if (plant) {
      std::uint8_t mine[16];
      aes::cmac(kmac.data(), key_bytes, expected.data(), len, mine);
      bool same = leaky_equal(mine, t, 16);
      ZC_CT_PUBLIC(&same, sizeof same);
      expect(same == (wrong == 0), "planted tag check", key_bytes, n);
      continue;
    }
    std::int32_t rc = aes::cmac_verify(kmac.data(), key_bytes, expected.data(), len, t);
    ZC_CT_PUBLIC(&rc, sizeof rc);
    expect(rc == (wrong ? ZC_ERR_AES_MAC_MISMATCH : 0), "tag check", key_bytes, n);
  }

  // Decryption of the cipher text (a good padding) and of its first block
  // alone (a bad one, unless the plaintext's block happens to end in 01).
  for (std::size_t cut : {len, std::size_t{16}}) {
    if (plant) break;
    Bytes back(cut);
    std::size_t got = 0;
    std::int32_t rc = aes::cbc_decrypt(kenc.data(), key_bytes, expected.data(), cut, back.data(), &got);
    ZC_CT_PUBLIC(&rc, sizeof rc);
    ZC_CT_PUBLIC(&got, sizeof got);
    if (cut == len) {
      ZC_CT_PUBLIC(back.data(), back.size());
      expect(rc == 0 && got == n && std::memcmp(back.data(), pattern(n, 29).data(), n) == 0, "decryption", key_bytes,
             n);
    } else {
      expect(rc == 0 || rc == ZC_ERR_AES_BAD_PADDING, "bad padding", key_bytes, n);
    }
    // The decryption after a tag check: the same verdict and plaintext; it
    // may branch on the verdict and the length (both become public), on
    // nothing else.
    Bytes after(cut, 0x5a);
    std::size_t got_after = 0;
    std::int32_t rc_after =
        aes::cbc_decrypt_authenticated(kenc.data(), key_bytes, expected.data(), cut, after.data(), &got_after);
    ZC_CT_PUBLIC(&rc_after, sizeof rc_after);
    ZC_CT_PUBLIC(&got_after, sizeof got_after);
    ZC_CT_PUBLIC(after.data(), after.size());
    ZC_CT_PUBLIC(back.data(), back.size());
    expect(rc_after == rc && (rc != 0 ? after == Bytes(cut, 0x5a)
                                      : got_after == got && std::memcmp(after.data(), back.data(), got) == 0),
           "decryption after the tag check", key_bytes, n);
  }
  ZC_CT_PUBLIC(kenc.data(), kenc.size());
  ZC_CT_PUBLIC(kmac.data(), kmac.size());
  ZC_CT_PUBLIC(plain.data(), plain.size());
}

// The public key of a fixed private key, as the unit's key generation
// encodes it: the pair-swapped words of the encoded point a*B.
void hybrid511187_public(const std::uint8_t (&priv)[64], std::uint8_t (&pub)[64]) {
  uint32_t a[EDWARDS511187_WORDS], ua[EDWARDS511187_UNDERLINED_WORDS];
  ECpoint511187 A;
  const bool ok = GenerateaFromk_edwards511187(priv, a) == 0 && ScalarMultiplicationBase_edwards511187(a, A) == 0 &&
                  ECpoint511187ToUnderlined_edwards511187(A, ua) == 0;
  expect(ok, "hybrid511187 public key", 32, 64);
  UnsignedIntToChar(ua, EDWARDS511187_UNDERLINED_WORDS, pub);
}

void check_hybrid511187() {
  std::uint8_t priv[64], pub[64];
  for (std::size_t i = 0; i < sizeof priv; ++i) priv[i] = static_cast<std::uint8_t>(i * 37 + 9);
  hybrid511187_public(priv, pub);
  const std::size_t n = 40;
  Bytes plain = pattern(n, 29);
  // The ephemeral key comes from the random device (defined for memcheck):
  // this runs the encryption with the plaintext secret.
  Bytes sealed(aes::padded_length(n) + 64 + 16);
  std::uint32_t size = 0;
  ZC_CT_SECRET(plain.data(), n);
  std::int32_t rc = ECIES_Curve511187_EncryptionBinaryBuffer(plain.data(), n, pub, sealed.data(), &size);
  ZC_CT_PUBLIC(&rc, sizeof rc);
  ZC_CT_PUBLIC(sealed.data(), sealed.size());
  ZC_CT_PUBLIC(plain.data(), n);
  expect(rc == 0 && size == sealed.size(), "hybrid511187 encryption", 32, n);

  for (int damaged = 0; damaged < 2; ++damaged) {
    sealed.back() ^= static_cast<std::uint8_t>(damaged);
    Bytes back(sealed.size() - 64 - 16);
    std::uint32_t got = 0;
    ZC_CT_SECRET(priv, sizeof priv);
    rc = ECIES_Curve511187_DecryptionBinaryBuffer(sealed.data(), size, priv, back.data(), &got);
    ZC_CT_PUBLIC(&rc, sizeof rc);
    ZC_CT_PUBLIC(&got, sizeof got);
    ZC_CT_PUBLIC(back.data(), back.size());
    ZC_CT_PUBLIC(priv, sizeof priv);
    expect(damaged ? rc == ZC_ERR_AES_MAC_MISMATCH
                   : rc == 0 && got == n && std::memcmp(back.data(), plain.data(), n) == 0,
           "hybrid511187 decryption", 32, n);
  }
}

}  // namespace

int main(int argc, char **argv) {
  const bool plant = argc > 1 && std::strcmp(argv[1], "--plant") == 0;
  const std::uint32_t no_aesni = 1u << static_cast<unsigned>(zc::cpu::Feature::aesni);
  for (std::uint32_t disabled : {0u, no_aesni}) {
    zc::cpu::set_disabled_mask(disabled);
    for (std::size_t key_bytes : {std::size_t{16}, std::size_t{32}})
      for (std::size_t n : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{100}})
        check(key_bytes, n, plant);
    if (!plant) check_hybrid511187();
  }
  zc::cpu::set_disabled_mask(0);
  if (g_failures != 0) std::fprintf(stderr, "%d unexpected results\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
