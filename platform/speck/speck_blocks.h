// Many SPECK blocks per call, for the mode layer's runs of independent
// blocks (ECB both ways, CBC decryption). C++ only, beside the one-block C
// interface of speck.h.
//
// Each call gives exactly the bytes of the one-block calls of speck.h made
// block after block, and the same codes: -601 for a NULL pointer and -604
// for a key length the word size does not accept, both before anything is
// written. Runs of several blocks go through the widest vector path the CPU
// offers (zc::cpu::has), the rest through the one-block code. `in` and
// `out` are the same buffer or do not overlap.
#ifndef ZC_PLATFORM_SPECK_SPECK_BLOCKS_H
#define ZC_PLATFORM_SPECK_SPECK_BLOCKS_H

#include <cstddef>
#include <cstdint>

#include "platform/speck/speck.h"

namespace zc::speck {

// E (encrypt) or E^-1 of `blocks` blocks of n/4 bytes, one overload per
// word size, told apart by the shape of the round-key array.
std::int32_t ecb_blocks(bool encrypt, const std::uint16_t K[SPECK16_ROUNDKEYS], std::uint32_t keySizeWords,
                        const std::uint8_t *in, std::uint8_t *out, std::size_t blocks) noexcept;
std::int32_t ecb_blocks(bool encrypt, const std::uint8_t K[SPECK24_ROUNDKEYS][3], std::uint32_t keySizeWords,
                        const std::uint8_t *in, std::uint8_t *out, std::size_t blocks) noexcept;
std::int32_t ecb_blocks(bool encrypt, const std::uint32_t K[SPECK32_ROUNDKEYS], std::uint32_t keySizeWords,
                        const std::uint8_t *in, std::uint8_t *out, std::size_t blocks) noexcept;
std::int32_t ecb_blocks(bool encrypt, const std::uint16_t K[SPECK48_ROUNDKEYS][3], std::uint32_t keySizeWords,
                        const std::uint8_t *in, std::uint8_t *out, std::size_t blocks) noexcept;
std::int32_t ecb_blocks(bool encrypt, const std::uint64_t K[SPECK64_ROUNDKEYS], std::uint32_t keySizeWords,
                        const std::uint8_t *in, std::uint8_t *out, std::size_t blocks) noexcept;

}  // namespace zc::speck

#endif
