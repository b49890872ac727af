// AES-CBC and AES-CMAC on OpenSSL's libcrypto (EVP), and the C entry points.
#include "platform/aes/aes.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <climits>
#include <cstring>

#include "base/cpu.h"
#include "base/error_codes.h"
#include "base/secure.h"
#include "platform/aes/aes_core.h"

namespace zc::aes {

namespace {

// libcrypto takes int lengths; longer inputs go through in pieces of this
// size (a multiple of the block).
constexpr std::size_t kEvpPiece = std::size_t{1} << 30;

// The ciphers and the MAC are fetched once and kept: fetching by name costs
// more than encrypting a short message.
const EVP_CIPHER *cbc_cipher(std::size_t key_bytes) noexcept {
  static EVP_CIPHER *const c128 = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
  static EVP_CIPHER *const c192 = EVP_CIPHER_fetch(nullptr, "AES-192-CBC", nullptr);
  static EVP_CIPHER *const c256 = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
  return key_bytes == 16 ? c128 : key_bytes == 24 ? c192 : c256;
}

const char *cbc_name(std::size_t key_bytes) noexcept {
  return key_bytes == 16 ? "AES-128-CBC" : key_bytes == 24 ? "AES-192-CBC" : "AES-256-CBC";
}

EVP_MAC *cmac_algorithm() noexcept {
  static EVP_MAC *const mac = EVP_MAC_fetch(nullptr, "CMAC", nullptr);
  return mac;
}

const std::uint8_t kZeroIv[16] = {};

// A CBC context keyed for one direction, padding off: the padding is added
// and checked here, in constant time.
struct CipherCtx {
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }  // also cleanses the key schedule
  bool init(const std::uint8_t *key, std::size_t key_bytes, bool encrypt) noexcept {
    const EVP_CIPHER *c = cbc_cipher(key_bytes);
    return ctx != nullptr && c != nullptr && EVP_CipherInit_ex2(ctx, c, key, kZeroIv, encrypt ? 1 : 0, nullptr) == 1 &&
           EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
  }
  // Starts the chain again from the zero IV, with the same key.
  bool restart() noexcept { return EVP_CipherInit_ex2(ctx, nullptr, nullptr, kZeroIv, -1, nullptr) == 1; }
  // Processes n bytes (a multiple of 16) from in to out.
  bool run(const std::uint8_t *in, std::size_t n, std::uint8_t *out) noexcept {
    while (n > 0) {
      const std::size_t piece = n < kEvpPiece ? n : kEvpPiece;
      int outl = 0;
      if (EVP_CipherUpdate(ctx, out, &outl, in, static_cast<int>(piece)) != 1 ||
          static_cast<std::size_t>(outl) != piece)
        return false;
      in += piece;
      out += piece;
      n -= piece;
    }
    return true;
  }
};

EVP_MAC_CTX *new_cmac(const std::uint8_t *key, std::size_t key_bytes) noexcept {
  EVP_MAC *mac = cmac_algorithm();
  if (mac == nullptr) return nullptr;
  EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
  if (ctx == nullptr) return nullptr;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, const_cast<char *>(cbc_name(key_bytes)), 0),
      OSSL_PARAM_construct_end()};
  if (EVP_MAC_init(ctx, key, key_bytes, params) != 1) {
    EVP_MAC_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

bool cmac_update(EVP_MAC_CTX *ctx, const std::uint8_t *data, std::size_t n) noexcept {
  // EVP_MAC_update takes a size_t, but stay in pieces for older providers.
  while (n > 0) {
    const std::size_t piece = n < kEvpPiece ? n : kEvpPiece;
    if (EVP_MAC_update(ctx, data, piece) != 1) return false;
    data += piece;
    n -= piece;
  }
  return true;
}

bool cmac_final(EVP_MAC_CTX *ctx, std::uint8_t tag[kTagBytes]) noexcept {
  std::size_t len = 0;
  return EVP_MAC_final(ctx, tag, &len, kTagBytes) == 1 && len == kTagBytes;
}

// The last plaintext block: the r < 16 remaining bytes followed by 16 - r
// bytes of value 16 - r.
void pad_block(std::uint8_t block[16], const std::uint8_t *tail, std::size_t r) noexcept {
  std::memcpy(block, tail, r);
  std::memset(block + r, static_cast<int>(16 - r), 16 - r);
}

// All ones when the block does not end in a PKCS #7 padding, else zero.
// The pad value v must lie in 1..16 and the last v bytes must all equal v.
// Every one of the 16 bytes is looked at, whatever v is, and the verdict is
// one mask: the time says nothing about where a bad padding differs.
std::uint32_t padding_error(const std::uint8_t last[16]) noexcept {
  const std::uint32_t v = last[15];
  std::uint32_t bad = ct_mask_zero(v);  // v == 0
  bad |= ct_mask_lt(16u, v);            // v > 16
  for (std::uint32_t i = 0; i < 16; ++i) {
    // Byte 15 - i is part of the padding when i < v.
    const std::uint32_t in_pad = ct_mask_lt(i, v);
    bad |= in_pad & ct_mask_nonzero(last[15 - i] ^ v);
  }
  return ct_value_barrier(bad);
}

// The checks both decryptions make before anything is written, in their
// order, and the context keyed for decryption: 0 or the code.
std::int32_t start_decryption(CipherCtx &c, const std::uint8_t *key, std::size_t key_bytes, std::size_t len) noexcept {
  if (!valid_key_bytes(key_bytes)) return ZC_ERR_AES_KEY_SIZE;
  if (len % 16 != 0) return ZC_ERR_AES_CIPHER_LENGTH;
  if (len == 0) return ZC_ERR_AES_BAD_PADDING;
  return c.init(key, key_bytes, false) ? 0 : ZC_ERR_AES_NO_MEMORY;
}

}  // namespace

