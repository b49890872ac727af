// Little- and big-endian loads and stores; the one set every unit uses.
#ifndef ZC_ARITH_BYTES_H
#define ZC_ARITH_BYTES_H

#include <cstdint>
#include <cstring>

namespace zc {

// Byte-order loads, stores and rotations on raw pointers and integers. Loads and stores go through
// memcpy, so p needs no alignment and no aliasing rule is broken; the little-endian forms copy the
// machine's own byte order, and the big-endian forms byte-swap that with the compiler's bswap
// builtins. Each rotation masks both shift counts, so a count of 0 gives shifts of 0 both ways and
// returns x rather than shifting by the full width.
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
inline std::uint32_t load_be32(const void *p) noexcept { return __builtin_bswap32(load_le32(p)); }
inline std::uint64_t load_be64(const void *p) noexcept { return __builtin_bswap64(load_le64(p)); }

inline void store_le32(void *p, std::uint32_t v) noexcept { std::memcpy(p, &v, 4); }
inline void store_le64(void *p, std::uint64_t v) noexcept { std::memcpy(p, &v, 8); }
inline void store_be32(void *p, std::uint32_t v) noexcept { store_le32(p, __builtin_bswap32(v)); }
inline void store_be64(void *p, std::uint64_t v) noexcept { store_le64(p, __builtin_bswap64(v)); }

constexpr std::uint32_t rotl32(std::uint32_t x, unsigned n) noexcept { return (x << (n & 31)) | (x >> ((32 - n) & 31)); }
constexpr std::uint32_t rotr32(std::uint32_t x, unsigned n) noexcept { return (x >> (n & 31)) | (x << ((32 - n) & 31)); }
constexpr std::uint64_t rotl64(std::uint64_t x, unsigned n) noexcept { return (x << (n & 63)) | (x >> ((64 - n) & 63)); }
constexpr std::uint64_t rotr64(std::uint64_t x, unsigned n) noexcept { return (x >> (n & 63)) | (x << ((64 - n) & 63)); }

}  // namespace zc

#endif
