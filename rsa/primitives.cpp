// Byte-order helpers, MGF1, the eight exponentiation primitives and the
// frame of the encryption and signature entry points.
#include <algorithm>
#include <cstring>

#include "rsa/rsa_internal.h"

namespace zc::rsa {
namespace {

constexpr std::uint32_t kMaxModulusWords = 135;

// An even modulus has no Montgomery form: the integer library exponentiates
// (its constant-time form for secret exponents), giving the same value.
[[gnu::noinline]] std::int32_t exponentiate_even(const Modulus &mod, Limb *r, const Limb *x, const Limb *exp,
                                                 std::size_t exp_limbs, bool uniform) noexcept {
  struct Records {
    intbase32 m, x, e, r;
  };
  Wiped<Records> w;
  record_from_limbs(w.value.m, mod.m, mod.n);
  record_from_limbs(w.value.x, x, mod.n);
  record_from_limbs(w.value.e, exp, exp_limbs);
  // The power runs over the exponent's stored words: all exp_limbs limbs,
  // not its significant length, which is secret for a private exponent.
  w.value.e.length = static_cast<std::uint32_t>(std::min<std::size_t>(2 * exp_limbs, INTBASE32_WORDS));
  const std::int32_t rc = uniform ? ExpModAlw_intbase32(&w.value.x, &w.value.e, &w.value.m, &w.value.r)
                                  : ExpMod_intbase32(&w.value.x, &w.value.e, &w.value.m, &w.value.r);
  if (rc != 0) return rc;
  limbs_from_record(r, mod.n, w.value.r);
  return 0;
}

}  // namespace

std::int32_t exponentiate(const Modulus &mod, Limb *r, const Limb *x, const Limb *exp, std::size_t exp_limbs,
                          bool secret, bool ct) noexcept {
  if (!mod.odd) return exponentiate_even(mod, r, x, exp, exp_limbs, secret || ct);
  if (secret || ct)
    mod.ctx.pow_ct(r, x, exp, exp_limbs);
  else
    mod.ctx.pow_vartime(r, x, exp, exp_limbs);
  return 0;
}

void em_to_record(intbase32 &r, const std::uint8_t *em, std::size_t k) noexcept {
  Limb l[kMaxModLimbs];
  const std::size_t n = (k + 7) / 8;
  limbs_from_be(l, n, em, k);
  record_from_limbs(r, l, n);
  secure_wipe(l, sizeof(l));
}

Limb em_from_record(std::uint8_t *em, std::size_t k, const intbase32 &a) noexcept {
  // A decrypted value is secret, and so is its length (the record of a
  // result is normalised): every word of the record is read, a word at or
  // above the length counts as zero by mask, and the test that the value
  // fits k octets is a mask too.
  static_assert(4 * INTBASE32_WORDS >= kMaxModBytes);
  std::uint32_t high = 0;
  for (std::uint32_t j = 0; j < INTBASE32_WORDS; ++j) {
    const std::uint32_t w = a.tab[j] & ct_mask_lt(j, a.length);
    for (std::uint32_t b = 0; b < 4; ++b) {
      const std::size_t i = 4 * std::size_t{j} + b;
      const auto octet = static_cast<std::uint8_t>(w >> (8 * b));
      if (i < k)
        em[k - 1 - i] = octet;
      else
        high |= octet;
    }
  }
  return limbs::mask_bit(ct_mask_zero(high) & 1);
}

std::int32_t run_frame(const FrameSpec &spec, Scheme &scheme) noexcept {
  for (const void *p : spec.pointers)
    if (p == nullptr) return ZC_ERR_RSA_NULL;
  if (spec.input == nullptr) return ZC_ERR_RSA_NULL;
  if (!accepted_size(spec.modulusSizeBits)) return ZC_ERR_RSA_MODULUS_SIZE;
  const std::size_t k = spec.modulusSizeBits / 8;
  // A short modulus (top byte zero) is refused: its ciphertexts and
  // signatures could not be told apart from values above it.
  if (spec.modulus[k - 1] == 0) return ZC_ERR_RSA_MODULUS_SIZE;

  Modulus mod;
  mod.k = k;
  mod.n = k / 8;
  limbs_from_le(mod.m, mod.n, spec.modulus, k);
  mod.bits = bit_length(mod.m, mod.n);
  mod.odd = (mod.m[0] & 1) != 0;
  // The modulus is public (it is in the public key), so its context is built
  // by the faster variable-time division even for private-key operations.
  if (mod.odd) mod.ctx.init_vartime(mod.m, mod.n);

  struct Work {
    std::uint8_t em[kMaxModBytes];
    Limb x[kMaxModLimbs], y[kMaxModLimbs], exp[kMaxModLimbs];
  };
  Wiped<Work> w;
  if (spec.encode_first) {
    const std::int32_t rc = scheme.encode(mod, w.value.em);
    if (rc != 0) return rc;
    // Every encoding starts with a zero octet or, for PSS, stays below
    // 2^(bitlen(n) - 1), so EM < n.
    limbs_from_be(w.value.x, mod.n, w.value.em, k);
  } else {
    limbs_from_le(w.value.x, mod.n, spec.value_in, k);
    // The ciphertext or signature is public: refusing it when it is not
    // below n leaks nothing.
    if (compare(w.value.x, mod.m, mod.n) >= 0) return spec.value_too_big;
  }
  std::size_t exp_limbs;
  if (spec.private_key) {
    limbs_from_le(w.value.exp, mod.n, spec.exponent, k);
    exp_limbs = mod.n;
  } else {
    limbs_from_le(w.value.exp, kPublicExponentBytes / 8, spec.exponent, kPublicExponentBytes);
    exp_limbs = kPublicExponentBytes / 8;
  }
  const std::int32_t rc = exponentiate(mod, w.value.y, w.value.x, w.value.exp, exp_limbs, spec.private_key, spec.ct);
  if (rc != 0) return rc;
  if (spec.encode_first) {
    limbs_to_le(spec.value_out, k, w.value.y, mod.n);
    return 0;
  }
  limbs_to_be(w.value.em, k, w.value.y, mod.n);
  return scheme.decode(mod, w.value.em);
}

namespace {

// value^exponent mod n on records: the primitives' contract (any value, any
// exponent length). Odd moduli above 1 that the exponentiations accept go
// through the Montgomery context, the value taken at fixed length; the
// rest through the integer library, which gives the same results.
std::int32_t primitive(const intbase32 &n, const intbase32 &exponent, const intbase32 &value, intbase32 *result,
                       bool secret, bool ct) noexcept {
  if (result == nullptr) return ZC_ERR_RSA_NULL;
  const std::uint32_t nw = Reallength_intbase32(&n);
  const std::size_t nl = (nw + 1) / 2;
  const bool montgomery = nw != 0 && (n.tab[0] & 1) != 0 && !(nw == 1 && n.tab[0] == 1) && nw <= kMaxModulusWords;
  if (!montgomery)
    return secret || ct ? ExpModAlw_intbase32(&value, &exponent, &n, result)
                        : ExpMod_intbase32(&value, &exponent, &n, result);
  // A value with more words than the modulus is first reduced by long
  // division (in variable time: only such oversized values take this path).
  if (stored_words(value) > 2 * nl) {
    Wiped<intbase32> reduced;
    ClassicalModulo_intbase32(&value, &n, &reduced.value);
    return primitive(n, exponent, reduced.value, result, secret, ct);
  }
  struct Work {
    Limb m[mont::kMaxLimbs], x[mont::kMaxLimbs], r[mont::kMaxLimbs];
    Limb e[INTBASE32_WORDS / 2];
  };
  Wiped<Work> w;
  Context ctx;
  limbs_from_record(w.value.m, nl, n);
  // A modulus of a secret or constant-time power may be secret (a prime);
  // the others are public and take the faster variable-time set-up.
  if (secret || ct)
    ctx.init(w.value.m, nl);
  else
    ctx.init_vartime(w.value.m, nl);
  // Any value below 2^(64n) is a valid base: the power reduces it.
  limbs_from_record(w.value.x, nl, value);
  // A secret exponent is used over at least the modulus length, so its own
  // length does not show.
  std::size_t el = std::max<std::size_t>(1, (stored_words(exponent) + 1) / 2);
  if (secret) el = std::max(el, nl);
  limbs_from_record(w.value.e, el, exponent);
  if (secret || ct)
    ctx.pow_ct(w.value.r, w.value.x, w.value.e, el);
  else
    ctx.pow_vartime(w.value.r, w.value.x, w.value.e, el);
  record_from_limbs(*result, w.value.r, nl);
  return 0;
}

}  // namespace
}  // namespace zc::rsa

