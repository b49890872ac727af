// SPECK on many blocks at once with the wide vector units: inside the
// speckblock library, between the entry points of speck.cpp and the two
// vector paths (speck_avx2.cpp, speck_avx512.cpp).
//
// Each path loads a set of whole blocks, splits them into a vector of x
// words and a vector of y words (one block per lane), runs the rounds on
// all lanes at once and interleaves the words back into blocks. Several
// sets are in flight together so that the rounds of one hide the latency of
// the others. Blocks are independent, so only ECB in both directions (and
// through it CBC decryption) can use this.
//
// The path files are compiled for their instruction sets and include
// nothing with inline functions of external linkage, so none of their code
// can stand in for a plain x86-64 copy at link time; the caller owns the
// scratch memory and wipes it.
#ifndef ZC_PLATFORM_SPECK_SPECK_LANES_H
#define ZC_PLATFORM_SPECK_SPECK_LANES_H

#include <cstddef>
#include <cstdint>

namespace zc::speck {

// Working memory of one call: the round keys, each broadcast to a whole
// vector, and a set's worth of blocks for a last partial set. Holds key
// material and plain text: the caller wipes it.
struct LaneScratch {
  alignas(64) std::uint8_t keys[34 * 64];
  alignas(64) std::uint8_t tail[128];
};

// ECB over `blocks` whole blocks of SPECK with n-bit words (16, 24, 32, 48
// or 64): out = E(in) when `encrypt`, else E^-1(in). rk holds the `rounds`
// round keys, one word each (24- and 48-bit ones unpacked). in and out are
// the same buffer or do not overlap. Only to be called when the CPU has the
// path's instructions: AVX2, or AVX-512F with AVX-512BW.
void ecb_avx2(unsigned n, bool encrypt, const std::uint64_t *rk, unsigned rounds, const std::uint8_t *in,
              std::uint8_t *out, std::size_t blocks, LaneScratch &scratch) noexcept;
void ecb_avx512(unsigned n, bool encrypt, const std::uint64_t *rk, unsigned rounds, const std::uint8_t *in,
                std::uint8_t *out, std::size_t blocks, LaneScratch &scratch) noexcept;

}  // namespace zc::speck

#endif
