// Incremental RIPEMD-160 (C++ only): the running state of the ripemd160
// unit behind its one-shot and file entry points and the RIPEMD-160
// component. Whole blocks are compressed as soon as they are complete,
// whatever the sizes of the updates; the length is counted in 64 bits, and
// the end of the message goes through finish_ripemd160.
#ifndef ZC_HASH_RIPEMD160_HASHER_H
#define ZC_HASH_RIPEMD160_HASHER_H

#include <cstddef>
#include <cstdint>

namespace zc::ripemd160 {

inline constexpr std::size_t kDigestBytes = 20;

class Hasher {
 public:
  Hasher() noexcept;
  ~Hasher();  // wipes the state
  Hasher(const Hasher &) = default;  // a copy carries on from the same point
  Hasher &operator=(const Hasher &) = default;

  // Absorbs data[0..n).
  void update(const void *data, std::size_t n) noexcept;
  // Pads, writes the 20-byte digest to out and wipes the state; the hasher
  // must not be used again.
  void final(std::uint8_t out[kDigestBytes]) noexcept;

 private:
  std::uint32_t h_[5];
  std::uint8_t pending_[64];  // the bytes of an unfinished block
  std::size_t held_ = 0;
  std::uint64_t length_ = 0;  // bytes absorbed
};

}  // namespace zc::ripemd160

#endif
