// Signature schemes: PKCS #1 v1.5 (EMSA-PKCS1-v1_5) and PSS (EMSA-PSS with
// MGF1).
//
// The message octet string is the caller's buffer read backwards; it is
// hashed straight from the buffer, last byte first, so messages of any
// length sign and verify with no copy.
#include <algorithm>
#include <cstring>

#include "rsa/rsa_internal.h"

namespace zc::rsa {
namespace {

// DER DigestInfo prefixes (the hash's AlgorithmIdentifier and the OCTET
// STRING header of the digest).
constexpr std::uint8_t kSha1Prefix[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e,
                                        0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14};
constexpr std::uint8_t kSha256Prefix[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                          0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
constexpr std::uint8_t kSha384Prefix[] = {0x30, 0x41, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                          0x65, 0x03, 0x04, 0x02, 0x02, 0x05, 0x00, 0x04, 0x30};
constexpr std::uint8_t kSha512Prefix[] = {0x30, 0x51, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                          0x65, 0x03, 0x04, 0x02, 0x03, 0x05, 0x00, 0x04, 0x40};

struct Prefix {
  const std::uint8_t *bytes;
  std::size_t size;
};

// Any hash other than sha1, sha256 and sha384 falls to the default and gets kSha512Prefix, so the
// hash choice must already be mapped. v15_fits and v15_signature_encode both take their layout
// from this prefix and sha2::digest_size, which keeps the length test and the encoding in step.
Prefix digest_info_prefix(sha2::Algorithm alg) noexcept {
  switch (alg) {
    case sha2::Algorithm::sha1:
      return {kSha1Prefix, sizeof(kSha1Prefix)};
    case sha2::Algorithm::sha256:
      return {kSha256Prefix, sizeof(kSha256Prefix)};
    case sha2::Algorithm::sha384:
      return {kSha384Prefix, sizeof(kSha384Prefix)};
    default:
      return {kSha512Prefix, sizeof(kSha512Prefix)};
  }
}

// The digest of the message octet string held backwards in msg[0..len).
void message_hash(const std::uint8_t *msg, std::uint32_t len, sha2::Algorithm alg, std::uint8_t *out) noexcept {
  sha2::Hasher h(alg);
  // update_reversed takes msg[len - 1] first and msg[0] last, so the digest covers the message in
  // octet-string order without copying the buffer.
  h.update_reversed(msg, len);
  h.final(out);
}

// emLen must leave room for at least 8 octets of 0xFF.
bool v15_fits(std::size_t em_len, sha2::Algorithm alg) noexcept {
  // The 11 octets are the leading 0x00 0x01, the zero separator and at least 8 octets of 0xFF.
  // With SHA-256 (a 19-octet prefix and a 32-octet digest), em_len must be at least 62. The upper
  // bound keeps em inside the kMaxModBytes buffers that callers use.
  return em_len >= digest_info_prefix(alg).size + sha2::digest_size(alg) + 11 && em_len <= kMaxModBytes;
}

// em_len must be at least tlen + 11, which v15_fits checks; otherwise the 0xFF run length em_len -
// tlen - 3 wraps.
void v15_signature_encode(const std::uint8_t *msg, std::uint32_t len, std::size_t em_len, sha2::Algorithm alg,
                          std::uint8_t *em) noexcept {
  const Prefix prefix = digest_info_prefix(alg);
  const std::size_t hlen = sha2::digest_size(alg);
  const std::size_t tlen = prefix.size + hlen;
  em[0] = 0x00;
  em[1] = 0x01;
  // Worked example with em_len 256 and SHA-256 (tlen 51): 202 octets of 0xFF fill em[2..203], the
  // zero lands at em[204], the prefix at em[205..223] and the digest at em[224..255].
  std::memset(em + 2, 0xFF, em_len - tlen - 3);
  em[em_len - tlen - 1] = 0x00;
  std::memcpy(em + em_len - tlen, prefix.bytes, prefix.size);
  message_hash(msg, len, alg, em + em_len - hlen);
}

// Rounds up to whole octets: em_bits 2047 and 2048 both give 256, and 2049 gives 257.
std::size_t em_length(std::uint32_t em_bits) noexcept { return (std::size_t{em_bits} + 7) / 8; }

// H = Hash(8 zero octets || mHash || salt).
void pss_h(const std::uint8_t *mhash, const std::uint8_t *salt, std::size_t slen, sha2::Algorithm alg,
           std::uint8_t *out) noexcept {
  static constexpr std::uint8_t kZeros[8] = {};
  sha2::Hasher h(alg);
  h.update(kZeros, sizeof(kZeros));
  // Exactly digest_size(alg) octets of mhash are read, so mhash must come from the same algorithm.
  h.update(mhash, sha2::digest_size(alg));
  h.update(salt, slen);
  h.final(out);
}

// EM from mHash and the salt (the length test already made).
void pss_encode_hashed(const std::uint8_t *mhash, std::uint32_t em_bits, sha2::Algorithm alg,
                       const std::uint8_t *salt_in, std::uint32_t slen, std::uint8_t *em) noexcept {
  const std::size_t em_len = em_length(em_bits);
  const std::size_t hlen = sha2::digest_size(alg);
  // DB holds everything before H and the trailing 0xBC. For em_len 256 with SHA-256, dblen is 223,
  // H sits at em[223..254] and em[255] is 0xBC.
  const std::size_t dblen = em_len - hlen - 1;
  std::uint8_t *db = em;
  std::uint8_t *h = em + dblen;
  std::memset(em, 0, em_len);
  // The salt takes the last slen octets of DB, with 0x01 just before it and zeros from the memset
  // ahead of that. With slen 32: salt at db[191..222], 0x01 at db[190], db[0..189] zero.
  std::uint8_t *salt = db + dblen - slen;
  std::memcpy(salt, salt_in, slen);
  db[dblen - slen - 1] = 0x01;
  // H is hashed from the plain salt and written in place before DB is masked with H as the MGF1
  // seed. Masking first would hash the masked salt instead.
  pss_h(mhash, salt, slen, alg, h);
  mgf1_xor(db, dblen, h, hlen, alg);
  // Clears the top 8*em_len - em_bits bits so that EM as an integer has at most em_bits bits.
  // em_bits 2047 gives a shift of 1 and mask 0x7F; a multiple of 8 gives mask 0xFF.
  db[0] &= static_cast<std::uint8_t>(0xFF >> (8 * em_len - em_bits));
  em[em_len - 1] = 0xBC;
}

}  // namespace

// Takes the salt from the caller instead of drawing one. The length test is widened to 64 bits
// because hLen + sLen + 2 could wrap in 32 bits when sLen is near 2^32.
std::int32_t pss_encode_salted(const std::uint8_t *msg, std::uint32_t len, std::uint32_t em_bits,
                               std::uint32_t hshfct, const std::uint8_t *salt, std::uint32_t slen,
                               std::uint8_t *em) noexcept {
  const sha2::Algorithm alg = hash_algorithm(hshfct);
  if (static_cast<std::int64_t>(em_length(em_bits)) < static_cast<std::int64_t>(sha2::digest_size(alg)) + slen + 2)
    return ZC_ERR_RSA_PSS_ENCODING;
  std::uint8_t mhash[64];
  message_hash(msg, len, alg, mhash);
  pss_encode_hashed(mhash, em_bits, alg, salt, slen, em);
  return 0;
}

namespace {

// EMSA-PSS encoding into em[0..emLen), emLen = ceil(emBits / 8), with a
// fresh salt.
std::int32_t pss_encode(const std::uint8_t *msg, std::uint32_t len, std::uint32_t em_bits, std::uint32_t hshfct,
                        std::uint32_t slen, std::uint8_t *em) noexcept {
  const std::size_t em_len = em_length(em_bits);
  // SHA_1 is refused before any hashing, and em is left untouched.
  if (hshfct == SHA_1) return ZC_ERR_SHA1_NOT_ALLOWED;
  const sha2::Algorithm alg = hash_algorithm(hshfct);
  const std::size_t hlen = sha2::digest_size(alg);
  // The message is hashed before the length test, as the checks are ordered;
  // the salt length test is signed (hLen + sLen + 2 overflows 32 bits).
  std::uint8_t mhash[64];
  message_hash(msg, len, alg, mhash);
  // With em_len 256 and SHA-256, sLen may be at most 222, since 32 + 222 + 2 = 256.
  if (static_cast<std::int64_t>(em_len) < static_cast<std::int64_t>(hlen) + slen + 2) return ZC_ERR_RSA_PSS_ENCODING;
  // The salt: a random integer of exactly 8*sLen bits, first octet first.
  Wiped<std::array<std::uint8_t, 2 * kMaxModBytes>> buf;
  // One buffer serves two halves: le receives the random draw as a little-endian integer, and salt
  // receives the same octets in big-endian order.
  std::uint8_t *le = buf.value.data(), *salt = buf.value.data() + kMaxModBytes;
  if (slen != 0) {
    // random_exact_bits sets bit 8*sLen - 1, so le[slen - 1], and with it salt[0], always has its
    // top bit set. A failing draw returns its code with em left untouched.
    const std::int32_t rc = random_exact_bits(le, 8 * slen);
    if (rc != 0) return rc;
    // With slen 0 no draw happens, and the salt pointer goes on with zero length.
    for (std::size_t i = 0; i < slen; ++i) salt[i] = le[slen - 1 - i];
  }
  pss_encode_hashed(mhash, em_bits, alg, salt, slen, em);
  return 0;
}

// EMSA-PSS verification of em[0..emLen): 0 or -316. Every test runs; the
// flag decides once.
std::int32_t pss_verify(const std::uint8_t *msg, std::uint32_t len, const std::uint8_t *em, std::uint32_t em_bits,
                        std::uint32_t hshfct, std::uint32_t slen) noexcept {
  const std::size_t em_len = em_length(em_bits);
  const sha2::Algorithm alg = hash_algorithm(hshfct);
  const std::size_t hlen = sha2::digest_size(alg);
  std::uint8_t mhash[64];
  message_hash(msg, len, alg, mhash);
  // The same 64-bit length test as in pss_encode, but a failure reports ZC_ERR_RSA_INCONSISTENT.
  if (static_cast<std::int64_t>(em_len) < static_cast<std::int64_t>(hlen) + slen + 2) return ZC_ERR_RSA_INCONSISTENT;
  const std::size_t dblen = em_len - hlen - 1;
  const std::uint8_t top_mask = static_cast<std::uint8_t>(0xFF >> (8 * em_len - em_bits));
  // good is an all-ones mask while every test has passed. These first two tests check the 0xBC
  // trailer and that the bits above em_bits in em[0] are zero.
  std::uint32_t good = ct_eq32(em[em_len - 1], 0xBC);
  good &= ct_mask_zero(em[0] & static_cast<std::uint8_t>(~top_mask));
  std::uint8_t db[kMaxModBytes];
  // DB is unmasked in a local copy, so em stays unchanged. dblen is below em_len, which
  // PSSdepadding_rsa bounds by kMaxModBytes.
  std::memcpy(db, em, dblen);
  const std::uint8_t *h = em + dblen;
  mgf1_xor(db, dblen, h, hlen, alg);
  // The top bits of the unmasked DB carry whatever em held there, so they are cleared just as the
  // encoder cleared them.
  db[0] &= top_mask;
  // The ps octets before the 0x01 must all be zero. With em_len 256, SHA-256 and sLen 32, ps is
  // 190 and db[190] must be 0x01.
  const std::size_t ps = em_len - hlen - slen - 2;
  std::uint32_t nonzero = 0;
  // All padding octets are ORed together with no early exit, so one nonzero octet anywhere fails
  // the mask.
  for (std::size_t i = 0; i < ps; ++i) nonzero |= db[i];
  good &= ct_mask_zero(nonzero) & ct_eq32(db[ps], 0x01);
  std::uint8_t h2[64];
  // H' is rebuilt from the salt recovered in the last sLen octets of DB and compared against the H
  // stored in em.
  pss_h(mhash, db + dblen - slen, slen, alg, h2);
  good &= ct_equal(h, h2, hlen) ? ~0u : 0u;
  return good != 0 ? 0 : ZC_ERR_RSA_INCONSISTENT;
}

class V15Signing final : public Scheme {
 public:
  // The scheme keeps only a pointer to the caller's message, which must therefore stay valid while
  // run_frame runs.
  V15Signing(const std::uint8_t *msg, std::uint32_t len, std::uint32_t h) : msg_(msg), len_(len), h_(h) {}
  std::int32_t encode(const Modulus &mod, std::uint8_t *em) noexcept override {
    v15_signature_encode(msg_, len_, mod.k, hash_algorithm(h_), em);
    return 0;
  }

