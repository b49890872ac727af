// SPECK modes, written once as templates over the word size N, the mode
// (ECB, CBC, OFB), the direction, padding and the IV form. The C entry
// points at the end of the file are one-line instantiations.
//
// Layering: one-block step -> multi-block step -> buffer and file
// operations. The buffer and file operations run all whole blocks through
// the multi-block step and handle the final (padded) block alone, so the
// file form produces exactly the buffer form's bytes.
#include "speck/cipherlane.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/error_codes.h"
#include "base/fileio.h"
#include "arith/random.h"
#include "base/secure.h"
#include "platform/speck/speck_blocks.h"

namespace {

using std::size_t;
using std::uint32_t;
using std::uint8_t;

constexpr std::int32_t kOk = 0;

constexpr size_t kMaxBlock = 16;

enum class Mode { ECB, CBC, OFB };

// The block cipher of each word size: its round-key element type and its
// three entry points.
template <unsigned N>
struct Cipher;

#define ZC_CIPHER(n, elem)                                                                          \
  template <>                                                                                       \
  struct Cipher<n> {                                                                                \
    using Elem = elem;                                                                              \
    static constexpr size_t kRoundKeys = SPECK##n##_ROUNDKEYS;                                      \
    static std::int32_t expand(const uint8_t *key, uint32_t m, Elem *K) {                           \
      return SPECK##n##_KeyExpansion(key, m, K);                                                    \
    }                                                                                               \
    static std::int32_t encrypt(const uint8_t *in, const Elem *K, uint32_t m, uint8_t *out) {       \
      return SPECK##n##_Encryption(in, K, m, out);                                                  \
    }                                                                                               \
    static std::int32_t decrypt(const uint8_t *in, const Elem *K, uint32_t m, uint8_t *out) {       \
      return SPECK##n##_Decryption(in, K, m, out);                                                  \
    }                                                                                               \
    static std::int32_t blocks(bool enc, const Elem *K, uint32_t m, const uint8_t *in, uint8_t *out, \
                               size_t count) {                                                      \
      return zc::speck::ecb_blocks(enc, K, m, in, out, count);                                      \
    }                                                                                               \
  };
ZC_CIPHER(16, std::uint16_t)
ZC_CIPHER(24, std::uint8_t[3])
ZC_CIPHER(32, std::uint32_t)
ZC_CIPHER(48, std::uint16_t[3])
ZC_CIPHER(64, std::uint64_t)
#undef ZC_CIPHER

template <unsigned N>
using Elem = typename Cipher<N>::Elem;

template <unsigned N>
constexpr size_t kBlock = N / 4;

// Round keys of one operation: zero from the start, wiped on every return.
template <unsigned N>
struct RoundKeys {
  Elem<N> K[Cipher<N>::kRoundKeys] = {};
  RoundKeys() = default;
  RoundKeys(const RoundKeys &) = delete;
  RoundKeys &operator=(const RoundKeys &) = delete;
  ~RoundKeys() { zc::secure_wipe(K, sizeof K); }
};

// A block-sized scratch buffer (chaining value, padded or decrypted block)
// wiped when it goes out of scope.
struct Block {
  uint8_t bytes[kMaxBlock] = {};
  Block() = default;
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  ~Block() { zc::secure_wipe(bytes, sizeof bytes); }
};

// Block copies and xors in pieces of 8, 4 and 2 bytes from the start of the
// block: the pieces in which the block cipher reads and writes its blocks.
// Matching them lets each store feed the next load directly, which matters
// in CBC encryption and OFB, where every block waits for the one before.
template <size_t B, class F>
inline void for_each_piece(F &&f, size_t offset = 0) {
  if constexpr (B >= 8) {
    f(std::integral_constant<size_t, 8>{}, offset);
    for_each_piece<B - 8>(f, offset + 8);
  } else if constexpr (B >= 4) {
    f(std::integral_constant<size_t, 4>{}, offset);
    for_each_piece<B - 4>(f, offset + 4);
  } else if constexpr (B >= 2) {
    f(std::integral_constant<size_t, 2>{}, offset);
    for_each_piece<B - 2>(f, offset + 2);
  }
}

template <size_t Bytes>
using Piece = std::conditional_t<Bytes == 8, std::uint64_t, std::conditional_t<Bytes == 4, std::uint32_t, std::uint16_t>>;

template <size_t B>
inline void copy_block(uint8_t *dst, const uint8_t *src) {
  for_each_piece<B>([&](auto bytes, size_t at) {
    Piece<bytes.value> v;
    std::memcpy(&v, src + at, bytes.value);
    std::memcpy(dst + at, &v, bytes.value);
  });
}

// dst = a xor c; dst may be a or c.
template <size_t B>
inline void xor_block(uint8_t *dst, const uint8_t *a, const uint8_t *c) {
  for_each_piece<B>([&](auto bytes, size_t at) {
    Piece<bytes.value> u, v;
    std::memcpy(&u, a + at, bytes.value);
    std::memcpy(&v, c + at, bytes.value);
    u = static_cast<Piece<bytes.value>>(u ^ v);
    std::memcpy(dst + at, &u, bytes.value);
  });
}

// ---------------------------------------------------------------------------
// One-block steps

// Only the CBC encryption step writes to its input (it xors the chaining
// value into it before enciphering).
template <Mode M, bool Encrypt>
using InBlock = std::conditional_t<M == Mode::CBC && Encrypt, uint8_t *, const uint8_t *>;

template <unsigned N, Mode M, bool Encrypt>
inline std::int32_t one_block(InBlock<M, Encrypt> in, uint8_t *out, const Elem<N> *K, uint32_t m, uint8_t *iv) {
  using C = Cipher<N>;
  constexpr size_t b = kBlock<N>;
  if constexpr (M == Mode::ECB) {
    return Encrypt ? C::encrypt(in, K, m, out) : C::decrypt(in, K, m, out);
  } else if constexpr (M == Mode::CBC && Encrypt) {
    xor_block<b>(in, in, iv);
    const std::int32_t rc = C::encrypt(in, K, m, out);
    if (rc != kOk) return rc;
    copy_block<b>(iv, out);
    return kOk;
  } else if constexpr (M == Mode::CBC) {
    const std::int32_t rc = C::decrypt(in, K, m, out);
    if (rc != kOk) return rc;
    xor_block<b>(out, out, iv);
    copy_block<b>(iv, in);
    return kOk;
  } else {
    // OFB, both directions: the keystream block E(iv) becomes the next iv.
    const std::int32_t rc = C::encrypt(iv, K, m, out);
    if (rc != kOk) return rc;
    copy_block<b>(iv, out);
    xor_block<b>(out, out, in);
    return kOk;
  }
}

// ---------------------------------------------------------------------------
// Multi-block step: the one-block step over whole blocks. The input is never
// written, and input and output may be one buffer: every block is read
// before its output is stored.
//
// CBC encryption and OFB are one chain of cipher calls, each waiting for the
// last; there the chaining value is taken straight from the previous cipher
// output (two blocks used in turn) rather than copied through `iv` on every
// block, and `iv` is brought up to date when the run ends or fails, so it
// always holds the value after the last successful block.
//
// ECB and CBC decryption have no such chain: their cipher calls go to the
// cipher's many-block form, which runs blocks side by side on the vector
// units. The cipher fails only on its arguments, before the first block, so
// "blocks before a failure are written" holds trivially there.

// True when two byte ranges of the same length share some bytes but do not
// start at the same place: the one case where handing whole runs to the
// cipher could read bytes that this step has already overwritten.
inline bool partly_overlapping(const uint8_t *a, const uint8_t *c, size_t len) {
  const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(c);
  return x != y && x < y + len && y < x + len;
}

// dst = a xor c over n bytes, eight at a time; dst may be a.
inline void xor_bytes(uint8_t *dst, const uint8_t *a, const uint8_t *c, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t u, v;
    std::memcpy(&u, a + i, 8);
    std::memcpy(&v, c + i, 8);
    u ^= v;
    std::memcpy(dst + i, &u, 8);
  }
  for (; i < n; ++i) dst[i] = static_cast<uint8_t>(a[i] ^ c[i]);
}

