// SPECK, written once over the word size n and the round count T.
//
// Words of 24 and 48 bits live in 32- and 64-bit integers and are masked
// after every addition and rotation. Each (n, m) parameter set has its own
// fully unrolled instantiation, chosen once per call from `keySizeWords`.
#include "platform/speck/speck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/cpu.h"
#include "base/error_codes.h"
#include "base/secure.h"
#include "platform/speck/speck_blocks.h"
#include "platform/speck/speck_lanes.h"

namespace {

template <unsigned N>
struct Speck {
  using W = std::conditional_t<(N <= 32), std::uint32_t, std::uint64_t>;
  static constexpr unsigned kBytes = N / 8;
  static constexpr W kMask = static_cast<W>(~W(0)) >> (8 * sizeof(W) - N);
  // Rotation amounts: (7, 2) for 16-bit words, (8, 3) for all others.
  static constexpr unsigned kAlpha = N == 16 ? 7 : 8;
  static constexpr unsigned kBeta = N == 16 ? 2 : 3;

  // Round-key element of the caller's array: one integer, or three bytes /
  // three 16-bit words for the packed 24- and 48-bit forms.
  using Elem = std::conditional_t<N == 16, std::uint16_t,
               std::conditional_t<N == 24, std::uint8_t[3],
               std::conditional_t<N == 32, std::uint32_t,
               std::conditional_t<N == 48, std::uint16_t[3], std::uint64_t>>>>;

  static W ror(W x, unsigned r) { return static_cast<W>(((x >> r) | (x << (N - r))) & kMask); }
  static W rol(W x, unsigned r) { return static_cast<W>(((x << r) | (x >> (N - r))) & kMask); }

  // Key words: one little-endian word of n/8 bytes each.
  static W load(const std::uint8_t *p) {
    W v = 0;
    for (unsigned i = 0; i < kBytes; ++i) v |= static_cast<W>(p[i]) << (8 * i);
    return v;
  }

  // Blocks are read and written in pieces of 8, 4 and 2 bytes from the
  // start (16 = 8+8, 12 = 8+4, 8, 6 = 4+2, 4), the same pieces the mode
  // layer uses for its block copies, so a block stored by one side is
  // forwarded whole to the other's loads instead of stalling the chain.
  static void load_block(const std::uint8_t *p, W &y, W &x) {
    if constexpr (N == 16) {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      y = v & 0xFFFF;
      x = v >> 16;
    } else if constexpr (N == 24) {
      std::uint32_t lo;
      std::uint16_t hi;
      std::memcpy(&lo, p, 4);
      std::memcpy(&hi, p + 4, 2);
      y = lo & kMask;
      x = (lo >> 24) | static_cast<W>(hi) << 8;
    } else if constexpr (N == 32) {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      y = static_cast<W>(v);
      x = static_cast<W>(v >> 32);
    } else if constexpr (N == 48) {
      std::uint64_t lo;
      std::uint32_t hi;
      std::memcpy(&lo, p, 8);
      std::memcpy(&hi, p + 8, 4);
      y = lo & kMask;
      x = (lo >> 48) | static_cast<W>(hi) << 16;
    } else {
      std::memcpy(&y, p, 8);
      std::memcpy(&x, p + 8, 8);
    }
  }
  static void store_block(std::uint8_t *p, W y, W x) {
    if constexpr (N == 16) {
      const std::uint32_t v = y | x << 16;
      std::memcpy(p, &v, 4);
    } else if constexpr (N == 24) {
      const std::uint32_t lo = y | x << 24;
      const auto hi = static_cast<std::uint16_t>(x >> 8);
      std::memcpy(p, &lo, 4);
      std::memcpy(p + 4, &hi, 2);
    } else if constexpr (N == 32) {
      const std::uint64_t v = static_cast<std::uint64_t>(y) | static_cast<std::uint64_t>(x) << 32;
      std::memcpy(p, &v, 8);
    } else if constexpr (N == 48) {
      const std::uint64_t lo = y | x << 48;
      const auto hi = static_cast<std::uint32_t>(x >> 16);
      std::memcpy(p, &lo, 8);
      std::memcpy(p + 8, &hi, 4);
    } else {
      std::memcpy(p, &y, 8);
      std::memcpy(p + 8, &x, 8);
    }
  }

