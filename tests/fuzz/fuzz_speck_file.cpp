// SPECK file decryptions on any cipher text: the same outcome and the same
// bytes as the buffer decryption of the file's contents, and on a failure
// the output file exactly as it was (absent, or its old contents).
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "speck_case.h"

namespace {

std::string scratch_dir() {
  static const std::string dir = [] {
    // Memory-backed where there is /dev/shm (the fuzzer writes files at a
    // high rate), else the temporary directory (TMPDIR when set).
    const std::string base = ::access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm")
                                                             : std::filesystem::temp_directory_path().string();
    std::string d = base + "/zc_fuzz_speck_" + std::to_string(::getpid());
    ::mkdir(d.c_str(), 0700);
    return d;
  }();
  static const bool cleanup = [] {
    std::atexit([] {
      ::unlink((dir + "/in").c_str());
      ::unlink((dir + "/out").c_str());
      ::rmdir(dir.c_str());
    });
    return true;
  }();
  (void)cleanup;
  return dir;
}

void write_file(const std::string &path, const zf::Bytes &data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(data.empty() || ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size()));
  ::close(fd);
}

bool read_file(const std::string &path, zf::Bytes &out) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  out.clear();
  std::uint8_t buf[4096];
  for (ssize_t r; (r = ::read(fd, buf, sizeof buf)) > 0;) out.insert(out.end(), buf, buf + r);
  ::close(fd);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  zf::Reader in(data, size);
  const bool existing = (in.byte() & 1) != 0;
  const zf::SpeckCase c(in);
  const std::string in_path = scratch_dir() + "/in", out_path = scratch_dir() + "/out";
  write_file(in_path, c.cipher);
  ::unlink(out_path.c_str());
  const zf::Bytes old = {'o', 'l', 'd'};
  if (existing) write_file(out_path, old);

  const std::int32_t rc = SPECK_DecryptFile(in_path.c_str(), out_path.c_str(), c.key, c.word_bits, c.key_words, c.iv_in,
                                            c.iv, c.padding, c.mode);
  zf::Bytes want(c.cipher.size() + 1);
  std::uint32_t want_size = 0;  // left alone when there is no cipher block
  const std::int32_t want_rc = SPECK_DecryptBinaryBuffer(c.input(), c.input_size(), want.data(), &want_size, c.key,
                                                         c.word_bits, c.key_words, c.iv_in, c.iv, c.padding, c.mode);
  // The file forms may meet two bad arguments in another order than the
  // buffer forms (the key before the length); beyond the arguments, the
  // same outcome.
  if (want_rc == 0 || want_rc == ZC_ERR_SPECK_BAD_PADDING) {
    FUZZ_CHECK(rc == want_rc);
  } else {
    FUZZ_CHECK(rc != 0);
  }
  zf::Bytes got;
  if (rc == 0) {
    if (!c.padding) want_size = static_cast<std::uint32_t>(c.body());
    FUZZ_CHECK(read_file(out_path, got));
    FUZZ_CHECK(got.size() == want_size && std::equal(got.begin(), got.end(), want.begin()));
  } else if (existing) {
    FUZZ_CHECK(read_file(out_path, got) && got == old);
  } else {
    FUZZ_CHECK(::access(out_path.c_str(), F_OK) != 0);
  }
  return 0;
}
