// One SPECK decryption case read from the fuzzer's bytes, shared by the
// buffer and the file targets, with the codes the argument checks give.
#ifndef ZC_TESTS_FUZZ_SPECK_CASE_H
#define ZC_TESTS_FUZZ_SPECK_CASE_H

#include "base/error_codes.h"
#include "fuzz_util.h"
#include "speck/cipherlane.h"

namespace zf {

struct SpeckCase {
  std::uint32_t word_bits, key_words, mode;
  bool iv_in, padding;
  std::uint8_t key[32], iv[16];
  Bytes cipher;

  explicit SpeckCase(Reader &in) {
    static const std::uint32_t kWords[] = {16, 24, 32, 48, 64};
    const std::uint8_t shape = in.byte();
    // Mostly valid parameters, sometimes not, to reach the argument checks.
    word_bits = (shape & 0xe0) == 0xe0 ? shape % 70 : kWords[shape % 5];
    key_words = 2 + (shape >> 3) % 3;
    if ((shape & 0xe0) == 0xc0) key_words = shape % 6;
    const std::uint8_t flags = in.byte();
    mode = (flags & 0xf0) == 0xf0 ? 3 : flags % 3;
    iv_in = (flags & 4) != 0;
    padding = (flags & 8) != 0;
    const Bytes k = in.take(sizeof key), v = in.take(sizeof iv);
    std::memset(key, 0, sizeof key);
    std::memset(iv, 0, sizeof iv);
    if (!k.empty()) std::memcpy(key, k.data(), k.size());
    if (!v.empty()) std::memcpy(iv, v.data(), v.size());
    cipher = in.rest();
  }

  std::size_t block() const { return word_bits / 4; }

  // The cipher text's address; an empty one still has one (a NULL input is
  // a -601 case of its own, not what these targets probe).
  const std::uint8_t *input() const {
    static const std::uint8_t none = 0;
    return cipher.empty() ? &none : cipher.data();
  }
  std::uint32_t input_size() const { return static_cast<std::uint32_t>(cipher.size()); }

  bool word_size_ok() const {
    return word_bits == 16 || word_bits == 24 || word_bits == 32 || word_bits == 48 || word_bits == 64;
  }
  bool key_words_ok() const {
    switch (word_bits) {
      case 16: return key_words == 4;
      case 24:
      case 32: return key_words == 3 || key_words == 4;
      case 48: return key_words == 2 || key_words == 3;
      case 64: return key_words >= 2 && key_words <= 4;
      default: return false;
    }
  }
  // The code of the argument checks, in the order the dispatchers and the
  // members make them, or 0 when the decryption proper runs.
  std::int32_t argument_code() const {
    if (mode > 2) return ZC_ERR_SPECK_BAD_MODE;
    if (!word_size_ok()) return ZC_ERR_SPECK_BAD_PARAMETERS;
    const bool uses_iv_block = iv_in && mode != 0;
    if (cipher.size() % block() != 0 || (uses_iv_block && cipher.size() < block())) return ZC_ERR_SPECK_CIPHER_LENGTH;
    if (!key_words_ok()) return ZC_ERR_SPECK_KEY_LENGTH;
    return 0;
  }
  // Cipher-text bytes after the generated IV, if the form carries one.
  std::size_t body() const {
    const bool uses_iv_block = iv_in && mode != 0;
    return uses_iv_block ? cipher.size() - block() : cipher.size();
  }
};

}  // namespace zf

#endif
