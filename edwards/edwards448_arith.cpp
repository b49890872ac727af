// edwards448: the curve constants, the number and point entry points and the
// point encodings of edwards448.
#include "edwards/ed_api.h"
#include "edwards/edwards448.h"

namespace {

using zc::edwards::Api;
using zc::edwards::Ed448;
using zc::edwards::Limb;
using zc::edwards::Unit448;
using zc::edwards::words_of;
using A448 = Api<Unit448>;

// floor(2^896 / l448)
constexpr std::array<Limb, 8> kMu = {0xc873d6d54a7bb0e0ull, 0xe933d8d723a70aadull, 0xbb124b65129c96fdull,
                                     0x00000008335dc163ull, 0, 0, 0, 0x4ull};

// Writes each word that words_of<29> makes from the limbs of v into out. It is constexpr so that
// it can run while kConstants is built at compile time.
template <std::size_t N>
constexpr void put(uint32_t (&out)[EDWARDS448_WORDS], const std::array<Limb, N> &v) {
  const auto w = words_of<EDWARDS448_WORDS>(v);
  for (std::size_t i = 0; i < w.size(); ++i) out[i] = w[i];
}

// Holds the curve constants as 29-word arrays so the C arrays below can be initialised from them.
// The empty initialisers zero every word first, because a constexpr constructor must initialise
// all members; put then overwrites only the words it is given.
struct Constants {
  uint32_t p[EDWARDS448_WORDS], l[EDWARDS448_WORDS], mu[EDWARDS448_WORDS], d[EDWARDS448_WORDS];
  uint32_t base[3][EDWARDS448_WORDS];
  constexpr Constants() : p{}, l{}, mu{}, d{}, base{} {
    put(p, zc::edwards::P448::p);
    put(l, zc::edwards::L448::p);
    put(mu, kMu);
    put(d, Ed448::d);
    put(base[0], Ed448::base_x);
    put(base[1], Ed448::base_y);
    // Z = 1 with X and Y set, so the base point is affine.
    base[2][0] = 1;
  }
};
// Built at compile time; ZC_ROW reads its words into the constant initialisers of the extern "C"
// arrays.
constexpr Constants kConstants;

}  // namespace

// The 29 words of a constant array, for the C arrays below.
#define ZC_ROW(a)                                                                                                    \
  {a[0],  a[1],  a[2],  a[3],  a[4],  a[5],  a[6],  a[7],  a[8],  a[9],  a[10], a[11], a[12], a[13], a[14],         \
   a[15], a[16], a[17], a[18], a[19], a[20], a[21], a[22], a[23], a[24], a[25], a[26], a[27], a[28]}

extern "C" {

const uint32_t Modulo_Field448[EDWARDS448_WORDS] = ZC_ROW(kConstants.p);
const uint32_t l448[EDWARDS448_WORDS] = ZC_ROW(kConstants.l);
// kMu has 8 limbs because l has 446 bits, which puts 2^896 / l between 2^450 and 2^451. Its top
// limb 0x4 sets bit 450, giving 451 bits.
const uint32_t mu448[EDWARDS448_WORDS] = ZC_ROW(kConstants.mu);
const uint32_t d_curve448[EDWARDS448_WORDS] = ZC_ROW(kConstants.d);
const ECpoint448 ECpoint448_base = {ZC_ROW(kConstants.base[0]), ZC_ROW(kConstants.base[1]),
                                    ZC_ROW(kConstants.base[2])};

ZC_EDWARDS_ENTRY_POINTS(edwards448, Unit448, EDWARDS448_WORDS, ECpoint448)

int32_t Montgomery_edwards448(const uint32_t x[EDWARDS448_WORDS], const uint32_t y[EDWARDS448_WORDS],
                              const uint32_t m[EDWARDS448_WORDS], uint32_t res[EDWARDS448_WORDS]) {
  // m' is fixed at 1, which is correct only for a modulus whose lowest word is 0xFFFFFFFF. This
  // holds for p = 2^448 - 2^224 - 1, since 0xFFFFFFFF * 1 = -1 mod 2^32.
  return A448::montgomery(x, y, m, 1, res);
}

int32_t rBase32_edwards448(const uint32_t r[EDWARDS448_WORDS], int32_t res[EDWARDS448_DIGITS]) {
  // rbase32 works on its argument in place, and r is const here, so a copy keeps the caller's
  // number unchanged.
  uint32_t copy[EDWARDS448_WORDS];
  A448::copy(r, copy);
  return A448::rbase32(copy, res);
}

int32_t ECpoint448ToUnderlined_edwards448(const ECpoint448 A, uint32_t UA[EDWARDS448_UNDERLINED_WORDS]) {
  if (A == nullptr || UA == nullptr) return Unit448::kNull;
  return A448::to_underlined(A, UA);
}

int32_t UnderlinedToECpoint448_edwards448(const uint32_t UA[EDWARDS448_UNDERLINED_WORDS], ECpoint448 A) {
  if (A == nullptr || UA == nullptr) return Unit448::kNull;
  return A448::from_underlined(UA, A);
}

void UnderlinedToChar_edwards448(const uint32_t r[EDWARDS448_UNDERLINED_WORDS], uint8_t rc[EDWARDS448_KEY_BYTES]) {
  if (r == nullptr || rc == nullptr) return;
  // Bytes 0..55 are words 0..13, least significant byte first: byte i is byte i % 4 of word i / 4,
  // so byte 5 is r[1] >> 8. Byte 56 is the low byte of word 14 (bits 448..455), which places the
  // sign bit of x in its top bit.
  for (std::size_t i = 0; i < 56; ++i) rc[i] = static_cast<uint8_t>(r[i / 4] >> (8 * (i % 4)));
  rc[56] = static_cast<uint8_t>(r[14]);
}

int32_t QuadraticResidue_edwards448(const uint32_t X[EDWARDS448_WORDS]) { return A448::quadraticresidue(X); }

}  // extern "C"
