// Shared helpers for the test suites.
#ifndef ZC_TESTS_TESTUTIL_H
#define ZC_TESTS_TESTUTIL_H

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// ZT_ADDRESS_SANITIZER is 1 in builds under AddressSanitizer (gcc or clang).
#if defined(__SANITIZE_ADDRESS__)
#define ZT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZT_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef ZT_ADDRESS_SANITIZER
#define ZT_ADDRESS_SANITIZER 0
#endif

namespace zt {

using Bytes = std::vector<std::uint8_t>;

// "0a1B.." -> bytes; whitespace is skipped; aborts the test on bad input.
Bytes unhex(std::string_view hex);
// Bytes -> lower-case hexadecimal.
std::string hex(const std::uint8_t *data, std::size_t n);
inline std::string hex(const Bytes &b) { return hex(b.data(), b.size()); }
Bytes bytes_of(std::string_view text);

// Runs a shell command and returns its standard output; the test fails when
// the command exits non-zero.
std::string run(const std::string &command);
// The text as one shell word, whatever it holds (spaces, quotes, $): every
// path that goes into a command for run() passes through here.
std::string shell_quote(std::string_view text);
// Runs a Python 3 program (given as its source text) with `args` as its
// sys.argv[1:] and returns its standard output with the trailing newline
// removed. Paths reach the program this way, as data: spelled inside its
// text they would have to survive Python's quoting (a quote in a directory
// name ends the literal).
std::string python(const std::string &program, const std::vector<std::string> &args = {});
// The lines of a text, without their newlines.
std::vector<std::string> lines(const std::string &text);
// The output of python(program, args), line by line.
inline std::vector<std::string> python_lines(const std::string &program, const std::vector<std::string> &args = {}) {
  return lines(python(program, args));
}
// A Python expression for the bytes b.
inline std::string py_bytes(const Bytes &b) { return "bytes.fromhex('" + hex(b) + "')"; }

// A file in a fresh temporary directory, removed with the directory.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  // Writes `content` to a file named `name` inside the directory; returns its path.
  std::string write(const std::string &name, const Bytes &content) const;
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

Bytes read_file(const std::string &path);

// While it lives, the process may map at most what it maps now plus
// `headroom` bytes (RLIMIT_AS, restored on destruction). A test that needs
// an allocation refused gets a refusal under it whatever the kernel's
// overcommit policy: with overcommit allowed (vm.overcommit_memory=1) a map
// of terabytes would succeed and be filled until the OOM killer stepped in.
// ok() is false when the limit could not be set. Not for sanitizer builds,
// whose runtimes reserve address space of their own as they go.
class AddressSpaceCap {
 public:
  explicit AddressSpaceCap(std::size_t headroom);
  ~AddressSpaceCap();
  AddressSpaceCap(const AddressSpaceCap &) = delete;
  AddressSpaceCap &operator=(const AddressSpaceCap &) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  unsigned long long saved_soft_ = 0;
};

// Reads a vector file: blocks of "Key = value" lines separated by blank
// lines; lines starting with '#' are comments; "[Section]" lines set the
// value of the key "Section" for the blocks that follow.
std::vector<std::map<std::string, std::string>> read_vectors(const std::string &path);

}  // namespace zt

#endif
