// PBKDF2 over the one HMAC of hash/hmac.h, on SHA-2 or on Keccak.
//
// The PRF is keyed once per derivation with the passphrase; every MAC after
// that starts from the states after the two key pads, and each of the
// counter - 1 iterations of a block is two compressions (SHA-2) or two
// sponge passes (SHA-3, SHAKE) on U in place.
#include "hash/pbkdf2.h"

#include <algorithm>
#include <cstring>

#include "base/error_codes.h"
#include "base/bytes.h"
#include "arith/limbmath.h"
#include "base/secure.h"
#include "hash/hmac.h"
#include "hash/keccak_sponge.h"
#include "hash/sha2_hasher.h"

namespace {

// T1..Tl, hLen bytes each at T (zeroed by the caller), from U = salt ||
// INT(i): T_i = U_1 ^ ... ^ U_c with U_1 = PRF(P, salt || INT(i)) and U_(j+1)
// = PRF(P, U_j). The PRF writes over U, so each block puts the salt back
// first.
template <class H>
void derive(zc::Hmac<H> &prf, std::size_t hLen, std::uint8_t *U, const std::uint8_t *salt, std::size_t saltSize,
            std::uint32_t counter, std::uint32_t blocks, std::uint8_t *T) noexcept {
  for (std::uint32_t i = 1; i <= blocks; ++i) {
    std::uint8_t *t = T + std::size_t{i - 1} * hLen;
    if (saltSize != 0) std::memcpy(U, salt, saltSize);
    zc::store_be32(U + saltSize, i);
    prf.mac(U, saltSize + 4, U);
    for (std::size_t k = 0; k < hLen; ++k) t[k] ^= U[k];
    if (counter > 1) prf.chain(U, t, counter - 1);
  }
}

// The PRF of a SHA-3 size: HMAC over SHA3-`bits` for the four SHA-3 sizes,
// the HMAC construction over SHAKE128 with hLen-byte outputs for any other.
zc::keccak::Hash keccak_prf(int32_t bits, std::size_t hLen) noexcept {
  if (zc::keccak::sha3_rate(bits) != 0) return zc::keccak::Hash::sha3(bits);
  return zc::keccak::Hash::shake(256, hLen);
}

}  // namespace

extern "C" int32_t PBKDF2_KeyDerivationFunction(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                                const uint8_t *salt, uint32_t saltSizeBytes, uint32_t counter,
                                                hashFunctions h, int32_t hashSizeBits, uint32_t outputSizeBits,
                                                uint8_t *outputBuffer) {
  // All sizes in size_t: the salt length plus 4 cannot wrap.
  const std::size_t hLen = hashSizeBits >= 8 ? static_cast<std::size_t>(hashSizeBits) / 8 : 0;
  const std::size_t saltSize = saltSizeBytes;
  // U and T hold passphrase-derived bytes.
  zc::WipedBuffer U(std::max(hLen, saltSize + 4));
  if (!U.ok()) return ZC_ERR_PBKDF2_NO_MEMORY;
  if (inputBuffer == nullptr || outputBuffer == nullptr || (salt == nullptr && saltSize != 0)) return ZC_ERR_PBKDF2_NULL;

  // The block count divides by the hash size: a size that no PRF of this
  // family produces is refused first.
  if (h == hSHA2 && hashSizeBits != 256 && hashSizeBits != 384 && hashSizeBits != 512) return ZC_ERR_SHA2_BAD_SIZE;
  if (hLen == 0) return h == hSHA3 ? ZC_ERR_SHA3_BAD_SIZE : ZC_ERR_PBKDF2_UNKNOWN_HASH;

  const std::size_t outBytes = outputSizeBits / 8;
  auto blocks = static_cast<std::uint32_t>(
      QuotientwithUpperBound_int32(outputSizeBits, static_cast<std::uint32_t>(hashSizeBits)));
  if (blocks == 0) return 0;
  // A SHAKE size that is not a whole number of bytes gives blocks of
  // hashSizeBits/8 bytes, which the count by bits may leave short of the
  // output: add blocks until every output byte is a derived one.
  const std::size_t needed = (outBytes + hLen - 1) / hLen;
  if (needed > blocks) blocks = static_cast<std::uint32_t>(needed);
  zc::WipedBuffer T(std::size_t{blocks} * hLen);
  if (!T.ok()) return ZC_ERR_PBKDF2_NO_MEMORY;
  if (h != hSHA2 && h != hSHA3) return ZC_ERR_PBKDF2_UNKNOWN_HASH;

  if (h == hSHA2) {
    const auto a = hashSizeBits == 256   ? zc::sha2::Algorithm::sha256
                   : hashSizeBits == 384 ? zc::sha2::Algorithm::sha384
                                         : zc::sha2::Algorithm::sha512;
    zc::Hmac<zc::sha2::Hasher> prf(zc::sha2::Hasher(a), inputBuffer, inputSizeBytes);
    derive(prf, hLen, U.data(), salt, saltSize, counter, blocks, T.data());
  } else {
    zc::Hmac<zc::keccak::Hash> prf(keccak_prf(hashSizeBits, hLen), inputBuffer, inputSizeBytes);
    derive(prf, hLen, U.data(), salt, saltSize, counter, blocks, T.data());
  }
  std::memcpy(outputBuffer, T.data(), outBytes);
  return 0;
}
