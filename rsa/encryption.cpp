// Encryption schemes: PKCS #1 v1.5 and OAEP with MGF1.
//
// EM is a k-octet string, first octet first. The caller's message buffer is
// the message octet string stored least significant byte first, so message
// octet j is buffer byte mLen - 1 - j.
//
// The decodings run without a branch or a memory index that depends on the
// decrypted value; the single result (0 or -314) is the first point where
// it may be branched on. Failures of every kind look the same from outside:
// one code, and only zeros written.
#include <algorithm>
#include <cstring>

#include "arith/random.h"
#include "rsa/rsa_internal.h"

namespace zc::rsa {
namespace {

// n random octets, each uniform over 1..255: an octet is drawn from 8
// random bytes (seven parities above a set top bit give v in 0x80..0xFF, the
// eighth parity b) as v XOR (b * 0x80), with v = 0x80 and b = 1 drawn again.
std::int32_t nonzero_random_octets(std::uint8_t *out, std::size_t n) noexcept {
  if (n == 0) return 0;
  WipedBuffer bytes(8 * n);
  if (!bytes.ok()) return ZC_ERR_RSA_NO_MEMORY;
  std::int32_t rc = RandomUBuffer(static_cast<std::uint32_t>(8 * n), bytes.data());
  if (rc != 0) return rc;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t *s = bytes.data() + 8 * i;
    for (;;) {
      std::uint8_t v = 0x80;
      for (int j = 0; j < 7; ++j) v |= static_cast<std::uint8_t>((s[j] & 1) << j);
      const std::uint8_t b = s[7] & 1;
      // The octet is secret; only whether this draw is thrown away may
      // show, and a draw thrown away says nothing about the octet kept.
      std::uint32_t redraw = ct_eq32(v, 0x80) & ct_eq32(b, 1);
      ct_declassify(&redraw, sizeof redraw);
      if (redraw == 0) {
        out[i] = static_cast<std::uint8_t>(v ^ (b << 7));
        break;
      }
      rc = RandomUBuffer(8, s);
      if (rc != 0) return rc;
    }
  }
  return 0;
}

std::int32_t v15_encode(const std::uint8_t *msg, std::uint32_t mlen, std::size_t k, std::uint8_t *em) noexcept {
  if (mlen > k - 11) return ZC_ERR_RSA_V15_MESSAGE_TOO_LONG;
  const std::size_t ps = k - 3 - mlen;
  const std::int32_t rc = nonzero_random_octets(em + 2, ps);
  if (rc != 0) return rc;
  em[0] = 0x00;
  em[1] = 0x02;
  em[2 + ps] = 0x00;
  for (std::uint32_t j = 0; j < mlen; ++j) em[k - 1 - j] = msg[j];
  return 0;
}

void label_hash(const std::uint8_t *label, sha2::Algorithm alg, std::uint8_t *out) noexcept {
  sha2::Hasher h(alg);
  h.update(label, std::strlen(reinterpret_cast<const char *>(label)));
  h.final(out);
}

}  // namespace

std::int32_t oaep_encode_seeded(const std::uint8_t *msg, std::uint32_t mlen, const std::uint8_t *label, std::size_t k,
                                std::uint32_t hshfct, const std::uint8_t *seed_in, std::uint8_t *em) noexcept {
  const sha2::Algorithm alg = hash_algorithm(hshfct);
  const std::size_t hlen = sha2::digest_size(alg);
  std::uint8_t *seed = em + 1;
  std::uint8_t *db = em + 1 + hlen;
  const std::size_t dblen = k - hlen - 1;
  std::memset(em, 0, k);
  label_hash(label, alg, db);
  db[dblen - mlen - 1] = 0x01;
  for (std::uint32_t j = 0; j < mlen; ++j) db[dblen - 1 - j] = msg[j];
  std::memcpy(seed, seed_in, hlen);
  mgf1_xor(db, dblen, seed, hlen, alg);
  mgf1_xor(seed, hlen, db, dblen, alg);
  return 0;
}

