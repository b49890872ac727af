// The padding check of SPECK's padded decryptions in constant time: with
// the key secret, every plain byte is secret, and neither the decryption nor
// the check of the last byte may branch on it; only the verdict (the
// padding error) and a valid padding length (the plain length the caller
// is given) become public. Buffers, strings and files, the three modes and
// the five word sizes, with valid and invalid padding.
//
// --plant checks the padding the strict way, every padding byte with an
// early exit, over the same secret plain text.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/error_codes.h"
#include "ct.h"
#include "speck/cipherlane.h"

namespace {

int g_failures = 0;

void expect(bool ok, const char *what, unsigned n, unsigned mode, int last) {
  if (!ok) {
    std::fprintf(stderr, "unexpected result: %s, word %u, mode %u, last byte %d\n", what, n, mode, last);
    ++g_failures;
  }
}

// The planted fault: PKCS #7 checked byte by byte, stopping at the first
// wrong one, so its time tells the padding length.
__attribute__((noinline)) bool leaky_padding(const std::uint8_t *plain, std::size_t n, std::size_t b) {
  const std::uint8_t c = plain[n - 1];
  if (c == 0 || c > b) return false;
  for (std::size_t i = 1; i <= c; ++i)
    if (plain[n - i] != c) return false;
  return true;
}

struct Size {
  unsigned word_bits, key_words;
};

// A scratch file in the temporary directory (TMPDIR when set).
std::string temp_path(const char *tag) {
  return (std::filesystem::temp_directory_path() / ("ct_speck_" + std::to_string(::getpid()) + "_" + tag)).string();
}

void write_file(const std::string &path, const std::vector<std::uint8_t> &data) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

// Decrypts cipher text whose last plain byte is `last` (encrypted without
// padding, so any value can be planted), in every form that checks padding.
void check(Size s, unsigned mode, int last, bool plant) {
  const std::size_t b = s.word_bits / 4;
  std::vector<std::uint8_t> key(s.key_words * s.word_bits / 8), iv(b, 0x24);
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 29 + 3);
  std::vector<std::uint8_t> plain(3 * b);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>('a' + i % 26);
  const std::size_t c = static_cast<std::size_t>(last);
  const bool valid = c >= 1 && c <= b;
  for (std::size_t i = 1; i <= (valid ? c : 1); ++i) plain[plain.size() - i] = static_cast<std::uint8_t>(last);
  std::vector<std::uint8_t> cipher(plain.size());
  std::uint32_t out_size = 0;
  if (SPECK_EncryptBinaryBuffer(plain.data(), static_cast<std::uint32_t>(plain.size()), cipher.data(), &out_size,
                                key.data(), s.word_bits, s.key_words, false, iv.data(), false, mode) != 0) {
    expect(false, "encryption", s.word_bits, mode, last);
    return;
  }
  const std::int32_t want = valid ? 0 : ZC_ERR_SPECK_BAD_PADDING;
  std::vector<std::uint8_t> out(plain.size() + 1);

  ZC_CT_SECRET(key.data(), key.size());
  if (plant) {
    SPECK_DecryptBinaryBuffer(cipher.data(), static_cast<std::uint32_t>(cipher.size()), out.data(), &out_size,
                              key.data(), s.word_bits, s.key_words, false, iv.data(), false, mode);
    bool ok = leaky_padding(out.data(), plain.size(), b);
    ZC_CT_PUBLIC(&ok, sizeof ok);
    expect(ok == valid, "planted check", s.word_bits, mode, last);
    ZC_CT_PUBLIC(key.data(), key.size());
    return;
  }
  std::int32_t rc =
      SPECK_DecryptBinaryBuffer(cipher.data(), static_cast<std::uint32_t>(cipher.size()), out.data(), &out_size,
                                key.data(), s.word_bits, s.key_words, false, iv.data(), true, mode);
  ZC_CT_PUBLIC(&rc, sizeof rc);
  expect(rc == want, "buffer", s.word_bits, mode, last);
  if (rc == 0) {
    ZC_CT_PUBLIC(out.data(), out.size());
    expect(out_size == plain.size() - c && std::memcmp(out.data(), plain.data(), out_size) == 0, "buffer plain",
           s.word_bits, mode, last);
  }

  rc = SPECK_DecryptString(cipher.data(), static_cast<std::uint32_t>(cipher.size()),
                           reinterpret_cast<char *>(out.data()), key.data(), s.word_bits, s.key_words, false, iv.data(),
                           true, mode);
  ZC_CT_PUBLIC(&rc, sizeof rc);
  expect(rc == want, "string", s.word_bits, mode, last);

  const std::string in_path = temp_path("in"), out_path = temp_path("out");
  write_file(in_path, cipher);
  rc = SPECK_DecryptFile(in_path.c_str(), out_path.c_str(), key.data(), s.word_bits, s.key_words, false, iv.data(),
                         true, mode);
  ZC_CT_PUBLIC(&rc, sizeof rc);
  expect(rc == want, "file", s.word_bits, mode, last);
  ::unlink(in_path.c_str());
  ::unlink(out_path.c_str());
  ZC_CT_PUBLIC(key.data(), key.size());
}

}  // namespace

int main(int argc, char **argv) {
  const bool plant = argc > 1 && std::strcmp(argv[1], "--plant") == 0;
  const Size sizes[] = {{16, 4}, {24, 3}, {32, 4}, {48, 3}, {64, 4}};
  for (const Size s : sizes) {
    const int b = static_cast<int>(s.word_bits / 4);
    for (unsigned mode = 0; mode < 3; ++mode)
      for (int last : {1, b, 0, b + 1, 0xff}) check(s, mode, last, plant);
  }
  if (g_failures != 0) std::fprintf(stderr, "%d unexpected results\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
