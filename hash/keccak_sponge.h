// The Keccak sponge behind every entry point of the sha3 unit (C++ only).
//
// One sponge with a byte-granular absorb/squeeze interface, so that the
// HMACs, cSHAKE, KMAC and TupleHash can stream their encodings, keys and
// messages straight into the state instead of assembling them in a copy.
// The SHA-3 component streams files through it too, and Hash below is the
// form the HMAC of hash/hmac.h drives (SHA-3, and SHAKE with its own
// output length).
#ifndef ZC_HASH_KECCAK_SPONGE_H
#define ZC_HASH_KECCAK_SPONGE_H

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/bytes.h"
#include "base/secure.h"
#include "hash/sha3.h"

namespace zc::keccak {

static_assert(std::endian::native == std::endian::little,
              "the byte view of the state assumes little-endian lanes");

inline constexpr std::uint8_t kSuffixSHA3 = 0x06;
inline constexpr std::uint8_t kSuffixSHAKE = 0x1F;
inline constexpr std::uint8_t kSuffixCSHAKE = 0x04;
inline constexpr unsigned kStateBytes = 200;

// Rate in bytes of SHAKE of the given capacity in bits (256 or 512), or 0
// for any other capacity.
constexpr unsigned shake_rate(std::int32_t version) noexcept {
  return version == 256 ? 168u : version == 512 ? 136u : 0u;
}

// Rate in bytes of SHA3-`bits` (224, 256, 384, 512), or 0 for other sizes.
constexpr unsigned sha3_rate(std::int32_t bits) noexcept {
  return (bits == 224 || bits == 256 || bits == 384 || bits == 512)
             ? static_cast<unsigned>(200 - bits / 4)
             : 0u;
}

class Sponge {
 public:
  // rate_bytes must be in 1..200.
  explicit Sponge(unsigned rate_bytes) noexcept : rate_(rate_bytes) {}
  ~Sponge() { secure_wipe(lanes_, sizeof lanes_); }
  // A copy carries on from the same point: a cheap copy of a keyed prefix.
  Sponge(const Sponge &) = default;
  Sponge &operator=(const Sponge &) = default;

  unsigned rate() const noexcept { return rate_; }

  // Takes over the state, rate and position of `saved`: a keyed prefix
  // absorbed once (an HMAC pad) can then start any number of messages.
  void restore(const Sponge &saved) noexcept {
    std::memcpy(lanes_, saved.lanes_, sizeof lanes_);
    rate_ = saved.rate_;
    pos_ = saved.pos_;
  }

  // XORs n message bytes into the state, permuting after every full block.
  // Whole blocks are read lane by lane straight from the input.
  void absorb(const std::uint8_t *in, std::uint64_t n) noexcept {
    if (n == 0) return;
    if (pos_ != 0) {
      const auto take = static_cast<unsigned>(std::min<std::uint64_t>(n, rate_ - pos_));
      xor_bytes(pos_, in, take);
      pos_ += take;
      in += take;
      n -= take;
      if (pos_ < rate_) return;
      KeccakF1600_StatePermute(lanes_);
      pos_ = 0;
    }
    const unsigned full_lanes = rate_ / 8;
    const unsigned tail = rate_ % 8;
    while (n >= rate_) {
      for (unsigned i = 0; i < full_lanes; ++i) lanes_[i] ^= load_le64(in + 8 * i);
      if (tail != 0) xor_bytes(8 * full_lanes, in + 8 * full_lanes, tail);
      KeccakF1600_StatePermute(lanes_);
      in += rate_;
      n -= rate_;
    }
    if (n != 0) {
      xor_bytes(0, in, static_cast<unsigned>(n));
      pos_ = static_cast<unsigned>(n);
    }
  }

  // Absorbs n zero bytes (padding to a block boundary).
  void absorb_zeros(std::uint64_t n) noexcept {
    // Zero bytes change nothing but the position.
    while (n != 0) {
      const auto take = static_cast<unsigned>(std::min<std::uint64_t>(n, rate_ - pos_));
      pos_ += take;
      n -= take;
      if (pos_ == rate_) {
        KeccakF1600_StatePermute(lanes_);
        pos_ = 0;
      }
    }
  }

