// ECDSA: key generation, signing and verification in the coordinate layer
// (little-endian rows) and the octet-string layer (big-endian strings with
// a leading format byte), and point compression.
#include "ecdsa/scheme.h"

#include <cstring>

#include "arith/random.h"
#include "base/error_codes.h"
#include "base/secure.h"
#include "ecdsa/fast.h"
#include "ecdsa/primesign.h"
#include "hash/sha2_hasher.h"

namespace zc::ecdsa {

namespace {

// Packs `len` little-endian bytes into limbs: byte i goes to limb i / 8 at bit 8·(i % 8), so byte
// 9 lands in bits 8..15 of limb 1. The caller keeps len <= 8N, and limbs past the bytes stay zero.
template <std::size_t N>
std::array<Limb, N> limbs_from_le(const std::uint8_t *b, std::size_t len) noexcept {
  std::array<Limb, N> r{};
  for (std::size_t i = 0; i < len; ++i) r[i / 8] |= Limb{b[i]} << (8 * (i % 8));
  return r;
}

// Reverse of limbs_from_le: writes exactly `len` bytes, and any limb bits beyond them are dropped.
template <std::size_t N>
void le_from_limbs(const std::array<Limb, N> &v, std::uint8_t *b, std::size_t len) noexcept {
  for (std::size_t i = 0; i < len; ++i) b[i] = static_cast<std::uint8_t>(v[i / 8] >> (8 * (i % 8)));
}

// All ones when a < b, constant time.
template <std::size_t N>
Limb less_mask(const std::array<Limb, N> &a, const std::array<Limb, N> &b) noexcept {
  return limbs::lt_mask_n(a.data(), b.data(), N);
}

// ORs every limb together and turns the result into a mask without branching on the value, so a
// secret can be tested for zero in constant time.
template <std::size_t N>
Limb nonzero_mask(const std::array<Limb, N> &a) noexcept {
  Limb acc = 0;
  for (Limb x : a) acc |= x;
  return field::mask_if_nonzero(acc);
}

// Clears the bits of a little-endian L-byte string at and above bit `bits`.
template <std::size_t L>
void clear_high_bits(std::uint8_t *b, std::size_t bits) noexcept {
  // Example: for bits = 521 and L = 66, bytes 0..64 hold bits 0..519 and are kept; byte 65 holds
  // bits 520..527 and is masked with (1 << 1) - 1, which keeps only bit 520. When bits = 8L, no
  // byte changes.
  for (std::size_t i = 0; i < L; ++i) {
    if (8 * i >= bits)
      b[i] = 0;
    else if (8 * (i + 1) > bits)
      b[i] &= static_cast<std::uint8_t>((1u << (bits - 8 * i)) - 1);
  }
}

}  // namespace

template <class C>
typename Scheme<C>::Limbs Scheme<C>::digest(const std::uint8_t *message, std::size_t size) noexcept {
  // update_reversed feeds the message last byte first, which is the order the header documents.
  sha2::Hasher h(C::kHash);
  h.update_reversed(message, size);
  // 64 bytes hold the longest digest, SHA-512; only the first digest_size bytes are read.
  std::uint8_t d[64];
  h.final(d);
  const std::size_t len = sha2::digest_size(C::kHash);
  Limbs e{};
  // Reads the digest big-endian: d[len - 1] becomes the least significant byte of e. This needs
  // len <= 8N so every byte has a limb.
  for (std::size_t i = 0; i < len; ++i) e[i / 8] |= Limb{d[len - 1 - i]} << (8 * (i % 8));
  return e;
}

// The secret computations run in frames of their own below the entry points,
// which wipe that stretch of the stack afterwards: it holds the scratch of
// the inlined field operations, which no holder reaches.
namespace {

// Must cover the deepest stack use of keypair_core and sign_core, including their inlined field
// operations; anything below this stretch is not wiped.
constexpr std::size_t kStackWipeBytes = 16384;

// Kept out of line so its frame, and the frames of everything it calls, lie below the caller that
// wipes the stack after it returns.
template <class C>
__attribute__((noinline)) Limb keypair_core(std::uint8_t candidate[C::L], std::uint8_t pub[2][C::L]) noexcept {
  using F = Fast<C>;
  constexpr std::size_t L = C::L, N = C::N;
  using Limbs = std::array<Limb, N>;
  // Clears the high bits in the caller's buffer, so the private key that generate later copies out
  // is the same masked value used here.
  clear_high_bits<L>(candidate, C::kBits);
  Wiped<Limbs> d;
  d.value = limbs_from_le<N>(candidate, L);
  // The range test is only folded into a mask. base_mult runs for every candidate, so the timing
  // does not depend on whether the candidate is in range.
  const Limb ok = nonzero_mask(d.value) & less_mask(d.value, F::kN);
  Limbs x, y;
  F::base_mult(d.value, x, y);
  le_from_limbs(x, pub[0], L);
  le_from_limbs(y, pub[1], L);
  return ok;
}

template <class C>
__attribute__((noinline)) Limb sign_core(const std::array<Limb, C::N> &e, const std::uint8_t privateKey[C::L],
                                         std::uint8_t nonce[C::L], std::uint8_t sig[2][C::L]) noexcept {
  using F = Fast<C>;
  using Fn = typename F::Fn;
  constexpr std::size_t L = C::L, N = C::N;
  using Limbs = std::array<Limb, N>;
  clear_high_bits<L>(nonce, C::kBits);
  // Every secret and derived scratch value lives in this one wiped struct, so a single wipe covers
  // them all; r stays outside because it becomes part of the public signature.
  struct Secrets {
    Limbs k, d, x, y, s;
    typename Fn::Fe km, kinv, dm, t;
  };
  Wiped<Secrets> w;
  Secrets &v = w.value;
  v.k = limbs_from_le<N>(nonce, L);
  // The nonce is used even when it is out of range; its validity only lowers ok, and the caller
  // decides whether to retry.
  Limb ok = nonzero_mask(v.k) & less_mask(v.k, F::kN);

  // r = x(k·G) mod n; x < p < 2n, so one conditional subtraction.
  F::base_mult(v.k, v.x, v.y);
  Limbs r;
  // Computes x - n; a borrow means x < n, and the cmov then puts x back. Example: x = n + 5 gives
  // no borrow and r = 5.
  const Limb borrow = field::sub_n<N>(r.data(), v.x.data(), F::kN.data());
  field::cmov_n<N>(r.data(), v.x.data(), limbs::mask_bit(borrow));
  ok &= nonzero_mask(r);

  // s = k^-1 (e + d·r) mod n; d is used modulo n as it comes.
  v.d = limbs_from_le<N>(privateKey, L);
  v.dm = Fn::from_limbs(v.d.data());
  v.km = Fn::from_limbs(v.k.data());
  // Inverts k inside the order field; when k is 0, ok is already 0 and the result is thrown away.
  v.kinv = F::inv_order(v.km);
  v.t = Fn::add(Fn::from_limbs(e.data()), Fn::mul(v.dm, Fn::from_limbs(r.data())));
  Fn::to_limbs(v.s.data(), Fn::mul(v.kinv, v.t));
  ok &= nonzero_mask(v.s);

  // Clears both rows before writing, as the coordinate layer promises for its outputs.
  std::memset(sig, 0, 2 * L);
  le_from_limbs(r, sig[0], L);
  le_from_limbs(v.s, sig[1], L);
  return ok;
}

}  // namespace

// The core must have returned before wipe_stack runs, so the wipe overwrites the stretch of stack
// the core used.
template <class C>
Limb Scheme<C>::keypair(std::uint8_t candidate[L], std::uint8_t pub[2][L]) noexcept {
  const Limb ok = keypair_core<C>(candidate, pub);
  fp::wipe_stack<kStackWipeBytes>();
  return ok;
}

template <class C>
Limb Scheme<C>::sign(const Limbs &e, const std::uint8_t privateKey[L], std::uint8_t nonce[L],
                     std::uint8_t sig[2][L]) noexcept {
  const Limb ok = sign_core<C>(e, privateKey, nonce, sig);
  fp::wipe_stack<kStackWipeBytes>();
  return ok;
}

// These instantiations match the extern template declarations in scheme.h, so other files link
// against this code without instantiating it again.
template struct Scheme<P256>;
template struct Scheme<P384>;
template struct Scheme<P521>;

namespace {

template <class C>
struct Ecdsa {
  static constexpr std::size_t L = C::L;
  static constexpr std::size_t N = C::N;
  using S = Scheme<C>;
  using Limbs = typename S::Limbs;

