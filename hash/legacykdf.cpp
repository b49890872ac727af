// The older PBKDF2. Its departures from RFC 8018 (60-byte salt, little-endian
// block index, the running value as the key of a keyed SHA-512 with a 64-byte
// pad, nothing for a counter of 0) are what keys stored with it rely on: do
// not bring it closer to the RFC.
#include "hash/legacykdf.h"

#include <cstring>
#include <limits>

#include "base/error_codes.h"
#include "base/bytes.h"
#include "arith/limbmath.h"
#include "base/secure.h"
#include "hash/sha2.h"

namespace {

constexpr std::size_t kKey = 64;
constexpr std::size_t kSalt = 60;

// One keyed step. `work` has room for the 64-byte pad followed by the n
// passphrase bytes, which it already holds from offset 64.
int32_t keyed_step(std::uint8_t *work, std::size_t n, const std::uint8_t *key, std::uint8_t *output) noexcept {
  for (std::size_t i = 0; i < kKey; ++i) work[i] = static_cast<std::uint8_t>(key[i] ^ 0x36);
  std::uint8_t outer[kKey + 64];
  for (std::size_t i = 0; i < kKey; ++i) outer[i] = static_cast<std::uint8_t>(key[i] ^ 0x5c);
  int32_t code = SHA2_BufferHash(work, static_cast<std::uint32_t>(kKey + n), 512, outer + kKey);
  if (code == 0) code = SHA2_BufferHash(outer, sizeof outer, 512, output);
  zc::secure_wipe(outer, sizeof outer);
  zc::secure_wipe(work, kKey);
  return code;
}

// The pad and the passphrase behind it, in one block; the passphrase and the
// pad together must stay within the 32-bit lengths of the SHA-2 unit.
bool work_size(const char *passphrase, std::size_t &n) noexcept {
  n = std::strlen(passphrase);
  return n <= std::numeric_limits<std::uint32_t>::max() - kKey;
}

}  // namespace

extern "C" int32_t HMAC_SHA2_pbkdf2(const char *passphrase, const uint8_t key[64], uint8_t output[64]) {
  if (passphrase == nullptr || key == nullptr || output == nullptr) return ZC_ERR_PBKDF2_NULL;
  std::size_t n = 0;
  if (!work_size(passphrase, n)) return ZC_ERR_PBKDF2_NO_MEMORY;
  zc::WipedBuffer work(kKey + n);
  if (!work.ok()) return ZC_ERR_PBKDF2_NO_MEMORY;
  std::memcpy(work.data() + kKey, passphrase, n);
  return keyed_step(work.data(), n, key, output);
}

extern "C" int32_t PBKDF2_KeyDerivationFunction_OLD(const char *inputString, const uint8_t salt[60], uint32_t counter,
                                                    uint32_t outputSizeBits, uint8_t *outputBuffer) {
  if (inputString == nullptr || outputBuffer == nullptr || salt == nullptr) return ZC_ERR_PBKDF2_NULL;
  const auto blocks = static_cast<std::uint32_t>(QuotientwithUpperBound_int32(outputSizeBits, 512));
  if (blocks == 0) return 0;
  zc::WipedBuffer T(std::size_t{blocks} * kKey);
  if (!T.ok()) return ZC_ERR_PBKDF2_NO_MEMORY;
  std::size_t n = 0;
  if (!work_size(inputString, n)) return ZC_ERR_PBKDF2_NO_MEMORY;
  zc::WipedBuffer work(kKey + n);
  if (!work.ok()) return ZC_ERR_PBKDF2_NO_MEMORY;
  std::memcpy(work.data() + kKey, inputString, n);

  zc::Wiped<std::uint8_t[kKey]> K;
  for (std::uint32_t i = 1; i <= blocks; ++i) {
    std::uint8_t *t = T.data() + std::size_t{i - 1} * kKey;
    std::memcpy(K.value, salt, kSalt);
    zc::store_le32(K.value + kSalt, i);
    for (std::uint32_t c = 0; c < counter; ++c) {
      const int32_t code = keyed_step(work.data(), n, K.value, K.value);
      if (code != 0) return code;
      for (std::size_t k = 0; k < kKey; ++k) t[k] ^= K.value[k];
    }
  }
  std::memcpy(outputBuffer, T.data(), outputSizeBits / 8);
  return 0;
}