std::int32_t cbc_encrypt(const std::uint8_t *key, std::size_t key_bytes, const std::uint8_t *in, std::size_t n,
                         std::uint8_t *out) noexcept {
  if (!valid_key_bytes(key_bytes)) return ZC_ERR_AES_KEY_SIZE;
  CipherCtx c;
  if (!c.init(key, key_bytes, true)) return ZC_ERR_AES_NO_MEMORY;
  const std::size_t whole = n & ~std::size_t{15};
  Wiped<std::uint8_t[16]> last;
  pad_block(last.value, in + whole, n - whole);
  if (!c.run(in, whole, out) || !c.run(last.value, 16, out + whole)) return ZC_ERR_AES_NO_MEMORY;
  return 0;
}

std::int32_t cbc_decrypt(const std::uint8_t *key, std::size_t key_bytes, const std::uint8_t *in, std::size_t len,
                         std::uint8_t *out, std::size_t *out_len) noexcept {
  CipherCtx c;
  if (const std::int32_t rc = start_decryption(c, key, key_bytes, len); rc != 0) return rc;
  if (!c.run(in, len, out)) {
    secure_wipe(out, len);
    return ZC_ERR_AES_NO_MEMORY;
  }
  const std::uint32_t v = out[len - 1];
  const std::uint32_t bad = padding_error(out + len - 16);
  // Nothing here branches on the verdict either: a bad padding clears the
  // output and leaves the length as it was, by masks, and the code goes back
  // as a value. Only what the caller does with the code can show it.
  const auto keep = static_cast<std::uint8_t>(~bad);
  for (std::size_t i = 0; i < len; ++i) out[i] &= keep;
  const auto bad64 = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(bad)));
  *out_len = ct_select<std::uint64_t>(bad64, *out_len, len - v);
  return static_cast<std::int32_t>(bad & static_cast<std::uint32_t>(ZC_ERR_AES_BAD_PADDING));
}

