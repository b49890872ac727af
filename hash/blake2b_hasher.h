// Incremental BLAKE2b (C++ only): the running state of the blake2b unit
// behind its one-shot and file entry points and the BLAKE2b component.
//
// A thin owner of a blake2b_state: it starts through init_blake2b or
// initKey_blake2b (so it answers their codes), absorbs any number of bytes
// per call (64-bit counts), and wipes the state when it goes.
#ifndef ZC_HASH_BLAKE2B_HASHER_H
#define ZC_HASH_BLAKE2B_HASHER_H

#include <cstddef>
#include <cstdint>

#include "hash/blake2b.h"

namespace zc::blake2b {

class Hasher {
 public:
  Hasher() noexcept;
  ~Hasher();
  Hasher(const Hasher &) = default;  // a copy carries on from the same point
  Hasher &operator=(const Hasher &) = default;

  // Starts an unkeyed (key_len 0) or keyed hash with a digest of
  // digest_len bytes: the codes of init_blake2b (-1 for a bad length) or
  // initKey_blake2b (-1513 for bad lengths or a NULL key).
  int init(std::uint32_t digest_len, const std::uint8_t *key = nullptr, std::uint32_t key_len = 0) noexcept;
  // Absorbs data[0..n): 0, or -1506 when the state is finished (or was
  // never started).
  int update(const void *data, std::size_t n) noexcept;
  // Writes the digest (the length given to init) to out, which has room
  // for `room` bytes: the codes of finalHash_blake2b.
  int final(std::uint8_t *out, std::uint32_t room) noexcept;

 private:
  blake2b_state s_;
};

}  // namespace zc::blake2b

#endif
