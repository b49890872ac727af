// Fuzzed encoded points and scalars on both Edwards units: a point that
// decodes must lie on the curve and encode back to the same y and sign of
// x, and a scalar multiple of it must lie on the curve and agree with the
// sum of the multiples of the two halves of the scalar.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "edwards/edwards448.h"
#include "edwards/edwards511187.h"

namespace {

template <class Point, std::size_t W, std::size_t UW, class Decode, class Encode, class OnCurve, class Mult, class Add,
          class Equal>
void run(const uint8_t *data, size_t size, unsigned sign_bit, Decode decode, Encode encode, OnCurve on_curve, Mult mult,
         Add add, Equal equal) {
  uint32_t ua[UW] = {};
  std::memcpy(ua, data, size < sizeof ua ? size : sizeof ua);
  Point A;
  if (decode(ua, A) != 0) return;
  if (on_curve(A) != 0) std::abort();
  uint32_t back[UW];
  if (encode(A, back) != 0) std::abort();
  // y comes back exactly; the sign of x too unless x = 0 (a set sign bit
  // is accepted there and encodes as 0). The bits between y and the sign
  // bit on edwards448 are ignored by the decoding.
  const std::size_t y_words = sign_bit / 32 == UW - 1 && sign_bit % 32 != 31 ? UW - 1 : UW;
  for (std::size_t i = 0; i < y_words; ++i) {
    const uint32_t mask = i == sign_bit / 32 ? ~(1u << (sign_bit % 32)) : ~0u;
    if ((back[i] & mask) != (ua[i] & mask)) std::abort();
  }
  bool x_zero = true;
  for (std::size_t i = 0; i < W; ++i) x_zero = x_zero && A[0][i] == 0;
  const uint32_t sign_in = (ua[sign_bit / 32] >> (sign_bit % 32)) & 1, sign_out = (back[sign_bit / 32] >> (sign_bit % 32)) & 1;
  if (sign_in != sign_out && !x_zero) std::abort();

  // Scalars from the rest of the input: a*A on the curve, and
  // a*A = (a - b)*A + b*A for b = a / 2. The scalars stay below l (the
  // multiplications reduce them modulo l, which changes the multiple of a
  // point outside the prime-order subgroup).
  uint32_t a[W] = {}, b[W], c[W];
  const std::size_t used = UW - 1 + (sign_bit % 32 == 31 ? 1 : 0);  // words of l in use: 14 or 16
  if (size > sizeof ua) std::memcpy(a, data + sizeof ua, size - sizeof ua < 4 * used ? size - sizeof ua : 4 * used);
  a[used - 1] &= 0x0FFFFFFF;  // below 2^444 or 2^508, both below l
  for (std::size_t i = 0; i < W; ++i) b[i] = (a[i] >> 1) | (i + 1 < W ? a[i + 1] << 31 : 0);
  uint64_t borrow = 0;
  for (std::size_t i = 0; i < W; ++i) {
    const uint64_t d = uint64_t{a[i]} - b[i] - borrow;
    c[i] = static_cast<uint32_t>(d);
    borrow = (d >> 63) & 1;
  }
  Point P, Q, R, S;
  if (mult(a, A, P) != 0 || mult(b, A, Q) != 0 || mult(c, A, R) != 0) std::abort();
  if (on_curve(P) != 0) std::abort();
  // The dedicated addition of the 2^511 - 187 curve refuses equal operands
  // and has no meaningful sum where its denominators vanish (small-order
  // inputs): compare only sums that lie on the curve.
  const int32_t e = add(Q, R, S);
  if (e == 0 && on_curve(S) == 0 && equal(S, P) != 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  if ((data[0] & 1) == 0) {
    run<ECpoint448, EDWARDS448_WORDS, EDWARDS448_UNDERLINED_WORDS>(
        data + 1, size - 1, 455, UnderlinedToECpoint448_edwards448, ECpoint448ToUnderlined_edwards448,
        VerifPointInCurve_edwards448, ScalarMultiplicationPoint_edwards448, AddPoints_edwards448,
        EqualityPoint_edwards448);
  } else {
    run<ECpoint511187, EDWARDS511187_WORDS, EDWARDS511187_UNDERLINED_WORDS>(
        data + 1, size - 1, 511, UnderlinedToECpoint511187_edwards511187, ECpoint511187ToUnderlined_edwards511187,
        VerifPointInCurve_edwards511187, ScalarMultiplicationPoint_edwards511187, AddPoints_edwards511187,
        EqualityPoint_edwards511187);
  }
  return 0;
}
