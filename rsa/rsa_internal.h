// The C++ core behind modulock.h: limb helpers, the constant-time modular
// helpers of key generation, hashing and MGF1, random draws, prime tests and
// the frame every encryption and signature entry point runs through.
//
// Numbers are little-endian arrays of 64-bit limbs; intbase32 records appear
// only at the C edge. PKCS #1 octet strings (EM, DB, seeds, digests) are
// plain byte arrays in their own order, first octet first, so every field is
// taken by position and never shortened by a normalised length.
#ifndef ZC_RSA_RSA_INTERNAL_H
#define ZC_RSA_RSA_INTERNAL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "arith/limbmath.h"
#include "base/error_codes.h"
#include "base/secure.h"
#include "hash/sha2_hasher.h"
#include "rsa/modulock.h"
#include "arith/limbs.h"
#include "arith/montgomery.h"

namespace zc::rsa {

using Limb = std::uint64_t;
using mont::Context;

inline constexpr std::size_t kMaxModBytes = 512;             // 4096-bit keys
inline constexpr std::size_t kMaxModLimbs = kMaxModBytes / 8;  // 64
inline constexpr std::size_t kPublicExponentBytes = 32;

inline bool accepted_size(std::uint32_t bits) noexcept {
  return bits == 1024 || bits == 2048 || bits == 3072 || bits == 4096;
}

// ---- Limbs -----------------------------------------------------------------

// r[0..n) := the nb bytes at b read least significant first (zero-padded;
// bytes beyond 8n ignored).
void limbs_from_le(Limb *r, std::size_t n, const std::uint8_t *b, std::size_t nb) noexcept;
// b[0..nb) := the low nb bytes of a[0..n), least significant first.
void limbs_to_le(std::uint8_t *b, std::size_t nb, const Limb *a, std::size_t n) noexcept;
// The same with the bytes most significant first (an octet string).
void limbs_from_be(Limb *r, std::size_t n, const std::uint8_t *b, std::size_t nb) noexcept;
void limbs_to_be(std::uint8_t *b, std::size_t nb, const Limb *a, std::size_t n) noexcept;
// r[0..n) := the low n limbs of the stored words of a (its sign ignored).
// Every word is read and kept by mask against the length, whose value is
// secret for a secret number (the significant length of a decrypted block).
void limbs_from_record(Limb *r, std::size_t n, const intbase32 &a) noexcept;
// r := a[0..n), normalised, sign clear.
void record_from_limbs(intbase32 &r, const Limb *a, std::size_t n) noexcept;
// Stored words of a record, capped at its capacity.
std::uint32_t stored_words(const intbase32 &a) noexcept;

std::size_t significant_limbs(const Limb *a, std::size_t n) noexcept;  // variable time
std::size_t bit_length(const Limb *a, std::size_t n) noexcept;         // variable time
// variable time: -1, 0, 1
inline int compare(const Limb *a, const Limb *b, std::size_t n) noexcept { return limbs::cmp_n(a, b, n); }
bool is_one(const Limb *a, std::size_t n) noexcept;                     // variable time

// All ones when a < b, else zero; time depends on n only.
inline Limb ct_less_mask(const Limb *a, const Limb *b, std::size_t n) noexcept { return limbs::lt_mask_n(a, b, n); }
// All ones when a == b, else zero; time depends on n only.
inline Limb ct_equal_mask(const Limb *a, const Limb *b, std::size_t n) noexcept { return limbs::eq_mask_n(a, b, n); }

// r := a + b and r := a - b over n limbs; return the carry / borrow (0 or 1).
// r may alias a or b.
using limbs::add_n;
using limbs::sub_n;
// r := a - b when mask is all ones, else a; fixed time.
inline void masked_sub_n(Limb *r, const Limb *a, const Limb *b, std::size_t n, Limb mask) noexcept {
  limbs::cnd_sub_n(mask, r, a, b, n);
}
// r[0..na+nb) := a * b, fixed loops, nb >= 1; r must not overlap a or b.
inline void mul_n(Limb *r, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept {
  limbs::mul_schoolbook(r, a, na, b, nb);
}

// ---- Constant-time modular helpers (key generation) ------------------------

// r[0..nm) := a[0..na) mod m[0..nm), for m != 0. Bitwise long division with
// masked subtractions: time depends on na and nm only.
void ct_mod(Limb *r, const Limb *a, std::size_t na, const Limb *m, std::size_t nm) noexcept;
// r := a^(-1) mod m for odd m and a < m, by a binary extended gcd of fixed
// iteration count; returns all ones when gcd(a, m) = 1 (r then valid), zero
// otherwise. Time depends on n only.
Limb ct_inverse_odd(Limb *r, const Limb *a, const Limb *m, std::size_t n) noexcept;
// d[0..n) := e^(-1) mod phi[0..n) for odd e[0..ne) (public) with ne <= n;
// returns all ones when the inverse exists. Constant time in phi.
Limb ct_inverse_of_public(Limb *d, const Limb *e, std::size_t ne, const Limb *phi, std::size_t n) noexcept;

// ---- Hashes and MGF1 ----------------------------------------------------------

inline sha2::Algorithm hash_algorithm(std::uint32_t h) noexcept {
  switch (h) {
    case SHA_1:
      return sha2::Algorithm::sha1;
    case SHA_256:
      return sha2::Algorithm::sha256;
    case SHA_384:
      return sha2::Algorithm::sha384;
    default:
      return sha2::Algorithm::sha512;
  }
}
inline std::size_t hash_length(std::uint32_t h) noexcept { return sha2::digest_size(hash_algorithm(h)); }

// out[0..len) ^= MGF1(seed[0..seed_len), len) with the given hash.
void mgf1_xor(std::uint8_t *out, std::size_t len, const std::uint8_t *seed, std::size_t seed_len,
              sha2::Algorithm alg) noexcept;

// ---- Random draws ------------------------------------------------------------

// le[0..ceil(nbits/8)) := a random integer of exactly nbits bits (nbits >= 1),
// least significant byte first: bit i below nbits-1 is the parity of byte i
// of nbits-1 bytes from /dev/urandom, bit nbits-1 is set. Returns 0, -302 or
// -12 (le untouched on failure).
std::int32_t random_exact_bits(std::uint8_t *le, std::uint32_t nbits) noexcept;

// ---- Primes ------------------------------------------------------------------

inline constexpr std::size_t kSmallPrimeCount = 100000;
extern const std::array<std::uint32_t, kSmallPrimeCount> SmallPrimes;

// Trial division of the odd x[0..n) by the primes of index [from, to) of
// SmallPrimes (index 0 is 2, never a divisor of odd x): true when none
// divides x. For x below 2^32 the caller uses the exact one-word rule.
bool no_small_factor(const Limb *x, std::size_t n, std::size_t from, std::size_t to) noexcept;
// The one-word rule: 1 when no prime of index < count divides x (a prime at or
// above x ends the search with 1), 0 otherwise.
std::int32_t trial_division_word(std::uint32_t x, std::size_t count) noexcept;
// TrialDivision_rsa on limbs: x[0..n) any value, count = min(B, 99999).
std::int32_t trial_division(const Limb *x, std::size_t n, std::uint32_t B) noexcept;

// Miller-Rabin on odd w[0..n) >= 5 with w[n-1] != 0; the powers run in
// constant time. 1, 0 or the random draw's code.
std::int32_t miller_rabin(const Limb *w, std::size_t n, std::uint32_t rounds) noexcept;
// IsPseudoPrime_rsa on odd w >= 5: trial division then Miller-Rabin, reordered
// so that most composites meet only the first few thousand primes; the result
// is the one of the full trial division followed by Miller-Rabin.
std::int32_t is_pseudo_prime(const Limb *w, std::size_t n, std::uint32_t rounds) noexcept;

// One probable prime of k bits with gcd(p - 1, e) = 1 (the candidate loop of
// GenerationRandomProbablePrime_rsa).
std::int32_t probable_prime_search(std::uint32_t k, intbase32 &p, const intbase32 &e) noexcept;
// |p - q| > 2^g, compared in fixed time.
bool far_enough(const Limb *p, const Limb *q, std::size_t n, std::uint32_t g) noexcept;
// g of the distance bound 2^g between p and q for a modulus size.
std::uint32_t distance_bits(std::uint32_t modulusSizeBits) noexcept;

// gcd(a[0..na), e[0..ne)) == 1 for odd e (public), constant time in a.
bool coprime_to_public(const Limb *a, std::size_t na, const Limb *e, std::size_t ne) noexcept;

// ---- Exponentiation and the entry-point frame ----------------------------------

// The modulus of one operation: its limbs and, when it is odd, its Montgomery
// context (an even modulus goes through the integer library).
struct Modulus {
  std::size_t k = 0;          // bytes
  std::size_t n = 0;          // limbs
  std::size_t bits = 0;       // bit length of n
  bool odd = false;
  Limb m[kMaxModLimbs] = {};
  Context ctx;
};

// r[0..n) := x^exp mod m for x < m. Secret exponents use the fixed-window
// constant-time power over all exp_limbs limbs; public ones the faster
// variable-time power unless ct is set. 0, or the integer library's code for
// an even modulus it refuses.
std::int32_t exponentiate(const Modulus &mod, Limb *r, const Limb *x, const Limb *exp, std::size_t exp_limbs, bool secret,
                  bool ct) noexcept;

// The scheme behind an entry point: encode the message into EM (k octets,
// first octet first) before the exponentiation, or decode/check EM after it.
class Scheme {
 public:
  virtual std::int32_t encode(const Modulus &mod, std::uint8_t *em) noexcept {
    (void)mod;
    (void)em;
    return 0;
  }
  virtual std::int32_t decode(const Modulus &mod, const std::uint8_t *em) noexcept {
    (void)mod;
    (void)em;
    return 0;
  }

 protected:
  ~Scheme() = default;
};

struct FrameSpec {
  std::initializer_list<const void *> pointers;  // tested for NULL first, in order
  const void *input;                             // then the input buffer
  std::uint32_t modulusSizeBits;
  const std::uint8_t *modulus;
  const std::uint8_t *exponent;  // d (k bytes) when private, else e (32 bytes)
  bool private_key;
  bool ct;
  bool encode_first;               // encryption and signing
  const std::uint8_t *value_in;    // ciphertext / signature, k bytes (decode side)
  std::uint8_t *value_out;         // ciphertext / signature, k bytes (encode side)
  std::int32_t value_too_big = 0;  // code for a ciphertext or signature >= n
};

// Every encryption, decryption, signing and verification entry point: NULL
// tests, size test, full-length modulus, conversions, the value < n test,
// the exponentiation and the k-byte output, around the scheme.
std::int32_t run_frame(const FrameSpec &spec, Scheme &scheme) noexcept;

// The size checks of run_frame for the encodings exported on their own:
// 0 or -300.
inline std::int32_t size_code(std::uint32_t bits) noexcept {
  return accepted_size(bits) ? 0 : ZC_ERR_RSA_MODULUS_SIZE;
}

// EM (k octets) as an intbase32 and back: exact positions, the record's bytes
// above k must be zero for from_record (returns false otherwise).
void em_to_record(intbase32 &r, const std::uint8_t *em, std::size_t k) noexcept;
// Returns all ones when the value fits k octets (k <= kMaxModBytes); em
// receives its low k octets. Every word of the record is read, whatever its
// length says: the value and its length may be secret (a decrypted block).
Limb em_from_record(std::uint8_t *em, std::size_t k, const intbase32 &a) noexcept;

// ---- Scheme cores shared with the tests ----------------------------------------

// All ones when a == b, else 0, behind the value barrier.
inline std::uint32_t ct_eq32(std::uint32_t a, std::uint32_t b) noexcept { return ct_mask_zero(a ^ b); }

// PKCS #1 v1.5 decryption decoding of EM (k octets): out receives k + 1
// bytes (the message in buffer order and zeros, or zeros only on failure).
// No branch and no index depends on EM; returns 0 or -314 (chosen by mask),
// the verdict declassified as it is returned.
std::int32_t v15_decode(const std::uint8_t *em, std::size_t k, std::uint8_t *out, std::uint32_t valid) noexcept;

// OAEP decoding of EM (k >= 2hLen + 2 octets) against lHash: msg[0..k)
// receives the message in buffer order followed by zeros (zeros only on
// failure), *mlen its length (0 on failure); returns all ones when EM is
// valid. No branch and no index depends on EM.
std::uint32_t oaep_decode_core(const std::uint8_t *em, std::size_t k, const std::uint8_t *lhash,
                               sha2::Algorithm alg, std::uint8_t *msg, std::uint32_t *mlen) noexcept;

// The encodings with their random part given (the entry points draw it):
// OAEP with the hLen-octet seed, PSS with the sLen-octet salt. Tests use them
// to reach encodings that random draws give only rarely.
std::int32_t oaep_encode_seeded(const std::uint8_t *msg, std::uint32_t mlen, const std::uint8_t *label, std::size_t k,
                                std::uint32_t hshfct, const std::uint8_t *seed, std::uint8_t *em) noexcept;
std::int32_t pss_encode_salted(const std::uint8_t *msg, std::uint32_t len, std::uint32_t em_bits,
                               std::uint32_t hshfct, const std::uint8_t *salt, std::uint32_t slen,
                               std::uint8_t *em) noexcept;

}  // namespace zc::rsa

#endif
