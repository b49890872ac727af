// edwards511187: the curve constants, the number and point entry points and
// the point encodings of the curve over 2^511 - 187.
#include "edwards/ed_api.h"
#include "edwards/edwards511187.h"

namespace {

using zc::edwards::Api;
using zc::edwards::Ed511187;
using zc::edwards::Limb;
using zc::edwards::Unit511187;
using zc::edwards::words_of;
using A511 = Api<Unit511187>;

// floor(2^1024 / l) needs 9 limbs because l has 509 bits, which puts the quotient between 2^515
// and 2^516. The top limb 0xf supplies bits 512..515.
constexpr std::array<Limb, 9> kMu = {0xb3ea45489450e523ull, 0xedafbd5955ef405aull, 0x4d51142ec8865d53ull,
                                     0x4a0100cf380a9885ull, 0xffffffffffffffe8ull, ~0ull, ~0ull, ~0ull, 0xfull};
// x*y of the base point.
constexpr std::array<Limb, 8> kBaseT = {0xd6574bc4ff39899full, 0xb79f0db2976e6849ull, 0xe87ba173b99bbee9ull,
                                        0x85c287a1dca6eedcull, 0x129a4768d33eec25ull, 0x9e36322768ec8a9cull,
                                        0x36759d488917ff6aull, 0x0222e86aca844079ull};

// Writes each word that words_of<32> makes from the limbs of v into out. It is constexpr so that
// kConstants can be built at compile time.
template <std::size_t N>
constexpr void put(uint32_t (&out)[EDWARDS511187_WORDS], const std::array<Limb, N> &v) {
  const auto w = words_of<EDWARDS511187_WORDS>(v);
  for (std::size_t i = 0; i < w.size(); ++i) out[i] = w[i];
}

// Holds the constants as 32-word arrays for the C arrays below. Every word is zeroed first, as a
// constexpr constructor must initialise all members.
struct Constants {
  uint32_t p[EDWARDS511187_WORDS], l[EDWARDS511187_WORDS], mu[EDWARDS511187_WORDS], d[EDWARDS511187_WORDS],
      sqrt_m1[EDWARDS511187_WORDS];
  uint32_t base[4][EDWARDS511187_WORDS];
  constexpr Constants() : p{}, l{}, mu{}, d{}, sqrt_m1{}, base{} {
    put(p, zc::edwards::P511::p);
    put(l, zc::edwards::L511::p);
    put(mu, kMu);
    put(d, Ed511187::d);
    put(sqrt_m1, Ed511187::sqrt_m1);
    put(base[0], Ed511187::base_x);
    put(base[1], Ed511187::base_y);
    // The base point is stored with Z = 1 and T = x*y. This keeps the extended-coordinate rule T*Z
    // = X*Y without a division.
    base[2][0] = 1;
    put(base[3], kBaseT);
  }
};
// Evaluated at compile time; ZC_ROW copies its words into the extern "C" initialisers.
constexpr Constants kConstants;

}  // namespace

// The 32 words of a constant array, for the C arrays below.
#define ZC_ROW(a) {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14], a[15], \
                   a[16], a[17], a[18], a[19], a[20], a[21], a[22], a[23], a[24], a[25], a[26], a[27], a[28], a[29],   \
                   a[30], a[31]}

extern "C" {

const uint32_t Modulo_Field511187[EDWARDS511187_WORDS] = ZC_ROW(kConstants.p);
const uint32_t l511187[EDWARDS511187_WORDS] = ZC_ROW(kConstants.l);
const uint32_t mu511187[EDWARDS511187_WORDS] = ZC_ROW(kConstants.mu);
const uint32_t d_curve511187[EDWARDS511187_WORDS] = ZC_ROW(kConstants.d);
const uint32_t sqrt_minus1_511187[EDWARDS511187_WORDS] = ZC_ROW(kConstants.sqrt_m1);
// Four rows X, Y, Z, T, matching ECpoint511187[4][32].
const ECpoint511187 ECpoint511187_base = {ZC_ROW(kConstants.base[0]), ZC_ROW(kConstants.base[1]),
                                          ZC_ROW(kConstants.base[2]), ZC_ROW(kConstants.base[3])};

ZC_EDWARDS_ENTRY_POINTS(edwards511187, Unit511187, EDWARDS511187_WORDS, ECpoint511187)

int32_t Montgomery_edwards511187(const uint32_t x[EDWARDS511187_WORDS], const uint32_t y[EDWARDS511187_WORDS],
                                 const uint32_t m[EDWARDS511187_WORDS], uint64_t mprime,
                                 uint32_t res[EDWARDS511187_WORDS]) {
  // The caller passes m', because the lowest word of p = 2^511 - 187 is 0xFFFFFF45, so m' = 1
  // would not satisfy m[0] * m' = -1 mod 2^32.
  return A511::montgomery(x, y, m, mprime, res);
}

int32_t rBase32_edwards511187(uint32_t r[EDWARDS511187_WORDS], int32_t res[EDWARDS511187_DIGITS]) {
  // r is passed without a copy, so the caller's r is left reduced modulo l.
  return A511::rbase32(r, res);
}

int32_t ECpoint511187ToUnderlined_edwards511187(const ECpoint511187 A, uint32_t UA[EDWARDS511187_UNDERLINED_WORDS]) {
  // Null pointers are refused with kNull before any word is read.
  if (A == nullptr || UA == nullptr) return Unit511187::kNull;
  return A511::to_underlined(A, UA);
}

int32_t UnderlinedToECpoint511187_edwards511187(const uint32_t UA[EDWARDS511187_UNDERLINED_WORDS], ECpoint511187 A) {
  // Null pointers return kNull before decoding starts.
  if (A == nullptr || UA == nullptr) return Unit511187::kNull;
  return A511::from_underlined(UA, A);
}

int32_t QuadraticResidue_edwards511187(const uint32_t X[EDWARDS511187_WORDS]) {
  return A511::quadraticresidue(X);
}

}  // extern "C"
