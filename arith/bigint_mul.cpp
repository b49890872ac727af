// Multiplication kernel of the integer library.
//
// The records hold 32-bit words least significant first, which on a
// little-endian machine is the same memory as 64-bit limbs. The product is
// formed on 64-bit limbs with 128-bit partial products: a quarter of the
// multiplications of a 32-bit schoolbook loop.
#include <cstring>

#include "arith/bigint_core.h"

namespace zc::bignum {
namespace {

using Limb = std::uint64_t;
using Wide = unsigned __int128;

constexpr std::uint32_t kMaxLimbs = (kMulMaxWords + 1) / 2;

// r[0..n) := a[0..n) * m; returns the carry limb.
inline Limb mul_1(Limb *r, const Limb *a, std::size_t n, Limb m) noexcept {
  Limb carry = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const Wide t = Wide{a[j]} * m + carry;
    r[j] = static_cast<Limb>(t);
    carry = static_cast<Limb>(t >> 64);
  }
  return carry;
}

// r[0..n) += a[0..n) * m; returns the carry limb.
inline Limb addmul_1(Limb *r, const Limb *a, std::size_t n, Limb m) noexcept {
  Limb carry = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const Wide t = Wide{a[j]} * m + r[j] + carry;
    r[j] = static_cast<Limb>(t);
    carry = static_cast<Limb>(t >> 64);
  }
  return carry;
}

// r[0..na+nb) := a * b, schoolbook, na >= nb >= 1.
void mul_basecase(Limb *r, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept {
  r[na] = mul_1(r, a, na, b[0]);
  for (std::size_t i = 1; i < nb; ++i) r[na + i] = addmul_1(r + i, a, na, b[i]);
}

// Copies n words into limbs; an odd top word gets a zero high half.
inline std::size_t to_limbs(Limb *out, const Word *in, std::uint32_t n) noexcept {
  const std::size_t limbs = (std::size_t{n} + 1) / 2;
  out[limbs - 1] = 0;
  std::memcpy(out, in, std::size_t{n} * sizeof(Word));
  return limbs;
}

}  // namespace

std::uint32_t mul_words(Word *r, std::uint32_t r_capacity, const Word *a, std::uint32_t na, const Word *b,
                        std::uint32_t nb) noexcept {
  Limb al[kMaxLimbs], bl[kMaxLimbs], product[2 * kMaxLimbs];
  const std::size_t la = to_limbs(al, a, na);
  const std::size_t lb = to_limbs(bl, b, nb);
  if (la >= lb) {
    mul_basecase(product, al, la, bl, lb);
  } else {
    mul_basecase(product, bl, lb, al, la);
  }
  const std::uint32_t n = std::min(na + nb, r_capacity);
  std::memcpy(r, product, std::size_t{n} * sizeof(Word));
  return n;
}

}  // namespace zc::bignum
