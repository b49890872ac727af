// Key generation: provable primes (Maurer's construction) and the key sets
// from probable or provable primes.
//
// Secrets (p, q, phi, d and the CRT values) are computed without branches
// or memory indices that depend on them: products by fixed loops, d by the
// inverse of phi modulo the public e, the CRT exponents by constant-time
// reduction and qInv by a fixed-iteration binary extended gcd. Every holder
// of key material is wiped before the function returns.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "arith/random.h"
#include "rsa/rsa_internal.h"

namespace zc::rsa {
namespace {

// Provable primes up to this size: what the exponentiations accept.
constexpr std::uint32_t kMaxProvableBits = 4320;
constexpr std::size_t kL = kMaxModLimbs + 4;

// I := floor(2^(kk-1) / (2q)), through the integer library's division.
[[gnu::noinline]] void maurer_interval(Limb *I, std::size_t nI, std::uint32_t kk, const Limb *q, std::size_t nq) noexcept {
  Wiped<intbase32> num, den, quo, rem;
  Bittoone_intbase32(&num.value, kk - 1);
  record_from_limbs(den.value, q, nq);
  Rightshiftnbit_intbase32(&den.value, 1);
  Integerdivision_intbase32(&num.value, &den.value, &quo.value, &rem.value);
  limbs_from_record(I, nI, quo.value);
}

// The Fermat and Pocklington steps on the candidate c = 2Rq + 1 with base a:
// a^(c-1) = 1 and gcd(a^(2R) - 1, c) = 1. Both powers run in constant time.
[[gnu::noinline]] bool maurer_accepts(const Limb *c, std::size_t n, const Limb *a, const Limb *R) noexcept {
  Context ctx;
  if (!ctx.init(c, n)) return false;
  struct Scratch {
    Limb e[kL], b[kL], t[kL];
  };
  Wiped<Scratch> s;
  std::memcpy(s.value.e, c, n * sizeof(Limb));
  s.value.e[0] -= 1;  // c is odd
  ctx.pow_ct(s.value.b, a, s.value.e, n);
  Limb one[kL] = {1};
  // Both verdicts are public: a refused candidate is thrown away, and the
  // one accepted is known to pass both tests. Only the verdicts are
  // declassified, never the powers they are read from.
  Limb fermat = limbs::eq_mask_n(s.value.b, one, n);
  ct_declassify(&fermat, sizeof fermat);
  if (fermat == 0) return false;
  // 2R < c.
  for (std::size_t i = n; i-- != 0;) s.value.e[i] = (R[i] << 1) | (i > 0 ? R[i - 1] >> 63 : 0);
  ctx.pow_ct(s.value.b, a, s.value.e, n);
  // b = 0 is impossible once a^(c-1) = 1 (a is prime to c).
  sub_n(s.value.b, s.value.b, one, n);
  Limb coprime = ct_inverse_odd(s.value.t, s.value.b, c, n);
  ct_declassify(&coprime, sizeof coprime);
  return coprime != 0;
}

// a > b, by mask over all n limbs: a candidate and its bound are secret
// (the prime is made from them), a verdict that refuses one is not (it is
// drawn again), so only the verdict is declassified.
bool above(const Limb *a, const Limb *b, std::size_t n) noexcept {
  Limb greater = ct_less_mask(b, a, n);
  ct_declassify(&greater, sizeof greater);
  return greater != 0;
}

// One level of the construction: a provable prime p of kk bits from the
// provable prime q (nq limbs) of the level below.
std::int32_t maurer_level(std::uint32_t kk, const Limb *q, std::size_t nq, Limb *p) noexcept {
  const std::size_t nk = (kk + 63) / 64;
  struct Scratch {
    Limb I[kL], Im1[kL], I1[kL], R[kL], lower[kL], a[kL], c[2 * kL + 2], t[2 * kL + 32];
    intbase32 draw;
  };
  WipedBuffer block(sizeof(Scratch));  // zeroed, wiped when freed
  if (!block.ok()) return ZC_ERR_RSA_NO_MEMORY;
  Scratch &w = *reinterpret_cast<Scratch *>(block.data());
  maurer_interval(w.I, nk, kk, q, nq);
  Limb one[kL] = {1};
  sub_n(w.Im1, w.I, one, nk);
  add_n(w.I1, w.I, one, nk);
  w.lower[(kk - 1) / 64] |= Limb{1} << ((kk - 1) % 64);
  w.lower[(kk - 2) / 64] |= Limb{1} << ((kk - 2) % 64);
  const std::uint32_t B = static_cast<std::uint32_t>(std::floor(static_cast<double>(kk) * kk / 10.0));
  for (;;) {
    // R = (I - 1) + floor(u * (I - 1) / 2^1600) for 1600 random bits u,
    // redrawn until R > I + 1.
    do {
      const std::int32_t rc = Rand_intbase32(&w.draw, 50);
      if (rc != 0) return rc;
      Limb u[25];
      limbs_from_record(u, 25, w.draw);
      mul_n(w.t, u, 25, w.Im1, nk);
      add_n(w.R, w.Im1, w.t + 25, nk);
      secure_wipe(u, sizeof(u));
    } while (!above(w.R, w.I1, nk));
    // c = 2Rq + 1 (below 2^kk).
    mul_n(w.c, w.R, nk, q, nq);
    for (std::size_t i = nk; i-- != 0;) w.c[i] = (w.c[i] << 1) | (i > 0 ? w.c[i - 1] >> 63 : 0);
    w.c[0] |= 1;
    if (!above(w.c, w.lower, nk)) continue;
    if (trial_division(w.c, nk, B) != 1) continue;
    // Base a < c: one 32-bit word fewer than c, or RandomInt mod c for a
    // one-word c.
    const std::uint32_t cwords = static_cast<std::uint32_t>((bit_length(w.c, nk) + 31) / 32);
    std::memset(w.a, 0, sizeof(w.a));
    if (cwords > 1) {
      const std::int32_t rc = Rand_intbase32(&w.draw, cwords - 1);
      if (rc != 0) return rc;
      limbs_from_record(w.a, nk, w.draw);
    } else {
      const std::int32_t r = RandomInt();
      if (r < 0) return r;
      w.a[0] = static_cast<Limb>(r) % w.c[0];
    }
    if (maurer_accepts(w.c, nk, w.a, w.R)) {
      std::memcpy(p, w.c, nk * sizeof(Limb));
      return 0;
    }
  }
}

// Sizes of the levels, largest first, with the ratio r of each level drawn in
// the order a recursive construction draws them; the last is at most 20.
std::int32_t maurer_sizes(std::uint32_t k, std::uint32_t *sizes, std::size_t &levels) noexcept {
  levels = 0;
  sizes[0] = k;
  while (sizes[levels] > 20) {
    const std::uint32_t kk = sizes[levels];
    float r = 0.5f;
    if (kk > 40) {
      do {
        const std::int32_t t = RandomInt();
        if (t < 0) return t;
        const double s = static_cast<double>(t) / 4294967296.0;
        r = static_cast<float>(std::pow(2.0, s - 1.0));
      } while (!(static_cast<float>(kk) - r * static_cast<float>(kk) > 20.0f));
    }
    sizes[++levels] = static_cast<std::uint32_t>(std::floor(static_cast<double>(r) * kk)) + 1;
  }
  return 0;
}

// A provable prime of k bits as limbs (n = ceil(k/64)).
std::int32_t provable_prime(std::uint32_t k, Limb *p) noexcept {
  std::uint32_t sizes[64];
  std::size_t levels = 0;
  std::int32_t rc = maurer_sizes(k, sizes, levels);
  if (rc != 0) return rc;
  Wiped<std::array<Limb, kL>> q;
  {
    // The smallest level: random candidates decided exactly by trial division.
    Wiped<intbase32> c;
    do {
      rc = RandomBits_rsa(sizes[levels], &c.value);
      if (rc != 0) return rc;
    } while (TrialDivision_rsa(c.value, 100000) != 1);
    limbs_from_record(q.value.data(), 1, c.value);
  }
  for (std::size_t level = levels; level-- != 0;) {
    const std::size_t nq = (sizes[level + 1] + 63) / 64;
    Wiped<std::array<Limb, kL>> next;
    rc = maurer_level(sizes[level], q.value.data(), nq, next.value.data());
    if (rc != 0) return rc;
    q.value = next.value;
  }
  std::memcpy(p, q.value.data(), std::max<std::size_t>(1, (k + 63) / 64) * sizeof(Limb));
  return 0;
}

std::int32_t provable_pair(std::uint32_t modulusSizeBits, intbase32 &p, intbase32 &q) noexcept {
  if (!accepted_size(modulusSizeBits)) return ZC_ERR_RSA_MODULUS_SIZE;
  const std::uint32_t half = modulusSizeBits / 2;
  const std::size_t n = half / 64;
  Wiped<std::array<Limb, kL>> pl, ql;
  std::int32_t rc = provable_prime(half, pl.value.data());
  if (rc != 0) return rc;
  do {
    rc = provable_prime(half, ql.value.data());
    if (rc != 0) return rc;
  } while (!far_enough(pl.value.data(), ql.value.data(), n, distance_bits(modulusSizeBits)));
  record_from_limbs(p, pl.value.data(), n);
  record_from_limbs(q, ql.value.data(), n);
  return 0;
}

// The work area of one key set.
struct KeyWork {
  intbase32 e, p, q;
  Limb el[kL], pl[kL], ql[kL], pm1[kL], qm1[kL], n[2 * kL], phi[2 * kL], d[2 * kL], dp[kL], dq[kL], qr[kL],
      qinv[kL];
};

struct Outputs {
  std::uint8_t *n, *e, *d;
  std::uint8_t *p, *q, *dp, *dq, *qinv;  // null for the plain sets
};

enum class PrimeKind { probable, provable };

std::int32_t key_set(std::uint32_t bits, const Outputs &out, bool x509, PrimeKind kind) noexcept {
  if (out.e == nullptr || out.d == nullptr) return ZC_ERR_RSA_NULL;
  if (out.n == nullptr) return ZC_ERR_RSA_NULL;
  if (x509 && (out.p == nullptr || out.q == nullptr || out.dp == nullptr || out.dq == nullptr || out.qinv == nullptr))
    return ZC_ERR_RSA_NULL;
  WipedBuffer block(sizeof(KeyWork));  // zeroed, wiped when freed
  if (!block.ok()) return ZC_ERR_RSA_NO_MEMORY;
  KeyWork &w = *reinterpret_cast<KeyWork *>(block.data());

  // The public exponent: 65537 for the X.509 sets, else random; the random
  // one (and the provable X.509 one) is raised by 2 until it tests prime.
  std::int32_t rc = 0;
  if (x509) {
    w.e.tab[0] = 65537;
    w.e.length = 1;
  } else {
    rc = Generatione_rsa(&w.e);
    if (rc != 0) return rc;
  }
  if (!x509 || kind == PrimeKind::provable) {
    const std::uint32_t rounds = static_cast<std::uint32_t>(NbIterationsRabinMillerpq_rsa(bits));
    while (IsPseudoPrime_rsa(w.e, rounds, bits) == 0) PlusTwo_intbase32(&w.e);
  }

  rc = kind == PrimeKind::probable ? GenerationRandomProbablePrimepq_rsa(bits, &w.p, &w.q, w.e)
                                   : provable_pair(bits, w.p, w.q);
  if (rc != 0) return rc;

  const std::size_t k = bits / 8, hk = k / 2;
  const std::size_t hl = bits / 128, fl = 2 * hl;
  limbs_from_record(w.pl, hl, w.p);
  limbs_from_record(w.ql, hl, w.q);
  const std::size_t ne = (Reallength_intbase32(&w.e) + 1) / 2;
  limbs_from_record(w.el, ne, w.e);
  Limb one[kL] = {1};
  sub_n(w.pm1, w.pl, one, hl);
  sub_n(w.qm1, w.ql, one, hl);
  mul_n(w.n, w.pl, hl, w.ql, hl);
  mul_n(w.phi, w.pm1, hl, w.qm1, hl);
  // Each inverse's verdict is public: its failure is the returned code.
  Limb invertible = ct_inverse_of_public(w.d, w.el, ne, w.phi, fl);
  ct_declassify(&invertible, sizeof invertible);
  if (invertible == 0) return ZC_ERR_NOT_INVERTIBLE;

  limbs_to_le(out.n, k, w.n, fl);
  limbs_to_le(out.e, kPublicExponentBytes, w.el, ne);
  limbs_to_le(out.d, k, w.d, fl);
  if (!x509) return 0;

  limbs_to_le(out.p, hk, w.pl, hl);
  limbs_to_le(out.q, hk, w.ql, hl);
  ct_mod(w.dp, w.d, fl, w.pm1, hl);
  ct_mod(w.dq, w.d, fl, w.qm1, hl);
  // q mod p by one masked subtraction (both have their two top bits set, so
  // q < 2p), then its inverse modulo the odd p.
  masked_sub_n(w.qr, w.ql, w.pl, hl, ~ct_less_mask(w.ql, w.pl, hl));
  invertible = ct_inverse_odd(w.qinv, w.qr, w.pl, hl);
  ct_declassify(&invertible, sizeof invertible);
  if (invertible == 0) return ZC_ERR_NOT_INVERTIBLE;
  limbs_to_le(out.dp, hk, w.dp, hl);
  limbs_to_le(out.dq, hk, w.dq, hl);
  limbs_to_le(out.qinv, hk, w.qinv, hl);
  return 0;
}

}  // namespace
}  // namespace zc::rsa

