// PBKDF2 over the HMACs of the sha2 and sha3 units.
//
// The SHA-2 PRF keys HMAC once per derivation: the chaining values after the
// inner and the outer key pad are computed up front, and every iteration
// after a block's first is then exactly two compressions of one fixed-layout
// block (U, 0x80, zeros, the bit length of pad plus U). The SHA-3 and SHAKE
// PRFs likewise keep the sponges after the two pads: the HMACs of the sha3
// unit, keyed once.
#include "hash/pbkdf2.h"

#include <algorithm>
#include <cstring>

#include "base/error_codes.h"
#include "base/bytes.h"
#include "arith/limbmath.h"
#include "base/secure.h"
#include "hash/sha2.h"
#include "hash/sha2_constants.h"
#include "hash/sha2_internal.h"
#include "hash/keccak_sponge.h"
#include "hash/sha3.h"

namespace {


// ---- SHA-2 PRF with precomputed pads ----------------------------------------

void compress256_portable(std::uint32_t *H, const std::uint8_t *block) noexcept {
  SHA256_BlockHash(block, zc::sha2::kK256, H);
}
void compress256_shani(std::uint32_t *H, const std::uint8_t *block) noexcept {
  zc::sha2::sha256_compress_shani(H, block, 1);
}
void compress512(std::uint64_t *H, const std::uint8_t *block) noexcept {
  SHA512_BlockHash(block, zc::sha2::kK512, H);
}

struct Sha256 {
  using Word = std::uint32_t;
  static constexpr std::size_t kBlock = 64, kDigest = 32, kLengthBytes = 8;
  static constexpr const Word *kIV = zc::sha2::kIV256;
  using Compress = void (*)(Word *, const std::uint8_t *) noexcept;
  // The fastest compression the unit would use now; chosen once per call.
  static Compress pick() noexcept {
    return zc::sha2::sha1_sha256_use_sha_extensions() ? compress256_shani : compress256_portable;
  }
};

struct Sha512Family {
  using Word = std::uint64_t;
  static constexpr std::size_t kBlock = 128, kLengthBytes = 16;
  using Compress = void (*)(Word *, const std::uint8_t *) noexcept;
  // The unit picks the path per call; on the single blocks PBKDF2 feeds it,
  // that is the portable one.
  static Compress pick() noexcept { return compress512; }
};
struct Sha384 : Sha512Family {
  static constexpr std::size_t kDigest = 48;
  static constexpr const Word *kIV = zc::sha2::kIV384;
};
struct Sha512 : Sha512Family {
  static constexpr std::size_t kDigest = 64;
  static constexpr const Word *kIV = zc::sha2::kIV512;
};

using zc::load_be;
using zc::store_be;

// HMAC-SHA-2 keyed once with the passphrase.
template <class A>
class Sha2Prf {
 public:
  using Word = typename A::Word;
  static constexpr std::size_t B = A::kBlock, L = A::kDigest, kWords = L / sizeof(Word);

  Sha2Prf(const std::uint8_t *key, std::uint32_t klen) : compress_(A::pick()) {
    std::uint8_t k0[B] = {};
    if (klen > B) {
      std::copy_n(A::kIV, 8, inner_);
      Finish(inner_, key, klen, 0, k0);
    } else if (klen != 0) {
      std::memcpy(k0, key, klen);
    }
    std::uint8_t pad[B];
    for (std::size_t i = 0; i < B; ++i) pad[i] = static_cast<std::uint8_t>(k0[i] ^ 0x36);
    std::copy_n(A::kIV, 8, inner_);
    compress_(inner_, pad);
    for (std::size_t i = 0; i < B; ++i) pad[i] = static_cast<std::uint8_t>(k0[i] ^ 0x5c);
    std::copy_n(A::kIV, 8, outer_);
    compress_(outer_, pad);
    zc::secure_wipe(k0, sizeof k0);
    zc::secure_wipe(pad, sizeof pad);

    // Every later message is one digest behind a pad: one block, whose
    // padding and length never change.
    std::memset(block_, 0, B);
    block_[L] = 0x80;
    store_be<std::uint64_t>(block_ + B - 8, std::uint64_t{B + L} * 8);
  }

