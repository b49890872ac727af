// Probable primes: random integers of exact length, the public exponent,
// trial division, Miller-Rabin, prime candidates and the prime searches.
#include <algorithm>
#include <cstring>

#include "arith/random.h"
#include "rsa/rsa_internal.h"

namespace zc::rsa {
namespace {

// Trial division before Miller-Rabin uses the primes up to this index; the
// rest are tried only on numbers that pass Miller-Rabin (almost always
// primes), which gives the same verdict as trying every prime first.
std::size_t first_trial_segment(std::size_t limbs) noexcept { return std::min<std::size_t>(256 * limbs, 8192); }

constexpr std::uint32_t kMaxTrialCount = 99999;

// Largest modulus the exponentiations take, in 32-bit words.
constexpr std::uint32_t kMaxModulusWords = 135;

}  // namespace

std::int32_t miller_rabin(const Limb *w, std::size_t n, std::uint32_t rounds) noexcept {
  if (rounds == 0) return 1;
  // Below 5 no base is admissible: decide exactly.
  if (significant_limbs(w, n) <= 1 && w[0] < 5) return w[0] == 2 || w[0] == 3 ? 1 : 0;
  if ((w[0] & 1) == 0) return 0;
  Limb wm1[kMaxModLimbs + 4], m[kMaxModLimbs + 4];
  std::memcpy(wm1, w, n * sizeof(Limb));
  wm1[0] -= 1;  // w is odd
  // a = position of the lowest set bit of w - 1, m = (w - 1) / 2^a.
  std::size_t a = 0;
  while (((wm1[a / 64] >> (a % 64)) & 1) == 0) ++a;
  std::memset(m, 0, n * sizeof(Limb));
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t src = i + a / 64;
    if (src >= n) break;
    m[i] = wm1[src] >> (a % 64);
    if (a % 64 != 0 && src + 1 < n) m[i] |= wm1[src + 1] << (64 - a % 64);
  }
  const std::uint32_t wlen = static_cast<std::uint32_t>(bit_length(w, n));
  Context ctx;
  ctx.init(w, n);
  Limb one[kMaxModLimbs + 4] = {1}, one_m[kMaxModLimbs + 4], minus_one_m[kMaxModLimbs + 4];
  ctx.to_mont(one_m, one);
  ctx.to_mont(minus_one_m, wm1);

  struct Scratch {
    std::uint8_t bytes[8 * (kMaxModLimbs + 4)];
    Limb b[kMaxModLimbs + 4];
    Limb z[kMaxModLimbs + 4];
  };
  Wiped<Scratch> s;
  for (std::uint32_t round = 0; round < rounds; ++round) {
    // b of exactly wlen - 1 bits; b >= w - 1 and b = 1 cannot happen for
    // w >= 5 but are redrawn as the test defines.
    do {
      const std::int32_t rc = random_exact_bits(s.value.bytes, wlen - 1);
      if (rc != 0) return rc;
      limbs_from_le(s.value.b, n, s.value.bytes, (wlen - 1 + 7) / 8);
    } while (compare(s.value.b, wm1, n) >= 0 || is_one(s.value.b, n));
    ctx.pow_ct(s.value.z, s.value.b, m, n);
    if (is_one(s.value.z, n) || compare(s.value.z, wm1, n) == 0) continue;
    ctx.to_mont(s.value.z, s.value.z);
    bool reached_minus_one = false;
    for (std::size_t j = 1; j < a; ++j) {
      ctx.sqr(s.value.z, s.value.z);
      if (compare(s.value.z, one_m, n) == 0) return 0;
      if (compare(s.value.z, minus_one_m, n) == 0) {
        reached_minus_one = true;
        break;
      }
    }
    if (!reached_minus_one) return 0;
  }
  return 1;
}

