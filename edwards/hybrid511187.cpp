// ECIES on the curve over 2^511 - 187: the scheme of ecies_core.h over the
// edwards511187 unit, with SHA3-512 key derivation and 256-bit AES keys.
#include "edwards/hybrid511187.h"

#include <cstring>

#include "arith/limbmath.h"
#include "base/error_codes.h"
#include "base/secure.h"
#include "edwards/ecies_core.h"
#include "edwards/edwards511187.h"
#include "hash/sha3.h"

namespace {

struct Curve511187 {
  static constexpr std::size_t kKeyBytes = 64;
  static constexpr std::size_t kAesKeyBytes = 32;
  static constexpr std::int32_t kErrTooShort = ZC_ERR_ECIES511187_CIPHER_LENGTH;
  static constexpr std::int32_t kErrNull = ZC_ERR_ECIES511187_NULL;
  static constexpr std::int32_t kErrNoMemory = ZC_ERR_ECIES511187_NO_MEMORY;

  static std::int32_t generate_keys(std::uint8_t *pub, std::uint8_t *priv) noexcept {
    return EdDSA_Curve511187_GenerateKeys(pub, priv);
  }

  // Refuses a decoded (public) point A unless [l]A is the neutral point and
  // A is not. The point is public, so [l]A is formed in variable time: left
  // to right over the bits of l, one doubling per bit and one addition per
  // set bit (about half the work of a general multiplication). For A of
  // prime order the partial sums [k]A, k a leading part of l, are never A
  // nor -A before the last step, so the dedicated addition never meets
  // equal operands; the last addition is -A + A. A failing step (which only
  // a small-order part can cause) is a refusal too. x = 0 marks the neutral
  // point and the point of order 2.
  static std::int32_t check_prime_order(const ECpoint511187 A) noexcept {
    if (Equalzero_edwards511187(A[0]) == 1) return ZC_ERR_ED511187_NOT_ON_CURVE;
    ECpoint511187 R;
    std::memcpy(R, A, sizeof R);
    for (std::int32_t pos = Numberbits_edwards511187(l511187) - 2; pos >= 0; --pos) {
      if (Doubling_edwards511187(R, R) != 0) return ZC_ERR_ED511187_NOT_ON_CURVE;
      if (Testbit_edwards511187(l511187, static_cast<std::uint32_t>(pos)) == 1 &&
          AddPoints_edwards511187(R, A, R) != 0)
        return ZC_ERR_ED511187_NOT_ON_CURVE;
    }
    ECpoint511187 neutral = {};
    neutral[1][0] = 1;
    neutral[2][0] = 1;
    return EqualityPoint_edwards511187(R, neutral) == 1 ? 0 : ZC_ERR_ED511187_NOT_ON_CURVE;
  }

  static std::int32_t shared_point(const std::uint8_t *priv, const std::uint8_t *peer, std::uint8_t *cc) noexcept {
    zc::Wiped<std::uint32_t[EDWARDS511187_WORDS]> a;
    std::int32_t rc = GenerateaFromk_edwards511187(priv, a.value);
    if (rc != 0) return rc;
    std::uint32_t encoded_peer[EDWARDS511187_UNDERLINED_WORDS];
    CharToUnsignedInt(peer, kKeyBytes, encoded_peer);
    ECpoint511187 peer_point = {};
    rc = UnderlinedToECpoint511187_edwards511187(encoded_peer, peer_point);
    if (rc != 0) return rc;
    rc = check_prime_order(peer_point);
    if (rc != 0) return rc;
    zc::Wiped<ECpoint511187> shared;
    rc = ScalarMultiplicationPoint_edwards511187(a.value, peer_point, shared.value);
    if (rc != 0) return rc;
    zc::Wiped<std::uint32_t[EDWARDS511187_UNDERLINED_WORDS]> encoded;
    rc = ECpoint511187ToUnderlined_edwards511187(shared.value, encoded.value);
    if (rc != 0) return rc;
    UnsignedIntToChar(encoded.value, EDWARDS511187_UNDERLINED_WORDS, cc);
    return 0;
  }

  static std::int32_t derive_keys(const std::uint8_t *cc, std::uint8_t *keys) noexcept {
    return SHA3_BufferHash(cc, kKeyBytes, 512, keys);
  }
};

using Ecies = zc::ecies::Scheme<Curve511187>;

}  // namespace

extern "C" {

int32_t ECIES_Curve511187_GenerateKeys(uint8_t *publicKey, uint8_t *privateKey) {
  return Curve511187::generate_keys(publicKey, privateKey);
}

int32_t ECIES_Curve511187_EncryptionBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                                 const uint8_t *publicKeyRecipient, uint8_t *outputBuffer,
                                                 uint32_t *outputSizeBytes) {
  return Ecies::encrypt_buffer(inputBuffer, inputSizeBytes, publicKeyRecipient, outputBuffer, outputSizeBytes);
}

int32_t ECIES_Curve511187_EncryptionString(const char *inputString, const uint8_t *publicKeyRecipient,
                                           uint8_t *outputBuffer, uint32_t *outputSizeBytes) {
  if (inputString == nullptr) return ZC_ERR_ECIES511187_NULL;
  return Ecies::encrypt_buffer(reinterpret_cast<const std::uint8_t *>(inputString), std::strlen(inputString),
                               publicKeyRecipient, outputBuffer, outputSizeBytes);
}

int32_t ECIES_Curve511187_EncryptionFile(const char *inputFilePath, const uint8_t *publicKeyRecipient,
                                         const char *outputFilePath) {
  return Ecies::encrypt_file(inputFilePath, publicKeyRecipient, outputFilePath);
}

int32_t ECIES_Curve511187_DecryptionBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                                 const uint8_t *privateKeyRecipient, uint8_t *outputBuffer,
                                                 uint32_t *outputSizeBytes) {
  return Ecies::decrypt_buffer(inputBuffer, inputSizeBytes, privateKeyRecipient, outputBuffer, outputSizeBytes);
}

int32_t ECIES_Curve511187_DecryptionString(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                           const uint8_t *privateKeyRecipient, char *outputString) {
  return Ecies::decrypt_string(inputBuffer, inputSizeBytes, privateKeyRecipient, outputString);
}

int32_t ECIES_Curve511187_DecryptionFile(const char *inputFilePath, const uint8_t *privateKeyRecipient,
                                         const char *outputFilePath) {
  return Ecies::decrypt_file(inputFilePath, privateKeyRecipient, outputFilePath);
}

}  // extern "C"