namespace {

std::int32_t oaep_encode(const std::uint8_t *msg, std::uint32_t mlen, const std::uint8_t *label, std::size_t k,
                         std::uint32_t hshfct, std::uint8_t *em) noexcept {
  const std::size_t hlen = hash_length(hshfct);
  // Signed: for 1024-bit keys with SHA-512 the bound is negative.
  if (static_cast<std::int64_t>(mlen) > static_cast<std::int64_t>(k) - 2 * static_cast<std::int64_t>(hlen) - 2)
    return ZC_ERR_RSA_OAEP_MESSAGE_TOO_LONG;
  if (hshfct == SHA_1) return ZC_ERR_SHA1_NOT_ALLOWED;
  // The seed: a random integer of exactly 8*hLen bits, first octet first.
  std::uint8_t le[64], seed[64];
  const std::int32_t rc = random_exact_bits(le, static_cast<std::uint32_t>(8 * hlen));
  if (rc != 0) return rc;
  for (std::size_t i = 0; i < hlen; ++i) seed[i] = le[hlen - 1 - i];
  oaep_encode_seeded(msg, mlen, label, k, hshfct, seed, em);
  secure_wipe(le, sizeof(le));
  secure_wipe(seed, sizeof(seed));
  return 0;
}

}  // namespace

std::int32_t v15_decode(const std::uint8_t *em, std::size_t k, std::uint8_t *out, std::uint32_t valid) noexcept {
  std::uint32_t good = valid & ct_eq32(em[0], 0x00) & ct_eq32(em[1], 0x02);
  // The separator: the first zero octet from index 2 on.
  std::uint32_t found = 0, sep = 0;
  for (std::uint32_t i = 2; i < k; ++i) {
    const std::uint32_t zero = ct_eq32(em[i], 0);
    sep = ct_select(zero & ~found, i, sep);
    found |= zero;
  }
  // At least 8 octets of padding: the separator at index 10 or later.
  good &= found & ~ct_mask_lt(sep, 10u);
  const std::uint32_t mlen = ct_select(good, static_cast<std::uint32_t>(k) - 1 - sep, 0u);
  for (std::uint32_t i = 0; i < k; ++i)
    out[i] = static_cast<std::uint8_t>(em[k - 1 - i] & ct_mask_lt(i, mlen));
  out[k] = 0;
  // The single verdict is the caller's: public from here on.
  auto rc = static_cast<std::int32_t>(ct_select(good, 0u, static_cast<std::uint32_t>(ZC_ERR_RSA_DECRYPTION)));
  ct_declassify(&rc, sizeof rc);
  return rc;
}

std::uint32_t oaep_decode_core(const std::uint8_t *em, std::size_t k, const std::uint8_t *lhash,
                               sha2::Algorithm alg, std::uint8_t *msg, std::uint32_t *mlen) noexcept {
  const std::size_t hlen = sha2::digest_size(alg);
  const std::size_t dblen = k - hlen - 1;
  struct Work {
    std::uint8_t seed[64];
    std::uint8_t db[kMaxModBytes];
  };
  Wiped<Work> w;
  std::memcpy(w.value.seed, em + 1, hlen);
  std::memcpy(w.value.db, em + 1 + hlen, dblen);
  mgf1_xor(w.value.seed, hlen, w.value.db, dblen, alg);
  mgf1_xor(w.value.db, dblen, w.value.seed, hlen, alg);
  const std::uint8_t *db = w.value.db;
  std::uint32_t good = ct_eq32(em[0], 0);
  std::uint32_t diff = 0;
  for (std::size_t i = 0; i < hlen; ++i) diff |= db[i] ^ lhash[i];
  good &= ct_mask_zero(diff);
  // After lHash: zero octets, then 0x01. The first non-zero octet is the
  // separator and must be 0x01.
  std::uint32_t found = 0, sep = 0, bad = 0;
  for (std::uint32_t i = static_cast<std::uint32_t>(hlen); i < dblen; ++i) {
    const std::uint32_t nonzero = ct_mask_nonzero(db[i]);
    const std::uint32_t first = nonzero & ~found;
    sep = ct_select(first, i, sep);
    bad |= first & ~ct_eq32(db[i], 0x01);
    found |= nonzero;
  }
  good &= found & ~bad;
  const std::uint32_t len = ct_select(good, static_cast<std::uint32_t>(dblen) - 1 - sep, 0u);
  for (std::uint32_t j = 0; j < k; ++j) {
    const std::uint8_t octet = j < dblen ? db[dblen - 1 - j] : 0;
    msg[j] = static_cast<std::uint8_t>(octet & ct_mask_lt(j, len));
  }
  *mlen = len;
  return good;
}

