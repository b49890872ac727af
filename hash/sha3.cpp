// Keccak-f[1600], the SHA-3 and SHAKE hashes of buffers and files, and the
// HMACs over them.
#include "hash/sha3.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/error_codes.h"
#include "base/bytes.h"
#include "base/secure.h"
#include "hash/file_hash.h"
#include "hash/hmac.h"
#include "hash/keccak_sponge.h"

namespace {

using zc::rotl64;
using zc::keccak::Sponge;

constexpr std::uint64_t KeccakF_RoundConstants[24] = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808AULL, 0x8000000080008000ULL,
    0x000000000000808BULL, 0x0000000080000001ULL, 0x8000000080008081ULL, 0x8000000000008009ULL,
    0x000000000000008AULL, 0x0000000000000088ULL, 0x0000000080008009ULL, 0x000000008000000AULL,
    0x000000008000808BULL, 0x800000000000008BULL, 0x8000000000008089ULL, 0x8000000000008003ULL,
    0x8000000000008002ULL, 0x8000000000000080ULL, 0x000000000000800AULL, 0x800000008000000AULL,
    0x8000000080008081ULL, 0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL,
};

// One round from the 25 lanes A0..A24 into E0..E24 (lane (x, y) is number
// x + 5y). theta's column parities c and offsets d first; then every output
// row y is built from the five lanes that rho and pi move into it (b, each
// rotated by its rho offset) and finished by chi; iota folds the round
// constant into lane 0. Writing into a second set of lanes lets the rounds
// alternate between the two sets with no copying and no lane array in memory.
//
// Lanes 1, 2, 8, 12, 17 and 20 are held complemented between rounds
// (KeccakF1600_StatePermute flips them on entry and back on exit). theta and
// rho carry a complement through unchanged, so each b is either the true value
// or its complement, known in advance; chi's b0 ^ (~b1 & b2) is then written
// per lane as b0 ^ (b1 & b2), b0 ^ (b1 | b2) or with one NOT (n) so that the
// results land in the same complemented pattern. That costs five NOTs per
// round instead of twenty-five.
#define KECCAK_ROUND(A, E, rc)              \
  c0 = A##0 ^ A##5 ^ A##10 ^ A##15 ^ A##20; \
  c1 = A##1 ^ A##6 ^ A##11 ^ A##16 ^ A##21; \
  c2 = A##2 ^ A##7 ^ A##12 ^ A##17 ^ A##22; \
  c3 = A##3 ^ A##8 ^ A##13 ^ A##18 ^ A##23; \
  c4 = A##4 ^ A##9 ^ A##14 ^ A##19 ^ A##24; \
  d0 = c4 ^ rotl64(c1, 1);                  \
  d1 = c0 ^ rotl64(c2, 1);                  \
  d2 = c1 ^ rotl64(c3, 1);                  \
  d3 = c2 ^ rotl64(c4, 1);                  \
  d4 = c3 ^ rotl64(c0, 1);                  \
  b0 = A##0 ^ d0;                           \
  b1 = rotl64(A##6 ^ d1, 44);               \
  b2 = rotl64(A##12 ^ d2, 43);              \
  b3 = rotl64(A##18 ^ d3, 21);              \
  b4 = rotl64(A##24 ^ d4, 14);              \
  n2 = ~b2;                                 \
  E##0 = b0 ^ (b1 | b2) ^ (rc);             \
  E##1 = b1 ^ (n2 | b3);                    \
  E##2 = b2 ^ (b3 & b4);                    \
  E##3 = b3 ^ (b4 | b0);                    \
  E##4 = b4 ^ (b0 & b1);                    \
  b0 = rotl64(A##3 ^ d3, 28);               \
  b1 = rotl64(A##9 ^ d4, 20);               \
  b2 = rotl64(A##10 ^ d0, 3);               \
  b3 = rotl64(A##16 ^ d1, 45);              \
  b4 = rotl64(A##22 ^ d2, 61);              \
  n4 = ~b4;                                 \
  E##5 = b0 ^ (b1 | b2);                    \
  E##6 = b1 ^ (b2 & b3);                    \
  E##7 = b2 ^ (b3 | n4);                    \
  E##8 = b3 ^ (b4 | b0);                    \
  E##9 = b4 ^ (b0 & b1);                    \
  b0 = rotl64(A##1 ^ d1, 1);                \
  b1 = rotl64(A##7 ^ d2, 6);                \
  b2 = rotl64(A##13 ^ d3, 25);              \
  b3 = rotl64(A##19 ^ d4, 8);               \
  b4 = rotl64(A##20 ^ d0, 18);              \
  n3 = ~b3;                                 \
  E##10 = b0 ^ (b1 | b2);                   \
  E##11 = b1 ^ (b2 & b3);                   \
  E##12 = b2 ^ (n3 & b4);                   \
  E##13 = n3 ^ (b4 | b0);                   \
  E##14 = b4 ^ (b0 & b1);                   \
  b0 = rotl64(A##4 ^ d4, 27);               \
  b1 = rotl64(A##5 ^ d0, 36);               \
  b2 = rotl64(A##11 ^ d1, 10);              \
  b3 = rotl64(A##17 ^ d2, 15);              \
  b4 = rotl64(A##23 ^ d3, 56);              \
  n3 = ~b3;                                 \
  E##15 = b0 ^ (b1 & b2);                   \
  E##16 = b1 ^ (b2 | b3);                   \
  E##17 = b2 ^ (n3 | b4);                   \
  E##18 = n3 ^ (b4 & b0);                   \
  E##19 = b4 ^ (b0 | b1);                   \
  b0 = rotl64(A##2 ^ d2, 62);               \
  b1 = rotl64(A##8 ^ d3, 55);               \
  b2 = rotl64(A##14 ^ d4, 39);              \
  b3 = rotl64(A##15 ^ d0, 41);              \
  b4 = rotl64(A##21 ^ d1, 2);               \
  n1 = ~b1;                                 \
  E##20 = b0 ^ (n1 & b2);                   \
  E##21 = n1 ^ (b2 | b3);                   \
  E##22 = b2 ^ (b3 & b4);                   \
  E##23 = b3 ^ (b4 | b0);                   \
  E##24 = b4 ^ (b0 & b1);

}  // namespace

extern "C" void KeccakF1600_StatePermute(tKeccakLane *state) {
  // Load, complementing the lanes that the rounds keep complemented.
  std::uint64_t a0 = state[0], a1 = ~state[1], a2 = ~state[2], a3 = state[3], a4 = state[4];
  std::uint64_t a5 = state[5], a6 = state[6], a7 = state[7], a8 = ~state[8], a9 = state[9];
  std::uint64_t a10 = state[10], a11 = state[11], a12 = ~state[12], a13 = state[13];
  std::uint64_t a14 = state[14], a15 = state[15], a16 = state[16], a17 = ~state[17];
  std::uint64_t a18 = state[18], a19 = state[19], a20 = ~state[20], a21 = state[21];
  std::uint64_t a22 = state[22], a23 = state[23], a24 = state[24];
  std::uint64_t e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12;
  std::uint64_t e13, e14, e15, e16, e17, e18, e19, e20, e21, e22, e23, e24;
  std::uint64_t b0, b1, b2, b3, b4, c0, c1, c2, c3, c4, d0, d1, d2, d3, d4, n1, n2, n3, n4;
  for (int round = 0; round < 24; round += 2) {
    KECCAK_ROUND(a, e, KeccakF_RoundConstants[round]);
    KECCAK_ROUND(e, a, KeccakF_RoundConstants[round + 1]);
  }
  state[0] = a0, state[1] = ~a1, state[2] = ~a2, state[3] = a3, state[4] = a4;
  state[5] = a5, state[6] = a6, state[7] = a7, state[8] = ~a8, state[9] = a9;
  state[10] = a10, state[11] = a11, state[12] = ~a12, state[13] = a13, state[14] = a14;
  state[15] = a15, state[16] = a16, state[17] = ~a17, state[18] = a18, state[19] = a19;
  state[20] = ~a20, state[21] = a21, state[22] = a22, state[23] = a23, state[24] = a24;
}

namespace {

using zc::keccak::kSuffixSHA3;
using zc::keccak::kSuffixSHAKE;
using zc::keccak::sha3_rate;
using zc::keccak::shake_rate;
using zc::keccak::sponge_hash;

// A pointer may be NULL only when no byte is read or written through it.
inline bool missing(const void *p, std::uint64_t n) { return p == nullptr && n != 0; }

// ---- Files -----------------------------------------------------------------

// Hashes a whole file through the sponge of the given rate, reading 10000
// blocks per call so that only the file's last block is partial.
std::int32_t hash_file(const char *path, unsigned rate, std::uint8_t suffix, std::uint8_t *out,
                       std::uint64_t out_len) {
  Sponge sponge(rate);
  const std::int32_t rc = zc::hash_file(
      path, std::size_t{10000} * rate, {ZC_ERR_SHA3_FILE, ZC_ERR_SHA3_FILE, ZC_ERR_SHA3_NO_MEMORY},
      [] { return 0; }, [&](const std::uint8_t *p, std::size_t n) { sponge.absorb(p, n); });
  if (rc != 0) return rc;
  sponge.finish(suffix);
  sponge.squeeze(out, out_len);
  return 0;
}

// ---- HMAC ------------------------------------------------------------------

using Mac = zc::Hmac<zc::keccak::Hash>;

std::int32_t mac_write(const zc::keccak::Hash &hash, const std::uint8_t *msg, std::uint32_t msg_len,
                       const std::uint8_t *key, std::uint32_t key_len, std::uint8_t *mac) {
  if (missing(msg, msg_len) || missing(key, key_len) || missing(mac, hash.digest_size())) return ZC_ERR_SHA3_NULL;
  Mac(hash, key, key_len).mac(msg, msg_len, mac);
  return 0;
}

// The checks of the SHAKE HMACs, in their order.
std::int32_t shake_mac_checks(std::int32_t bits, std::int32_t version) {
  if (shake_rate(version) == 0) return ZC_ERR_SHA3_BAD_VERSION;
  if (bits < 0) return ZC_ERR_SP800185_BAD_VERSION;
  return 0;
}

// Compares the recomputed MAC with `expected` in time that depends on the
// MAC length only, never on where a difference lies. A MAC too long for
// the stack is computed into a heap block (-1002 when there is none).
std::int32_t mac_verify(const zc::keccak::Hash &hash, const std::uint8_t *msg, std::uint32_t msg_len,
                        const std::uint8_t *key, std::uint32_t key_len, const std::uint8_t *expected) {
  if (missing(msg, msg_len) || missing(key, key_len) || missing(expected, hash.digest_size()))
    return ZC_ERR_SHA3_NULL;
  // An empty MAC proves nothing: it never verifies.
  if (hash.digest_size() == 0) return ZC_ERR_SHA3_HMAC_MISMATCH;
  switch (Mac(hash, key, key_len).verify(msg, msg_len, expected)) {
    case Mac::Verdict::match: return 0;
    case Mac::Verdict::mismatch: return ZC_ERR_SHA3_HMAC_MISMATCH;
    default: return ZC_ERR_SHA3_NO_MEMORY;
  }
}

}  // namespace

// ---- Sponge and FIPS 202 functions -------------------------------------------

extern "C" void Keccak(std::uint32_t rate, std::uint32_t capacity, const std::uint8_t *input,
                       std::uint64_t inputByteLen, std::uint8_t delimitedSuffix,
                       std::uint8_t *output, std::uint64_t outputByteLen) {
  // Bounds first, so that rate + capacity cannot wrap around to 1600.
  if (rate == 0 || rate > 1600 || capacity > 1600 || rate + capacity != 1600 || rate % 8 != 0)
    return;
  if (missing(input, inputByteLen) || missing(output, outputByteLen)) return;
  sponge_hash(rate / 8, input, inputByteLen, delimitedSuffix, output, outputByteLen);
}

extern "C" void FIPS202_SHA3_224(const std::uint8_t *input, std::uint32_t inputByteLen,
                                 std::uint8_t *output) {
  Keccak(1152, 448, input, inputByteLen, kSuffixSHA3, output, 28);
}

extern "C" void FIPS202_SHA3_256(const std::uint8_t *input, std::uint32_t inputByteLen,
                                 std::uint8_t *output) {
  Keccak(1088, 512, input, inputByteLen, kSuffixSHA3, output, 32);
}

extern "C" void FIPS202_SHA3_384(const std::uint8_t *input, std::uint32_t inputByteLen,
                                 std::uint8_t *output) {
  Keccak(832, 768, input, inputByteLen, kSuffixSHA3, output, 48);
}

extern "C" void FIPS202_SHA3_512(const std::uint8_t *input, std::uint32_t inputByteLen,
                                 std::uint8_t *output) {
  Keccak(576, 1024, input, inputByteLen, kSuffixSHA3, output, 64);
}

extern "C" void FIPS202_SHAKE128(const std::uint8_t *input, std::uint32_t inputByteLen,
                                 std::uint8_t *output, std::int32_t outputByteLen) {
  if (outputByteLen < 0) return;
  Keccak(1344, 256, input, inputByteLen, kSuffixSHAKE, output,
         static_cast<std::uint64_t>(outputByteLen));
}

extern "C" void FIPS202_SHAKE256(const std::uint8_t *input, std::uint32_t inputByteLen,
                                 std::uint8_t *output, std::int32_t outputByteLen) {
  if (outputByteLen < 0) return;
  Keccak(1088, 512, input, inputByteLen, kSuffixSHAKE, output,
         static_cast<std::uint64_t>(outputByteLen));
}

// ---- One-shot hashes ---------------------------------------------------------

extern "C" std::int32_t SHA3_BufferHash(const std::uint8_t *inputBuffer,
                                        std::uint32_t inputSizeBytes, std::int32_t hashSizeBits,
                                        std::uint8_t *bufferHash) {
  const unsigned rate = sha3_rate(hashSizeBits);
  if (rate == 0) return ZC_ERR_SP800185_BAD_VERSION;
  if (missing(inputBuffer, inputSizeBytes) || bufferHash == nullptr) return ZC_ERR_SHA3_NULL;
  sponge_hash(rate, inputBuffer, inputSizeBytes, kSuffixSHA3, bufferHash,
              static_cast<std::uint64_t>(hashSizeBits / 8));
  return 0;
}

extern "C" std::int32_t SHA3_XOF_BufferHash(const std::uint8_t *inputBuffer,
                                            std::uint32_t inputSizeBytes,
                                            std::int32_t hashSizeBits, std::int32_t version,
                                            std::uint8_t *bufferHash) {
  const unsigned rate = shake_rate(version);
  if (rate == 0) return ZC_ERR_SHA3_BAD_VERSION;
  if (hashSizeBits < 0) return ZC_ERR_SP800185_BAD_VERSION;
  const auto out_len = static_cast<std::uint64_t>(hashSizeBits / 8);
  if (missing(inputBuffer, inputSizeBytes) || missing(bufferHash, out_len)) return ZC_ERR_SHA3_NULL;
  sponge_hash(rate, inputBuffer, inputSizeBytes, kSuffixSHAKE, bufferHash, out_len);
  return 0;
}

extern "C" std::int32_t SHA3_FileHash(const char *inputFilePath, std::int32_t hashSizeBits,
                                      std::uint8_t *output) {
  if (output == nullptr || inputFilePath == nullptr) return ZC_ERR_SHA3_NULL;
  const unsigned rate = sha3_rate(hashSizeBits);
  if (rate == 0) return ZC_ERR_SP800185_BAD_VERSION;
  return hash_file(inputFilePath, rate, kSuffixSHA3, output,
                   static_cast<std::uint64_t>(hashSizeBits / 8));
}

extern "C" std::int32_t SHA3_XOF_FileHash(const char *inputFilePath, std::int32_t hashSizeBits,
                                          std::int32_t version, std::uint8_t *fileHash) {
  if (inputFilePath == nullptr || fileHash == nullptr) return ZC_ERR_SHA3_NULL;
  // Any capacity that leaves a whole-byte rate of 1 to 200 bytes is a sponge.
  if (version % 8 != 0 || version < 0 || version >= 1600) return ZC_ERR_SHA3_BAD_RATE;
  if (hashSizeBits < 0) return ZC_ERR_SP800185_BAD_VERSION;
  return hash_file(inputFilePath, static_cast<unsigned>(1600 - version) / 8, kSuffixSHAKE,
                   fileHash, static_cast<std::uint64_t>(hashSizeBits / 8));
}

// ---- MACs --------------------------------------------------------------------

extern "C" std::int32_t SHA3_HMAC(const std::uint8_t *inputBuffer, std::uint32_t inputSizeBytes,
                                  const std::uint8_t *key, std::uint32_t keySizeBytes,
                                  std::int32_t hashSizeBits, std::uint8_t *hmac) {
  if (sha3_rate(hashSizeBits) == 0) return ZC_ERR_SP800185_BAD_VERSION;
  return mac_write(zc::keccak::Hash::sha3(hashSizeBits), inputBuffer, inputSizeBytes, key, keySizeBytes, hmac);
}

extern "C" std::int32_t SHA3_VerifyHMAC(const std::uint8_t *inputBuffer,
                                        std::uint32_t inputSizeBytes, const std::uint8_t *key,
                                        std::uint32_t keySizeBytes, std::int32_t hashSizeBits,
                                        const std::uint8_t *hmac) {
  if (sha3_rate(hashSizeBits) == 0) return ZC_ERR_SP800185_BAD_VERSION;
  return mac_verify(zc::keccak::Hash::sha3(hashSizeBits), inputBuffer, inputSizeBytes, key, keySizeBytes, hmac);
}

extern "C" std::int32_t SHA3_XOF_HMAC(const std::uint8_t *inputBuffer,
                                      std::uint32_t inputSizeBytes, const std::uint8_t *key,
                                      std::uint32_t keySizeBytes, std::int32_t hashSizeBits,
                                      std::int32_t version, std::uint8_t *hmac) {
  if (const std::int32_t rc = shake_mac_checks(hashSizeBits, version); rc != 0) return rc;
  return mac_write(zc::keccak::Hash::shake(version, static_cast<std::uint64_t>(hashSizeBits / 8)), inputBuffer,
                   inputSizeBytes, key, keySizeBytes, hmac);
}

extern "C" std::int32_t SHA3_XOF_VerifyHMAC(const std::uint8_t *inputBuffer,
                                            std::uint32_t inputSizeBytes,
                                            const std::uint8_t *key, std::uint32_t keySizeBytes,
                                            std::int32_t hashSizeBits, std::int32_t version,
                                            const std::uint8_t *hmac) {
  if (const std::int32_t rc = shake_mac_checks(hashSizeBits, version); rc != 0) return rc;
  return mac_verify(zc::keccak::Hash::shake(version, static_cast<std::uint64_t>(hashSizeBits / 8)), inputBuffer,
                    inputSizeBytes, key, keySizeBytes, hmac);
}
