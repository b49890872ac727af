// RIPEMD-160: the compression, the padding of the block layer, and the
// running state (hash/ripemd160_hasher.h) that the buffer and file hashes
// drive.
#include "hash/ripemd160.h"

#include "base/error_codes.h"
#include "hash/file_hash.h"
#include "hash/ripemd160_hasher.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "base/bytes.h"
#include "base/secure.h"

namespace {

using zc::rotl32;

// Word order, rotation amounts and constants of the left and right lines,
// 80 steps each (five rounds of 16).
constexpr std::uint8_t kWordLeft[80] = {
    0, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 7,  4,  13, 1,  10, 6,  15, 3,  12, 0, 9,
    5, 2,  14, 11, 8,  3,  10, 14, 4,  9,  15, 8,  1,  2,  7,  0,  6,  13, 11, 5,  12, 1,  9,  11, 10, 0, 8,
    12, 4, 13, 3,  7,  15, 14, 5,  6,  2,  4,  0,  5,  9,  7,  12, 2,  10, 14, 1,  3,  8,  11, 6,  15, 13};
constexpr std::uint8_t kWordRight[80] = {
    5,  14, 7,  0, 9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3,  12, 6,  11, 3,  7,  0,  13, 5,  10, 14, 15, 8,
    12, 4,  9,  1, 2, 15, 5,  1,  3,  7,  14, 6,  9,  11, 8,  12, 2,  10, 0,  4,  13, 8,  6,  4,  1,  3,  11,
    15, 0,  5,  12, 2, 13, 9,  7,  10, 14, 12, 15, 10, 4,  1,  5,  8,  7,  6,  2,  13, 14, 0,  3,  9,  11};
constexpr std::uint8_t kShiftLeft[80] = {
    11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,  7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15,
    9,  11, 7,  13, 12, 11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,  11, 12, 14, 15, 14, 15,
    9,  8,  9,  14, 5,  6,  8,  6,  5,  12, 9,  15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
constexpr std::uint8_t kShiftRight[80] = {
    8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,  9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12,
    7,  6,  15, 13, 11, 9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,  15, 5,  8,  11, 14, 14,
    6,  14, 6,  9,  12, 9,  12, 5,  15, 8,  8,  5,  12, 9,  12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};
constexpr std::uint32_t kConstLeft[5] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xA953FD4E};
constexpr std::uint32_t kConstRight[5] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x7A6D76E9, 0x00000000};

// The five boolean functions, by number 0..4.
template <int F>
[[gnu::always_inline]] inline std::uint32_t boolean(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  if constexpr (F == 0) return x ^ y ^ z;
  else if constexpr (F == 1) return ((y ^ z) & x) ^ z;  // (x & y) | (~x & z)
  else if constexpr (F == 2) return (x | ~y) ^ z;
  else if constexpr (F == 3) return ((x ^ y) & z) ^ y;  // (x & z) | (y & ~z)
  else return x ^ (y | ~z);
}

// One step of a line. The five working words stay in fixed slots of v; the
// roles A..E rotate through the slots by one each step, so instead of moving
// words, step J works on slots (-J, 1-J, 2-J, 3-J, 4-J) mod 5: A's slot takes
// the new word (the next B), C's slot is rotated in place (the next D).
template <int J, bool Right>
[[gnu::always_inline]] inline void step(std::uint32_t (&v)[5], const std::uint32_t *X) {
  constexpr int a = (5 - J % 5) % 5, b = (a + 1) % 5, c = (a + 2) % 5, d = (a + 3) % 5, e = (a + 4) % 5;
  constexpr int round = J / 16;
  constexpr int f = Right ? 4 - round : round;
  constexpr std::uint32_t k = Right ? kConstRight[round] : kConstLeft[round];
  constexpr int word = Right ? kWordRight[J] : kWordLeft[J];
  constexpr int shift = Right ? kShiftRight[J] : kShiftLeft[J];
  v[a] = rotl32(v[a] + boolean<f>(v[b], v[c], v[d]) + X[word] + k, shift) + v[e];
  v[c] = rotl32(v[c], 10);
}

template <std::size_t... J>
[[gnu::always_inline]] inline void both_lines(std::uint32_t (&left)[5], std::uint32_t (&right)[5],
                                              const std::uint32_t *X, std::index_sequence<J...>) {
  // The lines are independent: interleave them so both fill the pipeline.
  ((step<static_cast<int>(J), false>(left, X), step<static_cast<int>(J), true>(right, X)), ...);
}

