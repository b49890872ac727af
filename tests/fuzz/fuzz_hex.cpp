// HexaToChar on any text: never past the (d+1)/2 bytes it documents, the
// bytes of the reference model, and CharToHexa's output read back whole.
#include "arith/codecs.h"
#include "codec_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);  // stops at the first NUL
  const zf::Bytes want = zf::model_hex(text.c_str());
  zf::Exact out(want.size());
  FUZZ_CHECK(HexaToChar(text.c_str(), out.data()) == 0);
  FUZZ_CHECK(out.same(want.data(), want.size()));

  // Round trip of the input taken as bytes.
  zf::Exact hex(2 * size + 1);
  FUZZ_CHECK(CharToHexa(data, static_cast<std::uint32_t>(size), hex.chars()) == 0);
  for (std::size_t i = 0; i < 2 * size; ++i) {
    const char c = hex.chars()[i];
    FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));  // upper case only
  }
  hex.chars()[2 * size] = '\0';
  zf::Exact back(size);
  FUZZ_CHECK(HexaToChar(hex.chars(), back.data()) == 0);
  FUZZ_CHECK(back.same(data, size));
  return 0;
}
