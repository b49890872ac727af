// SHA-1, SHA-256, SHA-384 and SHA-512 (FIPS 180-4) with HMAC over SHA-2.
//
// One streaming core serves every entry point: full blocks are compressed
// straight from the caller's buffer and only the last one or two blocks are
// padded in a local buffer, with the message length counted in 64 bits
// (SHA-1, SHA-256) or 128 bits (SHA-384, SHA-512), so every length gets its
// FIPS 180-4 digest and nothing is allocated.
#include "hash/sha2.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "base/error_codes.h"
#include "base/bytes.h"
#include "base/fileio.h"
#include "base/secure.h"
#include "hash/sha2_constants.h"
#include "hash/sha2_internal.h"
#include "hash/sha2_hasher.h"

namespace zc::sha2 {
namespace {

// ---- Round functions ------------------------------------------------------

template <class W>
constexpr W ch(W x, W y, W z) noexcept { return (x & y) ^ (~x & z); }
template <class W>
constexpr W maj(W x, W y, W z) noexcept { return (x & y) ^ (x & z) ^ (y & z); }
template <class W>
constexpr W parity(W x, W y, W z) noexcept { return x ^ y ^ z; }

constexpr std::uint32_t S0_256(std::uint32_t x) noexcept { return rotr32(x, 2) ^ rotr32(x, 13) ^ rotr32(x, 22); }
constexpr std::uint32_t S1_256(std::uint32_t x) noexcept { return rotr32(x, 6) ^ rotr32(x, 11) ^ rotr32(x, 25); }
constexpr std::uint32_t s0_256(std::uint32_t x) noexcept { return rotr32(x, 7) ^ rotr32(x, 18) ^ (x >> 3); }
constexpr std::uint32_t s1_256(std::uint32_t x) noexcept { return rotr32(x, 17) ^ rotr32(x, 19) ^ (x >> 10); }

constexpr std::uint64_t S0_512(std::uint64_t x) noexcept { return rotr64(x, 28) ^ rotr64(x, 34) ^ rotr64(x, 39); }
constexpr std::uint64_t S1_512(std::uint64_t x) noexcept { return rotr64(x, 14) ^ rotr64(x, 18) ^ rotr64(x, 41); }
constexpr std::uint64_t s0_512(std::uint64_t x) noexcept { return rotr64(x, 1) ^ rotr64(x, 8) ^ (x >> 7); }
constexpr std::uint64_t s1_512(std::uint64_t x) noexcept { return rotr64(x, 19) ^ rotr64(x, 61) ^ (x >> 6); }

// ---- Portable compressions ------------------------------------------------
//
// Fully unrolled: round I finds its working variables at positions that
// rotate with I, so no values move between rounds, and the message schedule
// lives in a ring of 16 words.

#define ZC_INLINE inline __attribute__((always_inline))

template <int I>
ZC_INLINE void sha1_round(std::uint32_t (&v)[5], std::uint32_t (&w)[16], const std::uint32_t *K) {
  constexpr int a = ((0 - I) % 5 + 5) % 5, b = ((1 - I) % 5 + 5) % 5, c = ((2 - I) % 5 + 5) % 5,
                d = ((3 - I) % 5 + 5) % 5, e = ((4 - I) % 5 + 5) % 5;
  if constexpr (I >= 16)
    w[I & 15] = rotl32(w[(I - 3) & 15] ^ w[(I - 8) & 15] ^ w[(I - 14) & 15] ^ w[I & 15], 1);
  std::uint32_t f;
  if constexpr (I < 20)
    f = ch(v[b], v[c], v[d]);
  else if constexpr (I >= 40 && I < 60)
    f = maj(v[b], v[c], v[d]);
  else
    f = parity(v[b], v[c], v[d]);
  v[e] += rotl32(v[a], 5) + f + K[I] + w[I & 15];
  v[b] = rotl32(v[b], 30);
}

template <int... I>
ZC_INLINE void sha1_rounds(std::uint32_t (&v)[5], std::uint32_t (&w)[16], const std::uint32_t *K,
                           std::integer_sequence<int, I...>) {
  (sha1_round<I>(v, w, K), ...);
}

void sha1_compress_portable(std::uint32_t H[5], const std::uint8_t *p, std::size_t n,
                            const std::uint32_t *K) noexcept {
  for (; n != 0; --n, p += 64) {
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = load_be32(p + 4 * i);
    std::uint32_t v[5] = {H[0], H[1], H[2], H[3], H[4]};
    sha1_rounds(v, w, K, std::make_integer_sequence<int, 80>{});
    for (int i = 0; i < 5; ++i) H[i] += v[i];
  }
}

// The working variables of SHA-2, plus b ^ c of the coming round: Maj(a, b,
// c) is ((a ^ b) & (b ^ c)) ^ b, and this round's a ^ b is the next one's
// b ^ c, which saves an operation per round.
template <class Word>
struct Vars {
  Word v[8];
  Word bc;
};

// Round I of a group of sixteen (I = 0..15). From the second group on, the
// round first extends the message schedule in its ring of 16 words.
template <class Ops, bool Expand, int I>
ZC_INLINE void sha2_round(Vars<typename Ops::Word> &s, typename Ops::Word (&w)[16], const typename Ops::Word *K) {
  using Word = typename Ops::Word;
  constexpr int a = (0 - I) & 7, b = (1 - I) & 7, d = (3 - I) & 7;
  constexpr int e = (4 - I) & 7, f = (5 - I) & 7, g = (6 - I) & 7, h = (7 - I) & 7;
  Word(&v)[8] = s.v;
  if constexpr (Expand) w[I] += Ops::s1(w[(I - 2) & 15]) + w[(I - 7) & 15] + Ops::s0(w[(I - 15) & 15]);
  // Ch(e, f, g): its two terms share no bits, so they may be added.
  const Word t1 = v[h] + K[I] + w[I] + (v[e] & v[f]) + (~v[e] & v[g]) + Ops::S1(v[e]);
  v[d] += t1;
  const Word ab = v[a] ^ v[b];
  v[h] = t1 + Ops::S0(v[a]) + ((ab & s.bc) ^ v[b]);
  s.bc = ab;
}

template <class Ops, bool Expand, int... I>
ZC_INLINE void sha2_sixteen_rounds(Vars<typename Ops::Word> &s, typename Ops::Word (&w)[16],
                                   const typename Ops::Word *K, std::integer_sequence<int, I...>) {
  (sha2_round<Ops, Expand, I>(s, w, K), ...);
}

struct Ops256 {
  using Word = std::uint32_t;
  static constexpr int kRounds = 64;
  static Word load(const std::uint8_t *p) noexcept { return load_be32(p); }
  static constexpr Word S0(Word x) noexcept { return S0_256(x); }
  static constexpr Word S1(Word x) noexcept { return S1_256(x); }
  static constexpr Word s0(Word x) noexcept { return s0_256(x); }
  static constexpr Word s1(Word x) noexcept { return s1_256(x); }
};

struct Ops512 {
  using Word = std::uint64_t;
  static constexpr int kRounds = 80;
  static Word load(const std::uint8_t *p) noexcept { return load_be64(p); }
  static constexpr Word S0(Word x) noexcept { return S0_512(x); }
  static constexpr Word S1(Word x) noexcept { return S1_512(x); }
  static constexpr Word s0(Word x) noexcept { return s0_512(x); }
  static constexpr Word s1(Word x) noexcept { return s1_512(x); }
};

// Rounds in groups of sixteen: after sixteen rounds the variables are back
// in their places, and the loop stays small.
template <class Ops>
ZC_INLINE void sha2_compress_body(typename Ops::Word H[8], const std::uint8_t *p, std::size_t n,
                                  const typename Ops::Word *K) noexcept {
  using Word = typename Ops::Word;
  constexpr auto sixteen = std::make_integer_sequence<int, 16>{};
  Word w[16];
  for (; n != 0; --n, p += 16 * sizeof(Word)) {
    for (int i = 0; i < 16; ++i) w[i] = Ops::load(p + sizeof(Word) * i);
    Vars<Word> s;
    for (int i = 0; i < 8; ++i) s.v[i] = H[i];
    s.bc = H[1] ^ H[2];
    sha2_sixteen_rounds<Ops, false>(s, w, K, sixteen);
    for (int r = 16; r < Ops::kRounds; r += 16) sha2_sixteen_rounds<Ops, true>(s, w, K + r, sixteen);
    for (int i = 0; i < 8; ++i) H[i] += s.v[i];
  }
  secure_wipe(w, sizeof w);  // message material (key material under HMAC)
}

void sha256_compress_portable(std::uint32_t H[8], const std::uint8_t *p, std::size_t n,
                              const std::uint32_t *K) noexcept {
  sha2_compress_body<Ops256>(H, p, n, K);
}

void sha512_compress_portable(std::uint64_t H[8], const std::uint8_t *p, std::size_t n,
                              const std::uint64_t *K) noexcept {
  sha2_compress_body<Ops512>(H, p, n, K);
}

// ---- Path selection -------------------------------------------------------

std::atomic<Level> g_ceiling{Level::avx512};

// The CPU's abilities are read once; the ceiling is one relaxed load.
bool sha_extensions() noexcept {
  static const bool available = cpu_has_sha_extensions();
  return available && g_ceiling.load(std::memory_order_relaxed) >= Level::avx2;
}

Level sha512_path() noexcept {
  static const Level available =
      cpu_has_avx512vl() ? Level::avx512 : cpu_has_avx2_bmi2() ? Level::avx2 : Level::portable;
  const Level ceiling = g_ceiling.load(std::memory_order_relaxed);
  return available < ceiling ? available : ceiling;
}

// Each compression takes the round constants it is to use. The accelerated
// paths carry their own copy of the standard ones, so they run only when K
// is the standard table.
void sha1_compress(std::uint32_t H[5], const std::uint8_t *p, std::size_t n, const std::uint32_t *K) noexcept {
  if (K == kK1 && sha_extensions())
    sha1_compress_shani(H, p, n);
  else
    sha1_compress_portable(H, p, n, K);
}

void sha256_compress(std::uint32_t H[8], const std::uint8_t *p, std::size_t n, const std::uint32_t *K) noexcept {
  if (K == kK256 && sha_extensions())
    sha256_compress_shani(H, p, n);
  else
    sha256_compress_portable(H, p, n, K);
}

// The vector paths schedule each block on its own, so they win on a single
// block too (HMAC's pads, short messages, the last block of most messages,
// PBKDF2's iterations).
void sha512_compress(std::uint64_t H[8], const std::uint8_t *p, std::size_t n, const std::uint64_t *K) noexcept {
  const Level level = K == kK512 ? sha512_path() : Level::portable;
  if (level == Level::avx512)
    sha512_compress_avx512(H, p, n);
  else if (level == Level::avx2)
    sha512_compress_avx2(H, p, n);
  else
    sha512_compress_portable(H, p, n, K);
}

// ---- Streaming core -------------------------------------------------------

// One algorithm as the streaming core drives it: its word, digest size and
// initial value, and its compression with the standard constants. Blocks
// are 16 words; the length field is two words.
template <class W, std::size_t Digest, const W *IV,
          void (*Compress)(W *, const std::uint8_t *, std::size_t, const W *) noexcept, const W *K>
struct Spec {
  using Word = W;
  static constexpr std::size_t kBlock = 16 * sizeof(W), kLengthBytes = 2 * sizeof(W), kDigest = Digest;
  static constexpr const Word *kIV = IV;
  static void compress(Word *H, const std::uint8_t *p, std::size_t n) noexcept { Compress(H, p, n, K); }
};
using Sha1 = Spec<std::uint32_t, 20, kIV1, sha1_compress, kK1>;
using Sha256 = Spec<std::uint32_t, 32, kIV256, sha256_compress, kK256>;
using Sha384 = Spec<std::uint64_t, 48, kIV384, sha512_compress, kK512>;
using Sha512 = Spec<std::uint64_t, 64, kIV512, sha512_compress, kK512>;

// Number of chaining words the algorithm keeps (5 for SHA-1, else 8).
template <class A>
constexpr std::size_t state_words() noexcept {
  return A::kDigest == 20 ? 5 : 8;
}

template <class A>
void load_iv(typename A::Word *H) noexcept {
  for (std::size_t i = 0; i < state_words<A>(); ++i) H[i] = A::kIV[i];
}

// Hashes the n bytes at `data` on top of H, which already covers `prior`
// bytes, pads the message and writes the digest to `out`. Only the tail
// (under one block) is copied, into a buffer that is wiped afterwards.
template <class A>
void finish(typename A::Word *H, const std::uint8_t *data, std::size_t n, std::uint64_t prior,
            std::uint8_t *out) noexcept {
  constexpr std::size_t B = A::kBlock;
  const std::size_t full = n / B;
  if (full != 0) A::compress(H, data, full);
  const std::size_t tail = n - full * B;

  std::uint8_t last[2 * B];
  if (tail != 0) std::memcpy(last, data + full * B, tail);
  last[tail] = 0x80;
  // The length field needs kLengthBytes after the 0x80 byte; otherwise the
  // padding spills into a second block.
  const std::size_t size = tail + 1 + A::kLengthBytes <= B ? B : 2 * B;
  std::memset(last + tail + 1, 0, size - tail - 1 - 8);
  const std::uint64_t total = prior + n;
  if constexpr (A::kLengthBytes == 16) store_be64(last + size - 16, total >> 61);
  store_be64(last + size - 8, total << 3);
  A::compress(H, last, size / B);
  secure_wipe(last, size);

  using Word = typename A::Word;
  for (std::size_t i = 0; i < A::kDigest / sizeof(Word); ++i) {
    if constexpr (sizeof(Word) == 4)
      store_be32(out + 4 * i, H[i]);
    else
      store_be64(out + 8 * i, H[i]);
  }
}

template <class A>
int32_t hash_buffer(const std::uint8_t *in, std::uint32_t n, std::uint8_t *out) noexcept {
  if (out == nullptr || (in == nullptr && n != 0)) return ZC_ERR_SHA2_NULL;
  typename A::Word H[8];
  load_iv<A>(H);
  finish<A>(H, in, n, 0, out);
  return 0;
}

// Files are read in chunks of whole blocks; the length is what was actually
// read, so files of any size and pipes are hashed exactly, and a read error
// is reported instead of hashing part of the file.
template <class A>
int32_t hash_file(const char *path, std::uint8_t *out) noexcept {
  if (path == nullptr || out == nullptr) return ZC_ERR_SHA2_NULL;
  FileReader file(path);
  if (!file.ok()) return ZC_ERR_SHA2_FILE;
  constexpr std::size_t kChunk = 32 * 1024;
  static_assert(kChunk % A::kBlock == 0);
  alignas(64) std::uint8_t buf[kChunk];
  typename A::Word H[8];
  load_iv<A>(H);
  std::uint64_t total = 0;
  std::uint8_t digest[A::kDigest];
  for (;;) {
    const ssize_t got = file.read_full(buf, kChunk);
    if (got < 0) {
      secure_wipe(buf, sizeof buf);
      return ZC_ERR_SHA2_FILE;
    }
    if (static_cast<std::size_t>(got) < kChunk) {
      finish<A>(H, buf, static_cast<std::size_t>(got), total, digest);
      break;
    }
    A::compress(H, buf, kChunk / A::kBlock);
    total += kChunk;
  }
  secure_wipe(buf, sizeof buf);
  std::memcpy(out, digest, A::kDigest);
  return 0;
}

// HMAC with the key's inner and outer chaining values computed once, then
// the message hashed in place on top of the inner one: no copy of the
// message, no allocation. K0, the pads, both chaining values and the inner
// digest are key material and are wiped before returning.
template <class A>
int32_t hmac(const std::uint8_t *msg, std::uint32_t n, const std::uint8_t *key, std::uint32_t klen,
             std::uint8_t *out) noexcept {
  if (out == nullptr || (key == nullptr && klen != 0) || (msg == nullptr && n != 0)) return ZC_ERR_SHA2_NULL;
  constexpr std::size_t B = A::kBlock;
  using Word = typename A::Word;

  std::uint8_t k0[B] = {};
  Word H[8];
  if (klen > B) {
    load_iv<A>(H);
    finish<A>(H, key, klen, 0, k0);
  } else if (klen != 0) {
    std::memcpy(k0, key, klen);
  }

  std::uint8_t pad[B];
  Word inner[8], outer[8];
  for (std::size_t i = 0; i < B; ++i) pad[i] = static_cast<std::uint8_t>(k0[i] ^ 0x36);
  load_iv<A>(inner);
  A::compress(inner, pad, 1);
  for (std::size_t i = 0; i < B; ++i) pad[i] = static_cast<std::uint8_t>(k0[i] ^ 0x5c);
  load_iv<A>(outer);
  A::compress(outer, pad, 1);

  // The whole message is read before `out` is written, so out may alias it.
  std::uint8_t digest[A::kDigest];
  finish<A>(inner, msg, n, B, digest);
  finish<A>(outer, digest, A::kDigest, B, out);

  secure_wipe(k0, sizeof k0);
  secure_wipe(pad, sizeof pad);
  secure_wipe(H, sizeof H);
  secure_wipe(inner, sizeof inner);
  secure_wipe(outer, sizeof outer);
  secure_wipe(digest, sizeof digest);
  return 0;
}

// f(A{}) for the SHA-2 algorithm A of `bits` bits (256, 384 or 512); any
// other size gives ZC_ERR_SHA2_BAD_SIZE.
template <class F>
int32_t by_size(int32_t bits, F &&f) noexcept {
  switch (bits) {
    case 256: return f(Sha256{});
    case 384: return f(Sha384{});
    case 512: return f(Sha512{});
    default: return ZC_ERR_SHA2_BAD_SIZE;
  }
}

int32_t hmac_by_size(const std::uint8_t *msg, std::uint32_t n, const std::uint8_t *key, std::uint32_t klen,
                     int32_t bits, std::uint8_t *out) noexcept {
  return by_size(bits, [&](auto a) { return hmac<decltype(a)>(msg, n, key, klen, out); });
}

// True when K holds exactly the standard constants, so that a faster path
// with its own copy of them gives the same result. The unit's own table is
// recognised by its address, without reading it.
template <class W, std::size_t N>
bool standard_constants(const W *K, const W (&standard)[N]) noexcept {
  return K == standard || std::memcmp(K, standard, sizeof standard) == 0;
}

}  // namespace

void limit_level(Level level) noexcept { g_ceiling.store(level, std::memory_order_relaxed); }

bool sha1_sha256_use_sha_extensions() noexcept { return sha_extensions(); }
Level sha512_level() noexcept { return sha512_path(); }

void sha256_block_run(const std::uint8_t *blocks, std::size_t n, const std::uint32_t K[64],
                      std::uint32_t H[8]) noexcept {
  sha256_compress(H, blocks, n, standard_constants(K, kK256) ? kK256 : K);
}

void sha512_block_run(const std::uint8_t *blocks, std::size_t n, const std::uint64_t K[80],
                      std::uint64_t H[8]) noexcept {
  sha512_compress(H, blocks, n, standard_constants(K, kK512) ? kK512 : K);
}

// ---- Incremental hashing (hash/sha2_hasher.h) -----------------------------

Hasher::Hasher(Algorithm a) noexcept : alg_(a) { reset(); }

Hasher::~Hasher() {
  secure_wipe(h_, sizeof h_);
  secure_wipe(buf_, sizeof buf_);
}

void Hasher::reset() noexcept {
  total_ = 0;
  used_ = 0;
  secure_wipe(buf_, sizeof buf_);
  switch (alg_) {
    case Algorithm::sha1:
      for (std::size_t i = 0; i < 5; ++i) h_[i] = kIV1[i];
      break;
    case Algorithm::sha256:
      for (std::size_t i = 0; i < 8; ++i) h_[i] = kIV256[i];
      break;
    case Algorithm::sha384:
      for (std::size_t i = 0; i < 8; ++i) h_[i] = kIV384[i];
      break;
    case Algorithm::sha512:
      for (std::size_t i = 0; i < 8; ++i) h_[i] = kIV512[i];
      break;
  }
}

void Hasher::compress(const std::uint8_t *blocks, std::size_t n) noexcept {
  if (alg_ == Algorithm::sha384 || alg_ == Algorithm::sha512) {
    sha512_compress(h_, blocks, n, kK512);
    return;
  }
  std::uint32_t h[8];
  const std::size_t words = alg_ == Algorithm::sha1 ? 5 : 8;
  for (std::size_t i = 0; i < words; ++i) h[i] = static_cast<std::uint32_t>(h_[i]);
  if (alg_ == Algorithm::sha1)
    sha1_compress(h, blocks, n, kK1);
  else
    sha256_compress(h, blocks, n, kK256);
  for (std::size_t i = 0; i < words; ++i) h_[i] = h[i];
  secure_wipe(h, sizeof h);
}

void Hasher::update(const void *data, std::size_t n) noexcept {
  const auto *p = static_cast<const std::uint8_t *>(data);
  const std::size_t B = block_size(alg_);
  total_ += n;
  if (used_ != 0) {
    const std::size_t take = n < B - used_ ? n : B - used_;
    std::memcpy(buf_ + used_, p, take);
    used_ += take;
    p += take;
    n -= take;
    if (used_ < B) return;
    compress(buf_, 1);
    used_ = 0;
  }
  if (n >= B) {
    compress(p, n / B);
    p += n / B * B;
    n %= B;
  }
  if (n != 0) std::memcpy(buf_, p, n);
  used_ = n;
}

void Hasher::update_reversed(const void *data, std::size_t n) noexcept {
  const auto *p = static_cast<const std::uint8_t *>(data);
  std::uint8_t chunk[512];
  while (n != 0) {
    const std::size_t take = n < sizeof chunk ? n : sizeof chunk;
    for (std::size_t i = 0; i < take; ++i) chunk[i] = p[n - 1 - i];
    update(chunk, take);
    n -= take;
  }
  secure_wipe(chunk, sizeof chunk);
}

void Hasher::final(std::uint8_t *out) noexcept {
  const std::size_t B = block_size(alg_);
  const std::size_t length_bytes = B == 128 ? 16 : 8;
  const std::uint64_t bits = total_ << 3;
  const std::uint64_t bits_high = total_ >> 61;
  std::uint8_t pad[2 * 128] = {};
  std::memcpy(pad, buf_, used_);
  pad[used_] = 0x80;
  const std::size_t size = used_ + 1 + length_bytes <= B ? B : 2 * B;
  if (length_bytes == 16) store_be64(pad + size - 16, bits_high);
  store_be64(pad + size - 8, bits);
  compress(pad, size / B);
  secure_wipe(pad, sizeof pad);
  const std::size_t d = digest_size();
  if (B == 128) {
    for (std::size_t i = 0; i < d / 8; ++i) store_be64(out + 8 * i, h_[i]);
  } else {
    for (std::size_t i = 0; i < d / 4; ++i) store_be32(out + 4 * i, static_cast<std::uint32_t>(h_[i]));
  }
  secure_wipe(h_, sizeof h_);
  secure_wipe(buf_, sizeof buf_);
  used_ = 0;
  total_ = 0;
}

}  // namespace zc::sha2

