// Limb helpers, the constant-time modular helpers of key generation, MGF1
// and the random draws of the RSA unit.
#include <algorithm>
#include <cstring>

#include "arith/random.h"
#include "base/bytes.h"
#include "rsa/rsa_internal.h"

namespace zc::rsa {

using Wide = unsigned __int128;

// ---- Byte and record conversions ---------------------------------------------

void limbs_from_le(Limb *r, std::size_t n, const std::uint8_t *b, std::size_t nb) noexcept {
  std::fill(r, r + n, Limb{0});
  std::memcpy(r, b, std::min(nb, n * 8));
}

void limbs_to_le(std::uint8_t *b, std::size_t nb, const Limb *a, std::size_t n) noexcept {
  const std::size_t have = std::min(nb, n * 8);
  std::memcpy(b, a, have);
  std::memset(b + have, 0, nb - have);
}

void limbs_from_be(Limb *r, std::size_t n, const std::uint8_t *b, std::size_t nb) noexcept {
  std::fill(r, r + n, Limb{0});
  for (std::size_t i = 0; i < nb && i < n * 8; ++i) r[i / 8] |= Limb{b[nb - 1 - i]} << (8 * (i % 8));
}

void limbs_to_be(std::uint8_t *b, std::size_t nb, const Limb *a, std::size_t n) noexcept {
  for (std::size_t i = 0; i < nb; ++i) b[nb - 1 - i] = i < n * 8 ? static_cast<std::uint8_t>(a[i / 8] >> (8 * (i % 8))) : 0;
}

std::uint32_t stored_words(const intbase32 &a) noexcept { return std::min<std::uint32_t>(a.length, INTBASE32_WORDS); }

void limbs_from_record(Limb *r, std::size_t n, const intbase32 &a) noexcept {
  // Word j is kept when j < length: a mask per word, not a copy of
  // stored_words(a) words, whose size would follow the length. For j below
  // the capacity, j < length is j < min(length, capacity).
  const std::uint32_t len = a.length;
  for (std::size_t i = 0; i < n; ++i) {
    Limb v = 0;
    for (std::uint32_t h = 0; h < 2; ++h) {
      const std::size_t j = 2 * i + h;
      if (j < INTBASE32_WORDS) {
        const std::uint32_t w = a.tab[j] & ct_mask_lt(static_cast<std::uint32_t>(j), len);
        v |= Limb{w} << (32 * h);
      }
    }
    r[i] = v;
  }
}

void record_from_limbs(intbase32 &r, const Limb *a, std::size_t n) noexcept {
  std::memset(r.tab, 0, sizeof(r.tab));
  const std::size_t words = std::min<std::size_t>(2 * n, INTBASE32_WORDS);
  std::memcpy(r.tab, a, words * 4);
  // The length is found without a branch on the words: the value may be secret.
  std::uint32_t len = 0;
  for (std::uint32_t i = 0; i < words; ++i) len = ct_select(ct_mask_nonzero(r.tab[i]), i + 1, len);
  r.length = len;
  r.negative = false;
}

std::size_t significant_limbs(const Limb *a, std::size_t n) noexcept {
  while (n != 0 && a[n - 1] == 0) --n;
  return n;
}

std::size_t bit_length(const Limb *a, std::size_t n) noexcept {
  n = significant_limbs(a, n);
  return n == 0 ? 0 : 64 * n - static_cast<std::size_t>(__builtin_clzll(a[n - 1]));
}

bool is_one(const Limb *a, std::size_t n) noexcept {
  if (n == 0 || a[0] != 1) return false;
  for (std::size_t i = 1; i < n; ++i)
    if (a[i] != 0) return false;
  return true;
}

// ---- Constant-time modular helpers -----------------------------------------------

namespace {
constexpr std::size_t kWork = mont::kMaxLimbs + 1;

// r := (a - b) mod m for a, b < m, fixed time: m is added back by mask when
// the subtraction borrows.
void mod_sub(Limb *r, const Limb *a, const Limb *b, const Limb *m, std::size_t n) noexcept {
  const Limb borrow = sub_n(r, a, b, n);
  limbs::cnd_add_n(limbs::mask_bit(borrow), r, r, m, n);
}

// a := a / 2 mod m for a < m and odd m, fixed time: an odd a takes m first
// (making it even), and the carry of that sum becomes the top bit of the
// half.
void mod_half(Limb *a, const Limb *m, std::size_t n) noexcept {
  const Limb carry = limbs::cnd_add_n(limbs::mask_bit(a[0] & 1), a, a, m, n);
  limbs::shr_n(a, a, n, 1, carry);
}
}  // namespace

void ct_mod(Limb *r, const Limb *a, std::size_t na, const Limb *m, std::size_t nm) noexcept {
  // acc < m holds after every step, so 2*acc + 1 < 2m fits nm + 1 limbs.
  Limb acc[kWork] = {};
  Limb diff[kWork];
  Limb mm[kWork] = {};
  std::memcpy(mm, m, nm * sizeof(Limb));
  for (std::size_t bit = na * 64; bit-- != 0;) {
    const Limb in = (a[bit / 64] >> (bit % 64)) & 1;
    limbs::shl_n(acc, acc, nm + 1, 1);
    acc[0] |= in;
    const Limb borrow = sub_n(diff, acc, mm, nm + 1);
    limbs::cmov_n(acc, diff, nm + 1, limbs::mask_bit(borrow ^ 1));
  }
  std::memcpy(r, acc, nm * sizeof(Limb));
  secure_wipe(acc, sizeof(acc));
  secure_wipe(diff, sizeof(diff));
}

Limb ct_inverse_odd(Limb *r, const Limb *a, const Limb *m, std::size_t n) noexcept {
  // Invariants: A = U*a and B = V*a (mod m). Each step makes A even (by
  // subtracting the smaller of A and B from the larger when A is odd) and
  // halves it, so bitlen(A) + bitlen(B) drops by at least one: 128n steps
  // leave A = 0 and B = gcd(a, m).
  Limb A[kWork], B[kWork], U[kWork] = {1}, V[kWork] = {}, T[kWork];
  std::memcpy(A, a, n * sizeof(Limb));
  std::memcpy(B, m, n * sizeof(Limb));
  std::fill(U + 1, U + n, Limb{0});
  for (std::size_t step = 0; step < 128 * n; ++step) {
    // Both masks come from the shared helpers, behind the value barrier:
    // a mask the compiler knows to be 0 or all ones becomes a branch.
    const Limb odd = limbs::mask_bit(A[0] & 1);
    const Limb swap = odd & ct_less_mask(A, B, n);
    limbs::cswap_n(A, B, n, swap);
    limbs::cswap_n(U, V, n, swap);
    masked_sub_n(A, A, B, n, odd);
    mod_sub(T, U, V, m, n);
    limbs::cmov_n(U, T, n, odd);
    limbs::shr_n(A, A, n, 1);
    mod_half(U, m, n);
  }
  Limb one[kWork] = {1};
  const Limb ok = ct_equal_mask(B, one, n);
  std::memcpy(r, V, n * sizeof(Limb));
  secure_wipe(A, sizeof(A));
  secure_wipe(B, sizeof(B));
  secure_wipe(U, sizeof(U));
  secure_wipe(V, sizeof(V));
  secure_wipe(T, sizeof(T));
  return ok;
}

Limb ct_inverse_of_public(Limb *d, const Limb *e, std::size_t ne, const Limb *phi, std::size_t n) noexcept {
  // With y = phi^(-1) mod e, x = 1 + phi*(e - y) is a multiple of e and
  // x / e is e^(-1) mod phi, below phi: only the public e is divided by.
  Limb t[kWork], y[kWork], f[kWork], x[2 * kWork];
  ct_mod(t, phi, n, e, ne);
  const Limb ok = ct_inverse_odd(y, t, e, ne);
  sub_n(f, e, y, ne);
  mul_n(x, phi, n, f, ne);
  Limb one[kWork] = {1};
  add_n(x, x, one, n);
  // Exact division by e modulo 2^(64n), limb by limb: q_i clears limb i.
  const Limb einv = 0 - limbs::neg_inverse(e[0]);
  for (std::size_t i = 0; i < n; ++i) {
    const Limb q = x[i] * einv;
    d[i] = q;
    Limb borrow = 0, carry = 0;
    for (std::size_t j = 0; i + j < n; ++j) {
      const Wide p = Wide{q} * (j < ne ? e[j] : 0) + carry;
      carry = limbs::hi(p);
      borrow = limbs::sub_borrow(x[i + j], limbs::lo(p), borrow, &x[i + j]);
    }
  }
  secure_wipe(t, sizeof(t));
  secure_wipe(y, sizeof(y));
  secure_wipe(f, sizeof(f));
  secure_wipe(x, sizeof(x));
  return ok;
}

bool coprime_to_public(const Limb *a, std::size_t na, const Limb *e, std::size_t ne) noexcept {
  if (ne == 0 || (e[0] & 1) == 0) return false;  // gcd with an even or zero e is not 1 for the even a we test
  Limb t[kWork], y[kWork];
  ct_mod(t, a, na, e, ne);
  Limb ok = ct_inverse_odd(y, t, e, ne);
  secure_wipe(t, sizeof(t));
  secure_wipe(y, sizeof(y));
  // The verdict is public: it decides whether a prime candidate is kept,
  // and a rejected candidate is thrown away, a kept one known to pass.
  ct_declassify(&ok, sizeof ok);
  return ok != 0;
}

// ---- MGF1 ----------------------------------------------------------------------

void mgf1_xor(std::uint8_t *out, std::size_t len, const std::uint8_t *seed, std::size_t seed_len,
              sha2::Algorithm alg) noexcept {
  sha2::Hasher seeded(alg);
  seeded.update(seed, seed_len);
  const std::size_t hlen = sha2::digest_size(alg);
  std::uint8_t block[64];
  std::uint8_t counter[4];
  for (std::uint32_t c = 0; len != 0; ++c) {
    sha2::Hasher h = seeded;
    store_be32(counter, c);
    h.update(counter, 4);
    h.final(block);
    const std::size_t take = std::min(len, hlen);
    for (std::size_t i = 0; i < take; ++i) out[i] ^= block[i];
    out += take;
    len -= take;
  }
  secure_wipe(block, sizeof(block));
}

// ---- Random draws -------------------------------------------------------------

std::int32_t random_exact_bits(std::uint8_t *le, std::uint32_t nbits) noexcept {
  const std::size_t nbytes = (std::size_t{nbits} + 7) / 8;
  const std::uint32_t scratch = nbits - 1;
  if (scratch == 0) {
    le[0] = 1;
    return 0;
  }
  WipedBuffer buf(scratch);
  if (!buf.ok()) return ZC_ERR_RSA_NO_MEMORY;
  const std::int32_t rc = RandomUBuffer(scratch, buf.data());
  if (rc != 0) return rc;
  std::memset(le, 0, nbytes);
  const std::uint8_t *s = buf.data();
  for (std::uint32_t i = 0; i < scratch; ++i) le[i / 8] |= static_cast<std::uint8_t>((s[i] & 1) << (i % 8));
  le[(nbits - 1) / 8] |= static_cast<std::uint8_t>(1u << ((nbits - 1) % 8));
  return 0;
}

}  // namespace zc::rsa
