// SPECK on 256-bit vectors: 4 to 16 blocks per set, three sets in flight.
// Compiled with AVX2; speck.cpp calls it only when the CPU has it. AVX2 has
// no rotation: rotations by a whole byte are byte shuffles, the others two
// shifts and an or. Blocks of 6 and 12 bytes are gathered into lanes by
// byte shuffles within each 128-bit half.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/speck/speck_lanes.h"

namespace {

// Byte shuffle controls, built at compile time.
struct Control {
  alignas(32) std::uint8_t v[32];
};

inline __m256i control(const Control &c) { return _mm256_load_si256(reinterpret_cast<const __m256i *>(c.v)); }

// Rotates every L-bit lane right by C bits (C a multiple of 8): result byte
// j of a lane is byte (j + C/8) mod (L/8).
template <unsigned L, unsigned C>
constexpr Control byte_rotation() {
  Control c{};
  constexpr unsigned bytes = L / 8, shift = C / 8;
  for (unsigned j = 0; j < 32; ++j) c.v[j] = static_cast<std::uint8_t>(j - j % bytes + (j % bytes + shift) % bytes);
  return c;
}
template <unsigned L, unsigned C>
constexpr Control kByteRotation = byte_rotation<L, C>();

struct Ops {
  using V = __m256i;
  static V loadu(const void *p) { return _mm256_loadu_si256(static_cast<const __m256i *>(p)); }
  static void storeu(void *p, V v) { _mm256_storeu_si256(static_cast<__m256i *>(p), v); }
  static V load(const V *p) { return _mm256_load_si256(p); }
  static void store(V *p, V v) { _mm256_store_si256(p, v); }
  static V xor_(V a, V b) { return _mm256_xor_si256(a, b); }
  static V and_(V a, V b) { return _mm256_and_si256(a, b); }
  static V or_and(V a, V b, V m) { return _mm256_and_si256(_mm256_or_si256(a, b), m); }
  static V and_xor(V a, V m, V k) { return _mm256_xor_si256(_mm256_and_si256(a, m), k); }

  template <unsigned L>
  static V set1(std::uint64_t w) {
    if constexpr (L == 16) return _mm256_set1_epi16(static_cast<short>(w));
    else if constexpr (L == 32) return _mm256_set1_epi32(static_cast<int>(w));
    else return _mm256_set1_epi64x(static_cast<long long>(w));
  }
  template <unsigned L>
  static V add(V a, V b) {
    if constexpr (L == 16) return _mm256_add_epi16(a, b);
    else if constexpr (L == 32) return _mm256_add_epi32(a, b);
    else return _mm256_add_epi64(a, b);
  }
  template <unsigned L>
  static V sub(V a, V b) {
    if constexpr (L == 16) return _mm256_sub_epi16(a, b);
    else if constexpr (L == 32) return _mm256_sub_epi32(a, b);
    else return _mm256_sub_epi64(a, b);
  }
  template <unsigned L, unsigned C>
  static V shl(V x) {
    if constexpr (L == 16) return _mm256_slli_epi16(x, C);
    else if constexpr (L == 32) return _mm256_slli_epi32(x, C);
    else return _mm256_slli_epi64(x, C);
  }
  template <unsigned L, unsigned C>
  static V shr(V x) {
    if constexpr (L == 16) return _mm256_srli_epi16(x, C);
    else if constexpr (L == 32) return _mm256_srli_epi32(x, C);
    else return _mm256_srli_epi64(x, C);
  }
  template <unsigned L, unsigned C>
  static V rotr(V x) {
    if constexpr (C % 8 == 0) return _mm256_shuffle_epi8(x, control(kByteRotation<L, C>));
    else return _mm256_or_si256(shr<L, C>(x), shl<L, L - C>(x));
  }
  template <unsigned L, unsigned C>
  static V rotl(V x) {
    return rotr<L, L - C>(x);
  }
};

template <unsigned N>
struct Layout;

// 16-byte blocks, two per register: y is the low and x the high half of
// each 128-bit lane.
template <>
struct Layout<64> {
  static constexpr std::size_t kBlocks = 4;
  static void load(const std::uint8_t *p, __m256i &x, __m256i &y) {
    const __m256i a = Ops::loadu(p), b = Ops::loadu(p + 32);
    y = _mm256_unpacklo_epi64(a, b);
    x = _mm256_unpackhi_epi64(a, b);
  }
  static void store(std::uint8_t *p, __m256i x, __m256i y) {
    Ops::storeu(p, _mm256_unpacklo_epi64(y, x));
    Ops::storeu(p + 32, _mm256_unpackhi_epi64(y, x));
  }
};

// 8-byte blocks, four per register: y the even, x the odd 32-bit words.
template <>
struct Layout<32> {
  static constexpr std::size_t kBlocks = 8;
  static void load(const std::uint8_t *p, __m256i &x, __m256i &y) {
    const __m256 a = _mm256_castsi256_ps(Ops::loadu(p)), b = _mm256_castsi256_ps(Ops::loadu(p + 32));
    y = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    x = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
  }
  static void store(std::uint8_t *p, __m256i x, __m256i y) {
    Ops::storeu(p, _mm256_unpacklo_epi32(y, x));
    Ops::storeu(p + 32, _mm256_unpackhi_epi32(y, x));
  }
};

// 4-byte blocks, eight per register: y the even, x the odd 16-bit words.
template <>
struct Layout<16> {
  static constexpr std::size_t kBlocks = 16;
  static void load(const std::uint8_t *p, __m256i &x, __m256i &y) {
    const __m256i a = Ops::loadu(p), b = Ops::loadu(p + 32), low = _mm256_set1_epi32(0xFFFF);
    y = _mm256_packus_epi32(_mm256_and_si256(a, low), _mm256_and_si256(b, low));
    x = _mm256_packus_epi32(_mm256_srli_epi32(a, 16), _mm256_srli_epi32(b, 16));
  }
  static void store(std::uint8_t *p, __m256i x, __m256i y) {
    Ops::storeu(p, _mm256_unpacklo_epi16(y, x));
    Ops::storeu(p + 32, _mm256_unpackhi_epi16(y, x));
  }
};

// Sets of 48 bytes for the 6- and 12-byte blocks: four 16-byte loads at
// 0, 12, 24 and 32, so nothing past the set is read; the last one holds its
// 12 bytes of blocks from byte 4 on, and its shuffle starts there.
inline void load_quarters(const std::uint8_t *p, __m256i &a, __m256i &b) {
  a = _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(p + 12), reinterpret_cast<const __m128i *>(p));
  b = _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(p + 32), reinterpret_cast<const __m128i *>(p + 24));
}