  // Bytes absorbed into the current block so far.
  unsigned position() const noexcept { return pos_; }

  // pad10*1 after the suffix byte that carries the domain bits and the first
  // padding bit; afterwards the sponge squeezes from state byte 0.
  void finish(std::uint8_t suffix) noexcept {
    bytes()[pos_] ^= suffix;
    // A suffix with its top bit set already holds the first padding bit in
    // the block's last byte, so the final bit goes into a block of its own.
    if ((suffix & 0x80) != 0 && pos_ == rate_ - 1) KeccakF1600_StatePermute(lanes_);
    bytes()[rate_ - 1] ^= 0x80;
    KeccakF1600_StatePermute(lanes_);
    pos_ = 0;
  }

  // Copies n output bytes, permuting only when more bytes are wanted than
  // the current block still holds.
  void squeeze(std::uint8_t *out, std::uint64_t n) noexcept {
    while (n != 0) {
      if (pos_ == rate_) {
        KeccakF1600_StatePermute(lanes_);
        pos_ = 0;
      }
      const auto take = static_cast<unsigned>(std::min<std::uint64_t>(n, rate_ - pos_));
      std::memcpy(out, bytes() + pos_, take);
      pos_ += take;
      out += take;
      n -= take;
    }
  }

 private:
  std::uint8_t *bytes() noexcept { return reinterpret_cast<std::uint8_t *>(lanes_); }
  void xor_bytes(unsigned at, const std::uint8_t *in, unsigned n) noexcept {
    std::uint8_t *s = bytes() + at;
    for (unsigned i = 0; i < n; ++i) s[i] ^= in[i];
  }

  tKeccakLane lanes_[25] = {};
  unsigned rate_;
  unsigned pos_ = 0;
};

// One-shot sponge: absorb, pad with `suffix`, squeeze.
inline void sponge_hash(unsigned rate_bytes, const std::uint8_t *in, std::uint64_t in_len,
                        std::uint8_t suffix, std::uint8_t *out, std::uint64_t out_len) noexcept {
  Sponge s(rate_bytes);
  s.absorb(in, in_len);
  s.finish(suffix);
  s.squeeze(out, out_len);
}

// A Keccak hash as HMAC (hash/hmac.h) drives it: a sponge with its domain
// suffix, output length L and HMAC block B. SHA3-n takes the SHA-3 rate as
// its block; SHAKE takes a 168-byte block whatever its rate.
class Hash {
 public:
  Hash(unsigned rate, std::uint8_t suffix, std::uint64_t digest_len, unsigned mac_block) noexcept
      : sponge_(rate), suffix_(suffix), digest_len_(digest_len), block_(mac_block) {}

  // SHA3-`bits`; bits must be 224, 256, 384 or 512.
  static Hash sha3(std::int32_t bits) noexcept {
    return Hash(sha3_rate(bits), kSuffixSHA3, static_cast<std::uint64_t>(bits) / 8, sha3_rate(bits));
  }
  // SHAKE of capacity `version` (256 or 512) with `digest_len` output bytes.
  static Hash shake(std::int32_t version, std::uint64_t digest_len) noexcept {
    return Hash(shake_rate(version), kSuffixSHAKE, digest_len, 168);
  }

  std::size_t block_size() const noexcept { return block_; }
  std::size_t digest_size() const noexcept { return static_cast<std::size_t>(digest_len_); }

  void update(const void *data, std::size_t n) noexcept { sponge_.absorb(static_cast<const std::uint8_t *>(data), n); }

  struct Scratch {
    Sponge work{1};
  };
  // The first out_len bytes of the digest of what this hash absorbed
  // followed by data[0..n); this hash is left as it was, and data is
  // absorbed whole before out is written.
  void digest_of(const void *data, std::size_t n, std::uint8_t *out, std::size_t out_len,
                 Scratch &scratch) const noexcept {
    scratch.work.restore(sponge_);
    scratch.work.absorb(static_cast<const std::uint8_t *>(data), n);
    scratch.work.finish(suffix_);
    scratch.work.squeeze(out, out_len);
  }

 private:
  Sponge sponge_;
  std::uint8_t suffix_;
  std::uint64_t digest_len_;
  unsigned block_;
};

}  // namespace zc::keccak

#endif
