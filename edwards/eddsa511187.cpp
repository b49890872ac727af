// EdDSA over 2^511 - 187: 64-byte keys, SHAKE256 for the key expansion and
// the nonce, SHAKE128 for the challenge, no domain prefix, signatures S || R,
// every key, point and signature in the pair-swapped word order; cofactor-8
// verification.
#include <cstring>

#include "arith/limbmath.h"
#include "arith/random.h"
#include "edwards/ed_api.h"
#include "edwards/edwards511187.h"
#include "hash/keccak_sponge.h"

namespace {

using namespace zc::edwards;
using A511 = Api<Unit511187>;
using C = Ed511187;
using F = C::F;
using Sc = C::Sc;
using G = Group<C>;
using Point = Ext<C>;

constexpr std::size_t kKeyBytes = EDWARDS511187_KEY_BYTES;
constexpr unsigned kShake256Rate = zc::keccak::shake_rate(512);
constexpr unsigned kShake128Rate = zc::keccak::shake_rate(256);

// Everything derived from a private key, wiped when it leaves scope.
struct KeyMaterial {
  std::uint8_t h[128];          // SHAKE256(k): the scalar bytes, then the nonce prefix
  Sc::Fe a;                     // the secret scalar mod l
  std::uint8_t a_bytes[64];     // the same, little-endian
  std::uint8_t pub[kKeyBytes];  // the encoded public key a*B
  KeyMaterial() = default;
  KeyMaterial(const KeyMaterial &) = delete;
  KeyMaterial &operator=(const KeyMaterial &) = delete;
  ~KeyMaterial() { zc::secure_wipe(this, sizeof *this); }
};

void shake256_key(const std::uint8_t *k, std::uint8_t (&h)[128]) {
  zc::keccak::Sponge s(kShake256Rate);
  s.absorb(k, kKeyBytes);
  s.finish(zc::keccak::kSuffixSHAKE);
  s.squeeze(h, sizeof h);
}

// The secret scalar: bits 3..509 of h[0..63] read little-endian, bit 510 set.
void clamp(std::uint8_t (&c)[64], const std::uint8_t *h) {
  std::memcpy(c, h, 64);
  c[0] &= 0xF8;
  c[63] = static_cast<std::uint8_t>((c[63] & 0x3F) | 0x40);
}

void scalar_words(const std::uint8_t *k, std::uint8_t (&h)[128], uint32_t *a) {
  shake256_key(k, h);
  std::uint8_t c[64];
  clamp(c, h);
  for (std::size_t i = 0; i < EDWARDS511187_WORDS; ++i) a[i] = i < 16 ? zc::load_le32(c + 4 * i) : 0;
  zc::secure_wipe(c, sizeof c);
}

// The pair-swapped bytes of an encoded point.
void encode(std::uint8_t out[64], const Point &P) {
  uint32_t ua[EDWARDS511187_UNDERLINED_WORDS];
  A511::underlined_of(ua, P);
  UnsignedIntToChar(ua, EDWARDS511187_UNDERLINED_WORDS, out);
}

// A 128-byte hash output read as 32 pair-swapped words, reduced mod l.
Sc::Fe hash_scalar(const std::uint8_t (&digest)[128]) {
  uint32_t w[32];
  CharToUnsignedInt(digest, sizeof digest, w);
  Limb v[16];
  for (std::size_t i = 0; i < 16; ++i) v[i] = Limb{w[2 * i]} | (Limb{w[2 * i + 1]} << 32);
  const Sc::Fe r = Sc::from_wide(v, 16);
  zc::secure_wipe(w, sizeof w);
  zc::secure_wipe(v, sizeof v);
  return r;
}

// h, a and its bytes from a private key.
void expand(const std::uint8_t *k, KeyMaterial &km) {
  shake256_key(k, km.h);
  std::uint8_t c[64];
  clamp(c, km.h);
  km.a = Sc::from_bytes_le(c, sizeof c);
  zc::secure_wipe(c, sizeof c);
  Sc::to_bytes_le(km.a_bytes, sizeof km.a_bytes, km.a);
}

// expand(), and the public key a*B.
void derive(const std::uint8_t *k, KeyMaterial &km) {
  expand(k, km);
  Point A = G::mul_base_ct(km.a_bytes);
  encode(km.pub, A);
  zc::secure_wipe_object(A);
}

}  // namespace

