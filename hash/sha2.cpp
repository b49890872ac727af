// SHA-1, SHA-256, SHA-384 and SHA-512 (FIPS 180-4) with HMAC over SHA-2.
//
// One streaming core serves every entry point: the Hasher of
// hash/sha2_hasher.h. Full blocks are compressed straight from the caller's
// buffer, only the last one or two blocks are padded in the state's own
// buffer, with the message length counted in 64 bits (SHA-1, SHA-256) or
// 128 bits (SHA-384, SHA-512), so every length gets its FIPS 180-4 digest
// and nothing is allocated.
#include "hash/sha2.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "base/error_codes.h"
#include "base/bytes.h"
#include "base/cpu.h"
#include "base/secure.h"
#include "hash/sha2_constants.h"
#include "hash/sha2_internal.h"
#include "hash/file_hash.h"
#include "hash/hmac.h"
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
//
// Chosen per call through the CPU-feature module: a load and a test, and
// the tests can switch a feature off to run the same vectors on the path
// below.

using cpu::Feature;

constexpr std::uint32_t bits(std::initializer_list<Feature> features) noexcept {
  std::uint32_t m = 0;
  for (Feature f : features) m |= 1u << static_cast<unsigned>(f);
  return m;
}
constexpr std::uint32_t kShaExtensions = bits({Feature::sha, Feature::ssse3, Feature::sse41});
constexpr std::uint32_t kAvx2Bmi2 = bits({Feature::avx2, Feature::bmi1, Feature::bmi2});
constexpr std::uint32_t kAvx512vl = kAvx2Bmi2 | bits({Feature::avx512f, Feature::avx512vl});

bool sha_extensions() noexcept { return (cpu::usable_mask() & kShaExtensions) == kShaExtensions; }

// SHA-512's path: one look at the usable features.
enum class Path512 { portable, avx2, avx512 };
Path512 sha512_path() noexcept {
  const std::uint32_t usable = cpu::usable_mask();
  if ((usable & kAvx512vl) == kAvx512vl) return Path512::avx512;
  if ((usable & kAvx2Bmi2) == kAvx2Bmi2) return Path512::avx2;
  return Path512::portable;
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
  switch (K == kK512 ? sha512_path() : Path512::portable) {
    case Path512::avx512: return sha512_compress_avx512(H, p, n);
    case Path512::avx2: return sha512_compress_avx2(H, p, n);
    default: return sha512_compress_portable(H, p, n, K);
  }
}

// ---- Streaming core -------------------------------------------------------
//
// Each step is written once, for an algorithm known at compile time, so that
// sizes, word widths and the compression are constants in it; the Hasher
// picks the instance once per call (with_algorithm).

template <Algorithm A>
using Tag = std::integral_constant<Algorithm, A>;

template <class F>
ZC_INLINE decltype(auto) with_algorithm(Algorithm a, F &&f) {
  switch (a) {
    case Algorithm::sha1: return f(Tag<Algorithm::sha1>{});
    case Algorithm::sha256: return f(Tag<Algorithm::sha256>{});
    case Algorithm::sha384: return f(Tag<Algorithm::sha384>{});
    default: return f(Tag<Algorithm::sha512>{});
  }
}

// n consecutive blocks into the chaining value, with the standard constants.
template <Algorithm A>
ZC_INLINE void compress(ChainingValue &h, const std::uint8_t *p, std::size_t n) noexcept {
  if constexpr (A == Algorithm::sha1)
    sha1_compress(h.w32, p, n, kK1);
  else if constexpr (A == Algorithm::sha256)
    sha256_compress(h.w32, p, n, kK256);
  else
    sha512_compress(h.w64, p, n, kK512);
}

template <Algorithm A>
ZC_INLINE void load_iv(ChainingValue &h) noexcept {
  if constexpr (A == Algorithm::sha1)
    std::memcpy(h.w32, kIV1, sizeof kIV1);
  else if constexpr (A == Algorithm::sha256)
    std::memcpy(h.w32, kIV256, sizeof kIV256);
  else if constexpr (A == Algorithm::sha384)
    std::memcpy(h.w64, kIV384, sizeof kIV384);
  else
    std::memcpy(h.w64, kIV512, sizeof kIV512);
}