using namespace zc::rsa;

extern "C" {

void Convertchartointbase8_rsa(const uint8_t *m, intbase8 *M, uint32_t len_m) {
  if (m == nullptr || M == nullptr) return;
  const uint32_t n = std::min<uint32_t>(len_m, INTBASE8_CELLS);
  if (M->length < n) M->length = n;
  for (uint32_t i = 0; i < n; ++i) M->tab[i] = m[i];
}

void Convertintbase8tochar_rsa(intbase8 M, uint8_t *m) {
  if (m == nullptr) return;
  const uint32_t n = std::min<uint32_t>(M.length, INTBASE8_CELLS);
  for (uint32_t i = 0; i < n; ++i) m[i] = static_cast<uint8_t>(M.tab[i]);
  m[n] = 0;
  zc::secure_wipe_object(M);
}

int32_t MGF_rsa(intbase8 a, uint32_t length, intbase8 *b, hashfunction hshfnc) {
  if (b == nullptr) return ZC_ERR_RSA_NULL;
  if (length > INTBASE8_CELLS) return ZC_ERR_RSA_SEED_LENGTH;
  struct Work {
    std::uint8_t seed[INTBASE8_CELLS];
    std::uint8_t mask[INTBASE8_CELLS];
  };
  zc::Wiped<Work> w;
  const uint32_t seed_len = std::min<uint32_t>(a.length, INTBASE8_CELLS);
  for (uint32_t j = 0; j < seed_len; ++j) w.value.seed[j] = static_cast<uint8_t>(a.tab[seed_len - 1 - j]);
  mgf1_xor(w.value.mask, length, w.value.seed, seed_len, hash_algorithm(hshfnc));
  b->length = length;
  for (uint32_t i = 0; i < length; ++i) b->tab[i] = w.value.mask[length - 1 - i];
  zc::secure_wipe_object(a);
  return 0;
}

int32_t Encryption_rsa(intbase32 n, intbase32 e, intbase32 m, intbase32 *c) { return primitive(n, e, m, c, false, false); }
int32_t EncryptionCT_rsa(intbase32 n, intbase32 e, intbase32 m, intbase32 *c) { return primitive(n, e, m, c, false, true); }
int32_t VerificationSign_rsa(intbase32 n, intbase32 e, intbase32 s, intbase32 *m) {
  return primitive(n, e, s, m, false, false);
}
int32_t VerificationSignCT_rsa(intbase32 n, intbase32 e, intbase32 s, intbase32 *m) {
  return primitive(n, e, s, m, false, true);
}

// The private forms: d and the value are secret whatever the name says.
int32_t Decryption_rsa(intbase32 n, intbase32 d, intbase32 c, intbase32 *m) {
  const int32_t rc = primitive(n, d, c, m, true, true);
  zc::secure_wipe_object(d);
  return rc;
}
int32_t DecryptionCT_rsa(intbase32 n, intbase32 d, intbase32 c, intbase32 *m) {
  const int32_t rc = primitive(n, d, c, m, true, true);
  zc::secure_wipe_object(d);
  return rc;
}
int32_t Signature_rsa(intbase32 n, intbase32 d, intbase32 m, intbase32 *s) {
  const int32_t rc = primitive(n, d, m, s, true, true);
  zc::secure_wipe_object(d);
  return rc;
}
int32_t SignatureCT_rsa(intbase32 n, intbase32 d, intbase32 m, intbase32 *s) {
  const int32_t rc = primitive(n, d, m, s, true, true);
  zc::secure_wipe_object(d);
  return rc;
}

}  // extern "C"
