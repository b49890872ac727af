// Ed448 (RFC 8032, pure, empty context): SHAKE256 with the dom4 prefix,
// 57-byte keys, 114-byte signatures R || S, cofactor-4 verification.
#include <cstring>

#include "arith/limbmath.h"
#include "arith/random.h"
#include "edwards/ed_api.h"
#include "edwards/edwards448.h"
#include "hash/keccak_sponge.h"

namespace {

using namespace zc::edwards;
using A448 = Api<Unit448>;
using C = Ed448;
using Sc = C::Sc;
using G = Group<C>;
using Point = Ext<C>;

constexpr std::size_t kKeyBytes = EDWARDS448_KEY_BYTES;
constexpr unsigned kRate = zc::keccak::shake_rate(512);
// dom4(0, ""): "SigEd448", phflag 0, context length 0.
constexpr std::uint8_t kDom4[10] = {'S', 'i', 'g', 'E', 'd', '4', '4', '8', 0, 0};

// Everything derived from a private key, wiped when it leaves scope.
struct KeyMaterial {
  std::uint8_t h[114];          // SHAKE256(k): the scalar bytes, then the nonce prefix
  Sc::Fe s;                     // the secret scalar mod l
  std::uint8_t s_bytes[56];     // the same, little-endian
  std::uint8_t pub[kKeyBytes];  // the encoded public key s*B
  KeyMaterial() = default;
  KeyMaterial(const KeyMaterial &) = delete;
  KeyMaterial &operator=(const KeyMaterial &) = delete;
  ~KeyMaterial() { zc::secure_wipe(this, sizeof *this); }
};

void shake256_key(const std::uint8_t *k, std::uint8_t (&h)[114]) {
  zc::keccak::Sponge sp(kRate);
  sp.absorb(k, kKeyBytes);
  sp.finish(zc::keccak::kSuffixSHAKE);
  sp.squeeze(h, sizeof h);
}

// The secret scalar: bits 2..446 of h[0..56] read little-endian, bit 447 set.
void clamp(std::uint8_t (&c)[57], const std::uint8_t *h) {
  std::memcpy(c, h, 57);
  c[0] &= 0xFC;
  c[55] |= 0x80;
  c[56] = 0;
}

void scalar_words(const std::uint8_t *k, std::uint8_t (&h)[114], uint32_t *a) {
  shake256_key(k, h);
  std::uint8_t c[57];
  clamp(c, h);
  for (std::size_t i = 0; i < EDWARDS448_WORDS; ++i) a[i] = i < 14 ? zc::load_le32(c + 4 * i) : 0;
  zc::secure_wipe(c, sizeof c);
}

void encode(std::uint8_t out[57], const Point &P) {
  uint32_t ua[EDWARDS448_UNDERLINED_WORDS];
  A448::underlined_of(ua, P);
  UnderlinedToChar_edwards448(ua, out);
}

// The point of 57 encoded bytes (bits 448..454 ignored); the decoding's code.
int32_t decode(const std::uint8_t *in, Point &P) {
  uint32_t ua[EDWARDS448_UNDERLINED_WORDS];
  CharToUnsignedInt_NaCl(in, kKeyBytes, ua);
  return A448::decode(ua, P);
}

// h, s and its bytes from a private key.
void expand(const std::uint8_t *k, KeyMaterial &km) {
  shake256_key(k, km.h);
  std::uint8_t c[57];
  clamp(c, km.h);
  km.s = Sc::from_bytes_le(c, sizeof c);
  zc::secure_wipe(c, sizeof c);
  Sc::to_bytes_le(km.s_bytes, sizeof km.s_bytes, km.s);
}

// expand(), and the public key s*B.
void derive(const std::uint8_t *k, KeyMaterial &km) {
  expand(k, km);
  Point A = G::mul_base_ct(km.s_bytes);
  encode(km.pub, A);
  zc::secure_wipe_object(A);
}

// SHAKE256(dom4 || a || b || message), 114 bytes, reduced mod l.
Sc::Fe hash_scalar(const std::uint8_t *a, const std::uint8_t *b, std::size_t b_len, const std::uint8_t *msg,
                   uint32_t msg_len) {
  zc::Wiped<std::uint8_t[114]> digest;
  zc::keccak::Sponge sp(kRate);
  sp.absorb(kDom4, sizeof kDom4);
  sp.absorb(a, kKeyBytes);
  sp.absorb(b, b_len);
  sp.absorb(msg, msg_len);
  sp.finish(zc::keccak::kSuffixSHAKE);
  sp.squeeze(digest.value, 114);
  return Sc::from_bytes_le(digest.value, 114);
}

}  // namespace