// The unit's one padding. The message's last `tail` bytes (under one block)
// are at the start of `blocks`, which has room for two blocks; appends the
// 0x80 byte, zeros and the length in bits of `total` message bytes (a 64-bit
// field for SHA-1 and SHA-256, 128-bit for SHA-384 and SHA-512, so every
// length gets its FIPS 180-4 digest), and returns the size of the one or two
// blocks this makes.
template <Algorithm A>
ZC_INLINE std::size_t lay_out_padding(std::uint8_t *blocks, std::size_t tail, std::uint64_t total) noexcept {
  constexpr std::size_t B = block_size(A), length_bytes = B / 8;
  const std::size_t size = tail + 1 + length_bytes <= B ? B : 2 * B;
  blocks[tail] = 0x80;
  std::memset(blocks + tail + 1, 0, size - tail - 1 - 8);
  if constexpr (length_bytes == 16) store_be64(blocks + size - 16, total >> 61);
  store_be64(blocks + size - 8, total << 3);
  return size;
}

// Pads as above and compresses the padded blocks; returns their size.
template <Algorithm A>
ZC_INLINE std::size_t pad_and_compress(ChainingValue &h, std::uint8_t *blocks, std::size_t tail,
                                       std::uint64_t total) noexcept {
  const std::size_t size = lay_out_padding<A>(blocks, tail, total);
  compress<A>(h, blocks, size / block_size(A));
  return size;
}

// The chaining words big-endian: the whole digest.
template <Algorithm A>
ZC_INLINE void write_digest(const ChainingValue &h, std::uint8_t *out) noexcept {
  constexpr std::size_t L = digest_size(A);
  if constexpr (block_size(A) == 128) {
    for (std::size_t i = 0; i < L / 8; ++i) store_be64(out + 8 * i, h.w64[i]);
  } else {
    for (std::size_t i = 0; i < L / 4; ++i) store_be32(out + 4 * i, h.w32[i]);
  }
}

// The first out_len bytes of the digest; a shorter output is cut from the
// whole digest laid out in `spare`.
template <Algorithm A>
ZC_INLINE void write_digest(const ChainingValue &h, std::uint8_t *out, std::size_t out_len,
                            std::uint8_t *spare) noexcept {
  if (out_len == digest_size(A)) return write_digest<A>(h, out);
  write_digest<A>(h, spare);
  std::memcpy(out, spare, out_len);
}

// The compression the unit runs on single blocks of algorithm A on this CPU
// now, for loops that pick it once.
using SingleBlock = void (*)(ChainingValue &, const std::uint8_t *) noexcept;
void sha1_shani1(ChainingValue &h, const std::uint8_t *p) noexcept { sha1_compress_shani(h.w32, p, 1); }
void sha1_portable1(ChainingValue &h, const std::uint8_t *p) noexcept { sha1_compress_portable(h.w32, p, 1, kK1); }
void sha256_shani1(ChainingValue &h, const std::uint8_t *p) noexcept { sha256_compress_shani(h.w32, p, 1); }
void sha256_portable1(ChainingValue &h, const std::uint8_t *p) noexcept {
  sha256_compress_portable(h.w32, p, 1, kK256);
}
void sha512_avx512_1(ChainingValue &h, const std::uint8_t *p) noexcept { sha512_compress_avx512(h.w64, p, 1); }
void sha512_avx2_1(ChainingValue &h, const std::uint8_t *p) noexcept { sha512_compress_avx2(h.w64, p, 1); }
void sha512_portable1(ChainingValue &h, const std::uint8_t *p) noexcept {
  sha512_compress_portable(h.w64, p, 1, kK512);
}
template <Algorithm A>
SingleBlock single_block() noexcept {
  if constexpr (A == Algorithm::sha1) return sha_extensions() ? sha1_shani1 : sha1_portable1;
  if constexpr (A == Algorithm::sha256) return sha_extensions() ? sha256_shani1 : sha256_portable1;
  switch (sha512_path()) {
    case Path512::avx512: return sha512_avx512_1;
    case Path512::avx2: return sha512_avx2_1;
    default: return sha512_portable1;
  }
}

