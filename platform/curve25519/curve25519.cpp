// The Ed25519 group for the hybrid encryption unit, on libsodium.
//
// libsodium works on RFC 8032 encodings, so the layer keeps every point as
// its encoding and leaves all curve arithmetic to libsodium: decoding checks
// only that y is a field element, and the multiplication
// (crypto_scalarmult_ed25519_noclamp) refuses non-canonical encodings,
// points off the curve, points of small order and points outside the
// prime-order subgroup. The layer's own work is byte order and wiping.
#include "platform/curve25519/curve25519.h"

#include <sodium.h>

#include <cstring>

#include "arith/limbmath.h"
#include "base/bytes.h"
#include "base/error_codes.h"
#include "base/secure.h"

namespace {

constexpr std::size_t kBytes = 32;

bool sodium_ready() noexcept {
  // sodium_init is idempotent and thread-safe; it fails only when the
  // random source cannot be opened.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

void words_to_le(const std::uint32_t *w, std::uint8_t *b) noexcept {
  for (std::size_t i = 0; i < 8; ++i) zc::store_le32(b + 4 * i, w[i]);
}

void le_to_words(const std::uint8_t *b, std::uint32_t *w) noexcept {
  for (std::size_t i = 0; i < 8; ++i) w[i] = zc::load_le32(b + 4 * i);
}

// Writes the layer's form of the point with encoding `enc` (8 words).
void set_point(ECpoint25519 *p, const std::uint32_t *enc) noexcept {
  std::memset(p, 0, sizeof *p);
  std::memcpy(p->Y, enc, 8 * sizeof(std::uint32_t));
  p->Z[0] = 1;
}

bool high_words_zero(const std::uint32_t *w) noexcept {
  std::uint32_t acc = 0;
  for (std::size_t i = 8; i < 16; ++i) acc |= w[i];
  return acc == 0;
}

// True when the 255-bit y (the encoding without its top bit) is below
// p = 2^255 - 19: y >= p only when words 1..6 are all ones, word 7 is
// 0x7FFFFFFF and word 0 is at least 0xFFFFFFED. The encoding is public.
bool y_canonical(const std::uint32_t *enc) noexcept {
  if ((enc[7] & 0x7FFFFFFFu) != 0x7FFFFFFFu) return true;
  for (std::size_t i = 1; i < 7; ++i)
    if (enc[i] != 0xFFFFFFFFu) return true;
  return enc[0] < 0xFFFFFFEDu;
}

}  // namespace

extern "C" {

int32_t EdDSA_Curve25519_GenerateKeys(uint8_t *publicKey, uint8_t *privateKey) {
  if (publicKey == nullptr || privateKey == nullptr) return ZC_ERR_ED25519_NULL;
  if (!sodium_ready()) return ZC_ERR_RANDOM_FAILS;
  zc::Wiped<std::uint8_t[kBytes]> seed;
  zc::Wiped<std::uint8_t[crypto_sign_SECRETKEYBYTES]> expanded;
  std::uint8_t pk[kBytes];
  randombytes_buf(seed.value, kBytes);
  if (crypto_sign_seed_keypair(pk, expanded.value, seed.value) != 0) return ZC_ERR_RANDOM_FAILS;
  std::uint32_t words[8];
  le_to_words(pk, words);
  UnsignedIntToChar(words, 8, publicKey);
  std::memcpy(privateKey, seed.value, kBytes);
  return 0;
}

int32_t GenerateaFromk_ed25519(const uint8_t *k, uint32_t *a) {
  if (k == nullptr || a == nullptr) return ZC_ERR_ED25519_NULL;
  zc::Wiped<std::uint8_t[crypto_hash_sha512_BYTES]> h;
  crypto_hash_sha512(h.value, k, kBytes);
  h.value[0] &= 248;
  h.value[31] &= 127;
  h.value[31] |= 64;
  le_to_words(h.value, a);
  for (std::size_t i = 8; i < 16; ++i) a[i] = 0;
  return 0;
}

int32_t UnderlinedToECpoint25519_ed25519(const uint32_t *UA, ECpoint25519 *A) {
  if (UA == nullptr || A == nullptr) return ZC_ERR_ED25519_NULL;
  if (!y_canonical(UA)) return ZC_ERR_ED25519_NOT_REDUCED;
  set_point(A, UA);
  return 0;
}

int32_t ScalarMultiplicationPoint_ed25519(const uint32_t *a, const ECpoint25519 *A, ECpoint25519 *res) {
  if (a == nullptr || A == nullptr || res == nullptr) return ZC_ERR_ED25519_NULL;
  if (!high_words_zero(A->Y)) return ZC_ERR_ED25519_FIELD_TOO_LONG;
  // The whole 16-word scalar is reduced modulo the group order, in constant
  // time, so no bit of it is looked at here; for a point of the prime-order
  // subgroup the product is the same.
  zc::Wiped<std::uint8_t[64]> wide;
  zc::Wiped<std::uint8_t[kBytes]> scalar;
  zc::Wiped<std::uint8_t[kBytes]> product;
  std::uint8_t point[kBytes];
  for (std::size_t i = 0; i < 16; ++i) zc::store_le32(wide.value + 4 * i, a[i]);
  crypto_core_ed25519_scalar_reduce(scalar.value, wide.value);
  words_to_le(A->Y, point);
  // libsodium refuses a point outside the prime-order subgroup and a product
  // that is the neutral point (a scalar that reduces to 0); the refusal is
  // the caller's to know, so the verdict is public from here.
  int refused = crypto_scalarmult_ed25519_noclamp(product.value, scalar.value, point);
  zc::ct_declassify(&refused, sizeof refused);
  if (refused != 0) {
    // Refused: tell a point off the curve from one outside the prime-order
    // subgroup. crypto_core_ed25519_add decodes its operands and fails only
    // for encodings of no curve point. The point is public, so this slow
    // path shows nothing secret.
    std::uint8_t sum[kBytes];
    return crypto_core_ed25519_add(sum, point, point) != 0 ? ZC_ERR_ED25519_NOT_SQUARE : ZC_ERR_ED25519_NOT_IN_SUBGROUP;
  }
  zc::Wiped<std::uint32_t[8]> words;
  le_to_words(product.value, words.value);
  set_point(res, words.value);
  return 0;
}

int32_t ECpoint25519ToUnderlined_ed25519(const ECpoint25519 *A, uint32_t *UA) {
  if (A == nullptr || UA == nullptr) return ZC_ERR_ED25519_NULL;
  if (!high_words_zero(A->Y)) return ZC_ERR_ED25519_FIELD_TOO_LONG;
  std::memcpy(UA, A->Y, 8 * sizeof(std::uint32_t));
  return 0;
}

}  // extern "C"
