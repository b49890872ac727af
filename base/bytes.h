// Little- and big-endian loads and stores; the one set every unit uses.
#ifndef ZC_BASE_BYTES_H
#define ZC_BASE_BYTES_H

#include <cstdint>
#include <cstring>

namespace zc {

// memcpy reads the bytes at any alignment, with no aliasing rule broken, and keeps them in the
// host's byte order.
inline std::uint32_t load_le32(const void *p) noexcept {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline std::uint64_t load_le64(const void *p) noexcept {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
// The loaded word's bytes are reversed; on a little-endian host the bytes 01 02 03 04 give
// 0x01020304.
inline std::uint32_t load_be32(const void *p) noexcept { return __builtin_bswap32(load_le32(p)); }
inline std::uint64_t load_be64(const void *p) noexcept { return __builtin_bswap64(load_le64(p)); }

inline void store_le32(void *p, std::uint32_t v) noexcept { std::memcpy(p, &v, 4); }
inline void store_le64(void *p, std::uint64_t v) noexcept { std::memcpy(p, &v, 8); }
inline void store_be32(void *p, std::uint32_t v) noexcept { store_le32(p, __builtin_bswap32(v)); }
inline void store_be64(void *p, std::uint64_t v) noexcept { store_le64(p, __builtin_bswap64(v)); }

// The same for a word type chosen at compile time (std::uint32_t or
// std::uint64_t), for code written once over both SHA-2 word sizes.
template <class W>
inline W load_be(const void *p) noexcept {
  // Any other width fails to compile, and if constexpr compiles only the branch that matches W.
  static_assert(sizeof(W) == 4 || sizeof(W) == 8);
  if constexpr (sizeof(W) == 4)
    return load_be32(p);
  else
    return load_be64(p);
}
template <class W>
inline void store_be(void *p, W v) noexcept {
  static_assert(sizeof(W) == 4 || sizeof(W) == 8);
  if constexpr (sizeof(W) == 4)
    store_be32(p, v);
  else
    store_be64(p, v);
}
template <class W>
inline W load_le(const void *p) noexcept {
  W v;
  std::memcpy(&v, p, sizeof(W));
  return v;
}
template <class W>
inline void store_le(void *p, W v) noexcept {
  std::memcpy(p, &v, sizeof(W));
}

// Masking both shift counts keeps them below the word width: n = 0 gives (x << 0) | (x >> 0) = x,
// with no shift by 32, and n = 33 acts as 1 because (32 - 33) & 31 is 31.
constexpr std::uint32_t rotl32(std::uint32_t x, unsigned n) noexcept { return (x << (n & 31)) | (x >> ((32 - n) & 31)); }
constexpr std::uint32_t rotr32(std::uint32_t x, unsigned n) noexcept { return (x >> (n & 31)) | (x << ((32 - n) & 31)); }
constexpr std::uint64_t rotl64(std::uint64_t x, unsigned n) noexcept { return (x << (n & 63)) | (x >> ((64 - n) & 63)); }
constexpr std::uint64_t rotr64(std::uint64_t x, unsigned n) noexcept { return (x >> (n & 63)) | (x << ((64 - n) & 63)); }

}  // namespace zc

#endif