std::int32_t cbc_decrypt_authenticated(const std::uint8_t *key, std::size_t key_bytes, const std::uint8_t *in,
                                       std::size_t len, std::uint8_t *out, std::size_t *out_len) noexcept {
  CipherCtx c;
  if (const std::int32_t rc = start_decryption(c, key, key_bytes, len); rc != 0) return rc;
  // The last block's chaining value is the block before it (the zero IV for
  // a one-block text): decrypting the last two blocks from the zero IV gives
  // the last plaintext block second.
  const std::size_t tail = len < 32 ? len : 32;
  Wiped<std::uint8_t[32]> scratch;
  if (!c.run(in + len - tail, tail, scratch.value)) return ZC_ERR_AES_NO_MEMORY;
  const std::uint8_t *last = scratch.value + tail - 16;
  // The verdict and the plaintext length are the caller's to know from here.
  std::uint32_t bad = padding_error(last);
  std::size_t v = last[15];
  ct_declassify(&bad, sizeof bad);
  ct_declassify(&v, sizeof v);
  if (bad != 0) return ZC_ERR_AES_BAD_PADDING;
  // The whole blocks before the last, from the zero IV again, straight into
  // out (in place too: the last block was read above). libcrypto does not
  // fail on a keyed context; should it midway, the part written is cleared.
  if (!c.restart()) return ZC_ERR_AES_NO_MEMORY;
  if (!c.run(in, len - 16, out)) {
    secure_wipe(out, len - 16);
    return ZC_ERR_AES_NO_MEMORY;
  }
  std::memcpy(out + len - 16, last, 16 - v);
  *out_len = len - v;
  return 0;
}

std::int32_t cmac(const std::uint8_t *key, std::size_t key_bytes, const std::uint8_t *data, std::size_t n,
                  std::uint8_t tag[kTagBytes]) noexcept {
  if (!valid_key_bytes(key_bytes)) return ZC_ERR_AES_KEY_SIZE;
  if (detail::ni_seal_available(key_bytes)) {
    detail::ni_cmac(key, key_bytes, data, n, tag);
    return 0;
  }
  EVP_MAC_CTX *ctx = new_cmac(key, key_bytes);
  if (ctx == nullptr) return ZC_ERR_AES_NO_MEMORY;
  const bool ok = cmac_update(ctx, data, n) && cmac_final(ctx, tag);
  EVP_MAC_CTX_free(ctx);
  return ok ? 0 : ZC_ERR_AES_NO_MEMORY;
}

std::int32_t cmac_verify(const std::uint8_t *key, std::size_t key_bytes, const std::uint8_t *data, std::size_t n,
                         const std::uint8_t tag[kTagBytes]) noexcept {
  Wiped<std::uint8_t[kTagBytes]> expected;
  const std::int32_t rc = cmac(key, key_bytes, data, n, expected.value);
  if (rc != 0) return rc;
  // The verdict as a value, without a branch: the caller is the one told.
  // The bool of ct_equal becomes a mask behind the barrier at once.
  const std::uint32_t differ = ct_mask_bit(static_cast<std::uint32_t>(!ct_equal(expected.value, tag, kTagBytes)));
  return static_cast<std::int32_t>(differ & static_cast<std::uint32_t>(ZC_ERR_AES_MAC_MISMATCH));
}

// ---- SealStream --------------------------------------------------------------

SealStream::~SealStream() { release(); }

void SealStream::release() noexcept {
  EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX *>(cipher_ctx_));
  EVP_MAC_CTX_free(static_cast<EVP_MAC_CTX *>(mac_ctx_));
  cipher_ctx_ = nullptr;
  mac_ctx_ = nullptr;
  secure_wipe_object(ni_state_);
  ni_ = false;
}

std::int32_t SealStream::init(const std::uint8_t *kenc, const std::uint8_t *kmac, std::size_t key_bytes) noexcept {
  release();
  if (!valid_key_bytes(key_bytes)) return ZC_ERR_AES_KEY_SIZE;
  if (detail::ni_seal_available(key_bytes)) {
    detail::ni_seal_init(ni_state_, kenc, kmac, key_bytes);
    ni_ = true;
    return 0;
  }
  auto *c = EVP_CIPHER_CTX_new();
  cipher_ctx_ = c;
  const EVP_CIPHER *cipher = cbc_cipher(key_bytes);
  // Padding stays on: EVP keeps the partial block and pads it at the end.
  if (c == nullptr || cipher == nullptr || EVP_EncryptInit_ex2(c, cipher, kenc, kZeroIv, nullptr) != 1) {
    release();
    return ZC_ERR_AES_NO_MEMORY;
  }
  mac_ctx_ = new_cmac(kmac, key_bytes);
  if (mac_ctx_ == nullptr) {
    release();
    return ZC_ERR_AES_NO_MEMORY;
  }
  return 0;
}