// True when K holds exactly the standard constants, so that a faster path
// with its own copy of them gives the same result. The unit's own table is
// recognised by its address, without reading it.
template <class W, std::size_t N>
bool standard_constants(const W *K, const W (&standard)[N]) noexcept {
  return K == standard || std::memcmp(K, standard, sizeof standard) == 0;
}

// The one-shot of a buffer.
int32_t hash_buffer(Algorithm a, const std::uint8_t *in, std::uint32_t n, std::uint8_t *out) noexcept {
  if (out == nullptr || (in == nullptr && n != 0)) return ZC_ERR_SHA2_NULL;
  Hasher::hash(a, in, n, out);
  return 0;
}

// Files are read in chunks of whole blocks; the length is what was actually
// read, so files of any size and pipes are hashed exactly.
int32_t hash_file(Algorithm a, const char *path, std::uint8_t *out) noexcept {
  if (path == nullptr || out == nullptr) return ZC_ERR_SHA2_NULL;
  Hasher h(a);
  const int32_t rc = zc::hash_file(
      path, kFileStackChunk, {ZC_ERR_SHA2_FILE, ZC_ERR_SHA2_FILE, ZC_ERR_SHA2_NO_MEMORY}, [] { return 0; },
      [&](const std::uint8_t *p, std::size_t n) { h.update(p, n); });
  if (rc == 0) h.final(out);
  return rc;
}

// The SHA-2 algorithm of `bits` bits (256, 384 or 512); false for any other
// size.
bool sha2_by_size(int32_t bits, Algorithm &a) noexcept {
  switch (bits) {
    case 256: a = Algorithm::sha256; return true;
    case 384: a = Algorithm::sha384; return true;
    case 512: a = Algorithm::sha512; return true;
    default: return false;
  }
}

// The checks of SHA2_HMAC in their order: the size, then the pointers.
int32_t hmac_checks(const std::uint8_t *msg, std::uint32_t n, const std::uint8_t *key, std::uint32_t klen,
                    int32_t bits, const void *out, Algorithm &a) noexcept {
  if (!sha2_by_size(bits, a)) return ZC_ERR_SHA2_BAD_SIZE;
  if (out == nullptr || (key == nullptr && klen != 0) || (msg == nullptr && n != 0)) return ZC_ERR_SHA2_NULL;
  return 0;
}

}  // namespace

// ---- Incremental hashing (hash/sha2_hasher.h) -----------------------------

Hasher::Hasher(Algorithm a) noexcept : alg_(a) {
  with_algorithm(a, [&](auto A) { load_iv<A>(s_.h); });
}


Hasher &Hasher::operator=(const Hasher &other) noexcept {
  if (this == &other) return *this;
  alg_ = other.alg_;
  live_ = other.live_;
  used_ = other.used_;
  total_ = other.total_;
  s_.h = other.s_.h;
  if (used_ != 0) std::memcpy(s_.buf, other.s_.buf, used_);
  if (used_ > dirty_) dirty_ = used_;
  return *this;
}


void Hasher::hash(Algorithm a, const void *data, std::size_t n, std::uint8_t *out) noexcept {
  with_algorithm(a, [&](auto A) {
    constexpr std::size_t B = sha2::block_size(A);
    const auto *p = static_cast<const std::uint8_t *>(data);
    State s;
    load_iv<A>(s.h);
    const std::size_t full = n / B;
    if (full != 0) compress<A>(s.h, p, full);
    const std::size_t tail = n - full * B;
    if (tail != 0) std::memcpy(s.buf, p + full * B, tail);
    const std::size_t padded = pad_and_compress<A>(s.h, s.buf, tail, n);
    write_digest<A>(s.h, out);
    secure_wipe(&s, offsetof(State, buf) + padded);
  });
}

void Hasher::reset() noexcept {
  total_ = 0;
  used_ = 0;
  live_ = false;  // the initial value is public; what the buffer held stays counted in dirty_
  with_algorithm(alg_, [&](auto A) { load_iv<A>(s_.h); });
}