// Decrypted blocks of one CBC run wait here for their chaining values; the
// buffer holds plain text and is wiped when it goes out of scope.
template <size_t B>
struct Batch {
  static constexpr size_t kBytes = 1024 / B * B;
  alignas(64) uint8_t bytes[kBytes];
  Batch() = default;
  Batch(const Batch &) = delete;
  Batch &operator=(const Batch &) = delete;
  ~Batch() { zc::secure_wipe(bytes, sizeof bytes); }
};

template <unsigned N, Mode M, bool Encrypt>
std::int32_t several_blocks(const uint8_t *input, size_t len, uint8_t *output, const Elem<N> *K, uint32_t m,
                            uint8_t *iv) {
  using C = Cipher<N>;
  constexpr size_t b = kBlock<N>;
  if (len % b != 0) return ZC_ERR_SPECK_BLOCK_LENGTH;
  if constexpr ((M == Mode::CBC && Encrypt) || M == Mode::OFB) {
    Block in, turn[2];
    const uint8_t *chain = iv;
    std::int32_t rc = kOk;
    for (size_t k = 0, t = 0; k < len; k += b, t ^= 1) {
      uint8_t *next = turn[t].bytes;
      if constexpr (M == Mode::CBC) {
        xor_block<b>(in.bytes, input + k, chain);
        rc = C::encrypt(in.bytes, K, m, next);
        if (rc != kOk) break;
        copy_block<b>(output + k, next);
      } else {
        rc = C::encrypt(chain, K, m, next);
        if (rc != kOk) break;
        xor_block<b>(output + k, input + k, next);
      }
      chain = next;
    }
    if (chain != iv) copy_block<b>(iv, chain);
    return rc;
  } else if (partly_overlapping(input, output, len)) {
    Block in, out;
    for (size_t k = 0; k < len; k += b) {
      copy_block<b>(in.bytes, input + k);
      const std::int32_t rc = one_block<N, M, Encrypt>(in.bytes, out.bytes, K, m, iv);
      if (rc != kOk) return rc;
      copy_block<b>(output + k, out.bytes);
    }
    return kOk;
  } else if constexpr (M == Mode::ECB) {
    return C::blocks(Encrypt, K, m, input, output, len / b);
  } else if (input != output) {
    // CBC decryption into separate memory: D(C_j) for every block at once,
    // then each xored with C_(j-1), the first with the chaining value.
    const std::int32_t rc = C::blocks(false, K, m, input, output, len / b);
    if (rc != kOk || len == 0) return rc;
    xor_block<b>(output, output, iv);
    xor_bytes(output + b, output + b, input, len - b);
    copy_block<b>(iv, input + len - b);
    return kOk;
  } else {
    // CBC decryption in place, a batch at a time: the batch's cipher blocks
    // are all read before its plain text is stored, and its last one is
    // kept as the next chaining value.
    Batch<b> batch;
    Block next;
    for (size_t k = 0; k < len; k += Batch<b>::kBytes) {
      const size_t n = len - k < Batch<b>::kBytes ? len - k : Batch<b>::kBytes;
      const std::int32_t rc = C::blocks(false, K, m, input + k, batch.bytes, n / b);
      if (rc != kOk) return rc;
      copy_block<b>(next.bytes, input + k + n - b);
      xor_block<b>(batch.bytes, batch.bytes, iv);
      xor_bytes(batch.bytes + b, batch.bytes + b, input + k, n - b);
      std::memcpy(output + k, batch.bytes, n);
      copy_block<b>(iv, next.bytes);
    }
    return kOk;
  }
}

// Calls f with the word size as a compile-time constant; -600 for any size
// SPECK does not have.
template <class F>
std::int32_t with_word_size(uint32_t wordSizeBits, F &&f) {
  switch (wordSizeBits) {
    case 16: return f(std::integral_constant<unsigned, 16>{});
    case 24: return f(std::integral_constant<unsigned, 24>{});
    case 32: return f(std::integral_constant<unsigned, 32>{});
    case 48: return f(std::integral_constant<unsigned, 48>{});
    case 64: return f(std::integral_constant<unsigned, 64>{});
    default: return ZC_ERR_SPECK_BAD_PARAMETERS;
  }
}