  // Only key draws on a curve with kKeysFromUrandom use RandomUBuffer; nonces always come from
  // RandomBuffer. A nonzero return is the device error, passed on unchanged.
  static int draw(std::uint8_t *buf, bool for_key) noexcept {
    if (for_key && C::kKeysFromUrandom) return RandomUBuffer(L, buf);
    return RandomBuffer(L, buf);
  }

  static int generate(std::uint8_t publicKey[][C::L], std::uint8_t privateKey[C::L]) noexcept {
    // On every error path publicKey and privateKey are left unwritten; copies happen only after a
    // candidate is accepted.
    if (publicKey == nullptr || privateKey == nullptr) return ZC_ERR_ECDSA_NULL;
    Wiped<std::uint8_t[L]> cand;
    std::uint8_t pub[2][L];
    for (;;) {
      const int rc = draw(cand.value, true);
      if (rc != 0) return rc;
      // Whether a draw is in range becomes public here: a refused draw is
      // thrown away and another taken, which the caller can time anyway.
      // The key itself stays secret.
      Limb ok = S::keypair(cand.value, pub);
      ct_declassify(&ok, sizeof ok);
      if (ok != 0) break;
    }
    std::memcpy(publicKey, pub, 2 * L);
    // Copies the candidate after keypair masked it in place, so this private key matches pub.
    std::memcpy(privateKey, cand.value, L);
    return 0;
  }

