// cSHAKE, KMAC and TupleHash with their length encodings.
//
// Every function streams its encodings, key and message straight into one
// sponge; nothing is assembled in a work block, and all lengths stay 64-bit.
#include <cstdint>
#include <cstring>

#include "hash/keccak_sponge.h"
#include "base/error_codes.h"
#include "hash/sha3.h"

namespace {

using zc::keccak::kSuffixCSHAKE;
using zc::keccak::kSuffixSHAKE;
using zc::keccak::shake_rate;
using zc::keccak::Sponge;

inline bool missing(const void *p, std::uint64_t n) { return p == nullptr && n != 0; }

// An integer as left_encode or right_encode writes it (at most 9 bytes).
struct Encoded {
  std::uint8_t bytes[9];
  unsigned len;
};

// The n >= 1 big-endian bytes that hold x.
unsigned put_be(std::uint64_t x, std::uint8_t *out) {
  unsigned n = 1;
  while (n < 8 && (x >> (8 * n)) != 0) ++n;
  for (unsigned i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(x >> (8 * (n - 1 - i)));
  return n;
}

Encoded left(std::uint64_t x) {
  Encoded e;
  const unsigned n = put_be(x, e.bytes + 1);
  e.bytes[0] = static_cast<std::uint8_t>(n);
  e.len = n + 1;
  return e;
}

Encoded right(std::uint64_t x) {
  Encoded e;
  const unsigned n = put_be(x, e.bytes);
  e.bytes[n] = static_cast<std::uint8_t>(n);
  e.len = n + 1;
  return e;
}

void absorb(Sponge &s, const Encoded &e) { s.absorb(e.bytes, e.len); }

// encode_string: the bit length, left-encoded, then the bytes.
void absorb_string(Sponge &s, const std::uint8_t *bytes, std::uint64_t len) {
  absorb(s, left(8 * len));
  s.absorb(bytes, len);
}

// Ends a bytepad(..., w) with zeros. The sponge's rate is w and the padded
// string starts at the start of a block, so the sponge's position is the
// string's length modulo w.
void pad_to_block(Sponge &s) {
  if (s.position() != 0) s.absorb_zeros(s.rate() - s.position());
}

// Absorbs cSHAKE's prefix bytepad(encode_string(N) || encode_string(S), w).
void cshake_begin(Sponge &s, const std::uint8_t *n, std::uint64_t n_len, const std::uint8_t *custom,
                  std::uint64_t custom_len) {
  absorb(s, left(s.rate()));
  absorb_string(s, n, n_len);
  absorb_string(s, custom, custom_len);
  pad_to_block(s);
}

std::uint64_t bytepad_length(std::uint64_t len, std::uint64_t w) {
  const std::uint64_t total = left(w).len + len;
  return w == 0 ? total : (total + w - 1) / w * w;
}

const std::uint8_t kKmacName[] = {'K', 'M', 'A', 'C'};
const std::uint8_t kTupleHashName[] = {'T', 'u', 'p', 'l', 'e', 'H', 'a', 's', 'h'};

}  // namespace

extern "C" std::uint32_t left_encode(std::uint64_t x, std::uint8_t *output) {
  const Encoded e = left(x);
  std::memcpy(output, e.bytes, e.len);
  return e.len;
}

extern "C" std::uint32_t right_encode(std::uint64_t x, std::uint8_t *output) {
  const Encoded e = right(x);
  std::memcpy(output, e.bytes, e.len);
  return e.len;
}

extern "C" std::uint64_t encode_string(const std::uint8_t *input, std::uint64_t inputSizeBits,
                                       std::uint8_t *output) {
  const std::uint32_t head = left_encode(inputSizeBits, output);
  const std::uint64_t bytes = inputSizeBits / 8;
  if (bytes != 0) std::memcpy(output + head, input, bytes);
  return head + bytes;
}

extern "C" std::uint64_t bytepad(std::uint8_t *X, std::uint64_t len_X, std::uint64_t w) {
  const Encoded e = left(w);
  // The content moves right by the length of left_encode(w) (2 bytes for the
  // rates 168 and 136), over itself.
  if (len_X != 0) std::memmove(X + e.len, X, len_X);
  std::memcpy(X, e.bytes, e.len);
  const std::uint64_t used = e.len + len_X;
  const std::uint64_t padded = bytepad_length(len_X, w);
  if (padded > used) std::memset(X + used, 0, padded - used);
  return padded;
}

extern "C" std::uint64_t length_encode_string(std::uint64_t lenBytes) {
  return lenBytes + lenBytes / 32 + 3;
}

extern "C" std::uint64_t length_input(std::uint64_t inputSizeBytes, std::uint64_t saltSizeBytes,
                                      std::uint64_t NSizeBytes, std::uint64_t w) {
  const std::uint64_t strings =
      left(8 * NSizeBytes).len + NSizeBytes + left(8 * saltSizeBytes).len + saltSizeBytes;
  return 8 * (bytepad_length(strings, w) + inputSizeBytes);
}

extern "C" std::int32_t cSHAKE(const std::uint8_t *inputBuffer, std::uint64_t inputSizeBytes,
                               std::uint64_t hashSizeBits, const std::uint8_t *salt,
                               std::uint64_t saltSizeBytes, const std::uint8_t *N,
                               std::uint64_t NSizeBytes, std::uint8_t *bufferHash,
                               std::int32_t version) {
  const unsigned rate = shake_rate(version);
  if (rate == 0) return ZC_ERR_SP800185_BAD_VERSION;
  const std::uint64_t out_len = hashSizeBits / 8;
  if (missing(inputBuffer, inputSizeBytes) || missing(salt, saltSizeBytes) ||
      missing(N, NSizeBytes) || missing(bufferHash, out_len))
    return ZC_ERR_SHA3_NULL;

  Sponge sponge(rate);
  if (saltSizeBytes == 0 && NSizeBytes == 0) {
    // With no name and no customization cSHAKE is SHAKE.
    sponge.absorb(inputBuffer, inputSizeBytes);
    sponge.finish(kSuffixSHAKE);
  } else {
    cshake_begin(sponge, N, NSizeBytes, salt, saltSizeBytes);
    sponge.absorb(inputBuffer, inputSizeBytes);
    sponge.finish(kSuffixCSHAKE);
  }
  sponge.squeeze(bufferHash, out_len);
  return 0;
}

extern "C" std::int32_t SHA3_cSHAKE_BufferHash(const std::uint8_t *inputBuffer,
                                               std::uint64_t inputSizeBytes,
                                               std::uint64_t hashSizeBits,
                                               const std::uint8_t *salt,
                                               std::uint64_t saltSizeBytes,
                                               std::uint8_t *bufferHash, std::int32_t version) {
  return cSHAKE(inputBuffer, inputSizeBytes, hashSizeBits, salt, saltSizeBytes, nullptr, 0,
                bufferHash, version);
}

extern "C" std::int32_t SHA3_KMAC_BufferHash(const std::uint8_t *key, std::uint64_t keySizeBytes,
                                             const std::uint8_t *inputBuffer,
                                             std::uint64_t inputSizeBytes,
                                             std::uint64_t hashSizeBits, const std::uint8_t *salt,
                                             std::uint64_t saltSizeBytes,
                                             std::uint8_t *bufferHash, std::int32_t version) {
  const unsigned rate = shake_rate(version);
  if (rate == 0) return ZC_ERR_SP800185_BAD_VERSION;
  const std::uint64_t out_len = hashSizeBits / 8;
  if (missing(key, keySizeBytes) || missing(inputBuffer, inputSizeBytes) ||
      missing(salt, saltSizeBytes) || missing(bufferHash, out_len))
    return ZC_ERR_SHA3_NULL;

  // cSHAKE(bytepad(encode_string(K), w) || X || right_encode(L), L, "KMAC", S).
  // right_encode carries the requested bit count even when it is not a whole
  // number of bytes. The sponge wipes the keyed state when it goes.
  Sponge sponge(rate);
  cshake_begin(sponge, kKmacName, sizeof kKmacName, salt, saltSizeBytes);
  absorb(sponge, left(rate));
  absorb_string(sponge, key, keySizeBytes);
  pad_to_block(sponge);
  sponge.absorb(inputBuffer, inputSizeBytes);
  absorb(sponge, right(hashSizeBits));
  sponge.finish(kSuffixCSHAKE);
  sponge.squeeze(bufferHash, out_len);
  return 0;
}

extern "C" std::int32_t SHA3_TupleHASH_BufferHash(const std::uint8_t *const *inputBuffer,
                                                  const std::uint64_t *inputSizeBytes,
                                                  std::uint64_t nbInputBuffer,
                                                  std::uint64_t hashSizeBits,
                                                  const std::uint8_t *salt,
                                                  std::uint64_t saltSizeBytes,
                                                  std::uint8_t *bufferHash, std::int32_t version) {
  const unsigned rate = shake_rate(version);
  if (rate == 0) return ZC_ERR_SP800185_BAD_VERSION;
  const std::uint64_t out_len = hashSizeBits / 8;
  if (missing(inputBuffer, nbInputBuffer) || missing(inputSizeBytes, nbInputBuffer) ||
      missing(salt, saltSizeBytes) || missing(bufferHash, out_len))
    return ZC_ERR_SHA3_NULL;
  for (std::uint64_t i = 0; i < nbInputBuffer; ++i)
    if (missing(inputBuffer[i], inputSizeBytes[i])) return ZC_ERR_SHA3_NULL;

  // cSHAKE(encode_string(X1) || ... || right_encode(L), L, "TupleHash", S).
  Sponge sponge(rate);
  cshake_begin(sponge, kTupleHashName, sizeof kTupleHashName, salt, saltSizeBytes);
  for (std::uint64_t i = 0; i < nbInputBuffer; ++i)
    absorb_string(sponge, inputBuffer[i], inputSizeBytes[i]);
  absorb(sponge, right(hashSizeBits));
  sponge.finish(kSuffixCSHAKE);
  sponge.squeeze(bufferHash, out_len);
  return 0;
}
