// The hybrid units' decryptions on any cipher text (built once per unit:
// ZC_ECIES_CURVE is 25519 or 511187), against one key pair made at start:
//  - the length checks give their codes in their order (too short, then an
//    AES part that is not whole blocks) and nothing is written;
//  - any other refusal (a key that does not decode or lies outside the
//    prime-order subgroup, a wrong tag) writes nothing either, and the
//    buffer and string forms agree;
//  - no form writes past the output size documented for it;
//  - the input taken as a message encrypts to a cipher text of the
//    documented length that decrypts back, and the same cipher text with
//    one byte changed (where the input's first byte says) is refused.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/error_codes.h"
#include "fuzz_util.h"

#if ZC_ECIES_CURVE == 25519
#include "edwards/hybrid25519.h"
#define ZC_UNIT(name) ECIES_Curve25519_##name
constexpr std::size_t P = 32;
constexpr std::int32_t kTooShort = ZC_ERR_ECIES25519_CIPHER_LENGTH;
#else
#include "edwards/hybrid511187.h"
#define ZC_UNIT(name) ECIES_Curve511187_##name
constexpr std::size_t P = 64;
constexpr std::int32_t kTooShort = ZC_ERR_ECIES511187_CIPHER_LENGTH;
#endif

namespace {

// A heap block of exactly n bytes (at least one), filled with `fill`, so that
// AddressSanitizer catches a write one byte past the documented size.
struct Exact {
  std::vector<std::uint8_t> v;
  explicit Exact(std::size_t n, std::uint8_t fill = 0xA5) : v(n == 0 ? 1 : n, fill) {}
  Exact(const std::uint8_t *src, std::size_t n) : Exact(n) {
    if (n != 0) std::memcpy(v.data(), src, n);
  }
  std::uint8_t *data() { return v.data(); }
  char *chars() { return reinterpret_cast<char *>(v.data()); }
};

constexpr std::size_t kOverhead = P + 16;
constexpr std::size_t kMinimum = kOverhead + 16;

struct Keys {
  std::uint8_t pub[P], priv[P];
  Keys() { FUZZ_CHECK(ZC_UNIT(GenerateKeys)(pub, priv) == 0); }
};

const Keys &keys() {
  static const Keys k;
  return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  const Keys &k = keys();
  Exact in(data, size);
  const auto n = static_cast<std::uint32_t>(size);

  // Decryption of the input as it stands: the output holds exactly the
  // documented size - 48 / - 80 bytes (one byte when there is no such size).
  const std::size_t room = size >= kOverhead ? size - kOverhead : 0;
  Exact out(room, 0x3c), text(room, 0x3c);
  std::uint32_t len = 0xdeadbeef;
  const std::int32_t rc = ZC_UNIT(DecryptionBinaryBuffer)(in.data(), n, k.priv, out.data(), &len);
  const std::int32_t rc_text = ZC_UNIT(DecryptionString)(in.data(), n, k.priv, text.chars());
  FUZZ_CHECK(rc == rc_text);
  if (size < kMinimum) {
    FUZZ_CHECK(rc == kTooShort);
  } else if ((size - kOverhead) % 16 != 0) {
    FUZZ_CHECK(rc == ZC_ERR_AES_CIPHER_LENGTH);
  }
  if (rc != 0) {
    FUZZ_CHECK(len == 0xdeadbeef);
    for (std::size_t i = 0; i < (room == 0 ? 1 : room); ++i)
      FUZZ_CHECK(out.data()[i] == 0x3c && text.data()[i] == 0x3c);
  } else {
    // Only a cipher text made with the key pair gets here.
    FUZZ_CHECK(len <= room - 1 && text.data()[len] == 0 && std::memcmp(out.data(), text.data(), len) == 0);
  }

  // The input as a message: encrypt, decrypt, and refuse one changed byte.
  const std::size_t clen = (size & ~std::size_t{15}) + kMinimum;
  Exact cipher(clen);
  std::uint32_t got = 0;
  FUZZ_CHECK(ZC_UNIT(EncryptionBinaryBuffer)(in.data(), n, k.pub, cipher.data(), &got) == 0);
  FUZZ_CHECK(got == clen);
  Exact back(clen - kOverhead);
  FUZZ_CHECK(ZC_UNIT(DecryptionBinaryBuffer)(cipher.data(), got, k.priv, back.data(), &len) == 0);
  FUZZ_CHECK(len == size && (size == 0 || std::memcmp(back.data(), data, size) == 0));
  const std::size_t at = size == 0 ? 0 : data[0] * clen / 256;
  cipher.data()[at] ^= static_cast<std::uint8_t>(size > 1 ? data[1] | 1 : 1);
  Exact refused(clen - kOverhead, 0x5a);
  len = 0xdeadbeef;
  FUZZ_CHECK(ZC_UNIT(DecryptionBinaryBuffer)(cipher.data(), got, k.priv, refused.data(), &len) != 0);
  FUZZ_CHECK(len == 0xdeadbeef && refused.data()[0] == 0x5a);
  return 0;
}