  static int sign(const std::uint8_t *input, std::uint32_t size, const std::uint8_t privateKey[C::L],
                  std::uint8_t signature[][C::L]) noexcept {
    if (input == nullptr || privateKey == nullptr || signature == nullptr) return ZC_ERR_ECDSA_NULL;
    // e is computed once; each retry draws only a fresh nonce.
    const Limbs e = S::digest(input, size);
    Wiped<std::uint8_t[L]> nonce;
    std::uint8_t sig[2][L];
    for (;;) {
      // privateKey is not range-checked here; sign_core uses it modulo n.
      const int rc = draw(nonce.value, false);
      if (rc != 0) return rc;
      // Public from here: whether this nonce gave a signature (in range, r
      // and s not 0); a refused nonce is thrown away and another drawn.
      Limb ok = S::sign(e, privateKey, nonce.value, sig);
      ct_declassify(&ok, sizeof ok);
      if (ok != 0) break;
    }
    // signature is written only after a nonce has given a nonzero r and s.
    std::memcpy(signature, sig, 2 * L);
    return 0;
  }

  static int verify(const std::uint8_t *input, std::uint32_t size, const std::uint8_t publicKey[][C::L],
                    const std::uint8_t signature[][C::L]) noexcept {
    using F = Fast<C>;
    if (input == nullptr || publicKey == nullptr || signature == nullptr) return ZC_ERR_ECDSA_NULL;
    const Limbs x = limbs_from_le<N>(publicKey[0], L), y = limbs_from_le<N>(publicKey[1], L);
    const Limbs r = limbs_from_le<N>(signature[0], L), s = limbs_from_le<N>(signature[1], L);
    // Coordinates of p or more are refused before any arithmetic reduces
    // them silently. A point on the curve then has order n (the curves have
    // prime order), so the check n·Q = O cannot fail and is not run.
    if (!less_mask(x, F::kP) || !less_mask(y, F::kP) || !F::on_curve(x, y)) return ZC_ERR_ECDSA_PUBLIC_KEY_OFF_CURVE;
    if (!nonzero_mask(r) || !less_mask(r, F::kN)) return ZC_ERR_ECDSA_R_RANGE;
    if (!nonzero_mask(s) || !less_mask(s, F::kN)) return ZC_ERR_ECDSA_S_RANGE;
    // The message is hashed only after every range check has passed; F::verify supplies the -917
    // and -925 codes.
    return F::verify(S::digest(input, size), r, s, x, y);
  }

  // ---- Octet strings ----------------------------------------------------------

  static int to_octets(const std::uint8_t point[][C::L], std::uint8_t *result) noexcept {
    if (point == nullptr || result == nullptr) return ZC_ERR_ECDSA_NULL;
    // Built in a local buffer, so point is read in full before result is written. Row byte i goes
    // to offset L - i: byte 0 of X lands at out[L] and byte L - 1 at out[1], which gives
    // big-endian order.
    std::uint8_t out[1 + 2 * L];
    out[0] = 0x04;
    for (std::size_t i = 0; i < L; ++i) {
      out[L - i] = point[0][i];
      out[2 * L - i] = point[1][i];
    }
    std::memcpy(result, out, sizeof out);
    return 0;
  }