using namespace zc::sha2;

extern "C" {

void Constants_sha1(uint32_t K[80]) {
  for (int t = 0; t < 80; ++t) K[t] = kK1Groups[t / 20];
}
void Constants_sha2(uint32_t K[64]) { std::memcpy(K, kK256, sizeof kK256); }
void Constants_sha512(uint64_t K[80]) { std::memcpy(K, kK512, sizeof kK512); }

uint32_t Ch_sha256(uint32_t x, uint32_t y, uint32_t z) { return ch(x, y, z); }
uint32_t Maj_sha256(uint32_t x, uint32_t y, uint32_t z) { return maj(x, y, z); }
uint32_t bigsigma0_sha256(uint32_t x) { return S0_256(x); }
uint32_t bigsigma1_sha256(uint32_t x) { return S1_256(x); }
uint32_t littlesigma0_sha256(uint32_t x) { return s0_256(x); }
uint32_t littlesigma1_sha256(uint32_t x) { return s1_256(x); }

uint64_t Ch_sha512(uint64_t x, uint64_t y, uint64_t z) { return ch(x, y, z); }
uint64_t Maj_sha512(uint64_t x, uint64_t y, uint64_t z) { return maj(x, y, z); }
uint64_t bigsigma0_sha512(uint64_t x) { return S0_512(x); }
uint64_t bigsigma1_sha512(uint64_t x) { return S1_512(x); }
uint64_t littlesigma0_sha512(uint64_t x) { return s0_512(x); }
uint64_t littlesigma1_sha512(uint64_t x) { return s1_512(x); }

uint32_t ROTL_sha1(uint32_t x, uint32_t n) { return zc::rotl32(x, n); }
uint32_t Parity_sha1(uint32_t x, uint32_t y, uint32_t z) { return parity(x, y, z); }
uint32_t ft_sha1(uint32_t x, uint32_t y, uint32_t z, uint32_t t) {
  if (t < 20) return ch(x, y, z);
  if (t >= 40 && t < 60) return maj(x, y, z);
  return parity(x, y, z);
}

// The block functions honour the constants they are given; when those equal
// the standard ones, the accelerated paths may run.
void SHA1_BlockHash(const uint8_t message[64], const uint32_t K[80], uint32_t H[5]) {
  sha1_compress(H, message, 1, standard_constants(K, kK1) ? kK1 : K);
}

void SHA256_BlockHash(const uint8_t message[64], const uint32_t K[64], uint32_t H[8]) {
  sha256_compress(H, message, 1, standard_constants(K, kK256) ? kK256 : K);
}

void SHA384_BlockHash(const uint8_t message[128], const uint64_t K[80], uint64_t H[8]) {
  SHA512_BlockHash(message, K, H);
}

void SHA512_BlockHash(const uint8_t message[128], const uint64_t K[80], uint64_t H[8]) {
  sha512_compress(H, message, 1, standard_constants(K, kK512) ? kK512 : K);
}

int32_t SHA1_BufferHash(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *bufferHash) {
  return hash_buffer<Sha1>(inputBuffer, inputSizeBytes, bufferHash);
}
int32_t SHA256_BufferHash(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *bufferHash) {
  return hash_buffer<Sha256>(inputBuffer, inputSizeBytes, bufferHash);
}
int32_t SHA384_BufferHash(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *bufferHash) {
  return hash_buffer<Sha384>(inputBuffer, inputSizeBytes, bufferHash);
}
int32_t SHA512_BufferHash(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *bufferHash) {
  return hash_buffer<Sha512>(inputBuffer, inputSizeBytes, bufferHash);
}

int32_t SHA2_BufferHash(const uint8_t *inputBuffer, uint32_t inputSizeBytes, int32_t hashSizeBits,
                        uint8_t *bufferHash) {
  if (inputBuffer == nullptr || bufferHash == nullptr) return ZC_ERR_SHA2_NULL;
  return by_size(hashSizeBits,
                 [&](auto a) { return hash_buffer<decltype(a)>(inputBuffer, inputSizeBytes, bufferHash); });
}

int32_t SHA1_FileHash(const char *inputFilePath, uint8_t *fileHash) {
  return hash_file<Sha1>(inputFilePath, fileHash);
}
int32_t SHA256_FileHash(const char *inputFilePath, uint8_t *fileHash) {
  return hash_file<Sha256>(inputFilePath, fileHash);
}
int32_t SHA384_FileHash(const char *inputFilePath, uint8_t *fileHash) {
  return hash_file<Sha384>(inputFilePath, fileHash);
}
int32_t SHA512_FileHash(const char *inputFilePath, uint8_t *fileHash) {
  return hash_file<Sha512>(inputFilePath, fileHash);
}

int32_t SHA2_FileHash(const char *inputFilePath, int32_t hashSizeBits, uint8_t *fileHash) {
  return by_size(hashSizeBits, [&](auto a) { return hash_file<decltype(a)>(inputFilePath, fileHash); });
}

int32_t SHA2_HMAC(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *key,
                  uint32_t keySizeBytes, int32_t hashSizeBits, uint8_t *hmac) {
  return hmac_by_size(inputBuffer, inputSizeBytes, key, keySizeBytes, hashSizeBits, hmac);
}

int32_t SHA2_VerifyHMAC(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *key,
                        uint32_t keySizeBytes, int32_t hashSizeBits, const uint8_t *hmac) {
  uint8_t computed[64];
  const int32_t rc = hmac_by_size(inputBuffer, inputSizeBytes, key, keySizeBytes, hashSizeBits, computed);
  if (rc != 0) return rc;
  int32_t result = ZC_ERR_SHA2_NULL;
  if (hmac != nullptr) {
    bool same = zc::ct_equal(computed, hmac, static_cast<std::size_t>(hashSizeBits / 8));
    // The verdict is what the caller learns: from here it may be branched on.
    zc::ct_declassify(&same, sizeof same);
    result = same ? 0 : ZC_ERR_SHA2_HMAC_MISMATCH;
  }
  zc::secure_wipe(computed, sizeof computed);
  return result;
}

}  // extern "C"
