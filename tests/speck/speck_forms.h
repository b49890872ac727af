// Shared by the cipherlane suites: the ten mode forms, one parameter set per
// word size, a caller for every named member, and a reference encryption
// built in the test from single-block ECB calls and a PKCS #7 pad written
// out here, so every mode is checked against something it does not share.
#ifndef ZC_TESTS_SPECK_FORMS_H
#define ZC_TESTS_SPECK_FORMS_H

#include "speck/cipherlane.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace zt_speck {

using zt::Bytes;

// One of the ten ways a member can be called: the chaining mode, whether the member makes its own
// IV and writes it as the first output block (iv_in), and whether PKCS #7 padding is added and
// removed (pad). The forms in all_forms() never set iv_in for ECB.
struct Form {
  std::uint32_t mode;  // 0 ECB, 1 CBC, 2 OFB
  bool iv_in;
  bool pad;
  // True only for CBC and OFB forms whose caller supplies the IV. For example, {1, false, true}
  // gives true, while {2, true, false} and every ECB form give false. ArgumentErrorsWriteNothing
  // uses this to decide whether a NULL IV must be refused.
  bool takes_iv() const { return mode != 0 && !iv_in; }
  std::string name() const {
    static const char *modes[] = {"ECB", "CBC", "OFB"};
    // Builds the member-name suffix used in test traces. For example, {1, true, false} gives
    // "CBC_IVIn_nopadd" and {0, false, true} gives "ECB".
    return std::string(modes[mode]) + (iv_in ? "_IVIn" : "") + (pad ? "" : "_nopadd");
  }
};

// ECB contributes two forms (padded and not). CBC and OFB contribute four each, crossing IV-in
// with padding, for ten in all. The function-local static is built once and returned by reference.
inline const std::vector<Form> &all_forms() {
  static const std::vector<Form> forms = {
      {0, false, true}, {0, false, false}, {1, false, true}, {1, true, true}, {1, false, false},
      {1, true, false}, {2, false, true},  {2, true, true},  {2, false, false}, {2, true, false}};
  return forms;
}

// One key length per word size (the round trips do not depend on it; the
// vectors cover every accepted length).
struct WordSize {
  // n is the word size in bits and m the number of key words, so the key is m * n / 8 bytes. For
  // example, {24, 3} gives 9 bytes.
  std::uint32_t n, m;
  // A block is two n-bit words, 2n / 8 = n / 4 bytes. For example, n = 48 gives 12 bytes and n =
  // 16 gives 4.
  std::size_t b() const { return n / 4; }
};
inline const std::vector<WordSize> &word_sizes() {
  // One key-word count per word size. For example, {16, 4} needs an 8-byte key and {64, 2} a
  // 16-byte key.
  static const std::vector<WordSize> sizes = {{16, 4}, {24, 3}, {32, 4}, {48, 3}, {64, 2}};
  return sizes;
}