std::int32_t SealStream::update(const std::uint8_t *in, std::size_t n, std::uint8_t *out,
                                std::size_t *written) noexcept {
  if (ni_) {
    *written = detail::ni_seal_update(ni_state_, in, n, out);
    return 0;
  }
  auto *c = static_cast<EVP_CIPHER_CTX *>(cipher_ctx_);
  auto *m = static_cast<EVP_MAC_CTX *>(mac_ctx_);
  if (c == nullptr || m == nullptr) return ZC_ERR_AES_NO_MEMORY;
  std::size_t total = 0;
  while (n > 0) {
    const std::size_t piece = n < kEvpPiece ? n : kEvpPiece;
    int outl = 0;
    if (EVP_EncryptUpdate(c, out + total, &outl, in, static_cast<int>(piece)) != 1 ||
        !cmac_update(m, out + total, static_cast<std::size_t>(outl)))
      return ZC_ERR_AES_NO_MEMORY;
    total += static_cast<std::size_t>(outl);
    in += piece;
    n -= piece;
  }
  *written = total;
  return 0;
}

std::int32_t SealStream::finish(std::uint8_t *out, std::uint8_t tag[kTagBytes]) noexcept {
  if (ni_) {
    detail::ni_seal_finish(ni_state_, out, tag);
    release();
    return 0;
  }
  auto *c = static_cast<EVP_CIPHER_CTX *>(cipher_ctx_);
  auto *m = static_cast<EVP_MAC_CTX *>(mac_ctx_);
  int outl = 0;
  const bool ok = c != nullptr && m != nullptr && EVP_EncryptFinal_ex(c, out, &outl) == 1 && outl == 16 &&
                  cmac_update(m, out, 16) && cmac_final(m, tag);
  release();
  return ok ? 0 : ZC_ERR_AES_NO_MEMORY;
}

}  // namespace zc::aes

// ---- C entry points ------------------------------------------------------------

namespace {

using namespace zc::aes;

// The key length in bytes for keySizeBits, or 0 when it is not an AES size.
std::size_t key_bytes_of(std::int32_t bits) noexcept {
  return bits == 128 ? 16 : bits == 192 ? 24 : bits == 256 ? 32 : 0;
}

// The one mode setting the layer implements (see aes.h).
bool supported_mode(std::int32_t mode, const char *iv_text, std::int32_t padding, std::int32_t iv_in_output) noexcept {
  return mode == 0 && iv_text[0] == '\0' && padding == 1 && iv_in_output == 0;
}

std::int32_t encrypt_bytes(const std::uint8_t *in, std::size_t n, std::uint8_t *out, std::uint32_t *out_size,
                           const std::uint8_t *key, std::int32_t key_bits, std::int32_t mode, const char *iv_text,
                           std::int32_t padding, std::int32_t iv_in_output) noexcept {
  const std::size_t kb = key_bytes_of(key_bits);
  if (kb == 0) return ZC_ERR_AES_KEY_SIZE;
  if (!supported_mode(mode, iv_text, padding, iv_in_output)) return ZC_ERR_AES_BAD_MODE;
  const std::uint64_t len = padded_length(n);
  if (len > UINT32_MAX) return ZC_ERR_AES_NO_MEMORY;
  const std::int32_t rc = cbc_encrypt(key, kb, in, n, out);
  if (rc == 0) *out_size = static_cast<std::uint32_t>(len);
  return rc;
}

std::int32_t decrypt_bytes(const std::uint8_t *in, std::uint32_t len, std::uint8_t *out, std::size_t *out_len,
                           const std::uint8_t *key, std::int32_t key_bits, std::int32_t mode, const char *iv_text,
                           std::int32_t padding, std::int32_t iv_in_output) noexcept {
  const std::size_t kb = key_bytes_of(key_bits);
  if (kb == 0) return ZC_ERR_AES_KEY_SIZE;
  if (!supported_mode(mode, iv_text, padding, iv_in_output)) return ZC_ERR_AES_BAD_MODE;
  return cbc_decrypt(key, kb, in, len, out, out_len);
}

}  // namespace

