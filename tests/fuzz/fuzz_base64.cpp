// Base64ToChar (or, built with ZF_URL, Base64urlToChar) on any text: the
// code and bytes of the reference model; for canonical text (alphabet
// letters with '=' only as the one or two last characters) the bytes of
// OpenSSL's EVP_DecodeBlock; never a byte past the documented length, the
// output untouched on an error; and the encoder's output read back whole.
#include <openssl/evp.h>

#include "arith/codecs.h"
#include "codec_model.h"

#ifndef ZF_URL
#define ZF_URL 0
#endif

namespace {

bool canonical(const std::string &t) {
  const std::size_t n = t.size();
  if (n == 0 || n % 4 != 0) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = t[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        (ZF_URL ? (c == '-' || c == '_') : (c == '+' || c == '/'));
    const bool pad = c == '=' && (i == n - 1 || (i == n - 2 && t[n - 1] == '='));
    if (!letter && !pad) return false;
  }
  return true;
}

int decode(const char *text, std::uint8_t *out) {
  return ZF_URL ? Base64urlToChar(text, out) : Base64ToChar(text, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  zf::Bytes want;
  const int want_rc = zf::model_radix(text.c_str(), false, ZF_URL, want);
  zf::Exact out(want.size(), 0x5c);
  FUZZ_CHECK(decode(text.c_str(), out.data()) == want_rc);
  if (want_rc == 0) {
    FUZZ_CHECK(out.same(want.data(), want.size()));
  } else {
    FUZZ_CHECK(out.data()[0] == 0x5c);
  }

  const std::string t = zf::kept_text(text.c_str());
  if (canonical(t)) {
    std::string std_text = t;
    for (char &c : std_text) c = c == '-' ? '+' : (c == '_' ? '/' : c);
    zf::Bytes ossl(std_text.size() / 4 * 3);
    const int got = EVP_DecodeBlock(ossl.data(), reinterpret_cast<const unsigned char *>(std_text.data()),
                                    static_cast<int>(std_text.size()));
    FUZZ_CHECK(got == static_cast<int>(ossl.size()));
    FUZZ_CHECK(want_rc == 0 && want.size() <= ossl.size());
    FUZZ_CHECK(std::memcmp(want.data(), ossl.data(), want.size()) == 0);
  }

  const std::size_t chars = 4 * ((size + 2) / 3);
  zf::Exact enc(chars + 1);
  FUZZ_CHECK((ZF_URL ? CharToBase64url(data, static_cast<std::uint32_t>(size), enc.chars())
                     : CharToBase64(data, static_cast<std::uint32_t>(size), enc.chars())) == 0);
  enc.chars()[chars] = '\0';
  zf::Exact back(size);
  FUZZ_CHECK(decode(enc.chars(), back.data()) == 0);
  FUZZ_CHECK(back.same(data, size));
  // What OpenSSL encodes, we read back too.
  if (!ZF_URL) {
    zf::Bytes ossl_enc(chars + 1);
    EVP_EncodeBlock(ossl_enc.data(), data, static_cast<int>(size));
    FUZZ_CHECK(std::memcmp(ossl_enc.data(), enc.data(), chars) == 0);
  }
  return 0;
}