void Hasher::update(const void *data, std::size_t n) noexcept {
  if (n == 0) return;
  live_ = true;
  total_ += n;
  with_algorithm(alg_, [&](auto A) {
    constexpr std::size_t B = sha2::block_size(A);
    const auto *p = static_cast<const std::uint8_t *>(data);
    if (used_ != 0) {
      const std::size_t take = n < B - used_ ? n : B - used_;
      std::memcpy(s_.buf + used_, p, take);
      used_ += take;
      if (used_ > dirty_) dirty_ = used_;
      p += take;
      n -= take;
      if (used_ < B) return;
      compress<A>(s_.h, s_.buf, 1);
      used_ = 0;
    }
    if (n >= B) {
      compress<A>(s_.h, p, n / B);
      p += n / B * B;
      n %= B;
    }
    if (n != 0) {
      std::memcpy(s_.buf, p, n);
      if (n > dirty_) dirty_ = n;
    }
    used_ = n;
  });
}

void Hasher::update_reversed(const void *data, std::size_t n) noexcept {
  const auto *p = static_cast<const std::uint8_t *>(data);
  std::uint8_t chunk[512];
  const std::size_t n0 = n;
  while (n != 0) {
    const std::size_t take = n < sizeof chunk ? n : sizeof chunk;
    for (std::size_t i = 0; i < take; ++i) chunk[i] = p[n - 1 - i];
    update(chunk, take);
    n -= take;
  }
  secure_wipe(chunk, n0 < sizeof chunk ? n0 : sizeof chunk);
}

void Hasher::final(std::uint8_t *out) noexcept {
  const std::size_t size = with_algorithm(alg_, [&](auto A) {
    const std::size_t padded = pad_and_compress<A>(s_.h, s_.buf, used_, total_);
    write_digest<A>(s_.h, out);
    return padded;
  });
  // One wipe covers the chaining value and every buffer byte used.
  secure_wipe(&s_, offsetof(State, buf) + (size > dirty_ ? size : dirty_));
  live_ = false;
  used_ = 0;
  dirty_ = 0;
  total_ = 0;
}

void Hasher::digest_of(const void *data, std::size_t n, std::uint8_t *out, std::size_t out_len,
                       Scratch &scratch) const noexcept {
  with_algorithm(alg_, [&](auto A) {
    constexpr std::size_t B = sha2::block_size(A);
    const auto *p = static_cast<const std::uint8_t *>(data);
    const std::uint64_t total = total_ + n;
    scratch.h = s_.h;
    std::size_t tail = used_;
    if (used_ != 0) {
      // A partial block waits in this state: complete it in the scratch.
      std::memcpy(scratch.block, s_.buf, used_);
      const std::size_t take = n < B - used_ ? n : B - used_;
      if (take != 0) std::memcpy(scratch.block + used_, p, take);
      tail += take;
      p += take;
      n -= take;
      if (tail == B) {
        compress<A>(scratch.h, scratch.block, 1);
        tail = 0;
      }
    }
    if (n >= B) {
      compress<A>(scratch.h, p, n / B);
      p += n / B * B;
      n %= B;
    }
    if (n != 0) {
      std::memcpy(scratch.block, p, n);
      tail = n;
    }
    const std::size_t padded = pad_and_compress<A>(scratch.h, scratch.block, tail, total);
    const std::size_t used = offsetof(Scratch, block) + padded;
    if (used > scratch.used) scratch.used = used;
    write_digest<A>(scratch.h, out, out_len, scratch.block);
  });
}

