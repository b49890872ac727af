// The product of the integer library's records on 64-bit limbs.
//
// The records hold 32-bit words least significant first, which on a
// little-endian machine is the same memory as 64-bit limbs: the words are
// copied into limbs, multiplied by the limb kernels (a quarter of the word
// products of a 32-bit loop) and copied back.
#include <cstring>

#include "arith/bigint_core.h"
#include "arith/limbs.h"

namespace zc::bignum {
namespace {

using limbs::Limb;

// Copies n words into limbs; an odd top word gets a zero high half.
inline std::size_t to_limbs(Limb *out, const Word *in, std::uint32_t n) noexcept {
  const std::size_t count = (std::size_t{n} + 1) / 2;
  out[count - 1] = 0;
  std::memcpy(out, in, std::size_t{n} * sizeof(Word));
  return count;
}

}  // namespace

template <std::uint32_t MaxWords>
std::uint32_t mul_words(Word *r, std::uint32_t r_capacity, const Word *a, std::uint32_t na, const Word *b,
                        std::uint32_t nb) noexcept {
  constexpr std::size_t max_limbs = (MaxWords + 1) / 2;
  Limb al[max_limbs], bl[max_limbs], product[2 * max_limbs], scratch[limbs::mul_scratch_limbs(max_limbs)];
  const std::size_t la = to_limbs(al, a, na);
  const std::size_t lb = to_limbs(bl, b, nb);
  if (la >= lb) {
    limbs::mul(product, al, la, bl, lb, scratch);
  } else {
    limbs::mul(product, bl, lb, al, la, scratch);
  }
  const std::uint32_t n = std::min(na + nb, r_capacity);
  std::memcpy(r, product, std::size_t{n} * sizeof(Word));
  return n;
}

template std::uint32_t mul_words<INTBASE32_WORDS>(Word *, std::uint32_t, const Word *, std::uint32_t, const Word *,
                                                  std::uint32_t) noexcept;
template std::uint32_t mul_words<INTBASE32ECC_WORDS>(Word *, std::uint32_t, const Word *, std::uint32_t,
                                                     const Word *, std::uint32_t) noexcept;

}  // namespace zc::bignum
