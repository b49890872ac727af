// SHA-1 and SHA-256 compression on the x86 SHA extensions.
//
// Only these functions are compiled for the SHA/SSE4.1/SSSE3 instruction
// sets; the rest of the toolkit stays generic x86-64, and the unit calls in
// here only after CPUID has confirmed the instructions exist.
//
// Both compressions are written as a fold over compile-time group numbers
// (four rounds per group) so every instruction immediate and every index
// into the four rotating message registers is a constant.
#include "hash/sha2_constants.h"
#include "hash/sha2_internal.h"

#include <immintrin.h>

#include <utility>

#define ZC_SHANI __attribute__((target("sha,sse4.1,ssse3")))

namespace zc::sha2 {

namespace {

// ---- SHA-256 ----------------------------------------------------------

struct State256 {
  __m128i abef, cdgh;  // the working variables as the round instruction wants them
  __m128i msg[4];      // W[4g..4g+3] of the last four groups
  const std::uint8_t *block;
};

// Rounds 4g..4g+3; alongside, the message schedule for later groups:
// sha256msg1 starts a group three groups ahead, the alignr/add/msg2 step
// finishes the next one.
template <int G>
ZC_SHANI inline __attribute__((always_inline)) void sha256_group(State256 &s) {
  const __m128i bswap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  __m128i &m = s.msg[G % 4];
  if constexpr (G < 4)
    m = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s.block + 16 * G)), bswap);
  __m128i wk = _mm_add_epi32(m, _mm_load_si128(reinterpret_cast<const __m128i *>(kK256 + 4 * G)));
  s.cdgh = _mm_sha256rnds2_epu32(s.cdgh, s.abef, wk);
  if constexpr (G >= 3 && G <= 14) {
    __m128i &next = s.msg[(G + 1) % 4];
    next = _mm_add_epi32(next, _mm_alignr_epi8(m, s.msg[(G + 3) % 4], 4));
    next = _mm_sha256msg2_epu32(next, m);
  }
  wk = _mm_shuffle_epi32(wk, 0x0e);
  s.abef = _mm_sha256rnds2_epu32(s.abef, s.cdgh, wk);
  if constexpr (G >= 1 && G <= 12) s.msg[(G + 3) % 4] = _mm_sha256msg1_epu32(s.msg[(G + 3) % 4], m);
}

template <int... G>
ZC_SHANI inline __attribute__((always_inline)) void sha256_groups(State256 &s, std::integer_sequence<int, G...>) {
  (sha256_group<G>(s), ...);
}

// ---- SHA-1 ------------------------------------------------------------

struct State1 {
  __m128i abcd;
  __m128i e[2];  // e of the current group and the saved abcd that feeds the next one
  __m128i msg[4];
  const std::uint8_t *block;
};

// Rounds 4g..4g+3 with round function g/5; the schedule runs ahead as in
// SHA-256: msg1 three groups ahead, the xor two ahead, msg2 one ahead.
template <int G>
ZC_SHANI inline __attribute__((always_inline)) void sha1_group(State1 &s) {
  const __m128i bswap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  __m128i &m = s.msg[G % 4];
  if constexpr (G < 4)
    m = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s.block + 16 * G)), bswap);
  __m128i &e = s.e[G & 1];
  if constexpr (G == 0)
    e = _mm_add_epi32(e, m);
  else
    e = _mm_sha1nexte_epu32(e, m);
  s.e[(G + 1) & 1] = s.abcd;
  if constexpr (G >= 3 && G <= 18) s.msg[(G + 1) % 4] = _mm_sha1msg2_epu32(s.msg[(G + 1) % 4], m);
  s.abcd = _mm_sha1rnds4_epu32(s.abcd, e, G / 5);
  if constexpr (G >= 1 && G <= 16) s.msg[(G + 3) % 4] = _mm_sha1msg1_epu32(s.msg[(G + 3) % 4], m);
  if constexpr (G >= 2 && G <= 17) s.msg[(G + 2) % 4] = _mm_xor_si128(s.msg[(G + 2) % 4], m);
}

template <int... G>
ZC_SHANI inline __attribute__((always_inline)) void sha1_groups(State1 &s, std::integer_sequence<int, G...>) {
  (sha1_group<G>(s), ...);
}

}  // namespace

ZC_SHANI void sha256_compress_shani(std::uint32_t H[8], const std::uint8_t *blocks, std::size_t n) noexcept {
  State256 s;
  // H0..H7 -> (A,B,E,F) and (C,D,G,H), highest lane first.
  __m128i t = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(H)), 0xb1);
  s.cdgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(H + 4)), 0x1b);
  s.abef = _mm_alignr_epi8(t, s.cdgh, 8);
  s.cdgh = _mm_blend_epi16(s.cdgh, t, 0xf0);
  for (; n != 0; --n, blocks += 64) {
    const __m128i abef = s.abef, cdgh = s.cdgh;
    s.block = blocks;
    sha256_groups(s, std::make_integer_sequence<int, 16>{});
    s.abef = _mm_add_epi32(s.abef, abef);
    s.cdgh = _mm_add_epi32(s.cdgh, cdgh);
  }
  t = _mm_shuffle_epi32(s.abef, 0x1b);
  s.cdgh = _mm_shuffle_epi32(s.cdgh, 0xb1);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(H), _mm_blend_epi16(t, s.cdgh, 0xf0));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(H + 4), _mm_alignr_epi8(s.cdgh, t, 8));
}

ZC_SHANI void sha1_compress_shani(std::uint32_t H[5], const std::uint8_t *blocks, std::size_t n) noexcept {
  State1 s;
  s.abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(H)), 0x1b);
  s.e[0] = _mm_set_epi32(static_cast<int>(H[4]), 0, 0, 0);
  for (; n != 0; --n, blocks += 64) {
    const __m128i abcd = s.abcd, e = s.e[0];
    s.block = blocks;
    sha1_groups(s, std::make_integer_sequence<int, 20>{});
    // After group 19, e[0] holds abcd from before it: its a, rotated, is
    // the new e.
    s.e[0] = _mm_sha1nexte_epu32(s.e[0], e);
    s.abcd = _mm_add_epi32(s.abcd, abcd);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i *>(H), _mm_shuffle_epi32(s.abcd, 0x1b));
  H[4] = static_cast<std::uint32_t>(_mm_extract_epi32(s.e[0], 3));
}

}  // namespace zc::sha2