void Hasher::mac_chain(const Hasher &outer, std::uint8_t *u, std::uint8_t *t, std::uint32_t count,
                       Scratch &scratch) const noexcept {
  with_algorithm(alg_, [&](auto A) {
    constexpr std::size_t L = sha2::digest_size(A);
    const SingleBlock compress1 = single_block<A>();
    // Both messages are one digest behind one block: the same single padded
    // block, laid out once, whose first L bytes each round replaces.
    std::memcpy(scratch.block, u, L);
    lay_out_padding<A>(scratch.block, L, total_ + L);
    std::memset(&scratch.acc, 0, sizeof scratch.acc);
    scratch.used = offsetof(Scratch, acc) + sizeof scratch.acc;
    for (std::uint32_t c = 0; c < count; ++c) {
      scratch.h = s_.h;
      compress1(scratch.h, scratch.block);
      write_digest<A>(scratch.h, scratch.block);
      scratch.h = outer.s_.h;
      compress1(scratch.h, scratch.block);
      write_digest<A>(scratch.h, scratch.block);
      if constexpr (sha2::block_size(A) == 128) {
        for (std::size_t i = 0; i < L / 8; ++i) scratch.acc.w64[i] ^= scratch.h.w64[i];
      } else {
        for (std::size_t i = 0; i < L / 4; ++i) scratch.acc.w32[i] ^= scratch.h.w32[i];
      }
    }
    std::memcpy(u, scratch.block, L);
    // The XOR of the rounds' digests, big-endian, into t.
    write_digest<A>(scratch.acc, scratch.block + 128);
    for (std::size_t k = 0; k < L; ++k) t[k] ^= scratch.block[128 + k];
  });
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
  return hash_buffer(Algorithm::sha1, inputBuffer, inputSizeBytes, bufferHash);
}
int32_t SHA256_BufferHash(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *bufferHash) {
  return hash_buffer(Algorithm::sha256, inputBuffer, inputSizeBytes, bufferHash);
}
int32_t SHA384_BufferHash(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *bufferHash) {
  return hash_buffer(Algorithm::sha384, inputBuffer, inputSizeBytes, bufferHash);
}
int32_t SHA512_BufferHash(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *bufferHash) {
  return hash_buffer(Algorithm::sha512, inputBuffer, inputSizeBytes, bufferHash);
}

int32_t SHA2_BufferHash(const uint8_t *inputBuffer, uint32_t inputSizeBytes, int32_t hashSizeBits,
                        uint8_t *bufferHash) {
  if (inputBuffer == nullptr || bufferHash == nullptr) return ZC_ERR_SHA2_NULL;
  Algorithm a;
  if (!sha2_by_size(hashSizeBits, a)) return ZC_ERR_SHA2_BAD_SIZE;
  return hash_buffer(a, inputBuffer, inputSizeBytes, bufferHash);
}

int32_t SHA1_FileHash(const char *inputFilePath, uint8_t *fileHash) {
  return hash_file(Algorithm::sha1, inputFilePath, fileHash);
}
int32_t SHA256_FileHash(const char *inputFilePath, uint8_t *fileHash) {
  return hash_file(Algorithm::sha256, inputFilePath, fileHash);
}
int32_t SHA384_FileHash(const char *inputFilePath, uint8_t *fileHash) {
  return hash_file(Algorithm::sha384, inputFilePath, fileHash);
}
int32_t SHA512_FileHash(const char *inputFilePath, uint8_t *fileHash) {
  return hash_file(Algorithm::sha512, inputFilePath, fileHash);
}

int32_t SHA2_FileHash(const char *inputFilePath, int32_t hashSizeBits, uint8_t *fileHash) {
  Algorithm a;
  if (!sha2_by_size(hashSizeBits, a)) return ZC_ERR_SHA2_BAD_SIZE;
  return hash_file(a, inputFilePath, fileHash);
}

int32_t SHA2_HMAC(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *key,
                  uint32_t keySizeBytes, int32_t hashSizeBits, uint8_t *hmac) {
  Algorithm a;
  const int32_t rc = hmac_checks(inputBuffer, inputSizeBytes, key, keySizeBytes, hashSizeBits, hmac, a);
  if (rc != 0) return rc;
  zc::Hmac<Hasher>(Hasher(a), key, keySizeBytes).mac(inputBuffer, inputSizeBytes, hmac);
  return 0;
}

int32_t SHA2_VerifyHMAC(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *key,
                        uint32_t keySizeBytes, int32_t hashSizeBits, const uint8_t *hmac) {
  Algorithm a;
  // A NULL MAC to compare with comes after the checks of SHA2_HMAC.
  const int32_t rc = hmac_checks(inputBuffer, inputSizeBytes, key, keySizeBytes, hashSizeBits, "", a);
  if (rc != 0) return rc;
  if (hmac == nullptr) return ZC_ERR_SHA2_NULL;
  zc::Hmac<Hasher> mac(Hasher(a), key, keySizeBytes);
  return mac.verify(inputBuffer, inputSizeBytes, hmac) == zc::Hmac<Hasher>::Verdict::match ? 0
                                                                                           : ZC_ERR_SHA2_HMAC_MISMATCH;
}

}  // extern "C"