// Reads the padding length c from a decrypted last block: 1 .. b is valid.
// c = 0 never comes out of our encryption, so it marks a damaged or forged
// ciphertext as surely as c > b. The test is branch-free so its timing does
// not depend on c; the other padding bytes are deliberately not examined
// (a stricter check would make the padding error a sharper oracle).
template <size_t B>
inline bool padding_valid(const uint8_t *block, uint32_t &c) {
  c = block[B - 1];
  uint32_t bad = zc::ct_value_barrier(zc::ct_mask_zero(c) | zc::ct_mask_lt(static_cast<uint32_t>(B), c));
  // Padding checked: the caller learns the verdict (the padding error) and a
  // valid c (the plain length), so from here both may be branched on.
  zc::ct_declassify(&bad, sizeof bad);
  if (bad != 0) return false;
  zc::ct_declassify(&c, sizeof c);
  return true;
}

// Fills the chaining value for an encryption: the caller's IV or, for the
// generated-IV forms, fresh bytes from /dev/urandom.
template <unsigned N, Mode M, bool IVIn>
std::int32_t initial_iv(uint8_t *chain, const uint8_t *iv) {
  if constexpr (M == Mode::ECB) {
    return kOk;
  } else if constexpr (IVIn) {
    return RandomUBuffer(static_cast<uint32_t>(kBlock<N>), chain);
  } else {
    std::memcpy(chain, iv, kBlock<N>);
    return kOk;
  }
}

// ---------------------------------------------------------------------------
// Buffers

template <unsigned N, Mode M, bool IVIn, bool Pad>
std::int32_t encrypt_buffer_n(const uint8_t *in, size_t n, uint8_t *out, uint32_t *out_size, const uint8_t *key,
                              const uint8_t *iv, uint32_t m) {
  constexpr size_t b = kBlock<N>;
  if (!Pad && n % b != 0) return ZC_ERR_SPECK_PLAIN_LENGTH;
  RoundKeys<N> rk;
  Block chain;
  std::int32_t rc = initial_iv<N, M, IVIn>(chain.bytes, iv);
  if (rc != kOk) return rc;
  rc = Cipher<N>::expand(key, m, rk.K);
  if (rc != kOk) return rc;
  size_t written = 0;
  if constexpr (IVIn) {
    std::memcpy(out, chain.bytes, b);
    written = b;
  }
  // All whole blocks; a padded message always ends with one more block that
  // holds its tail and 1 .. b padding bytes.
  const size_t whole = n - n % b;
  rc = several_blocks<N, M, true>(in, whole, out + written, rk.K, m, chain.bytes);
  if (rc != kOk) return rc;
  written += whole;
  if constexpr (Pad) {
    Block last, cipher;
    std::memcpy(last.bytes, in + whole, n - whole);
    Padding_cipherlane(last.bytes, static_cast<uint32_t>(b), static_cast<uint32_t>(n - whole));
    rc = one_block<N, M, true>(last.bytes, cipher.bytes, rk.K, m, chain.bytes);
    if (rc != kOk) return rc;
    std::memcpy(out + written, cipher.bytes, b);
    written += b;
    *out_size = static_cast<uint32_t>(written);
  }
  return kOk;
}

// `text` selects the String form: a NUL after the padded plain text instead
// of the length in *out_size.
template <unsigned N, Mode M, bool IVIn, bool Pad, bool Text>
std::int32_t decrypt_buffer_n(const uint8_t *in, size_t n, uint8_t *out, uint32_t *out_size, const uint8_t *key,
                              const uint8_t *iv, uint32_t m) {
  constexpr size_t b = kBlock<N>;
  if (n % b != 0 || (IVIn && n < b)) return ZC_ERR_SPECK_CIPHER_LENGTH;
  RoundKeys<N> rk;
  Block chain;
  if constexpr (M != Mode::ECB) std::memcpy(chain.bytes, IVIn ? in : iv, b);
  if constexpr (IVIn) {
    in += b;
    n -= b;
  }
  std::int32_t rc = Cipher<N>::expand(key, m, rk.K);
  if (rc != kOk) return rc;
  if (n == 0) return kOk;
  const size_t body = Pad ? n - b : n;
  rc = several_blocks<N, M, false>(in, body, out, rk.K, m, chain.bytes);
  if (rc != kOk || !Pad) return rc;
  Block plain;
  rc = one_block<N, M, false>(in + body, plain.bytes, rk.K, m, chain.bytes);
  if (rc != kOk) return rc;
  uint32_t c;
  if (!padding_valid<b>(plain.bytes, c)) return ZC_ERR_SPECK_BAD_PADDING;
  std::memcpy(out + body, plain.bytes, b - c);
  if constexpr (Text) {
    out[body + b - c] = 0;
  } else {
    *out_size = static_cast<uint32_t>(body + b - c);
  }
  return kOk;
}

// Argument checks shared by every buffer and string member, in their order:
// NULL pointers (-601), then the word size (-600).
template <Mode M, bool IVIn, bool Pad>
std::int32_t encrypt_buffer(const uint8_t *in, size_t n, uint8_t *out, uint32_t *out_size, const uint8_t *key,
                            const uint8_t *iv, uint32_t wordSizeBits, uint32_t m) {
  constexpr bool takes_iv = M != Mode::ECB && !IVIn;
  if (key == nullptr || (takes_iv && iv == nullptr) || in == nullptr || out == nullptr ||
      (Pad && out_size == nullptr))
    return ZC_ERR_SPECK_NULL;
  return with_word_size(wordSizeBits, [&](auto N) {
    return encrypt_buffer_n<N.value, M, IVIn, Pad>(in, n, out, out_size, key, iv, m);
  });
}

template <Mode M, bool IVIn, bool Pad>
std::int32_t encrypt_string(const char *text, uint8_t *out, uint32_t *out_size, const uint8_t *key,
                            const uint8_t *iv, uint32_t wordSizeBits, uint32_t m) {
  if (text == nullptr) return ZC_ERR_SPECK_NULL;
  return encrypt_buffer<M, IVIn, Pad>(reinterpret_cast<const uint8_t *>(text), std::strlen(text), out, out_size,
                                      key, iv, wordSizeBits, m);
}