extern "C" {

int32_t EdDSA_Curve511187_GenerateKeys(uint8_t publicKey[EDWARDS511187_KEY_BYTES],
                                       uint8_t privateKey[EDWARDS511187_KEY_BYTES]) {
  if (publicKey == nullptr || privateKey == nullptr) return Unit511187::kNull;
  const int32_t e = RandomUBuffer(kKeyBytes, privateKey);
  if (e != 0) {
    zc::secure_wipe(privateKey, kKeyBytes);
    return e;
  }
  KeyMaterial km;
  derive(privateKey, km);
  std::memcpy(publicKey, km.pub, kKeyBytes);
  return 0;
}

int32_t EdDSA_Curve511187_Signature(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                    const uint8_t privateKeySender[EDWARDS511187_KEY_BYTES],
                                    const uint8_t publicKeySender[EDWARDS511187_KEY_BYTES],
                                    uint8_t signature[EDWARDS511187_SIGNATURE_BYTES]) {
  if (inputBuffer == nullptr || privateKeySender == nullptr || publicKeySender == nullptr || signature == nullptr)
    return Unit511187::kNull;
  KeyMaterial km;
  expand(privateKeySender, km);

  // r = SHAKE256(prefix || message); A = a*B and R = r*B, encoded with one
  // inversion.
  zc::Wiped<std::uint8_t[128]> digest;
  {
    zc::keccak::Sponge s(kShake256Rate);
    s.absorb(km.h + 64, 64);
    s.absorb(inputBuffer, inputSizeBytes);
    s.finish(zc::keccak::kSuffixSHAKE);
    s.squeeze(digest.value, 128);
  }
  zc::Wiped<Sc::Fe> r;
  r.value = hash_scalar(digest.value);
  zc::Wiped<std::uint8_t[64]> r_bytes;
  Sc::to_bytes_le(r_bytes.value, 64, r.value);
  zc::Wiped<Point> A, R;
  A.value = G::mul_base_ct(km.a_bytes);
  R.value = G::mul_base_ct(r_bytes.value);
  uint32_t ua[EDWARDS511187_UNDERLINED_WORDS], ur[EDWARDS511187_UNDERLINED_WORDS];
  A511::underlined_of_pair(ua, A.value, ur, R.value);
  UnsignedIntToChar(ua, EDWARDS511187_UNDERLINED_WORDS, km.pub);
  std::uint8_t rc[64];
  UnsignedIntToChar(ur, EDWARDS511187_UNDERLINED_WORDS, rc);

  // H = SHAKE128(R || A || message), S = H*a + r.
  {
    zc::keccak::Sponge s(kShake128Rate);
    s.absorb(rc, sizeof rc);
    s.absorb(km.pub, kKeyBytes);
    s.absorb(inputBuffer, inputSizeBytes);
    s.finish(zc::keccak::kSuffixSHAKE);
    s.squeeze(digest.value, 128);
  }
  zc::Wiped<Sc::Fe> S;
  S.value = Sc::add(Sc::mul(hash_scalar(digest.value), km.a), r.value);
  Limb sl[Sc::N];
  Sc::to_limbs(sl, S.value);
  uint32_t sw[16];
  for (std::size_t i = 0; i < 16; ++i) sw[i] = static_cast<uint32_t>(sl[i / 2] >> (32 * (i % 2)));
  UnsignedIntToChar(sw, 16, signature);
  std::memcpy(signature + 64, rc, sizeof rc);
  zc::secure_wipe(sl, sizeof sl);
  zc::secure_wipe(sw, sizeof sw);
  return 0;
}

int32_t EdDSA_Curve511187_Verification(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                       const uint8_t publicKeySender[EDWARDS511187_KEY_BYTES],
                                       const uint8_t signature[EDWARDS511187_SIGNATURE_BYTES]) {
  if (inputBuffer == nullptr || publicKeySender == nullptr || signature == nullptr) return Unit511187::kNull;
  uint32_t sw[32], ua[16];
  CharToUnsignedInt(signature, EDWARDS511187_SIGNATURE_BYTES, sw);
  CharToUnsignedInt(publicKeySender, kKeyBytes, ua);
  Point A, R;
  const int32_t ea = A511::decode(ua, A);
  if (ea != 0 && ea != Unit511187::kNotSquare) return ea;
  const int32_t er = A511::decode(sw + 16, R);
  if (er != 0 && er != Unit511187::kNotSquare) return er;
  // S >= l makes the signature invalid (it would allow S + l as a second form).
  bool s_below_l = false;
  for (std::size_t i = 16; i-- > 0;) {
    if (sw[i] != A511::kL[i]) {
      s_below_l = sw[i] < A511::kL[i];
      break;
    }
  }
  if (ea != 0 || er != 0 || !s_below_l) return Unit511187::kBadSignature;

  std::uint8_t digest[128];
  zc::keccak::Sponge s(kShake128Rate);
  s.absorb(signature + 64, 64);
  s.absorb(publicKeySender, kKeyBytes);
  s.absorb(inputBuffer, inputSizeBytes);
  s.finish(zc::keccak::kSuffixSHAKE);
  s.squeeze(digest, sizeof digest);
  std::uint8_t h_bytes[64], s_bytes[64];
  Sc::to_bytes_le(h_bytes, sizeof h_bytes, hash_scalar(digest));
  for (std::size_t i = 0; i < 64; ++i) s_bytes[i] = static_cast<std::uint8_t>(sw[i / 4] >> (8 * (i % 4)));

  // [8](S*B - H*A - R) must be the neutral point.
  Point Q = G::double_scalar_vartime(s_bytes, h_bytes, G::neg(A));
  Q = G::add(Q, G::to_cached(G::neg(R)));
  Q = G::dbl_times(Q, C::kCofactorLog2);
  return G::is_neutral_mask(Q) != 0 ? 0 : Unit511187::kBadSignature;
}

int32_t GenerateSecretParametersFromk_edwards511187(const uint8_t k[EDWARDS511187_KEY_BYTES],
                                                    uint8_t h[EDWARDS511187_KEY_BYTES],
                                                    uint32_t a[EDWARDS511187_WORDS]) {
  if (k == nullptr || h == nullptr || a == nullptr) return Unit511187::kNull;
  zc::Wiped<std::uint8_t[128]> digest;
  scalar_words(k, digest.value, a);
  std::memcpy(h, digest.value + 64, 64);
  return 0;
}

int32_t GenerateaFromk_edwards511187(const uint8_t k[EDWARDS511187_KEY_BYTES], uint32_t a[EDWARDS511187_WORDS]) {
  if (k == nullptr || a == nullptr) return Unit511187::kNull;
  zc::Wiped<std::uint8_t[128]> digest;
  scalar_words(k, digest.value, a);
  return 0;
}

}  // extern "C"