  static W get_key(const Elem *K, unsigned i) {
    if constexpr (N == 24) {
      return static_cast<W>(K[i][0]) | static_cast<W>(K[i][1]) << 8 | static_cast<W>(K[i][2]) << 16;
    } else if constexpr (N == 48) {
      return static_cast<W>(K[i][0]) | static_cast<W>(K[i][1]) << 16 | static_cast<W>(K[i][2]) << 32;
    } else {
      return K[i];
    }
  }
  static void set_key(Elem *K, unsigned i, W v) {
    if constexpr (N == 24) {
      for (unsigned j = 0; j < 3; ++j) K[i][j] = static_cast<std::uint8_t>(v >> (8 * j));
    } else if constexpr (N == 48) {
      for (unsigned j = 0; j < 3; ++j) K[i][j] = static_cast<std::uint16_t>(v >> (16 * j));
    } else {
      K[i] = static_cast<Elem>(v);
    }
  }

  template <unsigned M, unsigned T>
  static void expand(const std::uint8_t *key, Elem *K) {
    // l holds the last M-1 schedule words as a ring: slot i mod (M-1) keeps
    // l[i] until l[i+M-1] replaces it.
    W l[M - 1];
    W k = load(key);
    for (unsigned j = 0; j + 1 < M; ++j) l[j] = load(key + (j + 1) * kBytes);
    set_key(K, 0, k);
    for (unsigned i = 0; i + 1 < T; ++i) {
      W &slot = l[i % (M - 1)];
      slot = static_cast<W>(((k + ror(slot, kAlpha)) & kMask) ^ i);
      k = rol(k, kBeta) ^ slot;
      set_key(K, i + 1, k);
    }
    zc::secure_wipe(l, sizeof l);
    zc::secure_wipe(&k, sizeof k);
  }

  template <unsigned T>
  static void encrypt(const std::uint8_t *in, const Elem *K, std::uint8_t *out) {
    W y, x;
    load_block(in, y, x);
#pragma GCC unroll 34
    for (unsigned i = 0; i < T; ++i) {
      x = static_cast<W>(((ror(x, kAlpha) + y) & kMask) ^ get_key(K, i));
      y = rol(y, kBeta) ^ x;
    }
    store_block(out, y, x);
  }

  template <unsigned T>
  static void decrypt(const std::uint8_t *in, const Elem *K, std::uint8_t *out) {
    W y, x;
    load_block(in, y, x);
#pragma GCC unroll 34
    for (unsigned j = 0; j < T; ++j) {
      const unsigned i = T - 1 - j;
      y = ror(x ^ y, kBeta);
      x = rol(static_cast<W>(((x ^ get_key(K, i)) - y) & kMask), kAlpha);
    }
    store_block(out, y, x);
  }

  // Calls f(M, T) as integral constants for an accepted key length m;
  // -604 for any other.
  template <class F>
  static std::int32_t with_params(std::uint32_t m, F &&f) {
    using std::integral_constant;
    if constexpr (N == 16) {
      if (m == 4) return f(integral_constant<unsigned, 4>{}, integral_constant<unsigned, 22>{});
    } else if constexpr (N == 24) {
      if (m == 3) return f(integral_constant<unsigned, 3>{}, integral_constant<unsigned, 22>{});
      if (m == 4) return f(integral_constant<unsigned, 4>{}, integral_constant<unsigned, 23>{});
    } else if constexpr (N == 32) {
      if (m == 3) return f(integral_constant<unsigned, 3>{}, integral_constant<unsigned, 26>{});
      if (m == 4) return f(integral_constant<unsigned, 4>{}, integral_constant<unsigned, 27>{});
    } else if constexpr (N == 48) {
      if (m == 2) return f(integral_constant<unsigned, 2>{}, integral_constant<unsigned, 28>{});
      if (m == 3) return f(integral_constant<unsigned, 3>{}, integral_constant<unsigned, 29>{});
    } else {
      if (m == 2) return f(integral_constant<unsigned, 2>{}, integral_constant<unsigned, 32>{});
      if (m == 3) return f(integral_constant<unsigned, 3>{}, integral_constant<unsigned, 33>{});
      if (m == 4) return f(integral_constant<unsigned, 4>{}, integral_constant<unsigned, 34>{});
    }
    return ZC_ERR_SPECK_KEY_LENGTH;
  }

