// The hybrid encryption scheme of hybrid25519 and hybrid511187, written
// once over the curve (C++ only).
//
// A message is encrypted to a recipient's public key with a fresh key pair:
// the shared point (the ephemeral scalar times the recipient's point),
// encoded in the pair-swapped byte order, is hashed into an AES key kenc
// and a MAC key kmac; the message is encrypted with AES-CBC under kenc
// (PKCS #7, L = (n & ~15) + 16 bytes) and the cipher text MACed with
// AES-CMAC under kmac. The cipher text is
//
//   ephemeral public key (P bytes) ‖ AES cipher text (L bytes) ‖ tag (16)
//
// Decryption recomputes the keys from the recipient's private key and the
// ephemeral key, checks the tag over the cipher text, and decrypts only
// when it is right.
//
// A curve gives the scheme:
//   kKeyBytes      P: length of public keys, private keys and encoded points
//   kAesKeyBytes   16 or 32: length of kenc and of kmac
//   kErrTooShort, kErrNull, kErrNoMemory: the unit's -x00, -x01, -x02
//   static int32_t generate_keys(uint8_t *pub, uint8_t *priv);
//   static int32_t shared_point(const uint8_t *priv, const uint8_t *peer_public, uint8_t *cc);
//       cc (P bytes) := the pair-swapped encoding of scalar(priv)·decode(peer_public); the
//       peer's point is refused unless it lies in the prime-order subgroup and is not the
//       neutral point (so no small-order part can alter or leak anything); wipes its scratch
//   static int32_t derive_keys(const uint8_t *cc, uint8_t *keys);
//       keys (2·kAesKeyBytes bytes) := kenc ‖ kmac, the hash of cc
#ifndef ZC_EDWARDS_ECIES_CORE_H
#define ZC_EDWARDS_ECIES_CORE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "base/error_codes.h"
#include "base/fileio.h"
#include "base/secure.h"
#include "platform/aes/aes_core.h"

namespace zc::ecies {

static_assert(sizeof(std::size_t) == 8, "sizes are 64-bit");

// True when [a, a + an) and [b, b + bn) share a byte.
inline bool overlap(const void *a, std::uint64_t an, const void *b, std::uint64_t bn) noexcept {
  const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
  return an != 0 && bn != 0 && x < y + bn && y < x + an;
}

template <class Curve>
struct Scheme {
  static constexpr std::size_t P = Curve::kKeyBytes;
  static constexpr std::size_t K = Curve::kAesKeyBytes;
  // Key and tag around the AES cipher text, and the shortest cipher text
  // (an empty message still takes one padding block).
  static constexpr std::uint64_t kOverhead = P + aes::kTagBytes;
  static constexpr std::uint64_t kMinimum = kOverhead + aes::kBlockBytes;
  // File encryption reads and writes in pieces of this size.
  static constexpr std::size_t kChunk = std::size_t{1} << 16;

  // kenc ‖ kmac, wiped on every way out of the function that holds them.
  struct Keys {
    Wiped<std::uint8_t[2 * K]> bytes;
    const std::uint8_t *enc() const noexcept { return bytes.value; }
    const std::uint8_t *mac() const noexcept { return bytes.value + K; }
    void wipe_mac() noexcept { secure_wipe(bytes.value + K, K); }
  };

  // The keys shared by private key priv and the peer's public key.
  static std::int32_t keys_for(const std::uint8_t *priv, const std::uint8_t *peer, Keys &keys) noexcept {
    Wiped<std::uint8_t[P]> cc;
    const std::int32_t rc = Curve::shared_point(priv, peer, cc.value);
    if (rc != 0) return rc;
    return Curve::derive_keys(cc.value, keys.bytes.value);
  }

  // A fresh ephemeral key pair and the keys it shares with the recipient;
  // the ephemeral private key is wiped as soon as the keys exist.
  static std::int32_t ephemeral_keys(const std::uint8_t *recipient, std::uint8_t *eph_public, Keys &keys) noexcept {
    Wiped<std::uint8_t[P]> eph_private;
    const std::int32_t rc = Curve::generate_keys(eph_public, eph_private.value);
    if (rc != 0) return rc;
    return keys_for(eph_private.value, recipient, keys);
  }