namespace {

// OAEP decoding with the output written as the interface says: the message
// and a zero byte, or a single zero byte on failure.
std::int32_t oaep_decode(const std::uint8_t *em, std::size_t k, const std::uint8_t *label, std::uint32_t hshfct,
                         std::uint8_t *out, std::uint32_t valid) noexcept {
  const sha2::Algorithm alg = hash_algorithm(hshfct);
  const std::size_t hlen = sha2::digest_size(alg);
  std::uint8_t lhash[64];
  label_hash(label, alg, lhash);
  if (k < 2 * hlen + 2) {
    out[0] = 0;
    return ZC_ERR_RSA_DECRYPTION;
  }
  Wiped<std::array<std::uint8_t, kMaxModBytes>> msg;
  std::uint32_t mlen = 0;
  std::uint32_t good = valid & oaep_decode_core(em, k, lhash, alg, msg.value.data(), &mlen);
  // The single verdict is the caller's, public from here on; so is the
  // length of a message that decoded, which the output shows.
  ct_declassify(&good, sizeof good);
  if (good == 0) {
    out[0] = 0;
    return ZC_ERR_RSA_DECRYPTION;
  }
  ct_declassify(&mlen, sizeof mlen);
  std::memcpy(out, msg.value.data(), mlen);
  out[mlen] = 0;
  return 0;
}

class V15Encryption final : public Scheme {
 public:
  V15Encryption(const std::uint8_t *msg, std::uint32_t len) : msg_(msg), len_(len) {}
  std::int32_t encode(const Modulus &mod, std::uint8_t *em) noexcept override {
    return v15_encode(msg_, len_, mod.k, em);
  }

 private:
  const std::uint8_t *msg_;
  std::uint32_t len_;
};

class V15Decryption final : public Scheme {
 public:
  explicit V15Decryption(std::uint8_t *out) : out_(out) {}
  std::int32_t decode(const Modulus &mod, const std::uint8_t *em) noexcept override {
    return v15_decode(em, mod.k, out_, ~0u);
  }

 private:
  std::uint8_t *out_;
};

class OaepEncryption final : public Scheme {
 public:
  OaepEncryption(const std::uint8_t *msg, std::uint32_t len, const std::uint8_t *label, std::uint32_t h)
      : msg_(msg), len_(len), label_(label), h_(h) {}
  std::int32_t encode(const Modulus &mod, std::uint8_t *em) noexcept override {
    return oaep_encode(msg_, len_, label_, mod.k, h_, em);
  }

 private:
  const std::uint8_t *msg_;
  std::uint32_t len_;
  const std::uint8_t *label_;
  std::uint32_t h_;
};

class OaepDecryption final : public Scheme {
 public:
  OaepDecryption(const std::uint8_t *label, std::uint32_t h, std::uint8_t *out) : label_(label), h_(h), out_(out) {}
  std::int32_t decode(const Modulus &mod, const std::uint8_t *em) noexcept override {
    return oaep_decode(em, mod.k, label_, h_, out_, ~0u);
  }

 private:
  const std::uint8_t *label_;
  std::uint32_t h_;
  std::uint8_t *out_;
};

}  // namespace
}  // namespace zc::rsa

using namespace zc::rsa;

