// BLAKE2b: the state functions of the C interface, the running state
// (hash/blake2b_hasher.h) that the buffer and file hashes drive, and the
// BlaMka mixing for Argon2d.
#include "hash/blake2b.h"

#include "base/error_codes.h"
#include "hash/blake2b_hasher.h"
#include "hash/file_hash.h"

#include <cstring>

#include "base/bytes.h"
#include "base/secure.h"
#include "hash/blake2b_core.h"

namespace {

using namespace zc::blake2b;

// initParam_blake2b reads the parameter block as eight little-endian 64-bit words through a byte
// pointer, so the struct must be exactly 64 bytes with every field at its offset and no padding.
static_assert(sizeof(blake2b_param) == 64, "the parameter block is 64 bytes");

// The value of a set finalisation flag; in f0 it also marks a state as finished.
constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

// f0 is nonzero after finalHash_blake2b, in a freshly built Hasher and after init_blake2b rejects
// a length; update and finish refuse such a state.
bool finished(const blake2b_state &s) { return s.f[0] != 0; }

void add_to_counter(blake2b_state &s, std::uint64_t n) {
  // The counter is 128-bit: when the low word wraps, the sum is smaller than n and the high word
  // takes the carry. For example, low 2^64-100 plus 128 gives 28 < 128, so t1 grows by one.
  s.number_bytes[0] += n;
  if (s.number_bytes[0] < n) ++s.number_bytes[1];
}

void compress_block(blake2b_state &s, const std::uint8_t *block) {
  // The counter and flags are used as they stand, so callers bump the counter (and set the flags)
  // before compressing.
  compress(s.hash_state, block, s.number_bytes[0], s.number_bytes[1], s.f[0], s.f[1]);
}

// Absorbs n bytes into a started, unfinished state. Whole blocks go straight
// from the input; the last block (full or not) always stays in buf so that
// the finish can compress it with f0 set.
void absorb(blake2b_state &s, const std::uint8_t *in, std::size_t n) {
  const std::size_t held = s.bufSizeBytes;
  const std::size_t room = kBlockBytes - held;
  // Strictly greater: input that exactly fills the buffer stays there, so a full last block still
  // reaches the finish. With 100 bytes held and n = 28, all 28 bytes are buffered and nothing is
  // compressed.
  if (n > room) {
    std::memcpy(s.buf + held, in, room);
    add_to_counter(s, kBlockBytes);
    compress_block(s, s.buf);
    s.bufSizeBytes = 0;
    in += room;
    n -= room;
    // Strict again, so the final whole block is buffered, not compressed. For an empty buffer and
    // n = 300: 128 go through buf, one block goes straight from the input, and 44 bytes stay held.
    while (n > kBlockBytes) {
      add_to_counter(s, kBlockBytes);
      compress_block(s, in);
      in += kBlockBytes;
      n -= kBlockBytes;
    }
  }
  std::memcpy(s.buf + s.bufSizeBytes, in, n);
  // n is at most 128 here (at most room, or at most 128 after the loop), so the cast cannot
  // truncate.
  s.bufSizeBytes += static_cast<std::uint32_t>(n);
}

// Sequential-mode parameters: fanout and depth 1, every other field zero.
blake2b_param plain_param(std::uint32_t digest_length, std::uint32_t key_length) {
  blake2b_param p;
  std::memset(&p, 0, sizeof p);
  p.digest_length = static_cast<std::uint8_t>(digest_length);
  p.key_length = static_cast<std::uint8_t>(key_length);
  p.fanout = 1;
  p.depth = 1;
  return p;
}

// The argument checks the one-shot functions share (input aside).
bool one_shot_arguments_ok(const std::uint8_t *key, std::uint32_t keylen, const std::uint8_t *output,
                           std::uint32_t outputSizeBytes) {
  return outputSizeBytes >= 1 && outputSizeBytes <= kMaxDigestBytes && output != nullptr &&
         !(key == nullptr && keylen != 0) && keylen <= kMaxKeyBytes;
}

}  // namespace