 private:
  const std::uint8_t *msg_;
  std::uint32_t len_, h_;
};

class V15Verification final : public Scheme {
 public:
  V15Verification(const std::uint8_t *msg, std::uint32_t len, std::uint32_t h) : msg_(msg), len_(len), h_(h) {}
  std::int32_t decode(const Modulus &mod, const std::uint8_t *em) noexcept override {
    std::uint8_t expected[kMaxModBytes];
    // Verification re-encodes the expected EM over all mod.k octets and compares it whole. Any
    // difference, in padding or digest alike, gives ZC_ERR_RSA_INCONSISTENT.
    v15_signature_encode(msg_, len_, mod.k, hash_algorithm(h_), expected);
    return ct_equal(em, expected, mod.k) ? 0 : ZC_ERR_RSA_INCONSISTENT;
  }

 private:
  const std::uint8_t *msg_;
  std::uint32_t len_, h_;
};

// PSS in a k-octet frame: emBits = bitlen(n) - 1, EM in the low emLen
// octets (the octet above it, when emLen = k - 1, must be zero).
class PssSigning final : public Scheme {
 public:
  PssSigning(const std::uint8_t *msg, std::uint32_t len, std::uint32_t h, std::uint32_t slen)
      : msg_(msg), len_(len), h_(h), slen_(slen) {}
  std::int32_t encode(const Modulus &mod, std::uint8_t *em) noexcept override {
    // For a 2048-bit modulus, em_bits is 2047 and em_len is 256 = k, so nothing is zeroed. When
    // bits is one more than a multiple of 8, em_len is k - 1, and the leading octet is set to
    // zero.
    const std::uint32_t em_bits = static_cast<std::uint32_t>(mod.bits - 1);
    const std::size_t em_len = em_length(em_bits);
    std::memset(em, 0, mod.k - em_len);
    return pss_encode(msg_, len_, em_bits, h_, slen_, em + (mod.k - em_len));
  }