template <Mode M, bool IVIn, bool Pad, bool Text>
std::int32_t decrypt_buffer(const uint8_t *in, size_t n, uint8_t *out, uint32_t *out_size, const uint8_t *key,
                            const uint8_t *iv, uint32_t wordSizeBits, uint32_t m) {
  constexpr bool takes_iv = M != Mode::ECB && !IVIn;
  if (key == nullptr || (takes_iv && iv == nullptr) || in == nullptr || out == nullptr ||
      (Pad && !Text && out_size == nullptr))
    return ZC_ERR_SPECK_NULL;
  return with_word_size(wordSizeBits, [&](auto N) {
    return decrypt_buffer_n<N.value, M, IVIn, Pad, Text>(in, n, out, out_size, key, iv, m);
  });
}

// ---------------------------------------------------------------------------
// Files

// Chunk of whole blocks; with b = 4 .. 16 this is 256 KiB .. 1 MiB, big
// enough for few system calls and small enough to stay in cache.
template <unsigned N>
constexpr size_t kChunk = kBlock<N> * 65536;

template <unsigned N, Mode M, bool IVIn, bool Pad>
std::int32_t encrypt_file_n(const char *in_path, const char *out_path, const uint8_t *key, const uint8_t *iv,
                            uint32_t m) {
  constexpr size_t b = kBlock<N>, chunk_size = kChunk<N>;
  RoundKeys<N> rk;
  zc::FileReader input(in_path);
  if (!input.ok()) return ZC_ERR_SPECK_FILE;
  zc::AtomicFileWriter output(out_path);
  if (!output.ok()) return ZC_ERR_SPECK_FILE;
  // A length known in advance is checked before any work; a stream whose
  // length cannot be told is checked when it ends.
  if (!Pad) {
    const long long size = input.size();
    if (size >= 0 && static_cast<unsigned long long>(size) % b != 0) return ZC_ERR_SPECK_PLAIN_LENGTH;
  }
  Block chain;
  std::int32_t rc = initial_iv<N, M, IVIn>(chain.bytes, iv);
  if (rc != kOk) return rc;
  rc = Cipher<N>::expand(key, m, rk.K);
  if (rc != kOk) return rc;
  // The chunk holds plain text: it is wiped before it is freed.
  zc::WipedBuffer chunk(chunk_size);
  if (chunk.data() == nullptr) return ZC_ERR_SPECK_NO_MEMORY;
  uint8_t *buf = chunk.data();
  if (IVIn && !output.write_all(chain.bytes, b)) return ZC_ERR_SPECK_FILE;

  for (;;) {
    const ssize_t got = input.read_full(buf, chunk_size);
    if (got < 0) return ZC_ERR_SPECK_FILE;
    const size_t count = static_cast<size_t>(got);
    if (count == chunk_size) {
      rc = several_blocks<N, M, true>(buf, count, buf, rk.K, m, chain.bytes);
      if (rc != kOk) return rc;
      if (!output.write_all(buf, count)) return ZC_ERR_SPECK_FILE;
      continue;
    }
    // The end of the input (a read of 0 bytes included).
    if (!Pad && count % b != 0) return ZC_ERR_SPECK_PLAIN_LENGTH;
    const size_t whole = count - count % b;
    rc = several_blocks<N, M, true>(buf, whole, buf, rk.K, m, chain.bytes);
    if (rc != kOk) return rc;
    if (!output.write_all(buf, whole)) return ZC_ERR_SPECK_FILE;
    if constexpr (Pad) {
      Block last, cipher;
      std::memcpy(last.bytes, buf + whole, count - whole);
      Padding_cipherlane(last.bytes, static_cast<uint32_t>(b), static_cast<uint32_t>(count - whole));
      rc = one_block<N, M, true>(last.bytes, cipher.bytes, rk.K, m, chain.bytes);
      if (rc != kOk) return rc;
      if (!output.write_all(cipher.bytes, b)) return ZC_ERR_SPECK_FILE;
    }
    break;
  }
  return output.commit() ? kOk : ZC_ERR_SPECK_FILE;
}

template <unsigned N, Mode M, bool IVIn, bool Pad>
std::int32_t decrypt_file_n(const char *in_path, const char *out_path, const uint8_t *key, const uint8_t *iv,
                            uint32_t m) {
  constexpr size_t b = kBlock<N>, chunk_size = kChunk<N>;
  RoundKeys<N> rk;
  zc::FileReader input(in_path);
  if (!input.ok()) return ZC_ERR_SPECK_FILE;
  zc::AtomicFileWriter output(out_path);
  if (!output.ok()) return ZC_ERR_SPECK_FILE;
  Block chain;
  if constexpr (M != Mode::ECB && !IVIn) std::memcpy(chain.bytes, iv, b);
  std::int32_t rc = Cipher<N>::expand(key, m, rk.K);
  if (rc != kOk) return rc;
  // The chunk holds plain text: it is wiped before it is freed.
  zc::WipedBuffer chunk(chunk_size);
  if (chunk.data() == nullptr) return ZC_ERR_SPECK_NO_MEMORY;
  uint8_t *buf = chunk.data();

  const long long size = input.size();
  if (size >= 0 && (static_cast<unsigned long long>(size) % b != 0 || (IVIn && static_cast<size_t>(size) < b)))
    return ZC_ERR_SPECK_CIPHER_LENGTH;
  if constexpr (IVIn) {
    const ssize_t got = input.read_full(chain.bytes, b);
    if (got < 0) return ZC_ERR_SPECK_FILE;
    if (static_cast<size_t>(got) < b) return ZC_ERR_SPECK_CIPHER_LENGTH;
  }

  // Stream with the last block held back, since only the end of the input
  // tells which block carries the padding. `have` bytes wait in buf; all of
  // them but possibly the tail of the final read are whole blocks.
  size_t have = 0;
  for (;;) {
    const ssize_t got = input.read_full(buf + have, chunk_size - have);
    if (got < 0) return ZC_ERR_SPECK_FILE;
    have += static_cast<size_t>(got);
    if (have < chunk_size) break;  // end of the input
    rc = several_blocks<N, M, false>(buf, chunk_size - b, buf, rk.K, m, chain.bytes);
    if (rc != kOk) return rc;
    if (!output.write_all(buf, chunk_size - b)) return ZC_ERR_SPECK_FILE;
    std::memcpy(buf, buf + chunk_size - b, b);
    have = b;
  }
  if (have % b != 0) return ZC_ERR_SPECK_CIPHER_LENGTH;
  if (have != 0) {
    const size_t body = Pad ? have - b : have;
    rc = several_blocks<N, M, false>(buf, body, buf, rk.K, m, chain.bytes);
    if (rc != kOk) return rc;
    if (!output.write_all(buf, body)) return ZC_ERR_SPECK_FILE;
    if constexpr (Pad) {
      Block plain;
      rc = one_block<N, M, false>(buf + body, plain.bytes, rk.K, m, chain.bytes);
      if (rc != kOk) return rc;
      uint32_t c;
      if (!padding_valid<b>(plain.bytes, c)) return ZC_ERR_SPECK_BAD_PADDING;
      if (!output.write_all(plain.bytes, b - c)) return ZC_ERR_SPECK_FILE;
    }
  }
  return output.commit() ? kOk : ZC_ERR_SPECK_FILE;
}