  static std::int32_t key_expansion(const std::uint8_t *key, std::uint32_t m, Elem *K) {
    if (key == nullptr || K == nullptr) return ZC_ERR_SPECK_NULL;
    return with_params(m, [&](auto M, auto T) {
      expand<M.value, T.value>(key, K);
      return 0;
    });
  }
  static std::int32_t encryption(const std::uint8_t *in, const Elem *K, std::uint32_t m, std::uint8_t *out) {
    if (in == nullptr || K == nullptr || out == nullptr) return ZC_ERR_SPECK_NULL;
    return with_params(m, [&](auto, auto T) {
      encrypt<T.value>(in, K, out);
      return 0;
    });
  }
  static std::int32_t decryption(const std::uint8_t *in, const Elem *K, std::uint32_t m, std::uint8_t *out) {
    if (in == nullptr || K == nullptr || out == nullptr) return ZC_ERR_SPECK_NULL;
    return with_params(m, [&](auto, auto T) {
      decrypt<T.value>(in, K, out);
      return 0;
    });
  }

  // Fewer blocks than this go one at a time: the vector paths first
  // broadcast every round key, which a handful of blocks does not repay.
  static constexpr std::size_t kMinLaneBlocks = 4;

  // `count` blocks, as `count` one-block calls would give them (no call at
  // all, and so no error, for zero blocks).
  static std::int32_t blocks(bool enc, const Elem *K, std::uint32_t m, const std::uint8_t *in, std::uint8_t *out,
                             std::size_t count) {
    if (count == 0) return 0;
    if (in == nullptr || K == nullptr || out == nullptr) return ZC_ERR_SPECK_NULL;
    return with_params(m, [&](auto, auto T) {
      using zc::cpu::Feature;
      constexpr unsigned rounds = T.value;
      const bool lanes = count >= kMinLaneBlocks;
      const bool avx512 = lanes && zc::cpu::has_all(Feature::avx512f, Feature::avx512bw);
      if (avx512 || (lanes && zc::cpu::has(Feature::avx2))) {
        std::uint64_t rk[rounds];
        for (unsigned i = 0; i < rounds; ++i) rk[i] = get_key(K, i);
        zc::speck::LaneScratch scratch;
        if (avx512) zc::speck::ecb_avx512(N, enc, rk, rounds, in, out, count, scratch);
        else zc::speck::ecb_avx2(N, enc, rk, rounds, in, out, count, scratch);
        zc::secure_wipe(rk, sizeof rk);
        zc::secure_wipe(&scratch, sizeof scratch);
        return 0;
      }
      for (std::size_t i = 0; i < count; ++i) {
        if (enc) encrypt<rounds>(in + i * 2 * kBytes, K, out + i * 2 * kBytes);
        else decrypt<rounds>(in + i * 2 * kBytes, K, out + i * 2 * kBytes);
      }
      return 0;
    });
  }
};

}  // namespace

// The fifteen entry points: thin wrappers over the one implementation.
#define ZC_SPECK_ENTRY_POINTS(n)                                                                             \
  extern "C" std::int32_t SPECK##n##_KeyExpansion(const std::uint8_t *key, std::uint32_t keySizeWords,       \
                                                  Speck<n>::Elem *K) {                                       \
    return Speck<n>::key_expansion(key, keySizeWords, K);                                                    \
  }                                                                                                          \
  extern "C" std::int32_t SPECK##n##_Encryption(const std::uint8_t *in, const Speck<n>::Elem *K,            \
                                                std::uint32_t keySizeWords, std::uint8_t *out) {             \
    return Speck<n>::encryption(in, K, keySizeWords, out);                                                   \
  }                                                                                                          \
  extern "C" std::int32_t SPECK##n##_Decryption(const std::uint8_t *in, const Speck<n>::Elem *K,            \
                                                std::uint32_t keySizeWords, std::uint8_t *out) {             \
    return Speck<n>::decryption(in, K, keySizeWords, out);                                                   \
  }

ZC_SPECK_ENTRY_POINTS(16)
ZC_SPECK_ENTRY_POINTS(24)
ZC_SPECK_ENTRY_POINTS(32)
ZC_SPECK_ENTRY_POINTS(48)
ZC_SPECK_ENTRY_POINTS(64)

namespace zc::speck {

#define ZC_SPECK_BLOCKS(n)                                                                                  \
  std::int32_t ecb_blocks(bool encrypt, const Speck<n>::Elem *K, std::uint32_t keySizeWords,               \
                          const std::uint8_t *in, std::uint8_t *out, std::size_t blocks) noexcept {        \
    return Speck<n>::blocks(encrypt, K, keySizeWords, in, out, blocks);                                    \
  }
ZC_SPECK_BLOCKS(16)
ZC_SPECK_BLOCKS(24)
ZC_SPECK_BLOCKS(32)
ZC_SPECK_BLOCKS(48)
ZC_SPECK_BLOCKS(64)
#undef ZC_SPECK_BLOCKS

}  // namespace zc::speck