  // Writes eph_public ‖ AES-CBC(in) ‖ tag to out (padded_length(n) +
  // kOverhead bytes), out not overlapping in. On a failure of the AES
  // layer, what was written is cleared.
  static std::int32_t seal(const Keys &keys, const std::uint8_t *eph_public, const std::uint8_t *in, std::uint64_t n,
                           std::uint8_t *out) noexcept {
    aes::SealStream s;
    std::int32_t rc = s.init(keys.enc(), keys.mac(), K);
    if (rc != 0) return rc;
    std::size_t written = 0;
    rc = s.update(in, n, out + P, &written);
    if (rc == 0) rc = s.finish(out + P + written, out + P + written + aes::kBlockBytes);
    if (rc != 0) {
      secure_wipe(out + P, written);
      return rc;
    }
    std::memcpy(out, eph_public, P);
    return 0;
  }

  // Encrypts in[0..n) for the recipient into out, which holds
  // padded_length(n) + kOverhead bytes. Nothing is written to out unless
  // the call succeeds. out may overlap in (encryption in place): the cipher
  // text is then built apart and copied.
  static std::int32_t encrypt(const std::uint8_t *in, std::uint64_t n, const std::uint8_t *recipient,
                              std::uint8_t *out) noexcept {
    std::uint8_t eph_public[P];
    Keys keys;
    std::int32_t rc = ephemeral_keys(recipient, eph_public, keys);
    if (rc != 0) return rc;
    const std::uint64_t total = aes::padded_length(n) + kOverhead;
    if (!overlap(in, n, out, total)) return seal(keys, eph_public, in, n, out);
    WipedBuffer apart(total);
    if (!apart.ok()) return Curve::kErrNoMemory;
    rc = seal(keys, eph_public, in, n, apart.data());
    if (rc == 0) std::memcpy(out, apart.data(), total);
    return rc;
  }

  // Decrypts the cipher text in[0..size) with the recipient's private key
  // into out, which holds size - kOverhead bytes; *plain_len receives the
  // plaintext length. out may be the cipher text itself (in + P: in place)
  // or any other buffer. Nothing is written to out unless the call
  // succeeds: the tag is checked first, then the padding of the last block,
  // and only then is the plaintext written.
  static std::int32_t decrypt(const std::uint8_t *in, std::uint64_t size, const std::uint8_t *priv, std::uint8_t *out,
                              std::uint64_t *plain_len) noexcept {
    if (size < kMinimum) return Curve::kErrTooShort;
    const std::uint64_t len = size - kOverhead;
    if (len % aes::kBlockBytes != 0) return ZC_ERR_AES_CIPHER_LENGTH;
    const std::uint8_t *body = in + P;
    const std::uint8_t *tag = body + len;
    Keys keys;
    std::int32_t rc = keys_for(priv, in, keys);
    if (rc != 0) return rc;
    rc = aes::cmac_verify(keys.mac(), K, body, len, tag);
    keys.wipe_mac();
    // The tag's verdict is what the caller is told: public from here.
    ct_declassify(&rc, sizeof rc);
    if (rc != 0) return rc;
    // The cipher text is known good from here. It is decrypted where it is
    // or into a separate buffer; a partly overlapping one gets a copy first.
    std::optional<WipedBuffer> apart;
    if (out != body && overlap(body, len + aes::kTagBytes, out, len)) {
      apart.emplace(len);
      if (!apart->ok()) return Curve::kErrNoMemory;
      std::memcpy(apart->data(), body, len);
      body = apart->data();
    }
    std::size_t n = 0;
    rc = aes::cbc_decrypt_authenticated(keys.enc(), K, body, len, out, &n);
    if (rc == 0) *plain_len = n;
    return rc;
  }

  // ---- The entry points' bodies ---------------------------------------------

  static std::int32_t encrypt_buffer(const std::uint8_t *in, std::uint64_t n, const std::uint8_t *recipient,
                                     std::uint8_t *out, std::uint32_t *out_size) noexcept {
    if (in == nullptr || recipient == nullptr || out == nullptr || out_size == nullptr) return Curve::kErrNull;
    // The length reported in 32 bits must hold the cipher text's.
    const std::uint64_t total = aes::padded_length(n) + kOverhead;
    if (total > UINT32_MAX) return Curve::kErrNoMemory;
    const std::int32_t rc = encrypt(in, n, recipient, out);
    if (rc == 0) *out_size = static_cast<std::uint32_t>(total);
    return rc;
  }

