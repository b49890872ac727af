// Base32ToChar on any text: the code and the bytes of the reference model,
// never a byte past the documented length, the output untouched on an
// error; and CharToBase32's output read back whole.
#include "arith/codecs.h"
#include "codec_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  zf::Bytes want;
  const int want_rc = zf::model_radix(text.c_str(), true, false, want);
  zf::Exact out(want.size(), 0x5c);
  FUZZ_CHECK(Base32ToChar(text.c_str(), out.data()) == want_rc);
  if (want_rc == 0) {
    FUZZ_CHECK(out.same(want.data(), want.size()));
  } else {
    FUZZ_CHECK(out.data()[0] == 0x5c);
  }

  const std::size_t chars = 8 * ((size + 4) / 5);
  zf::Exact enc(chars + 1);
  FUZZ_CHECK(CharToBase32(data, static_cast<std::uint32_t>(size), enc.chars()) == 0);
  enc.chars()[chars] = '\0';
  zf::Exact back(size);
  FUZZ_CHECK(Base32ToChar(enc.chars(), back.data()) == 0);
  FUZZ_CHECK(back.same(data, size));
  return 0;
}