template <Mode M, bool IVIn, bool Pad, bool Encrypt>
std::int32_t crypt_file(const char *in_path, const char *out_path, const uint8_t *key, const uint8_t *iv,
                        uint32_t wordSizeBits, uint32_t m) {
  constexpr bool takes_iv = M != Mode::ECB && !IVIn;
  if (in_path == nullptr || out_path == nullptr || key == nullptr || (takes_iv && iv == nullptr))
    return ZC_ERR_SPECK_NULL;
  return with_word_size(wordSizeBits, [&](auto N) {
    if constexpr (Encrypt) {
      return encrypt_file_n<N.value, M, IVIn, Pad>(in_path, out_path, key, iv, m);
    } else {
      return decrypt_file_n<N.value, M, IVIn, Pad>(in_path, out_path, key, iv, m);
    }
  });
}

// ---------------------------------------------------------------------------
// Dispatch on the flags of the dispatchers: calls f(mode, ivIn, padding) as
// compile-time constants; ECB ignores ivIn.

template <Mode M>
using ModeC = std::integral_constant<Mode, M>;

template <class F>
std::int32_t with_form(uint32_t mode, bool iv_in, bool padding, F &&f) {
  const auto pad = [&](auto M, auto I) {
    return padding ? f(M, I, std::true_type{}) : f(M, I, std::false_type{});
  };
  switch (mode) {
    case 0: return pad(ModeC<Mode::ECB>{}, std::false_type{});
    case 1: return iv_in ? pad(ModeC<Mode::CBC>{}, std::true_type{}) : pad(ModeC<Mode::CBC>{}, std::false_type{});
    case 2: return iv_in ? pad(ModeC<Mode::OFB>{}, std::true_type{}) : pad(ModeC<Mode::OFB>{}, std::false_type{});
    default: return ZC_ERR_SPECK_BAD_MODE;
  }
}

}  // namespace

// ===========================================================================
// C entry points

extern "C" std::int32_t Xor_cipherlane(const uint8_t *a, uint32_t aLength, const uint8_t *b, uint8_t *res) {
  if (aLength != 0 && (a == nullptr || b == nullptr || res == nullptr)) return ZC_ERR_SPECK_NULL;
  for (uint32_t i = 0; i < aLength; ++i) res[i] = static_cast<uint8_t>(a[i] ^ b[i]);
  return kOk;
}

extern "C" std::int32_t Padding_cipherlane(uint8_t *P, uint32_t PLength, uint32_t p) {
  if (P == nullptr && p < PLength) return ZC_ERR_SPECK_NULL;
  for (uint32_t i = p; i < PLength; ++i) P[i] = static_cast<uint8_t>(PLength - p);
  return kOk;
}

// Block steps: 6 one-block and 6 multi-block steps per word size.
#define ZC_BLOCK_STEPS(n)                                                                                       \
  extern "C" std::int32_t BlockECB##n##_speck(const uint8_t *P, uint8_t *C, const Elem<n> *K, uint32_t ksw) {   \
    if (P == nullptr || C == nullptr || K == nullptr) return ZC_ERR_SPECK_NULL;                                      \
    return one_block<n, Mode::ECB, true>(P, C, K, ksw, nullptr);                                                \
  }                                                                                                             \
  extern "C" std::int32_t InvBlockECB##n##_speck(const uint8_t *C, uint8_t *D, const Elem<n> *K, uint32_t ksw) { \
    if (C == nullptr || D == nullptr || K == nullptr) return ZC_ERR_SPECK_NULL;                                      \
    return one_block<n, Mode::ECB, false>(C, D, K, ksw, nullptr);                                               \
  }                                                                                                             \
  extern "C" std::int32_t BlockCBC##n##_speck(uint8_t *P, uint8_t *C, const Elem<n> *K, uint32_t ksw,          \
                                              uint8_t *copy_IV) {                                               \
    if (P == nullptr || C == nullptr || K == nullptr || copy_IV == nullptr) return ZC_ERR_SPECK_NULL;               \
    return one_block<n, Mode::CBC, true>(P, C, K, ksw, copy_IV);                                                \
  }                                                                                                             \
  extern "C" std::int32_t InvBlockCBC##n##_speck(const uint8_t *C, uint8_t *D, const Elem<n> *K, uint32_t ksw, \
                                                 uint8_t *copy_IV) {                                            \
    if (C == nullptr || D == nullptr || K == nullptr || copy_IV == nullptr) return ZC_ERR_SPECK_NULL;               \
    return one_block<n, Mode::CBC, false>(C, D, K, ksw, copy_IV);                                               \
  }                                                                                                             \
  extern "C" std::int32_t BlockOFB##n##_speck(const uint8_t *input, uint8_t *output, const Elem<n> *K,         \
                                              uint32_t ksw, uint8_t *copy_IV) {                                 \
    if (input == nullptr || output == nullptr || K == nullptr || copy_IV == nullptr) return ZC_ERR_SPECK_NULL;      \
    return one_block<n, Mode::OFB, true>(input, output, K, ksw, copy_IV);                                       \
  }                                                                                                             \
  extern "C" std::int32_t InvBlockOFB##n##_speck(const uint8_t *input, uint8_t *output, const Elem<n> *K,      \
                                                 uint32_t ksw, uint8_t *copy_IV) {                              \
    return BlockOFB##n##_speck(input, output, K, ksw, copy_IV);                                                 \
  }                                                                                                             \
  ZC_SEVERAL(n, ECB, Mode::ECB)                                                                                 \
  ZC_SEVERAL(n, CBC, Mode::CBC)                                                                                 \
  ZC_SEVERAL(n, OFB, Mode::OFB)