  ~Sha2Prf() {
    zc::secure_wipe(inner_, sizeof inner_);
    zc::secure_wipe(outer_, sizeof outer_);
    zc::secure_wipe(block_, sizeof block_);
    zc::secure_wipe(t_, sizeof t_);
  }

  // T = U1 ^ U2 ^ ... ^ Uc for one block, U1 = PRF(P, msg), U(j+1) =
  // PRF(P, Uj), written to t as L bytes.
  void Block(const std::uint8_t *msg, std::size_t n, std::uint32_t count, std::uint8_t *t) noexcept {
    Word H[8];
    std::copy_n(inner_, 8, H);
    Finish(H, msg, n, B, block_);  // the inner digest lands where the next message goes
    std::copy_n(outer_, 8, H);
    compress_(H, block_);
    for (std::size_t i = 0; i < kWords; ++i) t_[i] = H[i];

    for (std::uint32_t c = 1; c < count; ++c) {
      for (std::size_t i = 0; i < kWords; ++i) store_be(block_ + sizeof(Word) * i, H[i]);
      std::copy_n(inner_, 8, H);
      compress_(H, block_);
      for (std::size_t i = 0; i < kWords; ++i) store_be(block_ + sizeof(Word) * i, H[i]);
      std::copy_n(outer_, 8, H);
      compress_(H, block_);
      for (std::size_t i = 0; i < kWords; ++i) t_[i] ^= H[i];
    }
    for (std::size_t i = 0; i < kWords; ++i) store_be(t + sizeof(Word) * i, t_[i]);
    zc::secure_wipe(H, sizeof H);
  }

 private:
  // Hashes n bytes on top of H, which already covers `prior` bytes, pads,
  // and writes the digest (L bytes, big-endian) to out.
  void Finish(Word *H, const std::uint8_t *data, std::size_t n, std::uint64_t prior, std::uint8_t *out) noexcept {
    for (; n >= B; data += B, n -= B, prior += B) compress_(H, data);
    std::uint8_t last[2 * B] = {};
    std::memcpy(last, data, n);
    last[n] = 0x80;
    const std::size_t size = n + 1 + A::kLengthBytes <= B ? B : 2 * B;
    const std::uint64_t total = prior + n;
    if constexpr (A::kLengthBytes == 16) store_be<std::uint64_t>(last + size - 16, total >> 61);
    store_be<std::uint64_t>(last + size - 8, total << 3);
    compress_(H, last);
    if (size == 2 * B) compress_(H, last + B);
    zc::secure_wipe(last, sizeof last);
    for (std::size_t i = 0; i < kWords; ++i) store_be(out + sizeof(Word) * i, H[i]);
  }

