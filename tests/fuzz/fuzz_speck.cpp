// SPECK buffer and string decryptions (every mode, word size, IV form, with
// and without padding, through the dispatchers) on any cipher text:
//  - the argument checks give their codes in their order, writing nothing;
//  - no form writes past the output size documented for it;
//  - a padded decryption is the unpadded one with the padding rule applied
//    (last byte c in 1..b: drop c bytes; else -606), the string form the
//    same bytes and a NUL;
//  - encrypting the bytes and decrypting them gives them back.
#include "speck_case.h"

namespace {

std::int32_t decrypt_buffer(const zf::SpeckCase &c, bool padding, std::uint8_t *out, std::uint32_t *out_size) {
  return SPECK_DecryptBinaryBuffer(c.input(), c.input_size(), out, out_size, c.key, c.word_bits, c.key_words, c.iv_in,
                                   c.iv, padding, c.mode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  zf::Reader in(data, size);
  const zf::SpeckCase c(in);
  const std::int32_t arg_rc = c.argument_code();

  // Unpadded: exactly the body's length.
  const std::size_t body = arg_rc == 0 ? c.body() : 0;
  zf::Exact plain(body, 0x3c);
  std::uint32_t unused = 0;
  const std::int32_t rc_plain = decrypt_buffer(c, false, plain.data(), &unused);
  FUZZ_CHECK(rc_plain == arg_rc);
  if (arg_rc != 0) {
    FUZZ_CHECK(plain.data()[0] == 0x3c);
    return 0;
  }

  // Padded: at most body - 1 bytes; the count, or a NUL for the string form.
  zf::Exact padded(body == 0 ? 0 : body - 1, 0x3c);
  std::uint32_t out_size = 0xdeadbeef;
  const std::int32_t rc_pad = decrypt_buffer(c, true, padded.data(), &out_size);
  zf::Exact text(body, 0x3c);
  const std::int32_t rc_text = SPECK_DecryptString(c.input(), c.input_size(), text.chars(), c.key, c.word_bits,
                                                   c.key_words, c.iv_in, c.iv, true, c.mode);
  FUZZ_CHECK(rc_text == rc_pad);
  const std::size_t b = c.block();
  if (body == 0) {
    FUZZ_CHECK(rc_pad == 0);
  } else {
    const std::uint8_t pad = plain.data()[body - 1];
    if (pad == 0 || pad > b) {
      FUZZ_CHECK(rc_pad == ZC_ERR_SPECK_BAD_PADDING);
    } else {
      FUZZ_CHECK(rc_pad == 0);
      FUZZ_CHECK(out_size == body - pad);
      FUZZ_CHECK(std::memcmp(padded.data(), plain.data(), out_size) == 0);
      FUZZ_CHECK(std::memcmp(text.data(), plain.data(), out_size) == 0 && text.data()[out_size] == 0);
    }
  }

  // Round trip of the cipher bytes taken as a message, with the caller's IV
  // (the generated one draws from /dev/urandom, which stays out of the loop).
  const zf::Bytes &msg = c.cipher;
  const auto n = static_cast<std::uint32_t>(msg.size());
  for (bool padding : {false, true}) {
    if (!padding && n % b != 0) continue;
    zf::Exact enc(padding ? b * (n / b + 1) : n);
    std::uint32_t enc_size = 0;
    FUZZ_CHECK(SPECK_EncryptBinaryBuffer(c.input(), n, enc.data(), &enc_size, c.key, c.word_bits, c.key_words, false,
                                         c.iv, padding, c.mode) == 0);
    if (padding) FUZZ_CHECK(enc_size == enc.size());
    zf::Exact dec(padding ? enc.size() - 1 : n);
    std::uint32_t dec_size = 0;
    FUZZ_CHECK(SPECK_DecryptBinaryBuffer(enc.data(), static_cast<std::uint32_t>(enc.size()), dec.data(), &dec_size,
                                         c.key, c.word_bits, c.key_words, false, c.iv, padding, c.mode) == 0);
    if (padding) FUZZ_CHECK(dec_size == n);
    FUZZ_CHECK(n == 0 || std::memcmp(dec.data(), msg.data(), n) == 0);
  }
  return 0;
}
