// AES-NI engine of SealStream: CBC encryption and CMAC of the cipher text in
// one pass, for 128- and 256-bit keys. Compiled with -maes; used only when
// the CPU has AES-NI (zc::cpu).
//
// CBC encryption and CMAC are each one chain of dependent block encryptions,
// so each alone runs at the latency of the AES instructions. The CMAC of
// cipher block i - 1 does not depend on cipher block i, so the loop below
// runs the two chains side by side, round by round, and the processor
// overlaps them.
#include <immintrin.h>

#include <cstring>

#include "base/cpu.h"
#include "base/secure.h"
#include "platform/aes/aes_core.h"

namespace zc::aes::detail {

namespace {

inline __m128i load(const std::uint8_t *p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline void store(std::uint8_t *p, __m128i v) noexcept { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }

// One step of the key expansion: the previous round key of the same
// parity, each word XORed with all the words before it, XORed with the
// broadcast word from AESKEYGENASSIST.
inline __m128i expand_step(__m128i key, __m128i assist) noexcept {
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  return _mm_xor_si128(key, assist);
}

#define ZC_AES128_STEP(i, rcon) \
  rk[i] = expand_step(rk[i - 1], _mm_shuffle_epi32(_mm_aeskeygenassist_si128(rk[i - 1], rcon), 0xff))

void expand128(const std::uint8_t *key, __m128i *rk) noexcept {
  rk[0] = load(key);
  ZC_AES128_STEP(1, 0x01);
  ZC_AES128_STEP(2, 0x02);
  ZC_AES128_STEP(3, 0x04);
  ZC_AES128_STEP(4, 0x08);
  ZC_AES128_STEP(5, 0x10);
  ZC_AES128_STEP(6, 0x20);
  ZC_AES128_STEP(7, 0x40);
  ZC_AES128_STEP(8, 0x80);
  ZC_AES128_STEP(9, 0x1b);
  ZC_AES128_STEP(10, 0x36);
}

// AES-256: even round keys take the rotated, substituted top word of the
// key before them with a round constant; odd ones its substituted top word
// alone.
#define ZC_AES256_EVEN(i, rcon) \
  rk[i] = expand_step(rk[i - 2], _mm_shuffle_epi32(_mm_aeskeygenassist_si128(rk[i - 1], rcon), 0xff))
#define ZC_AES256_ODD(i) \
  rk[i] = expand_step(rk[i - 2], _mm_shuffle_epi32(_mm_aeskeygenassist_si128(rk[i - 1], 0x00), 0xaa))

void expand256(const std::uint8_t *key, __m128i *rk) noexcept {
  rk[0] = load(key);
  rk[1] = load(key + 16);
  ZC_AES256_EVEN(2, 0x01);
  ZC_AES256_ODD(3);
  ZC_AES256_EVEN(4, 0x02);
  ZC_AES256_ODD(5);
  ZC_AES256_EVEN(6, 0x04);
  ZC_AES256_ODD(7);
  ZC_AES256_EVEN(8, 0x08);
  ZC_AES256_ODD(9);
  ZC_AES256_EVEN(10, 0x10);
  ZC_AES256_ODD(11);
  ZC_AES256_EVEN(12, 0x20);
  ZC_AES256_ODD(13);
  ZC_AES256_EVEN(14, 0x40);
}

#undef ZC_AES128_STEP
#undef ZC_AES256_EVEN
#undef ZC_AES256_ODD

inline const __m128i *keys(const std::uint8_t (*k)[16]) noexcept { return reinterpret_cast<const __m128i *>(k); }

// Expands a 16- or 32-byte key into out (11 or 15 round keys) and returns
// the number of rounds.
unsigned expand_keys(const std::uint8_t *key, std::size_t key_bytes, std::uint8_t (*out)[16]) noexcept {
  __m128i rk[15];
  const unsigned rounds = key_bytes == 16 ? 10 : 14;
  if (rounds == 10)
    expand128(key, rk);
  else
    expand256(key, rk);
  for (unsigned i = 0; i <= rounds; ++i) store(out[i], rk[i]);
  secure_wipe(rk, sizeof rk);
  return rounds;
}

// out := 2·in in GF(2^128), the block read big-endian: a shift left by one
// bit, the carry folded back as 0x87 (the CMAC subkey step), without a
// branch on the key-dependent carry.
void double_block(const std::uint8_t in[16], std::uint8_t out[16]) noexcept {
  const std::uint8_t carry_mask = ct_mask_bit(static_cast<std::uint8_t>(in[0] >> 7));
  for (int i = 0; i < 15; ++i) out[i] = static_cast<std::uint8_t>((in[i] << 1) | (in[i + 1] >> 7));
  out[15] = static_cast<std::uint8_t>((in[15] << 1) ^ (0x87 & carry_mask));
}

template <unsigned R>
inline __m128i encrypt1(__m128i x, const __m128i *k) noexcept {
  x = _mm_xor_si128(x, k[0]);
  for (unsigned r = 1; r < R; ++r) x = _mm_aesenc_si128(x, k[r]);
  return _mm_aesenclast_si128(x, k[R]);
}

// Two independent encryptions, under two key schedules, round by round.
template <unsigned R>
inline void encrypt2(__m128i &x, const __m128i *kx, __m128i &y, const __m128i *ky) noexcept {
  x = _mm_xor_si128(x, kx[0]);
  y = _mm_xor_si128(y, ky[0]);
  for (unsigned r = 1; r < R; ++r) {
    x = _mm_aesenc_si128(x, kx[r]);
    y = _mm_aesenc_si128(y, ky[r]);
  }
  x = _mm_aesenclast_si128(x, kx[R]);
  y = _mm_aesenclast_si128(y, ky[R]);
}

// Encrypts the whole blocks in[0..16*blocks) to out, MACing every cipher
// block but the newest, which stays held for finish().
template <unsigned R>
void seal_blocks(NiSealState &s, const std::uint8_t *in, std::size_t blocks, std::uint8_t *out) noexcept {
  const __m128i *ek = keys(s.enc_keys);
  const __m128i *mk = keys(s.mac_keys);
  __m128i chain = load(s.chain);
  __m128i mac = load(s.mac);
  __m128i held = load(s.held);
  std::size_t i = 0;
  if (!s.held_valid && blocks > 0) {
    chain = encrypt1<R>(_mm_xor_si128(load(in), chain), ek);
    store(out, chain);
    held = chain;
    s.held_valid = true;
    i = 1;
  }
  for (; i < blocks; ++i) {
    __m128i c = _mm_xor_si128(load(in + 16 * i), chain);
    __m128i m = _mm_xor_si128(mac, held);
    encrypt2<R>(c, ek, m, mk);
    store(out + 16 * i, c);
    chain = c;
    held = c;
    mac = m;
  }
  store(s.chain, chain);
  store(s.mac, mac);
  store(s.held, held);
}

template <unsigned R>
void seal_finish(NiSealState &s, std::uint8_t *out, std::uint8_t *tag) noexcept {
  const __m128i *ek = keys(s.enc_keys);
  const __m128i *mk = keys(s.mac_keys);
  // PKCS #7: the last block is the pending bytes and 16 - r bytes of 16 - r.
  const unsigned r = s.partial_len;
  std::memset(s.partial + r, static_cast<int>(16 - r), 16 - r);
  __m128i c = _mm_xor_si128(load(s.partial), load(s.chain));
  __m128i mac = load(s.mac);
  if (s.held_valid) {
    __m128i m = _mm_xor_si128(mac, load(s.held));
    encrypt2<R>(c, ek, m, mk);
    mac = m;
  } else {
    c = encrypt1<R>(c, ek);
  }
  store(out, c);
  // The cipher text always ends with a whole block: CMAC XORs it with K1.
  mac = encrypt1<R>(_mm_xor_si128(_mm_xor_si128(mac, c), load(s.k1)), mk);
  store(tag, mac);
}

// AES-CMAC of data[0..n): every block but the last chained through the
// cipher; the last one XORed with K1 when whole, or padded with 10..0 and
// XORed with K2 (also for the empty message).
template <unsigned R>
void cmac_blocks(const __m128i *k, const std::uint8_t *data, std::size_t n, const std::uint8_t k1[16],
                 std::uint8_t tag[16]) noexcept {
  const std::size_t blocks = n == 0 ? 1 : (n + 15) / 16;
  __m128i mac = _mm_setzero_si128();
  for (std::size_t i = 0; i + 1 < blocks; ++i) mac = encrypt1<R>(_mm_xor_si128(mac, load(data + 16 * i)), k);
  const std::size_t rest = n - 16 * (blocks - 1);
  std::uint8_t last[16] = {};
  std::uint8_t sub[16];
  if (rest != 0) std::memcpy(last, data + 16 * (blocks - 1), rest);
  if (rest == 16) {
    std::memcpy(sub, k1, 16);
  } else {
    last[rest] = 0x80;
    double_block(k1, sub);
  }
  mac = encrypt1<R>(_mm_xor_si128(_mm_xor_si128(mac, load(last)), load(sub)), k);
  store(tag, mac);
  secure_wipe(last, sizeof last);
  secure_wipe(sub, sizeof sub);
}

}  // namespace

bool ni_seal_available(std::size_t key_bytes) noexcept {
  return (key_bytes == 16 || key_bytes == 32) && zc::cpu::has(zc::cpu::Feature::aesni);
}

void ni_seal_init(NiSealState &s, const std::uint8_t *kenc, const std::uint8_t *kmac, std::size_t key_bytes) noexcept {
  std::memset(&s, 0, sizeof s);
  s.rounds = expand_keys(kenc, key_bytes, s.enc_keys);
  expand_keys(kmac, key_bytes, s.mac_keys);
  std::uint8_t l[16];
  store(l, s.rounds == 10 ? encrypt1<10>(_mm_setzero_si128(), keys(s.mac_keys))
                          : encrypt1<14>(_mm_setzero_si128(), keys(s.mac_keys)));
  double_block(l, s.k1);
  secure_wipe(l, sizeof l);
}

std::size_t ni_seal_update(NiSealState &s, const std::uint8_t *in, std::size_t n, std::uint8_t *out) noexcept {
  std::size_t written = 0;
  if (n == 0) return 0;
  auto blocks = [&](const std::uint8_t *src, std::size_t count) {
    if (s.rounds == 10)
      seal_blocks<10>(s, src, count, out + written);
    else
      seal_blocks<14>(s, src, count, out + written);
    written += 16 * count;
  };
  if (s.partial_len != 0) {
    const std::size_t take = n < 16 - s.partial_len ? n : 16 - s.partial_len;
    std::memcpy(s.partial + s.partial_len, in, take);
    s.partial_len += static_cast<unsigned>(take);
    in += take;
    n -= take;
    if (s.partial_len < 16) return 0;
    blocks(s.partial, 1);
    s.partial_len = 0;
  }
  const std::size_t whole = n / 16;
  if (whole > 0) blocks(in, whole);
  const std::size_t rest = n - 16 * whole;
  std::memcpy(s.partial, in + 16 * whole, rest);
  s.partial_len = static_cast<unsigned>(rest);
  return written;
}

void ni_seal_finish(NiSealState &s, std::uint8_t *out, std::uint8_t tag[kTagBytes]) noexcept {
  if (s.rounds == 10)
    seal_finish<10>(s, out, tag);
  else
    seal_finish<14>(s, out, tag);
}

void ni_cmac(const std::uint8_t *key, std::size_t key_bytes, const std::uint8_t *data, std::size_t n,
             std::uint8_t tag[kTagBytes]) noexcept {
  alignas(16) std::uint8_t k[15][16];
  std::uint8_t l[16], k1[16];
  const unsigned rounds = expand_keys(key, key_bytes, k);
  if (rounds == 10) {
    store(l, encrypt1<10>(_mm_setzero_si128(), keys(k)));
    double_block(l, k1);
    cmac_blocks<10>(keys(k), data, n, k1, tag);
  } else {
    store(l, encrypt1<14>(_mm_setzero_si128(), keys(k)));
    double_block(l, k1);
    cmac_blocks<14>(keys(k), data, n, k1, tag);
  }
  secure_wipe(k, sizeof k);
  secure_wipe(l, sizeof l);
  secure_wipe(k1, sizeof k1);
}

}  // namespace zc::aes::detail