[[gnu::always_inline]] inline void compress(std::uint32_t *h, const std::uint32_t *X) {
  std::uint32_t left[5] = {h[0], h[1], h[2], h[3], h[4]};
  std::uint32_t right[5] = {h[0], h[1], h[2], h[3], h[4]};
  both_lines(left, right, X, std::make_index_sequence<80>{});
  // After 80 steps (a multiple of 5) the roles are back in slots 0..4.
  const std::uint32_t t = h[1] + left[2] + right[3];
  h[1] = h[2] + left[3] + right[4];
  h[2] = h[3] + left[4] + right[0];
  h[3] = h[4] + left[0] + right[1];
  h[4] = h[0] + left[1] + right[2];
  h[0] = t;
}

void compress_bytes(std::uint32_t *h, const std::uint8_t *block) {
  std::uint32_t X[16];
  for (int i = 0; i < 16; ++i) X[i] = zc::load_le32(block + 4 * i);
  compress(h, X);
}

}  // namespace

namespace zc::ripemd160 {

Hasher::Hasher() noexcept { init_ripemd160(h_); }

Hasher::~Hasher() {
  secure_wipe(h_, sizeof h_);
  secure_wipe(pending_, sizeof pending_);
}

void Hasher::update(const void *data, std::size_t n) noexcept {
  if (n == 0) return;
  const auto *p = static_cast<const std::uint8_t *>(data);
  length_ += n;
  if (held_ != 0) {
    const std::size_t take = n < sizeof pending_ - held_ ? n : sizeof pending_ - held_;
    std::memcpy(pending_ + held_, p, take);
    held_ += take;
    p += take;
    n -= take;
    if (held_ < sizeof pending_) return;
    compress_bytes(h_, pending_);
    held_ = 0;
  }
  for (; n >= sizeof pending_; p += sizeof pending_, n -= sizeof pending_) compress_bytes(h_, p);
  if (n != 0) std::memcpy(pending_, p, n);
  held_ = n;
}

void Hasher::final(std::uint8_t out[kDigestBytes]) noexcept {
  finish_ripemd160(h_, pending_, static_cast<std::uint32_t>(length_), static_cast<std::uint32_t>(length_ >> 32));
  for (int i = 0; i < 5; ++i) store_le32(out + 4 * i, h_[i]);
  secure_wipe(h_, sizeof h_);
  secure_wipe(pending_, sizeof pending_);
  held_ = 0;
  length_ = 0;
}

}  // namespace zc::ripemd160

extern "C" {

void init_ripemd160(uint32_t buf[5]) {
  buf[0] = 0x67452301;
  buf[1] = 0xEFCDAB89;
  buf[2] = 0x98BADCFE;
  buf[3] = 0x10325476;
  buf[4] = 0xC3D2E1F0;
}

void compress_ripemd160(uint32_t buf[5], const uint32_t X[16]) { compress(buf, X); }

void finish_ripemd160(uint32_t buf[5], const uint8_t *str, uint32_t lswlen, uint32_t mswlen) {
  const std::uint32_t tail = lswlen & 63;
  std::uint32_t X[16] = {};
  for (std::uint32_t i = 0; i < tail; ++i) X[i >> 2] ^= static_cast<std::uint32_t>(str[i]) << (8 * (i & 3));
  // The 0x80 byte right behind the tail.
  X[(lswlen >> 2) & 15] ^= std::uint32_t{1} << (8 * (lswlen & 3) + 7);
  if (tail > 55) {
    compress(buf, X);
    std::memset(X, 0, sizeof X);
  }
  // The length in bits, low word first.
  X[14] = lswlen << 3;
  X[15] = (lswlen >> 29) | (mswlen << 3);
  compress(buf, X);
}

void RIPEMD160_BufferHash(const uint8_t *input, uint32_t inputSizeBytes, uint8_t output[20]) {
  if (output == nullptr || (input == nullptr && inputSizeBytes != 0)) return;
  zc::ripemd160::Hasher h;
  h.update(input, inputSizeBytes);
  h.final(output);
}

int RIPEMD160_FileHash(const char *input_path, uint8_t output[20]) {
  if (input_path == nullptr) return ZC_ERR_RIPEMD160_NULL;
  zc::ripemd160::Hasher h;
  // The stack chunk never needs the heap, so the memory code cannot come.
  const int32_t rc = zc::hash_file(
      input_path, 16384, {ZC_ERR_RIPEMD160_FILE, ZC_ERR_RIPEMD160_FILE, ZC_ERR_RIPEMD160_FILE},
      [&] { return output == nullptr ? int32_t{ZC_ERR_RIPEMD160_NULL} : 0; },
      [&](const std::uint8_t *p, std::size_t n) { h.update(p, n); });
  if (rc == 0) h.final(output);
  return rc;
}

}  // extern "C"
