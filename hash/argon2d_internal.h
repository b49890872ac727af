// Argon2d internals shared by the entry point and the block-filling paths
// (portable, SSE2, AVX2, AVX-512). Not part of the public interface; tests use it to
// run every filling path against the same vectors.
//
// The filling paths are compiled with different instruction sets, so every
// inline helper and template here has internal linkage: each translation
// unit keeps its own copy and the linker can never hand an AVX2 build of a
// helper to code meant for a plain x86-64.
#ifndef ZC_HASH_ARGON2D_INTERNAL_H
#define ZC_HASH_ARGON2D_INTERNAL_H

#include <cstddef>
#include <cstdint>

namespace zc::argon2d {

inline constexpr std::uint32_t kVersion = 0x13;
inline constexpr std::uint32_t kSaltBytes = 16;
inline constexpr std::uint32_t kSlices = 4;
inline constexpr std::size_t kBlockWords = 128;
inline constexpr std::size_t kBlockBytes = 1024;

// One 1 KiB block: 128 words, little-endian when turned into bytes.
struct alignas(64) Block {
  std::uint64_t v[kBlockWords];
};

// The working memory of one run (one lane).
struct Instance {
  Block *memory;                 // memory_blocks blocks
  std::uint32_t passes;          // the caller's counter
  std::uint32_t memory_blocks;   // m': the requested KiB rounded down to a multiple of 4
  std::uint32_t segment_length;  // m' / 4
  std::uint32_t lane_length;     // m' (one lane)
};

// How the blocks are filled: every path gives the same bytes.
enum class FillPath { portable, sse2, avx2, avx512 };

// True when the path's instructions are usable, as the CPU-feature module
// (base/cpu.h) reports them: tests switch features off there to run the
// paths below.
bool fill_path_supported(FillPath path) noexcept;
// The fastest usable path; what Argon2_KeyDerivation uses.
FillPath fastest_fill_path() noexcept;
// The name of a path, for test and benchmark labels.
const char *fill_path_name(FillPath path) noexcept;

// Argon2_KeyDerivation with a chosen filling path (which must be supported).
int derive(FillPath path, std::uint32_t counter, std::uint32_t memory, const std::uint8_t *passphrase,
           std::uint32_t pwdSizeBytes, const std::uint8_t *salt, std::uint8_t *output,
           std::uint32_t outputSizeBytes) noexcept;

// H0, the 64-byte BLAKE2b digest of the run's parameters and inputs. A NULL
// salt contributes its length word and no bytes. Returns 0 or a BLAKE2b code.
int initial_hash(std::uint32_t counter, std::uint32_t memory, const std::uint8_t *passphrase,
                 std::uint32_t pwdSizeBytes, const std::uint8_t *salt, std::uint32_t outputSizeBytes,
                 std::uint8_t h0[64]) noexcept;

// The passes over memory, one function per path.
void fill_memory_portable(const Instance &instance) noexcept;
void fill_memory_sse2(const Instance &instance) noexcept;
void fill_memory_avx2(const Instance &instance) noexcept;
void fill_memory_avx512(const Instance &instance) noexcept;

// Index of the reference block for the block at `index` of segment `slice`
// in pass `pass`, from the low 32 bits of the previous block's first word.
// The reference area covers every finished block but the previous one; the
// products are 64-bit so that neither square nor scaling overflows.
[[gnu::always_inline]] static inline std::uint32_t index_alpha(const Instance &in, std::uint32_t pass,
                                                               std::uint32_t slice, std::uint32_t index,
                                                               std::uint32_t pseudo_rand) noexcept {
  const std::uint64_t segment = in.segment_length;
  std::uint64_t area;
  if (pass == 0) area = (slice == 0) ? index - 1 : slice * segment + index - 1;
  else area = in.lane_length - segment + index - 1;
  const std::uint64_t x = (static_cast<std::uint64_t>(pseudo_rand) * pseudo_rand) >> 32;
  const std::uint64_t y = (area * x) >> 32;
  const std::uint64_t relative = area - 1 - y;
  const std::uint64_t start = (pass != 0 && slice != kSlices - 1) ? (slice + 1) * segment : 0;
  return static_cast<std::uint32_t>((start + relative) % in.lane_length);
}

// Asks for the 16 cache lines of a block ahead of their use.
[[gnu::always_inline]] static inline void prefetch_block(const Block &b) noexcept {
  for (std::size_t line = 0; line < sizeof(Block); line += 64)
    __builtin_prefetch(reinterpret_cast<const char *>(&b) + line);
}

// Every pass over the memory, filling block after block with
// Kernel::fill<with_xor>(previous, reference, next, first_word). Pass 0
// writes new blocks; later passes XOR the compression into the block they
// replace. The next block's reference follows from the first word of the
// block being filled: a kernel that finishes that word early hands it to
// first_word, which starts loading the reference block from memory while
// the rest of the compression runs (in large memories the random reads of
// the references, not the compression, set the pace).
template <class Kernel>
static void fill_memory(const Instance &in) noexcept {
  Block *const memory = in.memory;
  for (std::uint32_t pass = 0; pass < in.passes; ++pass) {
    for (std::uint32_t slice = 0; slice < kSlices; ++slice) {
      // The first two blocks of the first pass come from H0.
      const std::uint32_t first = (pass == 0 && slice == 0) ? 2 : 0;
      std::uint32_t curr = slice * in.segment_length + first;
      for (std::uint32_t index = first; index < in.segment_length; ++index, ++curr) {
        const std::uint32_t prev = (curr == 0) ? in.lane_length - 1 : curr - 1;
        const auto pseudo_rand = static_cast<std::uint32_t>(memory[prev].v[0]);
        const std::uint32_t ref = index_alpha(in, pass, slice, index, pseudo_rand);
        const auto first_word = [&](std::uint64_t word) {
          if (index + 1 < in.segment_length)
            prefetch_block(memory[index_alpha(in, pass, slice, index + 1, static_cast<std::uint32_t>(word))]);
        };
        if (pass == 0) Kernel::template fill<false>(memory[prev], memory[ref], memory[curr], first_word);
        else Kernel::template fill<true>(memory[prev], memory[ref], memory[curr], first_word);
      }
    }
  }
}

}  // namespace zc::argon2d

#endif
