// The AES layer for C++ callers: the same AES-CBC (zero IV, PKCS #7) and
// AES-CMAC as the C functions of platform/aes/aes.h, on 64-bit lengths, and
// a one-pass stream that encrypts and MACs the cipher text together.
//
// Key lengths are in bytes (16, 24 or 32); codes are those of aes.h.
#ifndef ZC_PLATFORM_AES_AES_CORE_H
#define ZC_PLATFORM_AES_AES_CORE_H

#include <cstddef>
#include <cstdint>

namespace zc::aes {

inline constexpr std::size_t kBlockBytes = 16;
inline constexpr std::size_t kTagBytes = 16;
inline constexpr std::size_t kMaxKeyBytes = 32;

constexpr bool valid_key_bytes(std::size_t key_bytes) noexcept {
  return key_bytes == 16 || key_bytes == 24 || key_bytes == 32;
}

// Cipher length of n plaintext bytes: PKCS #7 always adds 1 to 16 bytes.
// Callers check that n is far enough from 2^64 (any size a file or buffer
// can have is).
constexpr std::uint64_t padded_length(std::uint64_t n) noexcept { return (n & ~std::uint64_t{15}) + 16; }

// AES-CBC encryption of in[0..n) into out[0..padded_length(n)).
std::int32_t cbc_encrypt(const std::uint8_t *key, std::size_t key_bytes, const std::uint8_t *in, std::size_t n,
                         std::uint8_t *out) noexcept;

// AES-CBC decryption of in[0..len) into out[0..len); the padding is checked
// in constant time and *out_len receives the plaintext length. A bad
// padding (-208) leaves out cleared and *out_len as it was; an empty input
// (-208) or a length that is not a multiple of 16 (-207) returns before
// anything is written. Nothing branches on the padding's verdict.
std::int32_t cbc_decrypt(const std::uint8_t *key, std::size_t key_bytes, const std::uint8_t *in, std::size_t len,
                         std::uint8_t *out, std::size_t *out_len) noexcept;

// AES-CBC decryption of a cipher text whose tag has been found right, with
// the codes of cbc_decrypt. The last block is decrypted apart and its
// padding checked first; out is written only when the padding is good, so
// every refusal leaves out and *out_len as they were. Unlike cbc_decrypt,
// this branches on the padding's verdict: once the tag is right, only a
// holder of the keys can have made a bad padding, and the verdict tells
// nobody anything new. out is in itself (in place) or does not overlap it.
std::int32_t cbc_decrypt_authenticated(const std::uint8_t *key, std::size_t key_bytes, const std::uint8_t *in,
                                       std::size_t len, std::uint8_t *out, std::size_t *out_len) noexcept;

// The 16-byte AES-CMAC of data[0..n).
std::int32_t cmac(const std::uint8_t *key, std::size_t key_bytes, const std::uint8_t *data, std::size_t n,
                  std::uint8_t tag[kTagBytes]) noexcept;

// 0 when tag is the AES-CMAC of data[0..n), -205 when not; the comparison
// takes the same time wherever the tags differ, and nothing branches on the
// verdict before it is returned.
std::int32_t cmac_verify(const std::uint8_t *key, std::size_t key_bytes, const std::uint8_t *data, std::size_t n,
                         const std::uint8_t tag[kTagBytes]) noexcept;

namespace detail {

// State of the AES-NI engine of SealStream: both key schedules, the CBC
// chaining block, the CMAC state, the last cipher block (held back because
// CMAC treats the final block apart) and the plaintext bytes that do not
// fill a block yet.
struct alignas(16) NiSealState {
  std::uint8_t enc_keys[15][16];
  std::uint8_t mac_keys[15][16];
  std::uint8_t chain[16];
  std::uint8_t mac[16];
  std::uint8_t held[16];
  std::uint8_t k1[16];
  std::uint8_t partial[16];
  unsigned rounds;
  unsigned partial_len;
  bool held_valid;
};

// True when the AES-NI engine serves this key length on this CPU.
bool ni_seal_available(std::size_t key_bytes) noexcept;
void ni_seal_init(NiSealState &s, const std::uint8_t *kenc, const std::uint8_t *kmac, std::size_t key_bytes) noexcept;
std::size_t ni_seal_update(NiSealState &s, const std::uint8_t *in, std::size_t n, std::uint8_t *out) noexcept;
void ni_seal_finish(NiSealState &s, std::uint8_t *out, std::uint8_t tag[kTagBytes]) noexcept;
// AES-CMAC on the same engine (used when ni_seal_available).
void ni_cmac(const std::uint8_t *key, std::size_t key_bytes, const std::uint8_t *data, std::size_t n,
             std::uint8_t tag[kTagBytes]) noexcept;

}  // namespace detail

// Encrypt-then-MAC in one pass: AES-CBC of the message (zero IV, PKCS #7)
// under kenc, and the AES-CMAC of the whole cipher text under kmac. Gives
// exactly cbc_encrypt's cipher text and cmac's tag over it; with AES-NI the
// two block chains run interleaved, which costs little more than one.
//
//   SealStream s; s.init(kenc, kmac, 16);
//   s.update(piece, n, out, &w) ... ; s.finish(out_last_block, tag);
class SealStream {
 public:
  SealStream() noexcept = default;
  ~SealStream();
  SealStream(const SealStream &) = delete;
  SealStream &operator=(const SealStream &) = delete;

  // Both keys have key_bytes bytes. Returns 0, -206 or -202.
  std::int32_t init(const std::uint8_t *kenc, const std::uint8_t *kmac, std::size_t key_bytes) noexcept;

  // Encrypts n more plaintext bytes. The cipher blocks completed so far go
  // to out, *written receives their length: a multiple of 16, at most the
  // pending bytes plus n. Returns 0 or -202.
  std::int32_t update(const std::uint8_t *in, std::size_t n, std::uint8_t *out, std::size_t *written) noexcept;

  // Pads and encrypts the last block into out[0..16) and writes the tag of
  // the whole cipher text. The stream is spent afterwards. Returns 0 or -202.
  std::int32_t finish(std::uint8_t *out, std::uint8_t tag[kTagBytes]) noexcept;

 private:
  void release() noexcept;

  bool ni_ = false;
  detail::NiSealState ni_state_{};
  void *cipher_ctx_ = nullptr;  // EVP_CIPHER_CTX, when AES-NI is not used
  void *mac_ctx_ = nullptr;     // EVP_MAC_CTX
};

}  // namespace zc::aes

#endif