namespace zc::blake2b {

Hasher::Hasher() noexcept {
  std::memset(&s_, 0, sizeof s_);
  // Until init succeeds, update returns the reused-state code instead of absorbing into a zero
  // chaining value.
  s_.f[0] = kAllOnes;  // nothing to absorb into before init
}

Hasher::~Hasher() { secure_wipe_object(s_); }

int Hasher::init(std::uint32_t digest_len, const std::uint8_t *key, std::uint32_t key_len) noexcept {
  // A zero key length takes the unkeyed start, so a null key with length 0 is accepted; any other
  // length goes through the keyed start's checks.
  return key_len > 0 ? initKey_blake2b(&s_, digest_len, key, key_len) : init_blake2b(&s_, digest_len);
}

int Hasher::update(const void *data, std::size_t n) noexcept {
  // An empty update succeeds even on a finished state.
  if (n == 0) return 0;
  if (finished(s_)) return ZC_ERR_BLAKE2B_REUSED_STATE;
  absorb(s_, static_cast<const std::uint8_t *>(data), n);
  return 0;
}

int Hasher::final(std::uint8_t *out, std::uint32_t room) noexcept { return finalHash_blake2b(&s_, out, room); }

}  // namespace zc::blake2b

extern "C" {

int initParam_blake2b(blake2b_state *S, const blake2b_param *P) {
  if (S == nullptr || P == nullptr) return ZC_ERR_BLAKE2B_NULL;
  // The state is zeroed before the length check, so a rejected parameter block leaves it zeroed.
  std::memset(S, 0, sizeof *S);
  // The finish writes digest_length bytes of the 64-byte chaining value: a
  // longer (or empty) digest cannot be produced.
  if (P->digest_length < 1 || P->digest_length > kMaxDigestBytes) return ZC_ERR_BLAKE2B_BAD_PARAMETERS;
  const auto *words = reinterpret_cast<const std::uint8_t *>(P);
  for (int i = 0; i < 8; ++i) S->hash_state[i] = kIV[i] ^ zc::load_le64(words + 8 * i);
  S->outputSizeBytes = P->digest_length;
  return 0;
}

int init_blake2b(blake2b_state *S, uint32_t outputSizeBytes) {
  if (S == nullptr) return ZC_ERR_BLAKE2B_NULL;
  if (outputSizeBytes < 1 || outputSizeBytes > kMaxDigestBytes) {
    std::memset(S, 0, sizeof *S);
    // Marking it finished makes later update and finish calls fail with the reused-state code.
    S->f[0] = kAllOnes;
    return ZC_ERR_BLAKE2B_INIT_SIZE;
  }
  const blake2b_param p = plain_param(outputSizeBytes, 0);
  return initParam_blake2b(S, &p);
}

int initKey_blake2b(blake2b_state *S, uint32_t outputSizeBytes, const uint8_t *key, uint32_t keylen) {
  if (S == nullptr) return ZC_ERR_BLAKE2B_NULL;
  if (outputSizeBytes < 1 || outputSizeBytes > kMaxDigestBytes || keylen < 1 || keylen > kMaxKeyBytes ||
      key == nullptr) {
    std::memset(S, 0, sizeof *S);
    return ZC_ERR_BLAKE2B_BAD_PARAMETERS;
  }
  const blake2b_param p = plain_param(outputSizeBytes, keylen);
  const int rc = initParam_blake2b(S, &p);
  if (rc != 0) return rc;
  // The key is zero-padded to a full block and absorbed like input. absorb keeps that block
  // buffered, so with no message it is compressed at the finish as the final block.
  std::uint8_t block[kBlockBytes] = {};
  std::memcpy(block, key, keylen);
  const int absorbed = update_blake2b(S, block, kBlockBytes);
  zc::secure_wipe(block, sizeof block);
  return absorbed;
}

int update_blake2b(blake2b_state *S, const uint8_t *input, uint32_t inputSizeBytes) {
  if (inputSizeBytes == 0) return 0;
  if (S == nullptr || input == nullptr) return ZC_ERR_BLAKE2B_NULL;
  if (finished(*S)) return ZC_ERR_BLAKE2B_REUSED_STATE;
  absorb(*S, input, inputSizeBytes);
  return 0;
}

int finalHash_blake2b(blake2b_state *S, uint8_t *output, uint32_t outputSizeBytes) {
  // Too little room is reported with the NULL code, before the finished check.
  if (S == nullptr || output == nullptr || outputSizeBytes < S->outputSizeBytes) return ZC_ERR_BLAKE2B_NULL;
  // A state not built by the start functions may carry any length; never
  // read past the chaining value.
  if (S->outputSizeBytes > kMaxDigestBytes) return ZC_ERR_BLAKE2B_NULL;
  if (finished(*S)) return ZC_ERR_BLAKE2B_REUSED_STATE;

  // Only the real buffered bytes count, not the padding: 300 bytes absorbed give a final counter
  // of 256 + 44 = 300.
  add_to_counter(*S, S->bufSizeBytes);
  S->f[0] = kAllOnes;
  // A last node also sets f1, as tree hashing requires.
  if (S->last_node != 0) S->f[1] = kAllOnes;
  // The final block is zero-padded to 128 bytes.
  std::memset(S->buf + S->bufSizeBytes, 0, kBlockBytes - S->bufSizeBytes);
  compress_block(*S, S->buf);

  std::uint8_t digest[kMaxDigestBytes];
  for (int i = 0; i < 8; ++i) zc::store_le64(digest + 8 * i, S->hash_state[i]);
  // Shorter digests take the leading bytes of the little-endian chaining value.
  std::memcpy(output, digest, S->outputSizeBytes);
  zc::secure_wipe(digest, sizeof digest);
  zc::secure_wipe(S->buf, sizeof S->buf);
  zc::secure_wipe(S->hash_state, sizeof S->hash_state);
  return 0;
}

int Blake2B_BufferHash(const uint8_t *input, uint32_t inputSizeBytes, const uint8_t *key, uint32_t keylen,
                       uint8_t *output, uint32_t outputSizeBytes) {
  // These checks come first, so the Hasher only ever sees a valid digest length, key pointer and
  // key length.
  if ((input == nullptr && inputSizeBytes != 0) || !one_shot_arguments_ok(key, keylen, output, outputSizeBytes))
    return ZC_ERR_BLAKE2B_NULL;
  zc::blake2b::Hasher h;
  int rc = h.init(outputSizeBytes, key, keylen);
  if (rc == 0) rc = h.update(input, inputSizeBytes);
  if (rc == 0) rc = h.final(output, outputSizeBytes);
  return rc;
}

int Blake2B_FileHash(const char *input_path, const uint8_t *key, uint32_t keylen, uint8_t *output,
                     uint32_t outputSizeBytes) {
  if (input_path == nullptr) return ZC_ERR_BLAKE2B_NULL;
  zc::blake2b::Hasher h;
  // The arguments are checked once the file is open; the stack chunk never
  // needs the heap, so the memory code cannot come.
  int rc = zc::hash_file(
      input_path, 16384, {ZC_ERR_BLAKE2B_FILE, ZC_ERR_BLAKE2B_FILE, ZC_ERR_BLAKE2B_FILE},
      [&]() -> int32_t {
        if (!one_shot_arguments_ok(key, keylen, output, outputSizeBytes)) return ZC_ERR_BLAKE2B_NULL;
        return h.init(outputSizeBytes, key, keylen);
      },
      [&](const std::uint8_t *p, std::size_t n) { h.update(p, n); });
  // Finished only when hash_file succeeded, so output is written only on a 0 result.
  if (rc == 0) rc = h.final(output, outputSizeBytes);
  return rc;
}

void compression_blake2b(blake2b_state *S, const uint8_t block[128]) {
  if (S == nullptr || block == nullptr) return;
  // Counter and flags are not advanced; the caller manages them.
  compress_block(*S, block);
}

void roundCompression_blake2b(uint32_t r, uint32_t i, uint64_t v[16], uint32_t a, uint32_t b, uint32_t c,
                              uint32_t d, const uint64_t m[16]) {
  // Out-of-range arguments return without effect; r < 12 picks a row of kSigma, and i < 8 keeps
  // 2i+1 within its 16 entries.
  if (v == nullptr || m == nullptr || r >= 12 || i >= 8 || a >= 16 || b >= 16 || c >= 16 || d >= 16) return;
  g(v[a], v[b], v[c], v[d], m[kSigma[r][2 * i]], m[kSigma[r][2 * i + 1]]);
}

void mixing_blake2b(uint64_t *v, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  blamka_g(v[a], v[b], v[c], v[d]);
}

void permutation_blake2b(uint64_t *v, uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4,
                         uint32_t v5, uint32_t v6, uint32_t v7, uint32_t v8, uint32_t v9, uint32_t v10,
                         uint32_t v11, uint32_t v12, uint32_t v13, uint32_t v14, uint32_t v15) {
  // The 16 slots are taken in argument order, so any 16 words of v, such as a block row or a
  // column of word pairs, are permuted in place without copying.
  blamka_permute(v[v0], v[v1], v[v2], v[v3], v[v4], v[v5], v[v6], v[v7], v[v8], v[v9], v[v10], v[v11], v[v12],
                 v[v13], v[v14], v[v15]);
}

}  // extern "C"