  typename A::Compress compress_;
  Word inner_[8], outer_[8], t_[kWords] = {};
  std::uint8_t block_[B];
};

// The blocks T1..Tl of hLen bytes at T, each from U = salt || INT(i).
template <class A>
void derive_sha2(const std::uint8_t *key, std::uint32_t klen, std::uint8_t *U, std::size_t saltSize,
                 std::uint32_t counter, std::uint32_t blocks, std::uint8_t *T) noexcept {
  Sha2Prf<A> prf(key, klen);
  for (std::uint32_t i = 1; i <= blocks; ++i) {
    zc::store_be32(U + saltSize, i);
    prf.Block(U, saltSize + 4, counter, T + std::size_t{i - 1} * A::kDigest);
  }
}

// ---- SHA-3 and SHAKE PRFs with precomputed pads ---------------------------

// The HMAC of the sha3 unit keyed once with the passphrase: SHA3-`bits`
// with the SHA-3 rate as its block, or (any other size) the SHAKE128
// construction with a 168-byte block and outputs of L = bits/8 bytes. The
// key pad fills exactly one block, so the sponges after each pad are kept
// and every call starts from copies of them.
class KeccakPrf {
 public:
  KeccakPrf(const std::uint8_t *key, std::uint32_t klen, int32_t bits, std::size_t L)
      : rate_(zc::keccak::sha3_rate(bits) != 0 ? zc::keccak::sha3_rate(bits) : zc::keccak::shake_rate(256)),
        suffix_(zc::keccak::sha3_rate(bits) != 0 ? zc::keccak::kSuffixSHA3 : zc::keccak::kSuffixSHAKE),
        L_(L),
        inner_(rate_),
        outer_(rate_),
        work_(rate_) {
    std::uint8_t k0[200] = {};
    if (klen > rate_) {
      // A long key is hashed first; the SHAKE form keeps at most one block
      // of it.
      const std::size_t keep = suffix_ == zc::keccak::kSuffixSHA3 ? L : std::min<std::size_t>(L, rate_);
      zc::keccak::sponge_hash(rate_, key, klen, suffix_, k0, keep);
    } else if (klen != 0) {
      std::memcpy(k0, key, klen);
    }
    std::uint8_t pad[200];
    for (unsigned i = 0; i < rate_; ++i) pad[i] = static_cast<std::uint8_t>(k0[i] ^ 0x36);
    inner_.absorb(pad, rate_);
    for (unsigned i = 0; i < rate_; ++i) pad[i] = static_cast<std::uint8_t>(k0[i] ^ 0x5c);
    outer_.absorb(pad, rate_);
    zc::secure_wipe(k0, sizeof k0);
    zc::secure_wipe(pad, sizeof pad);
  }

  // U = PRF(P, first n bytes of U), L bytes written over U. The message is
  // absorbed whole before the inner digest is written back.
  void Mac(std::uint8_t *U, std::size_t n) noexcept {
    work_.restore(inner_);
    work_.absorb(U, n);
    work_.finish(suffix_);
    work_.squeeze(U, L_);
    work_.restore(outer_);
    work_.absorb(U, L_);
    work_.finish(suffix_);
    work_.squeeze(U, L_);
  }

 private:
  unsigned rate_;
  std::uint8_t suffix_;
  std::size_t L_;
  zc::keccak::Sponge inner_, outer_, work_;
};

// The PRF writes over U, so each block puts the salt back first.
void derive_sha3(const std::uint8_t *key, std::uint32_t klen, int32_t bits, std::size_t hLen, std::uint8_t *U,
                 const std::uint8_t *salt, std::size_t saltSize, std::uint32_t counter, std::uint32_t blocks,
                 std::uint8_t *T) noexcept {
  KeccakPrf prf(key, klen, bits, hLen);
  for (std::uint32_t i = 1; i <= blocks; ++i) {
    std::uint8_t *t = T + std::size_t{i - 1} * hLen;
    if (saltSize != 0) std::memcpy(U, salt, saltSize);
    zc::store_be32(U + saltSize, i);
    prf.Mac(U, saltSize + 4);
    for (std::size_t k = 0; k < hLen; ++k) t[k] ^= U[k];
    for (std::uint32_t c = 1; c < counter; ++c) {
      prf.Mac(U, hLen);
      for (std::size_t k = 0; k < hLen; ++k) t[k] ^= U[k];
    }
  }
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
    if (saltSize != 0) std::memcpy(U.data(), salt, saltSize);
    switch (hashSizeBits) {
      case 256: derive_sha2<Sha256>(inputBuffer, inputSizeBytes, U.data(), saltSize, counter, blocks, T.data()); break;
      case 384: derive_sha2<Sha384>(inputBuffer, inputSizeBytes, U.data(), saltSize, counter, blocks, T.data()); break;
      default: derive_sha2<Sha512>(inputBuffer, inputSizeBytes, U.data(), saltSize, counter, blocks, T.data()); break;
    }
  } else {
    derive_sha3(inputBuffer, inputSizeBytes, hashSizeBits, hLen, U.data(), salt, saltSize, counter, blocks, T.data());
  }
  std::memcpy(outputBuffer, T.data(), outBytes);
  return 0;
}