// The two multi-block steps of one mode; ECB has no chaining value.
#define ZC_SEVERAL(n, name, M)                                                                                 \
  extern "C" std::int32_t SeveralBlock##name##n##_speck(const uint8_t *input, uint32_t len_input,             \
                                                        uint8_t *output, const Elem<n> *K,                    \
                                                        uint32_t ksw ZC_IV_PARAM_##name) {                    \
    if (input == nullptr || output == nullptr || K == nullptr || ZC_IV_NULL_##name) return ZC_ERR_SPECK_NULL;      \
    return several_blocks<n, M, true>(input, len_input, output, K, ksw, ZC_IV_ARG_##name);                     \
  }                                                                                                            \
  extern "C" std::int32_t InvSeveralBlock##name##n##_speck(const uint8_t *input, uint32_t len_input,          \
                                                           uint8_t *output, const Elem<n> *K,                 \
                                                           uint32_t ksw ZC_IV_PARAM_##name) {                 \
    if (input == nullptr || output == nullptr || K == nullptr || ZC_IV_NULL_##name) return ZC_ERR_SPECK_NULL;      \
    return several_blocks<n, M, false>(input, len_input, output, K, ksw, ZC_IV_ARG_##name);                    \
  }
#define ZC_IV_PARAM_ECB
#define ZC_IV_NULL_ECB false
#define ZC_IV_ARG_ECB nullptr
#define ZC_IV_PARAM_CBC , uint8_t *copy_IV
#define ZC_IV_NULL_CBC copy_IV == nullptr
#define ZC_IV_ARG_CBC copy_IV
#define ZC_IV_PARAM_OFB , uint8_t *copy_IV
#define ZC_IV_NULL_OFB copy_IV == nullptr
#define ZC_IV_ARG_OFB copy_IV

ZC_BLOCK_STEPS(16)
ZC_BLOCK_STEPS(24)
ZC_BLOCK_STEPS(32)
ZC_BLOCK_STEPS(48)
ZC_BLOCK_STEPS(64)

// String and buffer members. Each line names one member: its mode, whether
// the IV is generated (IVIn) and whether it pads; IVP/IVA are the caller-IV
// parameter and argument (empty / nullptr when the member takes none).
#define ZC_WITH_IV , const uint8_t *IV
#define ZC_NO_IV

#define ZC_ENCRYPT_STRING(name, M, IVIN, KEY, IVP, IVA)                                                      \
  extern "C" std::int32_t name(const char *inputString, uint8_t *outputBuffer, uint32_t *outputSizeBytes,   \
                               const uint8_t *KEY IVP, uint32_t wordSizeBits, uint32_t keySizeWords) {      \
    return encrypt_string<M, IVIN, true>(inputString, outputBuffer, outputSizeBytes, KEY, IVA, wordSizeBits, \
                                         keySizeWords);                                                      \
  }
#define ZC_ENCRYPT_STRING_NOPADD(name, M, IVIN, KEY, IVP, IVA)                                              \
  extern "C" std::int32_t name(const char *inputString, uint8_t *outputBuffer, const uint8_t *KEY IVP,      \
                               uint32_t wordSizeBits, uint32_t keySizeWords) {                              \
    return encrypt_string<M, IVIN, false>(inputString, outputBuffer, nullptr, KEY, IVA, wordSizeBits,        \
                                          keySizeWords);                                                     \
  }
#define ZC_ENCRYPT_BUFFER(name, M, IVIN, KEY, IVP, IVA)                                                      \
  extern "C" std::int32_t name(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,  \
                               uint32_t *outputSizeBytes, const uint8_t *KEY IVP, uint32_t wordSizeBits,    \
                               uint32_t keySizeWords) {                                                      \
    return encrypt_buffer<M, IVIN, true>(inputBuffer, inputSizeBytes, outputBuffer, outputSizeBytes, KEY,    \
                                         IVA, wordSizeBits, keySizeWords);                                   \
  }
#define ZC_ENCRYPT_BUFFER_NOPADD(name, M, IVIN, KEY, IVP, IVA)                                              \
  extern "C" std::int32_t name(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,  \
                               const uint8_t *KEY IVP, uint32_t wordSizeBits, uint32_t keySizeWords) {      \
    return encrypt_buffer<M, IVIN, false>(inputBuffer, inputSizeBytes, outputBuffer, nullptr, KEY, IVA,      \
                                          wordSizeBits, keySizeWords);                                       \
  }
#define ZC_DECRYPT_STRING(name, M, IVIN, PAD, KEY, IVP, IVA)                                                \
  extern "C" std::int32_t name(const uint8_t *inputBuffer, uint32_t inputSizeBytes, char *outputString,     \
                               const uint8_t *KEY IVP, uint32_t wordSizeBits, uint32_t keySizeWords) {      \
    return decrypt_buffer<M, IVIN, PAD, true>(inputBuffer, inputSizeBytes,                                   \
                                              reinterpret_cast<uint8_t *>(outputString), nullptr, KEY, IVA, \
                                              wordSizeBits, keySizeWords);                                   \
  }
#define ZC_DECRYPT_BUFFER(name, M, IVIN, KEY, IVP, IVA)                                                      \
  extern "C" std::int32_t name(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,  \
                               uint32_t *outputSizeBytes, const uint8_t *KEY IVP, uint32_t wordSizeBits,    \
                               uint32_t keySizeWords) {                                                      \
    return decrypt_buffer<M, IVIN, true, false>(inputBuffer, inputSizeBytes, outputBuffer, outputSizeBytes,  \
                                                KEY, IVA, wordSizeBits, keySizeWords);                       \
  }
#define ZC_DECRYPT_BUFFER_NOPADD(name, M, IVIN, KEY, IVP, IVA)                                              \
  extern "C" std::int32_t name(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,  \
                               const uint8_t *KEY IVP, uint32_t wordSizeBits, uint32_t keySizeWords) {      \
    return decrypt_buffer<M, IVIN, false, false>(inputBuffer, inputSizeBytes, outputBuffer, nullptr, KEY,    \
                                                 IVA, wordSizeBits, keySizeWords);                           \
  }

// ECB
ZC_ENCRYPT_STRING(SPECK_ECB_EncryptString, Mode::ECB, false, ecbKey, ZC_NO_IV, nullptr)
ZC_ENCRYPT_BUFFER(SPECK_ECB_EncryptBinaryBuffer, Mode::ECB, false, ecbKey, ZC_NO_IV, nullptr)
ZC_ENCRYPT_STRING_NOPADD(SPECK_ECB_EncryptString_nopadd, Mode::ECB, false, ecbKey, ZC_NO_IV, nullptr)
ZC_ENCRYPT_BUFFER_NOPADD(SPECK_ECB_EncryptBinaryBuffer_nopadd, Mode::ECB, false, ecbKey, ZC_NO_IV, nullptr)
ZC_DECRYPT_STRING(SPECK_ECB_DecryptString, Mode::ECB, false, true, ecbKey, ZC_NO_IV, nullptr)
ZC_DECRYPT_BUFFER(SPECK_ECB_DecryptBinaryBuffer, Mode::ECB, false, ecbKey, ZC_NO_IV, nullptr)
ZC_DECRYPT_STRING(SPECK_ECB_DecryptString_nopadd, Mode::ECB, false, false, ecbKey, ZC_NO_IV, nullptr)
ZC_DECRYPT_BUFFER_NOPADD(SPECK_ECB_DecryptBinaryBuffer_nopadd, Mode::ECB, false, ecbKey, ZC_NO_IV, nullptr)

// CBC and OFB: eight forms each with a caller IV, eight with a generated one.
#define ZC_CHAINED_MEMBERS(MODE, M, KEY)                                                                       \
  ZC_ENCRYPT_STRING(SPECK_##MODE##_EncryptString, M, false, KEY, ZC_WITH_IV, IV)                               \
  ZC_ENCRYPT_STRING(SPECK_##MODE##_EncryptString_IVIn, M, true, KEY, ZC_NO_IV, nullptr)                        \
  ZC_ENCRYPT_BUFFER(SPECK_##MODE##_EncryptBinaryBuffer, M, false, KEY, ZC_WITH_IV, IV)                         \
  ZC_ENCRYPT_BUFFER(SPECK_##MODE##_EncryptBinaryBuffer_IVIn, M, true, KEY, ZC_NO_IV, nullptr)                  \
  ZC_ENCRYPT_STRING_NOPADD(SPECK_##MODE##_EncryptString_nopadd, M, false, KEY, ZC_WITH_IV, IV)                 \
  ZC_ENCRYPT_STRING_NOPADD(SPECK_##MODE##_EncryptString_IVIn_nopadd, M, true, KEY, ZC_NO_IV, nullptr)          \
  ZC_ENCRYPT_BUFFER_NOPADD(SPECK_##MODE##_EncryptBinaryBuffer_nopadd, M, false, KEY, ZC_WITH_IV, IV)           \
  ZC_ENCRYPT_BUFFER_NOPADD(SPECK_##MODE##_EncryptBinaryBuffer_IVIn_nopadd, M, true, KEY, ZC_NO_IV, nullptr)    \
  ZC_DECRYPT_STRING(SPECK_##MODE##_DecryptString, M, false, true, KEY, ZC_WITH_IV, IV)                         \
  ZC_DECRYPT_STRING(SPECK_##MODE##_DecryptString_IVIn, M, true, true, KEY, ZC_NO_IV, nullptr)                  \
  ZC_DECRYPT_BUFFER(SPECK_##MODE##_DecryptBinaryBuffer, M, false, KEY, ZC_WITH_IV, IV)                         \
  ZC_DECRYPT_BUFFER(SPECK_##MODE##_DecryptBinaryBuffer_IVIn, M, true, KEY, ZC_NO_IV, nullptr)                  \
  ZC_DECRYPT_STRING(SPECK_##MODE##_DecryptString_nopadd, M, false, false, KEY, ZC_WITH_IV, IV)                 \
  ZC_DECRYPT_STRING(SPECK_##MODE##_DecryptString_IVIn_nopadd, M, true, false, KEY, ZC_NO_IV, nullptr)          \
  ZC_DECRYPT_BUFFER_NOPADD(SPECK_##MODE##_DecryptBinaryBuffer_nopadd, M, false, KEY, ZC_WITH_IV, IV)           \
  ZC_DECRYPT_BUFFER_NOPADD(SPECK_##MODE##_DecryptBinaryBuffer_IVIn_nopadd, M, true, KEY, ZC_NO_IV, nullptr)

ZC_CHAINED_MEMBERS(CBC, Mode::CBC, cbcKey)
ZC_CHAINED_MEMBERS(OFB, Mode::OFB, ofbKey)

extern "C" std::int32_t SPECK_EncryptBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                                  uint8_t *outputBuffer, uint32_t *outputSizeBytes,
                                                  const uint8_t *Key, uint32_t wordSizeBits, uint32_t keySizeWords,
                                                  bool IVIn, const uint8_t *IV, bool padding, uint32_t mode) {
  return with_form(mode, IVIn, padding, [&](auto M, auto I, auto P) {
    return encrypt_buffer<M.value, I.value, P.value>(inputBuffer, inputSizeBytes, outputBuffer, outputSizeBytes,
                                                     Key, IV, wordSizeBits, keySizeWords);
  });
}

extern "C" std::int32_t SPECK_DecryptBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                                  uint8_t *outputBuffer, uint32_t *outputSizeBytes,
                                                  const uint8_t *Key, uint32_t wordSizeBits, uint32_t keySizeWords,
                                                  bool IVIn, const uint8_t *IV, bool padding, uint32_t mode) {
  return with_form(mode, IVIn, padding, [&](auto M, auto I, auto P) {
    return decrypt_buffer<M.value, I.value, P.value, false>(inputBuffer, inputSizeBytes, outputBuffer,
                                                            outputSizeBytes, Key, IV, wordSizeBits, keySizeWords);
  });
}

extern "C" std::int32_t SPECK_EncryptString(const char *inputString, uint8_t *outputBuffer,
                                            uint32_t *outputSizeBytes, const uint8_t *Key, uint32_t wordSizeBits,
                                            uint32_t keySizeWord, bool IVIn, const uint8_t *IV, bool padding,
                                            uint32_t mode) {
  if (inputString == nullptr) return ZC_ERR_SPECK_NULL;
  return with_form(mode, IVIn, padding, [&](auto M, auto I, auto P) {
    return encrypt_string<M.value, I.value, P.value>(inputString, outputBuffer, outputSizeBytes, Key, IV,
                                                     wordSizeBits, keySizeWord);
  });
}

// The padded forms end the text with a NUL, exactly as the padded String
// members do, so the caller can use it as a string.
extern "C" std::int32_t SPECK_DecryptString(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                            char *outputString, const uint8_t *Key, uint32_t wordSizeBits,
                                            uint32_t keySizeWord, bool IVIn, const uint8_t *IV, bool padding,
                                            uint32_t mode) {
  return with_form(mode, IVIn, padding, [&](auto M, auto I, auto P) {
    return decrypt_buffer<M.value, I.value, P.value, true>(inputBuffer, inputSizeBytes,
                                                           reinterpret_cast<uint8_t *>(outputString), nullptr, Key,
                                                           IV, wordSizeBits, keySizeWord);
  });
}

// File members.
#define ZC_FILE_MEMBER(name, M, IVIN, PAD, ENC, KEY, IVP, IVA)                                               \
  extern "C" std::int32_t name(const char *inputFilePath, const char *outputFilePath, const uint8_t *KEY IVP, \
                               uint32_t wordSizeBits, uint32_t keySizeWords) {                               \
    return crypt_file<M, IVIN, PAD, ENC>(inputFilePath, outputFilePath, KEY, IVA, wordSizeBits, keySizeWords);  \
  }

ZC_FILE_MEMBER(SPECK_ECB_EncryptFile, Mode::ECB, false, true, true, ecbKey, ZC_NO_IV, nullptr)
ZC_FILE_MEMBER(SPECK_ECB_EncryptFile_nopadd, Mode::ECB, false, false, true, ecbKey, ZC_NO_IV, nullptr)
ZC_FILE_MEMBER(SPECK_ECB_DecryptFile, Mode::ECB, false, true, false, ecbKey, ZC_NO_IV, nullptr)
ZC_FILE_MEMBER(SPECK_ECB_DecryptFile_nopadd, Mode::ECB, false, false, false, ecbKey, ZC_NO_IV, nullptr)

#define ZC_CHAINED_FILE_MEMBERS(MODE, M, KEY)                                                                \
  ZC_FILE_MEMBER(SPECK_##MODE##_EncryptFile, M, false, true, true, KEY, ZC_WITH_IV, IV)                      \
  ZC_FILE_MEMBER(SPECK_##MODE##_EncryptFile_IVIn, M, true, true, true, KEY, ZC_NO_IV, nullptr)               \
  ZC_FILE_MEMBER(SPECK_##MODE##_EncryptFile_nopadd, M, false, false, true, KEY, ZC_WITH_IV, IV)              \
  ZC_FILE_MEMBER(SPECK_##MODE##_EncryptFile_IVIn_nopadd, M, true, false, true, KEY, ZC_NO_IV, nullptr)       \
  ZC_FILE_MEMBER(SPECK_##MODE##_DecryptFile, M, false, true, false, KEY, ZC_WITH_IV, IV)                     \
  ZC_FILE_MEMBER(SPECK_##MODE##_DecryptFile_IVIn, M, true, true, false, KEY, ZC_NO_IV, nullptr)              \
  ZC_FILE_MEMBER(SPECK_##MODE##_DecryptFile_nopadd, M, false, false, false, KEY, ZC_WITH_IV, IV)             \
  ZC_FILE_MEMBER(SPECK_##MODE##_DecryptFile_IVIn_nopadd, M, true, false, false, KEY, ZC_NO_IV, nullptr)

ZC_CHAINED_FILE_MEMBERS(CBC, Mode::CBC, cbcKey)
ZC_CHAINED_FILE_MEMBERS(OFB, Mode::OFB, ofbKey)

extern "C" std::int32_t SPECK_EncryptFile(const char *inputFilePath, const char *outputFilePath, const uint8_t *Key,
                                          uint32_t wordSizeBits, uint32_t keySizeWords, bool IVIn, const uint8_t *IV,
                                          bool padding, uint32_t mode) {
  return with_form(mode, IVIn, padding, [&](auto M, auto I, auto P) {
    return crypt_file<M.value, I.value, P.value, true>(inputFilePath, outputFilePath, Key, IV, wordSizeBits,
                                                       keySizeWords);
  });
}

extern "C" std::int32_t SPECK_DecryptFile(const char *inputFilePath, const char *outputFilePath, const uint8_t *Key,
                                          uint32_t wordSizeBits, uint32_t keySizeWords, bool IVIn, const uint8_t *IV,
                                          bool padding, uint32_t mode) {
  return with_form(mode, IVIn, padding, [&](auto M, auto I, auto P) {
    return crypt_file<M.value, I.value, P.value, false>(inputFilePath, outputFilePath, Key, IV, wordSizeBits,
                                                        keySizeWords);
  });
}