inline Bytes random_bytes(std::size_t n, std::mt19937 &rng) {
  Bytes b(n);
  // Only the low byte of each draw is kept, so a fixed seed gives the same bytes on every run.
  for (auto &x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// Printable text without NUL bytes, for the String members.
inline std::string random_text(std::size_t n, std::mt19937 &rng) {
  std::string s(n, ' ');
  // Letters a to z only, so c_str() has exactly n characters before its terminator, and the string
  // members see the whole text.
  for (auto &c : s) c = static_cast<char>('a' + rng() % 26);
  return s;
}

// ---- every named member, by form -----------------------------------------

#define ZT_PICK(M, padded_ivin, padded, plain_ivin, plain)                    \
  if (f.pad) return f.iv_in ? SPECK_##M##_##padded_ivin : SPECK_##M##_##padded; \
  return f.iv_in ? SPECK_##M##_##plain_ivin : SPECK_##M##_##plain;

// Routes a form to one of the ten named encrypting buffer members and returns its code. The _IVIn
// members take no iv, and the _nopadd members take no count pointer, so osz or iv is simply not
// passed on for those forms.
inline std::int32_t enc_buffer(const Form &f, const std::uint8_t *in, std::uint32_t len, std::uint8_t *out,
                               std::uint32_t *osz, const std::uint8_t *key, const std::uint8_t *iv, std::uint32_t n,
                               std::uint32_t m) {
  switch (f.mode) {
    case 0:
      return f.pad ? SPECK_ECB_EncryptBinaryBuffer(in, len, out, osz, key, n, m)
                   : SPECK_ECB_EncryptBinaryBuffer_nopadd(in, len, out, key, n, m);
// Each argument is a member suffix with its argument list. ZT_PICK pastes SPECK_<mode>_ in front
// and returns the one matching f.pad and f.iv_in. For example, CBC, padded, with IV-in becomes
// SPECK_CBC_EncryptBinaryBuffer_IVIn(in, len, out, osz, key, n, m).
#define ZT_CASE(M)                                                                                          \
  ZT_PICK(M, EncryptBinaryBuffer_IVIn(in, len, out, osz, key, n, m),                                        \
          EncryptBinaryBuffer(in, len, out, osz, key, iv, n, m),                                            \
          EncryptBinaryBuffer_IVIn_nopadd(in, len, out, key, n, m),                                         \
          EncryptBinaryBuffer_nopadd(in, len, out, key, iv, n, m))
    // ZT_PICK returns on every path, so case 1 never falls into default. Default handles mode 2
    // (and any other value).
    case 1: ZT_CASE(CBC)
    default: ZT_CASE(OFB)
#undef ZT_CASE
  }
}

// Mirror of enc_buffer for the decrypting buffer members. The padded ones report the plain length
// through osz.
inline std::int32_t dec_buffer(const Form &f, const std::uint8_t *in, std::uint32_t len, std::uint8_t *out,
                               std::uint32_t *osz, const std::uint8_t *key, const std::uint8_t *iv, std::uint32_t n,
                               std::uint32_t m) {
  switch (f.mode) {
    case 0:
      return f.pad ? SPECK_ECB_DecryptBinaryBuffer(in, len, out, osz, key, n, m)
                   : SPECK_ECB_DecryptBinaryBuffer_nopadd(in, len, out, key, n, m);
#define ZT_CASE(M)                                                                                          \
  ZT_PICK(M, DecryptBinaryBuffer_IVIn(in, len, out, osz, key, n, m),                                        \
          DecryptBinaryBuffer(in, len, out, osz, key, iv, n, m),                                            \
          DecryptBinaryBuffer_IVIn_nopadd(in, len, out, key, n, m),                                         \
          DecryptBinaryBuffer_nopadd(in, len, out, key, iv, n, m))
    case 1: ZT_CASE(CBC)
    default: ZT_CASE(OFB)
#undef ZT_CASE
  }
}

// The string members take NUL-terminated text with no length argument, and return the ciphertext
// bytes and, when padded, their count.
inline std::int32_t enc_string(const Form &f, const char *in, std::uint8_t *out, std::uint32_t *osz,
                               const std::uint8_t *key, const std::uint8_t *iv, std::uint32_t n, std::uint32_t m) {
  switch (f.mode) {
    case 0:
      return f.pad ? SPECK_ECB_EncryptString(in, out, osz, key, n, m)
                   : SPECK_ECB_EncryptString_nopadd(in, out, key, n, m);
#define ZT_CASE(M)                                                                                          \
  ZT_PICK(M, EncryptString_IVIn(in, out, osz, key, n, m), EncryptString(in, out, osz, key, iv, n, m),      \
          EncryptString_IVIn_nopadd(in, out, key, n, m), EncryptString_nopadd(in, out, key, iv, n, m))
    case 1: ZT_CASE(CBC)
    default: ZT_CASE(OFB)
#undef ZT_CASE
  }
}

// Decrypting string members write text into out and have no count output.
inline std::int32_t dec_string(const Form &f, const std::uint8_t *in, std::uint32_t len, char *out,
                               const std::uint8_t *key, const std::uint8_t *iv, std::uint32_t n, std::uint32_t m) {
  switch (f.mode) {
    case 0:
      return f.pad ? SPECK_ECB_DecryptString(in, len, out, key, n, m)
                   : SPECK_ECB_DecryptString_nopadd(in, len, out, key, n, m);
#define ZT_CASE(M)                                                                                          \
  ZT_PICK(M, DecryptString_IVIn(in, len, out, key, n, m), DecryptString(in, len, out, key, iv, n, m),      \
          DecryptString_IVIn_nopadd(in, len, out, key, n, m), DecryptString_nopadd(in, len, out, key, iv, n, m))
    case 1: ZT_CASE(CBC)
    default: ZT_CASE(OFB)
#undef ZT_CASE
  }
}

// File members take paths for input and output and have no length or count arguments.
inline std::int32_t enc_file(const Form &f, const char *in, const char *out, const std::uint8_t *key,
                             const std::uint8_t *iv, std::uint32_t n, std::uint32_t m) {
  switch (f.mode) {
    case 0:
      return f.pad ? SPECK_ECB_EncryptFile(in, out, key, n, m) : SPECK_ECB_EncryptFile_nopadd(in, out, key, n, m);
#define ZT_CASE(M)                                                                                          \
  ZT_PICK(M, EncryptFile_IVIn(in, out, key, n, m), EncryptFile(in, out, key, iv, n, m),                    \
          EncryptFile_IVIn_nopadd(in, out, key, n, m), EncryptFile_nopadd(in, out, key, iv, n, m))
    case 1: ZT_CASE(CBC)
    default: ZT_CASE(OFB)
#undef ZT_CASE
  }
}

// Mirror of enc_file for decryption.
inline std::int32_t dec_file(const Form &f, const char *in, const char *out, const std::uint8_t *key,
                             const std::uint8_t *iv, std::uint32_t n, std::uint32_t m) {
  switch (f.mode) {
    case 0:
      return f.pad ? SPECK_ECB_DecryptFile(in, out, key, n, m) : SPECK_ECB_DecryptFile_nopadd(in, out, key, n, m);
#define ZT_CASE(M)                                                                                          \
  ZT_PICK(M, DecryptFile_IVIn(in, out, key, n, m), DecryptFile(in, out, key, iv, n, m),                    \
          DecryptFile_IVIn_nopadd(in, out, key, n, m), DecryptFile_nopadd(in, out, key, iv, n, m))
    case 1: ZT_CASE(CBC)
    default: ZT_CASE(OFB)
#undef ZT_CASE
  }
}
#undef ZT_PICK

// ---- reference -----------------------------------------------------------

// One block through the cipher alone (ECB without padding on b bytes).
inline Bytes cipher_block(const WordSize &w, const Bytes &key, const Bytes &block) {
  Bytes out(block.size());
  // EXPECT_EQ rather than ASSERT_EQ, because gtest's ASSERT macros can only be used in functions
  // returning void.
  EXPECT_EQ(SPECK_ECB_EncryptBinaryBuffer_nopadd(block.data(), static_cast<std::uint32_t>(block.size()), out.data(),
                                                 key.data(), w.n, w.m),
            0);
  return out;
}

// The expected ciphertext of `msg` in form f with chaining value `iv`, the
// IV block included for the _IVIn forms.
inline Bytes reference_encrypt(const Form &f, const WordSize &w, const Bytes &key, const Bytes &iv,
                               const Bytes &msg) {
  const std::size_t b = w.b();
  Bytes data = msg;
  // PKCS #7: adds b - len % b bytes, each holding that count, so a whole-block message gets a full
  // extra block. For example, b = 8: 13 bytes gets 3 bytes of 3, and 16 bytes gets 8 bytes of 8.
  if (f.pad) data.insert(data.end(), b - msg.size() % b, static_cast<std::uint8_t>(b - msg.size() % b));
  // The IV-in forms put the IV block ahead of the ciphertext. The caller-IV forms output
  // ciphertext only.
  Bytes out = f.iv_in ? iv : Bytes{};
  Bytes chain = iv;
  // Steps through whole blocks only. After padding the data is always whole blocks; for _nopadd
  // the callers here pass whole-block lengths.
  for (std::size_t k = 0; k + b <= data.size(); k += b) {
    Bytes p(data.begin() + static_cast<std::ptrdiff_t>(k), data.begin() + static_cast<std::ptrdiff_t>(k + b));
    Bytes c;
    if (f.mode == 0) {
      c = cipher_block(w, key, p);
    } else if (f.mode == 1) {
      // CBC: the plain block is XORed with the previous cipher block (the IV for the first block)
      // before encryption, and the result becomes the next chaining value.
      for (std::size_t i = 0; i < b; ++i) p[i] ^= chain[i];
      c = chain = cipher_block(w, key, p);
    } else {
      // OFB: the keystream block is the encryption of the previous keystream block, starting from
      // the IV. The plaintext never enters the chain, only the final XOR.
      chain = cipher_block(w, key, chain);
      c = p;
      for (std::size_t i = 0; i < b; ++i) c[i] ^= chain[i];
    }
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

}  // namespace zt_speck

#endif