  static std::int32_t decrypt_buffer(const std::uint8_t *in, std::uint32_t size, const std::uint8_t *priv,
                                     std::uint8_t *out, std::uint32_t *out_size) noexcept {
    if (in == nullptr || priv == nullptr || out == nullptr || out_size == nullptr) return Curve::kErrNull;
    std::uint64_t n = 0;
    const std::int32_t rc = decrypt(in, size, priv, out, &n);
    if (rc == 0) *out_size = static_cast<std::uint32_t>(n);
    return rc;
  }

  // The plaintext as a string: its bytes and a NUL (out holds at least
  // size - kOverhead bytes, one more than the longest plaintext).
  static std::int32_t decrypt_string(const std::uint8_t *in, std::uint32_t size, const std::uint8_t *priv,
                                     char *out) noexcept {
    if (in == nullptr || priv == nullptr || out == nullptr) return Curve::kErrNull;
    std::uint64_t n = 0;
    const std::int32_t rc = decrypt(in, size, priv, reinterpret_cast<std::uint8_t *>(out), &n);
    if (rc == 0) out[n] = '\0';
    return rc;
  }

  // Streams the input file through the encryption into a temporary file
  // beside the output, renamed into place only when everything succeeded:
  // a failure leaves an existing output (or an input that is also the
  // output) as it was. Reads and writes are checked (-203).
  static std::int32_t encrypt_file(const char *in_path, const std::uint8_t *recipient, const char *out_path) noexcept {
    if (in_path == nullptr || recipient == nullptr || out_path == nullptr) return Curve::kErrNull;
    FileReader reader(in_path);
    if (!reader.ok()) return ZC_ERR_AES_FILE;
    WipedBuffer plain(kChunk), cipher(kChunk + 2 * aes::kBlockBytes);
    if (!plain.ok() || !cipher.ok()) return Curve::kErrNoMemory;
    std::uint8_t eph_public[P];
    Keys keys;
    std::int32_t rc = ephemeral_keys(recipient, eph_public, keys);
    if (rc != 0) return rc;
    AtomicFileWriter writer(out_path);
    if (!writer.ok()) return ZC_ERR_AES_FILE;
    aes::SealStream s;
    rc = s.init(keys.enc(), keys.mac(), K);
    if (rc != 0) return rc;
    if (!writer.write_all(eph_public, P)) return ZC_ERR_AES_FILE;
    for (;;) {
      const ssize_t got = reader.read_full(plain.data(), kChunk);
      if (got < 0) return ZC_ERR_AES_FILE;
      std::size_t written = 0;
      rc = s.update(plain.data(), static_cast<std::size_t>(got), cipher.data(), &written);
      if (rc != 0) return rc;
      if (!writer.write_all(cipher.data(), written)) return ZC_ERR_AES_FILE;
      if (static_cast<std::size_t>(got) < kChunk) break;
    }
    rc = s.finish(cipher.data(), cipher.data() + aes::kBlockBytes);
    if (rc != 0) return rc;
    if (!writer.write_all(cipher.data(), aes::kBlockBytes + aes::kTagBytes) || !writer.commit()) return ZC_ERR_AES_FILE;
    return 0;
  }

  // Reads the whole cipher text (the tag must be checked before any byte is
  // decrypted), decrypts it in place and writes the plaintext the same
  // atomic way. The size checks come before any allocation.
  static std::int32_t decrypt_file(const char *in_path, const std::uint8_t *priv, const char *out_path) noexcept {
    if (in_path == nullptr || priv == nullptr || out_path == nullptr) return Curve::kErrNull;
    FileReader reader(in_path);
    if (!reader.ok()) return ZC_ERR_AES_FILE;
    const long long file_size = reader.size();
    if (file_size < 0) return ZC_ERR_AES_FILE;
    const auto size = static_cast<std::uint64_t>(file_size);
    if (size % aes::kBlockBytes != 0) return ZC_ERR_AES_CIPHER_LENGTH;
    if (size < kMinimum) return Curve::kErrTooShort;
    WipedBuffer data(size);
    if (!data.ok()) return Curve::kErrNoMemory;
    if (reader.read_full(data.data(), size) != static_cast<ssize_t>(size)) return ZC_ERR_AES_FILE;
    std::uint64_t n = 0;
    const std::int32_t rc = decrypt(data.data(), size, priv, data.data() + P, &n);
    if (rc != 0) return rc;
    AtomicFileWriter writer(out_path);
    if (!writer.ok() || !writer.write_all(data.data() + P, n) || !writer.commit()) return ZC_ERR_AES_FILE;
    return 0;
  }
};

}  // namespace zc::ecies

#endif