  static int from_octets(const std::uint8_t *octets, std::uint8_t point[][C::L]) noexcept {
    if (octets == nullptr || point == nullptr) return ZC_ERR_ECDSA_NULL;
    // The format byte is checked before anything is copied, so a rejected string leaves point
    // untouched.
    if (octets[0] != 0x04) return ZC_ERR_ECDSA_BAD_FORMAT;
    std::uint8_t pt[2][L];
    for (std::size_t i = 0; i < L; ++i) {
      pt[0][i] = octets[L - i];
      pt[1][i] = octets[2 * L - i];
    }
    std::memcpy(point, pt, sizeof pt);
    return 0;
  }

  static int generate_octets(std::uint8_t *publicKey, std::uint8_t *privateKey) noexcept {
    if (publicKey == nullptr || privateKey == nullptr) return ZC_ERR_ECDSA_NULL;
    std::uint8_t pub[2][L] = {};
    Wiped<std::uint8_t[L]> priv;
    const int rc = generate(pub, priv.value);
    if (rc != 0) return rc;
    // Reverses the little-endian row to the big-endian private-key layout of this layer.
    for (std::size_t i = 0; i < L; ++i) privateKey[i] = priv.value[L - 1 - i];
    // Cannot fail here: both pointers are non-null and to_octets has no other error path.
    return to_octets(pub, publicKey);
  }

  static int sign_octets(const std::uint8_t *input, std::uint32_t size, const std::uint8_t *privateKey,
                         std::uint8_t *signature) noexcept {
    // A NULL input is caught later by sign, after the private key has been reordered.
    if (privateKey == nullptr || signature == nullptr) return ZC_ERR_ECDSA_NULL;
    Wiped<std::uint8_t[L]> priv;
    for (std::size_t i = 0; i < L; ++i) priv.value[i] = privateKey[L - 1 - i];
    std::uint8_t sig[2][L] = {};
    const int rc = sign(input, size, priv.value, sig);
    if (rc != 0) return rc;
    return to_octets(sig, signature);
  }

  static int verify_octets(const std::uint8_t *input, std::uint32_t size, const std::uint8_t *publicKey,
                           const std::uint8_t *signature) noexcept {
    if (publicKey == nullptr || signature == nullptr) return ZC_ERR_ECDSA_NULL;
    std::uint8_t pub[2][L] = {}, sig[2][L] = {};
    // The public key is checked before the signature; both are parsed before verify looks at the
    // message, so -927 comes before any message error.
    int rc = from_octets(publicKey, pub);
    if (rc == 0) rc = from_octets(signature, sig);
    if (rc != 0) return rc;
    return verify(input, size, pub, sig);
  }

  static int decompress(const std::uint8_t *compress, std::uint8_t *octets) noexcept {
    using F = Fast<C>;
    if (compress == nullptr || octets == nullptr) return ZC_ERR_ECDSA_NULL;
    // compress[0] - 2 later gives the wanted parity of y: 0 for 0x02 and 1 for 0x03.
    if (compress[0] != 0x02 && compress[0] != 0x03) return ZC_ERR_ECDSA_BAD_FORMAT;
    // X must be a field element and x^3 - 3x + b a square; otherwise there
    // is no point to give back.
    const Limbs x = limbs_from_le<N>(compress + 1, L);
    if (!less_mask(x, F::kP)) return ZC_ERR_ECDSA_BAD_FORMAT;
    const Limbs t = F::curve_rhs(x);
    Limbs y = F::sqrt(t);
    {
      using Fp = typename F::Fp;
      const auto ym = Fp::from_limbs(y.data());
      Limbs check;
      // Squaring the candidate root and comparing it with t is the only test that x^3 - 3x + b is
      // a square, since sqrt itself does not check.
      Fp::to_limbs(check.data(), Fp::sqr(ym));
      if (check != t) return ZC_ERR_ECDSA_BAD_FORMAT;
      // When the parity differs, y is replaced by p - y; p is odd, so a nonzero y changes parity.
      if ((y[0] & 1) != static_cast<Limb>(compress[0] - 2)) Fp::to_limbs(y.data(), Fp::neg(ym));
    }
    std::uint8_t pt[2][L];
    // The X bytes are copied as given; they were already checked to be below p.
    std::memcpy(pt[0], compress + 1, L);
    le_from_limbs(y, pt[1], L);
    return to_octets(pt, octets);
  }