std::int32_t is_pseudo_prime(const Limb *w, std::size_t n, std::uint32_t rounds) noexcept {
  if (significant_limbs(w, n) <= 1 && w[0] <= 0xFFFFFFFFu) {
    if (trial_division_word(static_cast<std::uint32_t>(w[0]), kMaxTrialCount) == 0) return 0;
    return miller_rabin(w, n, rounds);
  }
  const std::size_t split = first_trial_segment(n);
  if (!no_small_factor(w, n, 1, split)) return 0;
  const std::int32_t verdict = miller_rabin(w, n, rounds);
  if (verdict == 0) return 0;
  if (!no_small_factor(w, n, split, kMaxTrialCount)) return 0;
  return verdict;
}

}  // namespace zc::rsa

using namespace zc::rsa;
using zc::Wiped;

extern "C" {

int32_t NbIterationsRabinMillerpq_rsa(uint32_t modulusSizeBits) {
  return modulusSizeBits == 1024 || modulusSizeBits == 2048 ? 5 : 4;
}

int32_t GenerateIntegerFixedLength_rsa(intbase32 *a, uint32_t nbbitsmax) {
  if (a == nullptr) return ZC_ERR_RSA_NULL;
  if (nbbitsmax == 0) return 0;
  const uint32_t words = (nbbitsmax + 31) / 32;
  if (words > stored_words(*a)) Recopynewlength_intbase32(a, words);
  if (nbbitsmax - 1 == 0) {
    Bittoone_intbase32(a, 0);
    return 0;
  }
  zc::WipedBuffer scratch(nbbitsmax - 1);
  if (!scratch.ok()) return ZC_ERR_RSA_NO_MEMORY;
  const int32_t rc = RandomUBuffer(nbbitsmax - 1, scratch.data());
  if (rc != 0) return rc;
  // Bits beyond the record's capacity are dropped. Each bit is written by
  // mask: the drawn bits may make a secret number.
  const uint32_t capacity_bits = 32 * INTBASE32_WORDS;
  for (uint32_t i = 0; i + 1 < nbbitsmax && i < capacity_bits; ++i) {
    const uint32_t bit = 1u << (i % 32);
    const uint32_t set = zc::ct_mask_bit<uint32_t>(scratch.data()[i] & 1u);
    a->tab[i / 32] = (a->tab[i / 32] & ~bit) | (bit & set);
  }
  if (nbbitsmax - 1 < capacity_bits) a->tab[(nbbitsmax - 1) / 32] |= 1u << ((nbbitsmax - 1) % 32);
  return 0;
}

int32_t Generatione_rsa(intbase32 *e) {
  if (e == nullptr) return ZC_ERR_RSA_NULL;
  intbase32 bound{};
  bound.tab[0] = 0x10000;
  bound.length = 1;
  do {
    uint8_t bytes[6];
    const int32_t rc = RandomBuffer(6, bytes);
    if (rc != 0) return rc;
    for (uint8_t b : bytes) Bittoone_intbase32(e, b);
  } while (Comparison_intbase32(e, &bound) < 0);
  Bittoone_intbase32(e, 0);
  return 0;
}

int32_t TrialDivision_rsa(intbase32 x, uint32_t B) {
  Limb limbs[INTBASE32_WORDS / 2];
  const std::size_t n = std::max<std::size_t>(1, (stored_words(x) + 1) / 2);
  limbs_from_record(limbs, n, x);
  return trial_division(limbs, n, B);
}

int32_t MillerRabin_rsa(intbase32 w, uint32_t nbiterations) {
  const uint32_t words = Reallength_intbase32(&w);
  if (words == 0) return ZC_ERR_DECREMENT_ZERO;  // w - 1 does not exist
  if (nbiterations == 0) return 1;
  // Values the test cannot handle (no admissible base below 5, an even w)
  // are decided exactly.
  if (words == 1 && w.tab[0] < 5) return w.tab[0] == 2 || w.tab[0] == 3 ? 1 : 0;
  if ((w.tab[0] & 1) == 0) return 0;
  if (words > kMaxModulusWords) return ZC_ERR_BARRETT_TOO_LONG;
  Limb limbs[kMaxModLimbs + 4];
  const std::size_t n = (words + 1) / 2;
  limbs_from_record(limbs, n, w);
  return miller_rabin(limbs, n, nbiterations);
}

int32_t IsPseudoPrime_rsa(intbase32 w, uint32_t nbiterations, uint32_t modulusSizeBits) {
  (void)modulusSizeBits;
  const uint32_t words = Reallength_intbase32(&w);
  if (words <= 1 || words > kMaxModulusWords || (w.tab[0] & 1) == 0) {
    if (TrialDivision_rsa(w, 100000) == 0) return 0;
    return MillerRabin_rsa(w, nbiterations);
  }
  Limb limbs[kMaxModLimbs + 4];
  const std::size_t n = (words + 1) / 2;
  limbs_from_record(limbs, n, w);
  return is_pseudo_prime(limbs, n, nbiterations);
}

int32_t RandomBits_rsa(uint32_t nb_bits, intbase32 *p) {
  if (p == nullptr) return ZC_ERR_RSA_NULL;
  const int32_t rc = Rand_intbase32(p, nb_bits / 32 + 1);
  if (rc != 0) return rc;
  const uint32_t words = nb_bits / 32 + 1;
  // Clear bits nb_bits and up within the drawn words.
  p->tab[nb_bits / 32] &= (1u << (nb_bits % 32)) - 1;
  for (uint32_t i = nb_bits / 32 + 1; i < words; ++i) p->tab[i] = 0;
  if (nb_bits >= 1) p->tab[(nb_bits - 1) / 32] |= 1u << ((nb_bits - 1) % 32);
  if (nb_bits >= 2) p->tab[(nb_bits - 2) / 32] |= 1u << ((nb_bits - 2) % 32);
  p->tab[0] |= 1;
  return 0;
}

}  // extern "C"