extern "C" {

int32_t EdDSA_Curve448_GenerateKeys(uint8_t publicKey[EDWARDS448_KEY_BYTES], uint8_t privateKey[EDWARDS448_KEY_BYTES]) {
  if (publicKey == nullptr || privateKey == nullptr) return Unit448::kNull;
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

int32_t EdDSA_Curve448_Signature(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                 const uint8_t privateKeySender[EDWARDS448_KEY_BYTES],
                                 const uint8_t publicKeySender[EDWARDS448_KEY_BYTES],
                                 uint8_t signature[EDWARDS448_SIGNATURE_BYTES]) {
  if (inputBuffer == nullptr || privateKeySender == nullptr || publicKeySender == nullptr || signature == nullptr)
    return Unit448::kNull;
  KeyMaterial km;
  expand(privateKeySender, km);

  // r = SHAKE256(dom4 || prefix || message) mod l; A = s*B and R = r*B,
  // encoded with one inversion.
  zc::Wiped<Sc::Fe> r;
  r.value = hash_scalar(km.h + 57, nullptr, 0, inputBuffer, inputSizeBytes);
  zc::Wiped<std::uint8_t[56]> r_bytes;
  Sc::to_bytes_le(r_bytes.value, 56, r.value);
  zc::Wiped<Point> A, R;
  A.value = G::mul_base_ct(km.s_bytes);
  R.value = G::mul_base_ct(r_bytes.value);
  uint32_t ua[EDWARDS448_UNDERLINED_WORDS], ur[EDWARDS448_UNDERLINED_WORDS];
  A448::underlined_of_pair(ua, A.value, ur, R.value);
  UnderlinedToChar_edwards448(ua, km.pub);
  std::uint8_t rc[57];
  UnderlinedToChar_edwards448(ur, rc);

  // k = SHAKE256(dom4 || R || A || message) mod l, S = r + k*s.
  zc::Wiped<Sc::Fe> S;
  S.value = Sc::add(Sc::mul(hash_scalar(rc, km.pub, kKeyBytes, inputBuffer, inputSizeBytes), km.s), r.value);
  std::memcpy(signature, rc, sizeof rc);
  Sc::to_bytes_le(signature + 57, 57, S.value);
  return 0;
}

int32_t EdDSA_Curve448_Verification(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                    const uint8_t publicKeySender[EDWARDS448_KEY_BYTES],
                                    const uint8_t signature[EDWARDS448_SIGNATURE_BYTES]) {
  if (inputBuffer == nullptr || publicKeySender == nullptr || signature == nullptr) return Unit448::kNull;
  Point A, R;
  const int32_t ea = decode(publicKeySender, A);
  if (ea != 0 && ea != Unit448::kNotSquare) return ea;
  const int32_t er = decode(signature, R);
  if (er != 0 && er != Unit448::kNotSquare) return er;
  // S >= l makes the signature invalid (it would allow S + l as a second form).
  const std::uint8_t *s = signature + 57;
  bool s_below_l = s[56] == 0;
  if (s_below_l) {
    for (std::size_t i = 56; i-- > 0;) {
      const auto li = static_cast<std::uint8_t>(L448::p[i / 8] >> (8 * (i % 8)));
      if (s[i] != li) {
        s_below_l = s[i] < li;
        break;
      }
      if (i == 0) s_below_l = false;  // S = l
    }
  }
  if (ea != 0 || er != 0 || !s_below_l) return Unit448::kBadSignature;

  std::uint8_t k_bytes[56];
  Sc::to_bytes_le(k_bytes, sizeof k_bytes, hash_scalar(signature, publicKeySender, kKeyBytes, inputBuffer, inputSizeBytes));
  // [4](S*B - k*A - R) must be the neutral point.
  Point Q = G::double_scalar_vartime(s, k_bytes, G::neg(A));
  Q = G::add(Q, G::to_cached(G::neg(R)));
  Q = G::dbl_times(Q, C::kCofactorLog2);
  return G::is_neutral_mask(Q) != 0 ? 0 : Unit448::kBadSignature;
}

int32_t IsValidKey(const uint8_t publicKey[EDWARDS448_KEY_BYTES], const uint8_t privateKey[EDWARDS448_KEY_BYTES]) {
  if (publicKey == nullptr || privateKey == nullptr) return Unit448::kNull;
  Point A;
  const int32_t e = decode(publicKey, A);
  if (e != 0) return e;
  KeyMaterial km;
  derive(privateKey, km);
  Point sB = G::mul_base_ct(km.s_bytes);
  const zc::edwards::Limb equal = G::equal_mask(A, sB);
  zc::secure_wipe_object(sB);
  return static_cast<int32_t>(equal & 1);
}

int32_t testEdwards448(void) {
  std::uint8_t k[kKeyBytes];
  for (std::size_t i = 0; i < kKeyBytes; ++i) k[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 29));
  KeyMaterial km;
  derive(k, km);
  const Point A = G::mul_base_ct(km.s_bytes);
  uint32_t ua[EDWARDS448_UNDERLINED_WORDS];
  A448::underlined_of(ua, A);
  Point back;
  if (A448::decode(ua, back) != 0) return 0;
  return G::equal_mask(A, back) != 0 ? 1 : 0;
}

int32_t GenerateSecretParametersFromk_edwards448(const uint8_t k[EDWARDS448_KEY_BYTES],
                                                 uint8_t h[EDWARDS448_KEY_BYTES], uint32_t a[EDWARDS448_WORDS]) {
  if (k == nullptr || h == nullptr || a == nullptr) return Unit448::kNull;
  zc::Wiped<std::uint8_t[114]> digest;
  scalar_words(k, digest.value, a);
  std::memcpy(h, digest.value + 57, 57);
  return 0;
}

int32_t GenerateaFromk_edwards448(const uint8_t k[EDWARDS448_KEY_BYTES], uint32_t a[EDWARDS448_WORDS]) {
  if (k == nullptr || a == nullptr) return Unit448::kNull;
  zc::Wiped<std::uint8_t[114]> digest;
  scalar_words(k, digest.value, a);
  return 0;
}

}  // extern "C"