  static int compress(const std::uint8_t *octets, std::uint8_t *compress) noexcept {
    if (octets == nullptr || compress == nullptr) return ZC_ERR_ECDSA_NULL;
    std::uint8_t pt[2][L];
    const int rc = from_octets(octets, pt);
    if (rc != 0) return rc;
    // The parity of Y is the lowest bit of byte 0 of the little-endian row.
    compress[0] = static_cast<std::uint8_t>(0x02 | (pt[1][0] & 1));
    std::memcpy(compress + 1, pt[0], L);
    return 0;
  }
};

}  // namespace

}  // namespace zc::ecdsa

using zc::ecdsa::Ecdsa;

extern "C" {

// Each C entry point forwards to Ecdsa<C>; the two-row array parameters decay to pointers to rows
// of L bytes, which match the [][C::L] parameters of Ecdsa.
#define ZC_ECDSA(C, L)                                                                                          \
  int32_t Curve##C##_GenerateKeys(uint8_t publicKey[2][L], uint8_t privateKey[L]) {                            \
    return Ecdsa<zc::ecdsa::C>::generate(publicKey, privateKey);                                              \
  }                                                                                                           \
  int32_t Curve##C##_Signature(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t privateKey[L], \
                               uint8_t signature[2][L]) {                                                     \
    return Ecdsa<zc::ecdsa::C>::sign(inputBuffer, inputSizeBytes, privateKey, signature);                     \
  }                                                                                                           \
  int32_t Curve##C##_Verification(const uint8_t *inputBuffer, uint32_t inputSizeBytes,                         \
                                  const uint8_t publicKey[2][L], const uint8_t signature[2][L]) {             \
    return Ecdsa<zc::ecdsa::C>::verify(inputBuffer, inputSizeBytes, publicKey, signature);                    \
  }                                                                                                           \
  int32_t ECDSA_Curve##C##_GenerateKeys(uint8_t publicKey[1 + 2 * L], uint8_t privateKey[L]) {                 \
    return Ecdsa<zc::ecdsa::C>::generate_octets(publicKey, privateKey);                                       \
  }                                                                                                           \
  int32_t ECDSA_Curve##C##_Signature(const uint8_t *inputBuffer, uint32_t inputSizeBytes,                      \
                                     const uint8_t privateKey[L], uint8_t signature[1 + 2 * L]) {             \
    return Ecdsa<zc::ecdsa::C>::sign_octets(inputBuffer, inputSizeBytes, privateKey, signature);              \
  }                                                                                                           \
  int32_t ECDSA_Curve##C##_Verification(const uint8_t *inputBuffer, uint32_t inputSizeBytes,                   \
                                        const uint8_t publicKey[1 + 2 * L], const uint8_t signature[1 + 2 * L]) { \
    return Ecdsa<zc::ecdsa::C>::verify_octets(inputBuffer, inputSizeBytes, publicKey, signature);             \
  }                                                                                                           \
  int32_t ECDSA_Curve##C##_PointToOctetString(const uint8_t point[2][L], uint8_t result[1 + 2 * L]) {          \
    return Ecdsa<zc::ecdsa::C>::to_octets(point, result);                                                     \
  }                                                                                                           \
  int32_t ECDSA_Curve##C##_OctetStringToPoint(const uint8_t octetstring[1 + 2 * L], uint8_t point[2][L]) {     \
    return Ecdsa<zc::ecdsa::C>::from_octets(octetstring, point);                                              \
  }                                                                                                           \
  int32_t ECDSA_Curve##C##_CompressToOctetString(const uint8_t compress[1 + L], uint8_t octetstring[1 + 2 * L]) { \
    return Ecdsa<zc::ecdsa::C>::decompress(compress, octetstring);                                            \
  }                                                                                                           \
  int32_t ECDSA_Curve##C##_OctetStringToCompress(const uint8_t octetstring[1 + 2 * L], uint8_t compress[1 + L]) { \
    return Ecdsa<zc::ecdsa::C>::compress(octetstring, compress);                                              \
  }

// Defines the entry points for the three curves with the same L values as the declarations in
// primesign.h.
ZC_ECDSA(P256, 32)
ZC_ECDSA(P384, 48)
ZC_ECDSA(P521, 66)

}  // extern "C"