extern "C" {

int32_t RSA_v1_5encryption(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,
                           const uint8_t *modulus, const uint8_t *publicExponent, uint32_t modulusSizeBits, bool CT) {
  V15Encryption scheme(inputBuffer, inputSizeBytes);
  FrameSpec spec{{outputBuffer, modulus, publicExponent}, inputBuffer, modulusSizeBits, modulus, publicExponent,
                 false, CT, true, nullptr, outputBuffer};
  return run_frame(spec, scheme);
}

int32_t RSA_v1_5decryption(const uint8_t *inputBuffer, uint8_t *outputBuffer, const uint8_t *modulus,
                           const uint8_t *privateExponent, uint32_t modulusSizeBits, bool CT) {
  V15Decryption scheme(outputBuffer);
  FrameSpec spec{{privateExponent, modulus, outputBuffer}, inputBuffer, modulusSizeBits, modulus, privateExponent,
                 true, CT, false, inputBuffer, nullptr, ZC_ERR_RSA_DECRYPTION};
  const int32_t rc = run_frame(spec, scheme);
  // A refused ciphertext leaves the same output as any other failure.
  if (rc == ZC_ERR_RSA_DECRYPTION) std::memset(outputBuffer, 0, modulusSizeBits / 8 + 1);
  return rc;
}

int32_t RSA_OAEPencryption(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *labelBuffer,
                           uint8_t *outputBuffer, const uint8_t *modulus, const uint8_t *publicExponent,
                           uint32_t modulusSizeBits, bool CT, hashfunction hshfct) {
  OaepEncryption scheme(inputBuffer, inputSizeBytes, labelBuffer, hshfct);
  FrameSpec spec{{modulus, labelBuffer, outputBuffer, publicExponent}, inputBuffer, modulusSizeBits, modulus,
                 publicExponent, false, CT, true, nullptr, outputBuffer};
  return run_frame(spec, scheme);
}

int32_t RSA_OAEPdecryption(const uint8_t *inputBuffer, const uint8_t *labelBuffer, uint8_t *outputBuffer,
                           const uint8_t *modulus, const uint8_t *privateExponent, uint32_t modulusSizeBits, bool CT,
                           hashfunction hshfct) {
  OaepDecryption scheme(labelBuffer, hshfct, outputBuffer);
  FrameSpec spec{{privateExponent, modulus, labelBuffer, outputBuffer}, inputBuffer, modulusSizeBits, modulus,
                 privateExponent, true, CT, false, inputBuffer, nullptr, ZC_ERR_RSA_DECRYPTION};
  const int32_t rc = run_frame(spec, scheme);
  if (rc == ZC_ERR_RSA_DECRYPTION) outputBuffer[0] = 0;
  return rc;
}

int32_t v1_5padding_rsa(const uint8_t *message, uint32_t messageLength, intbase32 *v1_5mess, uint32_t modulusSizeBits) {
  if (message == nullptr || v1_5mess == nullptr) return ZC_ERR_RSA_NULL;
  if (const int32_t rc = size_code(modulusSizeBits)) return rc;
  const std::size_t k = modulusSizeBits / 8;
  zc::Wiped<std::array<uint8_t, kMaxModBytes>> em;
  const int32_t rc = v15_encode(message, messageLength, k, em.value.data());
  if (rc != 0) return rc;
  em_to_record(*v1_5mess, em.value.data(), k);
  return 0;
}

int32_t v1_5depadding_rsa(intbase32 v1_5mess, uint8_t *message, uint32_t modulusSizeBits) {
  if (message == nullptr) return ZC_ERR_RSA_NULL;
  if (const int32_t rc = size_code(modulusSizeBits)) return rc;
  const std::size_t k = modulusSizeBits / 8;
  zc::Wiped<std::array<uint8_t, kMaxModBytes>> em;
  const uint32_t fits = static_cast<uint32_t>(em_from_record(em.value.data(), k, v1_5mess));
  const int32_t rc = v15_decode(em.value.data(), k, message, fits);
  zc::secure_wipe_object(v1_5mess);
  return rc;
}

int32_t OAEPpadding_rsa(const uint8_t *message, uint32_t messageLength, intbase32 *oaepmess, const uint8_t *label,
                        uint32_t modulusSizeBits, hashfunction hshfct) {
  if (message == nullptr || oaepmess == nullptr || label == nullptr) return ZC_ERR_RSA_NULL;
  if (const int32_t rc = size_code(modulusSizeBits)) return rc;
  const std::size_t k = modulusSizeBits / 8;
  zc::Wiped<std::array<uint8_t, kMaxModBytes>> em;
  const int32_t rc = oaep_encode(message, messageLength, label, k, hshfct, em.value.data());
  if (rc != 0) return rc;
  em_to_record(*oaepmess, em.value.data(), k);
  return 0;
}

int32_t OAEPdepadding_rsa(intbase32 oaepmess, uint8_t *message, const uint8_t *label, uint32_t modulusSizeBits,
                          hashfunction hshfct) {
  if (message == nullptr || label == nullptr) return ZC_ERR_RSA_NULL;
  if (const int32_t rc = size_code(modulusSizeBits)) return rc;
  const std::size_t k = modulusSizeBits / 8;
  zc::Wiped<std::array<uint8_t, kMaxModBytes>> em;
  const uint32_t fits = static_cast<uint32_t>(em_from_record(em.value.data(), k, oaepmess));
  const int32_t rc = oaep_decode(em.value.data(), k, label, hshfct, message, fits);
  zc::secure_wipe_object(oaepmess);
  return rc;
}

}  // extern "C"