extern "C" {

int32_t AES_EncryptBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,
                                uint32_t *outputSizeBytes, const uint8_t *key, int32_t keySizeBits, int32_t mode,
                                const char *ivText, int32_t padding, int32_t ivInOutput) {
  if (inputBuffer == nullptr || outputBuffer == nullptr || outputSizeBytes == nullptr || key == nullptr ||
      ivText == nullptr)
    return ZC_ERR_AES_NULL;
  return encrypt_bytes(inputBuffer, inputSizeBytes, outputBuffer, outputSizeBytes, key, keySizeBits, mode, ivText,
                       padding, ivInOutput);
}

int32_t AES_EncryptString(const char *inputString, uint8_t *outputBuffer, uint32_t *outputSizeBytes, const uint8_t *key,
                          int32_t keySizeBits, int32_t mode, const char *ivText, int32_t padding, int32_t ivInOutput) {
  if (inputString == nullptr || outputBuffer == nullptr || outputSizeBytes == nullptr || key == nullptr ||
      ivText == nullptr)
    return ZC_ERR_AES_NULL;
  return encrypt_bytes(reinterpret_cast<const std::uint8_t *>(inputString), std::strlen(inputString), outputBuffer,
                       outputSizeBytes, key, keySizeBits, mode, ivText, padding, ivInOutput);
}

int32_t AES_DecryptBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,
                                uint32_t *outputSizeBytes, const uint8_t *key, int32_t keySizeBits, int32_t mode,
                                const char *ivText, int32_t padding, int32_t ivInOutput) {
  if (inputBuffer == nullptr || outputBuffer == nullptr || outputSizeBytes == nullptr || key == nullptr ||
      ivText == nullptr)
    return ZC_ERR_AES_NULL;
  std::size_t len = 0;
  const std::int32_t rc = decrypt_bytes(inputBuffer, inputSizeBytes, outputBuffer, &len, key, keySizeBits, mode, ivText,
                                        padding, ivInOutput);
  if (rc == 0) *outputSizeBytes = static_cast<std::uint32_t>(len);
  return rc;
}

int32_t AES_DecryptString(const uint8_t *inputBuffer, uint32_t inputSizeBytes, char *outputString, const uint8_t *key,
                          int32_t keySizeBits, int32_t mode, const char *ivText, int32_t padding, int32_t ivInOutput) {
  if (inputBuffer == nullptr || outputString == nullptr || key == nullptr || ivText == nullptr) return ZC_ERR_AES_NULL;
  auto *out = reinterpret_cast<std::uint8_t *>(outputString);
  std::size_t len = 0;
  const std::int32_t rc =
      decrypt_bytes(inputBuffer, inputSizeBytes, out, &len, key, keySizeBits, mode, ivText, padding, ivInOutput);
  if (rc == 0) out[len] = 0;  // len <= inputSizeBytes - 1: the padding took at least one byte
  return rc;
}

int32_t AES_MAC_GenerationBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *key,
                                       int32_t keySizeBits, uint8_t *tag, int32_t tagSizeBits) {
  if (inputBuffer == nullptr || key == nullptr || tag == nullptr) return ZC_ERR_AES_NULL;
  const std::size_t kb = key_bytes_of(keySizeBits);
  if (kb == 0) return ZC_ERR_AES_KEY_SIZE;
  if (tagSizeBits != 128) return ZC_ERR_AES_TAG_LENGTH;
  return cmac(key, kb, inputBuffer, inputSizeBytes, tag);
}

int32_t AES_MAC_VerificationBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *key,
                                         int32_t keySizeBits, const uint8_t *tag, int32_t tagSizeBits) {
  if (inputBuffer == nullptr || key == nullptr || tag == nullptr) return ZC_ERR_AES_NULL;
  const std::size_t kb = key_bytes_of(keySizeBits);
  if (kb == 0) return ZC_ERR_AES_KEY_SIZE;
  if (tagSizeBits != 128) return ZC_ERR_AES_TAG_LENGTH;
  return cmac_verify(key, kb, inputBuffer, inputSizeBytes, tag);
}

}  // extern "C"
