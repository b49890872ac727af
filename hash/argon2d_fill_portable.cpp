// Portable block filling: the compression G on plain 64-bit words.
#include <cstdint>

#include "hash/argon2d_internal.h"
#include "hash/blake2b_core.h"

namespace zc::argon2d {
namespace {

using zc::blake2b::blamka_permute;

struct PortableKernel {
  // next = P(prev ^ ref) ^ (prev ^ ref), XORed into next's old content when
  // WithXor. P runs on the 8 rows of 16 words, then on the 8 columns of word
  // pairs (words 2i, 2i+1, 2i+16, 2i+17, ..., 2i+112, 2i+113).
  // Word 0 is final only at the end here: no early reference load.
  template <bool WithXor, class FirstWord>
  static void fill(const Block &prev, const Block &ref, Block &next, const FirstWord &) noexcept {
    std::uint64_t r[kBlockWords];
    std::uint64_t q[kBlockWords];
    for (std::size_t i = 0; i < kBlockWords; ++i) {
      r[i] = prev.v[i] ^ ref.v[i];
      q[i] = r[i];
    }
    if constexpr (WithXor)
      for (std::size_t i = 0; i < kBlockWords; ++i) r[i] ^= next.v[i];

    for (int row = 0; row < 8; ++row) {
      std::uint64_t *w = q + 16 * row;
      blamka_permute(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[13], w[14],
                     w[15]);
    }
    for (int col = 0; col < 8; ++col) {
      std::uint64_t *w = q + 2 * col;
      blamka_permute(w[0], w[1], w[16], w[17], w[32], w[33], w[48], w[49], w[64], w[65], w[80], w[81], w[96],
                     w[97], w[112], w[113]);
    }
    for (std::size_t i = 0; i < kBlockWords; ++i) next.v[i] = q[i] ^ r[i];
  }
};

}  // namespace

void fill_memory_portable(const Instance &instance) noexcept { fill_memory<PortableKernel>(instance); }

}  // namespace zc::argon2d
