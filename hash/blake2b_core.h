// BLAKE2b compression and the BlaMka mixing, shared by the blake2b and
// argon2d units. Internal: callers outside hash/ use blake2b.h.
#ifndef ZC_HASH_BLAKE2B_CORE_H
#define ZC_HASH_BLAKE2B_CORE_H

#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/bytes.h"

namespace zc::blake2b {

// The SHA-512 initial value.
inline constexpr std::uint64_t kIV[8] = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL,
};

// Message schedule; rows 10 and 11 repeat rows 0 and 1.
inline constexpr std::uint8_t kSigma[12][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
};

// compress reads 16 little-endian 64-bit words from the block, 16 × 8 = 128 bytes, so any block
// pointer it is given must have this many readable bytes.
inline constexpr std::size_t kBlockBytes = 128;
inline constexpr std::size_t kMaxDigestBytes = 64;
inline constexpr std::size_t kMaxKeyBytes = 64;

// The mixing G with message words x and y.
[[gnu::always_inline]] inline void g(std::uint64_t &a, std::uint64_t &b, std::uint64_t &c, std::uint64_t &d,
                                     std::uint64_t x, std::uint64_t y) noexcept {
  a = a + b + x;
  // The rotations 32, 24, 16 and 63 are fixed by BLAKE2b, and every addition wraps modulo 2^64
  // because all operands are unsigned 64-bit.
  d = rotr64(d ^ a, 32);
  c = c + d;
  b = rotr64(b ^ c, 24);
  a = a + b + y;
  d = rotr64(d ^ a, 16);
  c = c + d;
  b = rotr64(b ^ c, 63);
}

// R picks the kSigma row, so it must be in 0..11, the twelve rows the table has.
template <int R>
[[gnu::always_inline]] inline void round(std::uint64_t (&v)[16], const std::uint64_t (&m)[16]) noexcept {
  constexpr const std::uint8_t *s = kSigma[R];
  // The first four calls mix the columns of v seen as a 4×4 grid and the last four its diagonals;
  // the order matters, since each diagonal call takes words the column calls have just changed.
  g(v[0], v[4], v[8], v[12], m[s[0]], m[s[1]]);
  g(v[1], v[5], v[9], v[13], m[s[2]], m[s[3]]);
  g(v[2], v[6], v[10], v[14], m[s[4]], m[s[5]]);
  g(v[3], v[7], v[11], v[15], m[s[6]], m[s[7]]);
  g(v[0], v[5], v[10], v[15], m[s[8]], m[s[9]]);
  g(v[1], v[6], v[11], v[12], m[s[10]], m[s[11]]);
  g(v[2], v[7], v[8], v[13], m[s[12]], m[s[13]]);
  g(v[3], v[4], v[9], v[14], m[s[14]], m[s[15]]);
}

// The comma fold runs round<0>, round<1> and so on in order, each on the v that the previous round
// left.
template <std::size_t... R>
[[gnu::always_inline]] inline void all_rounds(std::uint64_t (&v)[16], const std::uint64_t (&m)[16],
                                              std::index_sequence<R...>) noexcept {
  (round<static_cast<int>(R)>(v, m), ...);
}

// The compression F of one 128-byte block into h, with counter t and flags f.
[[gnu::always_inline]] inline void compress(std::uint64_t (&h)[8], const std::uint8_t *block, std::uint64_t t0,
                                            std::uint64_t t1, std::uint64_t f0, std::uint64_t f1) noexcept {
  std::uint64_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = load_le64(block + 8 * i);
  // v is h over the IV, with t0 and t1 XORed into words 12 and 13 and f0 and f1 into 14 and 15, so
  // the same block under another counter or flag value compresses differently.
  std::uint64_t v[16] = {h[0],   h[1],   h[2],        h[3],        h[4],        h[5],        h[6],   h[7],
                         kIV[0], kIV[1], kIV[2],      kIV[3],      kIV[4] ^ t0, kIV[5] ^ t1, kIV[6] ^ f0,
                         kIV[7] ^ f1};
  // Twelve rounds, one for each kSigma row from 0 to 11.
  all_rounds(v, m, std::make_index_sequence<12>{});
  // Feed-forward: each word of h keeps its old value XORed with the matching words of the lower
  // and the upper half of v.
  for (int i = 0; i < 8; ++i) h[i] ^= v[i] ^ v[i + 8];
}

// BlaMka's addition: x + y + 2 * lo32(x) * lo32(y), modulo 2^64.
[[gnu::always_inline]] inline std::uint64_t blamka_add(std::uint64_t x, std::uint64_t y) noexcept {
  // Both low halves are promoted to 64 bits before the multiply, so the product, at most
  // (2^32−1)^2, never overflows; only the final sum wraps. Example: x = 0x100000003 and y = 5 give
  // 3 × 5 = 15 and x + y + 30 = 0x100000026.
  const std::uint64_t product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) * static_cast<std::uint32_t>(y);
  return x + y + 2 * product;
}

// G with the BlaMka additions and no message words.
[[gnu::always_inline]] inline void blamka_g(std::uint64_t &a, std::uint64_t &b, std::uint64_t &c,
                                            std::uint64_t &d) noexcept {
  // The same steps and rotations as g, with blamka_add in place of each plain addition and no
  // message words.
  a = blamka_add(a, b);
  d = rotr64(d ^ a, 32);
  c = blamka_add(c, d);
  b = rotr64(b ^ c, 24);
  a = blamka_add(a, b);
  d = rotr64(d ^ a, 16);
  c = blamka_add(c, d);
  b = rotr64(b ^ c, 63);
}

// The BlaMka permutation P of 16 words: columns, then diagonals.
[[gnu::always_inline]] inline void blamka_permute(std::uint64_t &v0, std::uint64_t &v1, std::uint64_t &v2,
                                                  std::uint64_t &v3, std::uint64_t &v4, std::uint64_t &v5,
                                                  std::uint64_t &v6, std::uint64_t &v7, std::uint64_t &v8,
                                                  std::uint64_t &v9, std::uint64_t &v10, std::uint64_t &v11,
                                                  std::uint64_t &v12, std::uint64_t &v13, std::uint64_t &v14,
                                                  std::uint64_t &v15) noexcept {
  // The same column-then-diagonal index pattern as round; the four diagonal calls read what the
  // four column calls wrote.
  blamka_g(v0, v4, v8, v12);
  blamka_g(v1, v5, v9, v13);
  blamka_g(v2, v6, v10, v14);
  blamka_g(v3, v7, v11, v15);
  blamka_g(v0, v5, v10, v15);
  blamka_g(v1, v6, v11, v12);
  blamka_g(v2, v7, v8, v13);
  blamka_g(v3, v4, v9, v14);
}

}  // namespace zc::blake2b

#endif