// From the 12 bytes of blocks of each 128-bit lane (at byte 0 of the low
// lane and at byte `high_offset` of the high one) to four words of `width`
// bytes per lane, each holding `bytes` bytes zero-extended.
constexpr Control spread(unsigned high_offset, unsigned width, unsigned bytes) {
  Control c{};
  for (unsigned j = 0; j < 32; ++j) {
    const unsigned offset = j < 16 ? 0 : high_offset, word = j % 16 / width, k = j % width;
    c.v[j] = k < bytes ? static_cast<std::uint8_t>(offset + word * bytes + k) : 0x80;
  }
  return c;
}

// The reverse: the low `bytes` bytes of each `width`-byte word, packed into
// the first 12 bytes of each 128-bit lane.
constexpr Control pack(unsigned width, unsigned bytes) {
  Control c{};
  for (unsigned j = 0; j < 32; ++j) {
    const unsigned i = j % 16;
    c.v[j] = i < 12 ? static_cast<std::uint8_t>((i / bytes) * width + i % bytes) : 0x80;
  }
  return c;
}

constexpr Control kSpread48 = spread(0, 8, 6), kSpread48Last = spread(4, 8, 6), kPack48 = pack(8, 6);
constexpr Control kSpread24 = spread(0, 4, 3), kSpread24Last = spread(4, 4, 3), kPack24 = pack(4, 3);

// Writes the first 12 bytes of each 128-bit half of v at p and p + 12.
inline void store_twelve(std::uint8_t *p, __m256i v) {
  const __m128i lo = _mm256_castsi256_si128(v), hi = _mm256_extracti128_si256(v, 1);
  const std::uint64_t lo8 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(lo));
  const std::uint64_t hi8 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(hi));
  const auto lo4 = static_cast<std::uint32_t>(_mm_extract_epi32(lo, 2));
  const auto hi4 = static_cast<std::uint32_t>(_mm_extract_epi32(hi, 2));
  std::memcpy(p, &lo8, 8);
  std::memcpy(p + 8, &lo4, 4);
  std::memcpy(p + 12, &hi8, 8);
  std::memcpy(p + 20, &hi4, 4);
}

// 12-byte blocks, four per set: after the shuffles each 128-bit lane holds
// one block as (y, x) in 64-bit words, the layout of the 16-byte blocks.
template <>
struct Layout<48> {
  static constexpr std::size_t kBlocks = 4;
  static void load(const std::uint8_t *p, __m256i &x, __m256i &y) {
    __m256i a, b;
    load_quarters(p, a, b);
    a = _mm256_shuffle_epi8(a, control(kSpread48));
    b = _mm256_shuffle_epi8(b, control(kSpread48Last));
    y = _mm256_unpacklo_epi64(a, b);
    x = _mm256_unpackhi_epi64(a, b);
  }
  static void store(std::uint8_t *p, __m256i x, __m256i y) {
    const __m256i packing = control(kPack48);
    store_twelve(p, _mm256_shuffle_epi8(_mm256_unpacklo_epi64(y, x), packing));
    store_twelve(p + 24, _mm256_shuffle_epi8(_mm256_unpackhi_epi64(y, x), packing));
  }
};

// 6-byte blocks, eight per set: after the shuffles each 128-bit lane holds
// two blocks as (y, x, y, x) in 32-bit words, the layout of the 8-byte
// blocks.
template <>
struct Layout<24> {
  static constexpr std::size_t kBlocks = 8;
  static void load(const std::uint8_t *p, __m256i &x, __m256i &y) {
    __m256i a, b;
    load_quarters(p, a, b);
    const __m256 fa = _mm256_castsi256_ps(_mm256_shuffle_epi8(a, control(kSpread24)));
    const __m256 fb = _mm256_castsi256_ps(_mm256_shuffle_epi8(b, control(kSpread24Last)));
    y = _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
    x = _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
  }
  static void store(std::uint8_t *p, __m256i x, __m256i y) {
    const __m256i packing = control(kPack24);
    store_twelve(p, _mm256_shuffle_epi8(_mm256_unpacklo_epi32(y, x), packing));
    store_twelve(p + 24, _mm256_shuffle_epi8(_mm256_unpackhi_epi32(y, x), packing));
  }
};

constexpr int kSets = 3;

#include "platform/speck/speck_lanes.inc"

}  // namespace

namespace zc::speck {

void ecb_avx2(unsigned n, bool encrypt, const std::uint64_t *rk, unsigned rounds, const std::uint8_t *in,
              std::uint8_t *out, std::size_t blocks, LaneScratch &scratch) noexcept {
  if (encrypt) crypt_word_size<true>(n, rk, rounds, in, out, blocks, scratch);
  else crypt_word_size<false>(n, rk, rounds, in, out, blocks, scratch);
}

}  // namespace zc::speck
