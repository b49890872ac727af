// Division and reduction layer of the integer library, written once for
// both record sizes (explicit instantiations for intbase32 and intbase32ecc
// live in bigint_div.cpp).
//
// The record operations follow the library's calling convention: inputs are
// read in full before any output is written, so an output may be an input.
#ifndef ZC_ARITH_BIGINT_DIV_H
#define ZC_ARITH_BIGINT_DIV_H

#include <cstdint>

#include "base/error_codes.h"
#include "arith/bigint_core.h"

namespace zc::bignum {

// Error codes of the division layer.

// Long division of x[0..nx) by y[0..ny) with y[ny-1] != 0 and nx >= ny:
// q[0..nx-ny] := floor(x / y), r[0..ny) := x mod y. Scratch: xs holds
// nx + 1 words, ys ny words. q and r must not overlap x, y, xs or ys.
void divmod_words(const Word *x, std::uint32_t nx, const Word *y, std::uint32_t ny, Word *q, Word *r, Word *xs,
                  Word *ys) noexcept;

// r[0..ny) := 2^(32*e) mod y and, when q is not null, q[0..e-ny+1] :=
// floor(2^(32*e) / y), for y[ny-1] != 0 and e >= ny. Scratch of MaxWords
// sizes the dividend: e must be at most 2 * MaxWords + 2.
template <std::uint32_t MaxWords>
void pow2_divmod(std::uint32_t e, const Word *y, std::uint32_t ny, Word *q, Word *r) noexcept;

// Record operations (the entry points of the same names are thin calls).

// q := floor(|x| / |y|), r := the remainder; either output may be null (not
// written). Returns 0 or -7 (y zero, nothing written). When |x| < |y|, r is
// the normalised copy of x with its sign and q is zero. Otherwise q is
// non-negative and r is non-negative, except that a zero remainder (an exact
// division) carries the sign flag of the zero left by a signed subtraction.
// When q and r are the same record it receives r.
template <WordRecord R>
std::int32_t divide(const R &x, const R &y, R *q, R *r) noexcept;

template <WordRecord R>
std::int32_t classical_modulo(const R &a, const R &b, R &res) noexcept;

template <WordRecord R>
void modulo_pow2(const R &a, std::uint32_t exp2, R &b) noexcept;

template <WordRecord R>
void montgomery_word_serial(const R &x, const R &y, const R &m, std::uint64_t mprime, R &z) noexcept;

template <WordRecord R>
std::int32_t barrett_mu(const R &mod, R &mu) noexcept;

template <WordRecord R>
std::int32_t barrett_reduce(const R &x, const R &m, const R &mu, R &res) noexcept;

}  // namespace zc::bignum

#endif