 private:
  const std::uint8_t *msg_;
  std::uint32_t len_, h_, slen_;
};

class PssVerification final : public Scheme {
 public:
  PssVerification(const std::uint8_t *msg, std::uint32_t len, std::uint32_t h, std::uint32_t slen)
      : msg_(msg), len_(len), h_(h), slen_(slen) {}
  std::int32_t decode(const Modulus &mod, const std::uint8_t *em) noexcept override {
    const std::uint32_t em_bits = static_cast<std::uint32_t>(mod.bits - 1);
    const std::size_t em_len = em_length(em_bits);
    // pss_verify runs on the low em_len octets first. The leading-octet test comes after it and
    // overrides even a successful result.
    const std::int32_t rc = pss_verify(msg_, len_, em + (mod.k - em_len), em_bits, h_, slen_);
    if (em_len < mod.k && em[0] != 0) return ZC_ERR_RSA_INCONSISTENT;
    return rc;
  }

 private:
  const std::uint8_t *msg_;
  std::uint32_t len_, h_, slen_;
};

}  // namespace
}  // namespace zc::rsa

using namespace zc::rsa;

extern "C" {

int32_t RSA_v1_5Signature(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *signature,
                          const uint8_t *modulus, const uint8_t *privateExponent, uint32_t modulusSizeBits, bool CT,
                          hashfunction hshfct) {
  // Each entry point wraps its message in a scheme and passes the caller's buffers through
  // FrameSpec to run_frame, which calls the scheme's encode or decode.
  V15Signing scheme(inputBuffer, inputSizeBytes, hshfct);
  FrameSpec spec{{privateExponent, modulus, signature}, inputBuffer, modulusSizeBits, modulus, privateExponent, true,
                 CT, true, nullptr, signature};
  return run_frame(spec, scheme);
}

int32_t RSA_v1_5Verification(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *signature,
                             const uint8_t *modulus, const uint8_t *publicExponent, uint32_t modulusSizeBits, bool CT,
                             hashfunction hshfct) {
  V15Verification scheme(inputBuffer, inputSizeBytes, hshfct);
  FrameSpec spec{{signature, modulus, publicExponent}, inputBuffer, modulusSizeBits, modulus, publicExponent, false,
                 CT, false, signature, nullptr, ZC_ERR_RSA_INCONSISTENT};
  return run_frame(spec, scheme);
}

int32_t RSA_PSSSignature(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *signature,
                         const uint8_t *modulus, const uint8_t *privateExponent, uint32_t modulusSizeBits, bool CT,
                         hashfunction hshfct, uint32_t sLen) {
  PssSigning scheme(inputBuffer, inputSizeBytes, hshfct, sLen);
  FrameSpec spec{{privateExponent, modulus, signature}, inputBuffer, modulusSizeBits, modulus, privateExponent, true,
                 CT, true, nullptr, signature};
  return run_frame(spec, scheme);
}

int32_t RSA_PSSVerification(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *signature,
                            const uint8_t *modulus, const uint8_t *publicExponent, uint32_t modulusSizeBits, bool CT,
                            hashfunction hshfct, uint32_t sLen) {
  PssVerification scheme(inputBuffer, inputSizeBytes, hshfct, sLen);
  FrameSpec spec{{modulus, signature, publicExponent}, inputBuffer, modulusSizeBits, modulus, publicExponent, false,
                 CT, false, signature, nullptr, ZC_ERR_RSA_INCONSISTENT};
  return run_frame(spec, scheme);
}

int32_t v1_5Signaturepadding_rsa(const uint8_t *message, uint32_t messageLength, uint32_t emLen, intbase32 *EM,
                                 hashfunction hshfct) {
  if (message == nullptr || EM == nullptr) return ZC_ERR_RSA_NULL;
  const zc::sha2::Algorithm alg = hash_algorithm(hshfct);
  // v15_fits guards both the length of the 0xFF run and the size of the local em buffer before
  // encoding.
  if (!v15_fits(emLen, alg)) return ZC_ERR_RSA_MODULUS_SIZE;
  std::uint8_t em[kMaxModBytes];
  v15_signature_encode(message, messageLength, emLen, alg, em);
  em_to_record(*EM, em, emLen);
  return 0;
}

int32_t PSSpadding_rsa(const uint8_t *message, uint32_t messageLength, uint32_t emBits, intbase32 *EM,
                       hashfunction hshfct, uint32_t sLen) {
  if (message == nullptr || EM == nullptr) return ZC_ERR_RSA_NULL;
  const std::size_t em_len = em_length(emBits);
  // Only the kMaxModBytes bound on the local buffer is checked here; pss_encode makes the hash and
  // salt-length tests.
  if (em_len > kMaxModBytes) return ZC_ERR_RSA_MODULUS_SIZE;
  zc::Wiped<std::array<uint8_t, kMaxModBytes>> em;
  const int32_t rc = pss_encode(message, messageLength, emBits, hshfct, sLen, em.value.data());
  // On any failure from pss_encode, EM is left unchanged.
  if (rc != 0) return rc;
  em_to_record(*EM, em.value.data(), em_len);
  return 0;
}

int32_t PSSdepadding_rsa(const uint8_t *message, uint32_t messageLength, intbase32 EM, uint32_t emBits,
                         hashfunction hshfct, uint32_t sLen) {
  if (message == nullptr) return ZC_ERR_RSA_NULL;
  const std::size_t em_len = em_length(emBits);
  if (em_len > kMaxModBytes) return ZC_ERR_RSA_MODULUS_SIZE;
  std::uint8_t em[kMaxModBytes];
  // em_from_record returns a nonzero value when EM fits in em_len octets. pss_verify runs either
  // way, and the fit result is applied only when choosing the return value.
  const Limb fits = em_from_record(em, em_len, EM);
  const int32_t rc = pss_verify(message, messageLength, em, emBits, hshfct, sLen);
  return fits != 0 ? rc : ZC_ERR_RSA_INCONSISTENT;
}

}  // extern "C"