using namespace zc::rsa;

extern "C" {

int32_t GenerationRandomProvablePrime_rsa(uint32_t k, intbase32 *p) {
  if (p == nullptr) return ZC_ERR_RSA_NULL;
  if (k > kMaxProvableBits) return ZC_ERR_BARRETT_TOO_LONG;
  zc::Wiped<std::array<Limb, kL>> pl;
  const int32_t rc = provable_prime(k, pl.value.data());
  if (rc != 0) return rc;
  record_from_limbs(*p, pl.value.data(), std::max<std::size_t>(1, (k + 63) / 64));
  return 0;
}

int32_t GenerationRandomProvablePrimepq_rsa(uint32_t modulusSizeBits, intbase32 *p, intbase32 *q) {
  if (p == nullptr || q == nullptr) return ZC_ERR_RSA_NULL;
  return provable_pair(modulusSizeBits, *p, *q);
}

int32_t ComputeKeysProbablePrimes_rsa(uint32_t modulusSizeBits, uint8_t *n, uint8_t *e, uint8_t *d) {
  return key_set(modulusSizeBits, Outputs{n, e, d, nullptr, nullptr, nullptr, nullptr, nullptr}, false,
                 PrimeKind::probable);
}

int32_t ComputeKeysProbablePrimesX509_rsa(uint32_t modulusSizeBits, uint8_t *n, uint8_t *e, uint8_t *d, uint8_t *p,
                                          uint8_t *q, uint8_t *dp, uint8_t *dq, uint8_t *invq) {
  return key_set(modulusSizeBits, Outputs{n, e, d, p, q, dp, dq, invq}, true, PrimeKind::probable);
}

int32_t ComputeKeysProvablePrimes_rsa(uint32_t modulusSizeBits, uint8_t *n, uint8_t *e, uint8_t *d) {
  return key_set(modulusSizeBits, Outputs{n, e, d, nullptr, nullptr, nullptr, nullptr, nullptr}, false,
                 PrimeKind::provable);
}

int32_t ComputeKeysProvablePrimesX509_rsa(uint32_t modulusSizeBits, uint8_t *n, uint8_t *e, uint8_t *d, uint8_t *p,
                                          uint8_t *q, uint8_t *dp, uint8_t *dq, uint8_t *invq) {
  return key_set(modulusSizeBits, Outputs{n, e, d, p, q, dp, dq, invq}, true, PrimeKind::provable);
}

int32_t RSA_GenerateKeys(uint32_t modulusSizeBits, uint8_t *modulus, uint8_t *publicExponent,
                         uint8_t *privateExponent) {
  return ComputeKeysProbablePrimes_rsa(modulusSizeBits, modulus, publicExponent, privateExponent);
}

int32_t RSA_GenerateKeysX509(uint32_t modulusSizeBits, uint8_t *modulus, uint8_t *publicExponent,
                             uint8_t *privateExponent, uint8_t *prime1, uint8_t *prime2, uint8_t *dp, uint8_t *dq,
                             uint8_t *qinv) {
  return ComputeKeysProbablePrimesX509_rsa(modulusSizeBits, modulus, publicExponent, privateExponent, prime1, prime2,
                                           dp, dq, qinv);
}

}  // extern "C"
