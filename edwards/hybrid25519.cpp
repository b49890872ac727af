// ECIES on Curve25519: the scheme of ecies_core.h over the Curve25519 layer,
// with SHA-256 key derivation and 128-bit AES keys.
#include "edwards/hybrid25519.h"

#include <cstring>

#include "arith/limbmath.h"
#include "base/error_codes.h"
#include "base/secure.h"
#include "edwards/ecies_core.h"
#include "hash/sha2_hasher.h"
#include "platform/curve25519/curve25519.h"

namespace {

// Supplies the Curve25519 parts of zc::ecies::Scheme, instantiated below: key and AES key sizes,
// the error codes, key generation, the shared point and the key derivation.
struct Curve25519 {
  // 32 bytes is both the public key length and the length of the encoded shared point cc that
  // derive_keys hashes.
  static constexpr std::size_t kKeyBytes = 32;
  static constexpr std::size_t kAesKeyBytes = 16;
  static constexpr std::int32_t kErrTooShort = ZC_ERR_ECIES25519_CIPHER_LENGTH;
  static constexpr std::int32_t kErrNull = ZC_ERR_ECIES25519_NULL;
  static constexpr std::int32_t kErrNoMemory = ZC_ERR_ECIES25519_NO_MEMORY;

  static std::int32_t generate_keys(std::uint8_t *pub, std::uint8_t *priv) noexcept {
    return EdDSA_Curve25519_GenerateKeys(pub, priv);
  }

  // The neutral point (0, 1, 1, 0), as the layer's functions expect their
  // output points preset.
  static void preset(ECpoint25519 &p) noexcept {
    std::memset(&p, 0, sizeof p);
    p.Y[0] = 1;
    p.Z[0] = 1;
  }

  // The layer's multiplication refuses points outside the prime-order
  // subgroup and the neutral point (-410), so the check on the peer's key
  // happens there.
  static std::int32_t shared_point(const std::uint8_t *priv, const std::uint8_t *peer, std::uint8_t *cc) noexcept {
    zc::Wiped<std::uint32_t[16]> a;
    // Turns the 32-byte private key into the scalar a. The scalar, the shared point and its
    // encoding are kept in zc::Wiped, since all three derive from the private key.
    std::int32_t rc = GenerateaFromk_ed25519(priv, a.value);
    if (rc != 0) return rc;
    std::uint32_t encoded_peer[8];
    // Reads the 32 peer key bytes into eight 32-bit words, the form the decoding function takes.
    CharToUnsignedInt(peer, kKeyBytes, encoded_peer);
    ECpoint25519 peer_point;
    preset(peer_point);
    // A y that decodes to no curve point gives a nonzero code, which is passed up unchanged.
    rc = UnderlinedToECpoint25519_ed25519(encoded_peer, &peer_point);
    if (rc != 0) return rc;
    zc::Wiped<ECpoint25519> shared;
    preset(shared.value);
    // A nonzero code from here on, including the subgroup refusal noted above, returns before cc
    // is written, so cc is filled only on success.
    rc = ScalarMultiplicationPoint_ed25519(a.value, &peer_point, &shared.value);
    if (rc != 0) return rc;
    zc::Wiped<std::uint32_t[8]> encoded;
    rc = ECpoint25519ToUnderlined_ed25519(&shared.value, encoded.value);
    if (rc != 0) return rc;
    // Turns the eight encoded words back into the 32 bytes that derive_keys hashes.
    UnsignedIntToChar(encoded.value, 8, cc);
    return 0;
  }

  static std::int32_t derive_keys(const std::uint8_t *cc, std::uint8_t *keys) noexcept {
    // SHA-256 of the 32-byte cc gives exactly 32 bytes, two halves of kAesKeyBytes (16 each), so
    // keys must hold 32 bytes.
    zc::sha2::Hasher h(zc::sha2::Algorithm::sha256);
    h.update(cc, kKeyBytes);
    h.final(keys);
    // The hasher reports no failure, so derivation always returns 0.
    return 0;
  }
};

using Ecies = zc::ecies::Scheme<Curve25519>;

}  // namespace

extern "C" {

int32_t ECIES_Curve25519_GenerateKeys(uint8_t *publicKey, uint8_t *privateKey) {
  return Curve25519::generate_keys(publicKey, privateKey);
}

int32_t ECIES_Curve25519_EncryptionBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                                const uint8_t *publicKeyRecipient, uint8_t *outputBuffer,
                                                uint32_t *outputSizeBytes) {
  return Ecies::encrypt_buffer(inputBuffer, inputSizeBytes, publicKeyRecipient, outputBuffer, outputSizeBytes);
}

int32_t ECIES_Curve25519_EncryptionString(const char *inputString, const uint8_t *publicKeyRecipient,
                                          uint8_t *outputBuffer, uint32_t *outputSizeBytes) {
  // Checked here because strlen on a null pointer is undefined.
  if (inputString == nullptr) return ZC_ERR_ECIES25519_NULL;
  // Example: "abc" gives 3 bytes, so outputBuffer must hold (3 & ~15) + 64 = 64 bytes.
  return Ecies::encrypt_buffer(reinterpret_cast<const std::uint8_t *>(inputString), std::strlen(inputString),
                               publicKeyRecipient, outputBuffer, outputSizeBytes);
}

int32_t ECIES_Curve25519_EncryptionFile(const char *inputFilePath, const uint8_t *publicKeyRecipient,
                                        const char *outputFilePath) {
  return Ecies::encrypt_file(inputFilePath, publicKeyRecipient, outputFilePath);
}

int32_t ECIES_Curve25519_DecryptionBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                                const uint8_t *privateKeyRecipient, uint8_t *outputBuffer,
                                                uint32_t *outputSizeBytes) {
  // Example: an 80-byte cipher text is 32 key bytes, 32 AES bytes and a 16-byte tag. It needs a
  // 32-byte outputBuffer and holds a plaintext of 16 to 31 bytes.
  return Ecies::decrypt_buffer(inputBuffer, inputSizeBytes, privateKeyRecipient, outputBuffer, outputSizeBytes);
}

int32_t ECIES_Curve25519_DecryptionString(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                          const uint8_t *privateKeyRecipient, char *outputString) {
  return Ecies::decrypt_string(inputBuffer, inputSizeBytes, privateKeyRecipient, outputString);
}

int32_t ECIES_Curve25519_DecryptionFile(const char *inputFilePath, const uint8_t *privateKeyRecipient,
                                        const char *outputFilePath) {
  return Ecies::decrypt_file(inputFilePath, privateKeyRecipient, outputFilePath);
}

}  // extern "C"