namespace zc::rsa {

// The candidate loop of one probable prime: the prime, or -1 after 5k
// failed candidates. e_limbs of e (public); p receives the record of the
// accepted candidate.
std::int32_t probable_prime_search(std::uint32_t k, intbase32 &p, const intbase32 &e) noexcept {
  const std::uint32_t rounds = static_cast<std::uint32_t>(NbIterationsRabinMillerpq_rsa(2 * k));
  // e as limbs for the gcd test; an e too long for it goes through the
  // integer library's gcd.
  Limb el[kMaxModLimbs + 4] = {};
  const std::uint32_t ewords = Reallength_intbase32(&e);
  const bool e_fits = ewords <= 2 * kMaxModLimbs;
  const std::size_t ne = (ewords + 1) / 2;
  if (e_fits) limbs_from_record(el, ne, e);

  struct Scratch {
    intbase32 candidate;
    Limb c[kMaxModLimbs + 4];
    Limb cm1[kMaxModLimbs + 4];
  };
  Wiped<Scratch> s;
  const std::uint64_t tries = 5ull * k;
  for (std::uint64_t attempt = 0; attempt < tries; ++attempt) {
    std::int32_t rc = RandomBits_rsa(k, &s.value.candidate);
    if (rc != 0) return rc;
    const std::size_t stored = (stored_words(s.value.candidate) + 1) / 2;
    if (stored > kMaxModLimbs) return ZC_ERR_BARRETT_TOO_LONG;
    limbs_from_record(s.value.c, stored, s.value.candidate);
    const std::size_t n = std::max<std::size_t>(1, significant_limbs(s.value.c, stored));
    // Above the lower bound 2^(k-1) + 2^(k-2): the candidate's two top bits are
    // set, so only the smallest sizes can fail it.
    if (k < 3 && bit_length(s.value.c, n) <= 2) {
      const Limb bound = (k >= 1 ? Limb{1} << (k - 1) : 0) + (k >= 2 ? Limb{1} << (k - 2) : 0);
      if (s.value.c[0] <= bound) continue;
    }
    // Cheap trial division first: most candidates end here, in variable
    // time (a rejected candidate is not secret).
    const std::size_t split = first_trial_segment(n);
    const bool word_sized = significant_limbs(s.value.c, n) <= 1 && s.value.c[0] <= 0xFFFFFFFFu;
    if (!word_sized && !no_small_factor(s.value.c, n, 1, split)) continue;
    // gcd(p - 1, e) = 1.
    std::memcpy(s.value.cm1, s.value.c, n * sizeof(Limb));
    s.value.cm1[0] -= 1;
    bool coprime;
    if (e_fits) {
      coprime = coprime_to_public(s.value.cm1, n, el, ne);
    } else {
      Wiped<intbase32> cm1, g;
      record_from_limbs(cm1.value, s.value.cm1, n);
      PGCD_intbase32(&cm1.value, &e, &g.value);
      coprime = Equalone_intbase32(&g.value) && Reallength_intbase32(&g.value) == 1;
    }
    if (!coprime) continue;
    rc = word_sized ? is_pseudo_prime(s.value.c, n, rounds) : miller_rabin(s.value.c, n, rounds);
    if (rc != 1) continue;
    if (!word_sized && !no_small_factor(s.value.c, n, split, kMaxTrialCount)) continue;
    std::memcpy(&p, &s.value.candidate, sizeof(intbase32));
    return 0;
  }
  return ZC_ERR_RSA_PRIME_SEARCH;
}

// |p - q| > 2^g for p, q of n limbs; the comparison runs in fixed time.
bool far_enough(const Limb *p, const Limb *q, std::size_t n, std::uint32_t g) noexcept {
  Limb d[kMaxModLimbs + 4], nd[kMaxModLimbs + 4], bound[kMaxModLimbs + 4] = {};
  const Limb borrow = sub_n(d, p, q, n);
  sub_n(nd, q, p, n);
  limbs::cmov_n(d, nd, n, limbs::mask_bit(borrow));
  if (g / 64 >= n) return false;
  bound[g / 64] = Limb{1} << (g % 64);
  Limb far = ct_less_mask(bound, d, n);
  secure_wipe(d, sizeof(d));
  secure_wipe(nd, sizeof(nd));
  // The verdict is public: a pair too close is drawn again, and the pair
  // kept is known to pass.
  ct_declassify(&far, sizeof far);
  return far != 0;
}

std::uint32_t distance_bits(std::uint32_t modulusSizeBits) noexcept {
  return modulusSizeBits / 2 - (modulusSizeBits <= 2048 ? 100 : 112);
}

}  // namespace zc::rsa

extern "C" {

int32_t GenerationRandomProbablePrime_rsa(uint32_t k, intbase32 *p, intbase32 e) {
  if (p == nullptr) return ZC_ERR_RSA_NULL;
  return probable_prime_search(k, *p, e);
}

int32_t GenerationRandomProbablePrimepq_rsa(uint32_t modulusSizeBits, intbase32 *p, intbase32 *q, intbase32 e) {
  if (p == nullptr || q == nullptr) return ZC_ERR_RSA_NULL;
  if (!accepted_size(modulusSizeBits)) return ZC_ERR_RSA_MODULUS_SIZE;
  const uint32_t half = modulusSizeBits / 2;
  int32_t rc = probable_prime_search(half, *p, e);
  if (rc != 0) return rc;
  const std::size_t n = half / 64 + 1;
  Wiped<std::array<Limb, kMaxModLimbs>> pl, ql;
  limbs_from_record(pl.value.data(), n, *p);
  do {
    rc = probable_prime_search(half, *q, e);
    if (rc != 0) return rc;
    limbs_from_record(ql.value.data(), n, *q);
  } while (!far_enough(pl.value.data(), ql.value.data(), n, distance_bits(modulusSizeBits)));
  return 0;
}

}  // extern "C"
