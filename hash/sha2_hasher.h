// Incremental SHA-1 and SHA-2 (C++ only): init, update any number of
// times, final. The public-key units hash messages of any length with it,
// including messages that are hashed last byte first (update_reversed), with
// no copy of the message.
#ifndef ZC_HASH_SHA2_HASHER_H
#define ZC_HASH_SHA2_HASHER_H

#include <cstddef>
#include <cstdint>

namespace zc::sha2 {

enum class Algorithm { sha1, sha256, sha384, sha512 };

// Digest and block sizes in bytes.
constexpr std::size_t digest_size(Algorithm a) noexcept {
  return a == Algorithm::sha1 ? 20 : a == Algorithm::sha256 ? 32 : a == Algorithm::sha384 ? 48 : 64;
}
constexpr std::size_t block_size(Algorithm a) noexcept {
  return a == Algorithm::sha384 || a == Algorithm::sha512 ? 128 : 64;
}

class Hasher {
 public:
  explicit Hasher(Algorithm a) noexcept;
  ~Hasher();  // wipes the state
  Hasher(const Hasher &) = default;  // a cheap copy of a running state
  Hasher &operator=(const Hasher &) = default;

  Algorithm algorithm() const noexcept { return alg_; }
  std::size_t digest_size() const noexcept { return sha2::digest_size(alg_); }

  // Absorbs data[0..n).
  void update(const void *data, std::size_t n) noexcept;
  // Absorbs the n bytes at data in reverse order: data[n-1] first, data[0]
  // last (a message stored least significant byte first, hashed as the
  // big-endian string it stands for).
  void update_reversed(const void *data, std::size_t n) noexcept;
  // Pads, writes digest_size() bytes to out and wipes the state; the
  // hasher must be restarted (reset) before it is used again.
  void final(std::uint8_t *out) noexcept;
  // Starts a new message with the same algorithm.
  void reset() noexcept;

 private:
  void compress(const std::uint8_t *blocks, std::size_t n) noexcept;

  Algorithm alg_;
  std::uint64_t total_ = 0;  // bytes absorbed
  std::size_t used_ = 0;     // bytes waiting in buf_
  std::uint64_t h_[8] = {};  // chaining value (32-bit words in the low halves for SHA-1/256)
  alignas(16) std::uint8_t buf_[128] = {};
};

}  // namespace zc::sha2

#endif
