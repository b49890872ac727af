// Incremental SHA-1 and SHA-2 (C++ only): init, update any number of
// times, final. The one streaming core of the sha2 unit: the one-shot and
// file entry points, HMAC, PBKDF2 and the SHA-2 component all hash through
// it. The public-key units hash messages of any length with it, including
// messages that are hashed last byte first (update_reversed), with no copy
// of the message.
#ifndef ZC_HASH_SHA2_HASHER_H
#define ZC_HASH_SHA2_HASHER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/secure.h"

namespace zc::sha2 {

enum class Algorithm { sha1, sha256, sha384, sha512 };

// Digest and block sizes in bytes.
constexpr std::size_t digest_size(Algorithm a) noexcept {
  return a == Algorithm::sha1 ? 20 : a == Algorithm::sha256 ? 32 : a == Algorithm::sha384 ? 48 : 64;
}
constexpr std::size_t block_size(Algorithm a) noexcept {
  return a == Algorithm::sha384 || a == Algorithm::sha512 ? 128 : 64;
}

// The chaining value: 32-bit words for SHA-1 and SHA-256, 64-bit words for
// SHA-384 and SHA-512. Each algorithm only ever uses its own member.
union ChainingValue {
  std::uint32_t w32[8];
  std::uint64_t w64[8];
};

class Hasher {
 public:
  explicit Hasher(Algorithm a) noexcept;
  // Wipes the state.
  ~Hasher() {
    if (live_ || dirty_ != 0) secure_wipe(&s_, offsetof(State, buf) + dirty_);
  }
  // A cheap copy of a running state: the chaining value and the bytes
  // waiting in the buffer, nothing more.
  Hasher(const Hasher &other) noexcept
      : alg_(other.alg_), live_(other.live_), used_(other.used_), dirty_(other.used_), total_(other.total_) {
    s_.h = other.s_.h;
    if (used_ != 0) std::memcpy(s_.buf, other.s_.buf, used_);
  }
  Hasher &operator=(const Hasher &other) noexcept;

  // The digest of data[0..n) in one call, written to out: the one-shot of
  // this core, with nothing kept between calls.
  static void hash(Algorithm a, const void *data, std::size_t n, std::uint8_t *out) noexcept;

  Algorithm algorithm() const noexcept { return alg_; }
  std::size_t digest_size() const noexcept { return sha2::digest_size(alg_); }
  std::size_t block_size() const noexcept { return sha2::block_size(alg_); }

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

  // Working memory of digest_of. A caller that hashes many messages behind
  // one fixed state (HMAC's keyed pads, PBKDF2's iterations) keeps one, so
  // that nothing is wiped per message; it is wiped when it goes.
  struct Scratch {
    ChainingValue h;
    alignas(16) std::uint8_t block[256];
    ChainingValue acc;
    std::size_t used = 0;  // bytes from the start of h that may hold message material
    Scratch() noexcept {}
    Scratch(const Scratch &) noexcept {}  // holds nothing worth copying
    Scratch &operator=(const Scratch &) noexcept { return *this; }
    ~Scratch() { secure_wipe(this, used); }
  };
  // Writes to out the first out_len bytes (at most digest_size()) of the
  // digest of everything this state has absorbed followed by data[0..n).
  // This state is left as it was. out may overlap data: data is read whole
  // before out is written.
  void digest_of(const void *data, std::size_t n, std::uint8_t *out, std::size_t out_len,
                 Scratch &scratch) const noexcept;

  // PBKDF2's chain of HMACs over digests, with this state after the inner
  // key pad and `outer` after the outer one (whole blocks only, equal in
  // length): count times u = H(outer || H(this || u)) on the digest_size()
  // bytes at u, XORing every new u into the digest_size() bytes at t. Each
  // round is two compressions of one block whose padding is laid out once.
  void mac_chain(const Hasher &outer, std::uint8_t *u, std::uint8_t *t, std::uint32_t count,
                 Scratch &scratch) const noexcept;

 private:
  // The chaining value with the block buffer right behind it, so that one
  // wipe covers both. The buffer has room for the two blocks the padding
  // may need.
  struct State {
    ChainingValue h;
    alignas(16) std::uint8_t buf[256];
  };

  Algorithm alg_;
  bool live_ = false;        // the chaining value may hold message material
  std::size_t used_ = 0;     // bytes waiting in s_.buf
  std::size_t dirty_ = 0;    // bytes of s_.buf that may hold message material
  std::uint64_t total_ = 0;  // bytes absorbed
  State s_;
};

}  // namespace zc::sha2

#endif
