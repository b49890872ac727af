// Small helpers shared by the fuzz targets: reading typed fields from the
// fuzzer's bytes, and a check that stops the run with a message.
#ifndef ZC_TESTS_FUZZ_UTIL_H
#define ZC_TESTS_FUZZ_UTIL_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Stops the run (libFuzzer saves the input as a crash) when cond is false.
#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

namespace zf {

using Bytes = std::vector<std::uint8_t>;

// Reads fields front to back; past the end it yields zeros and empty spans,
// so every input, however short, is a valid case.
class Reader {
 public:
  Reader(const std::uint8_t *data, std::size_t size) : p_(data), n_(size) {}

  std::uint8_t byte() {
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  std::uint32_t u16() { return static_cast<std::uint32_t>(byte()) | static_cast<std::uint32_t>(byte()) << 8; }
  // Up to `max` bytes.
  Bytes take(std::size_t max) {
    const std::size_t k = max < n_ ? max : n_;
    Bytes out(p_, p_ + k);
    p_ += k;
    n_ -= k;
    return out;
  }
  // A length-prefixed field of at most `max` bytes (a one-byte prefix when
  // max < 256, else two).
  Bytes field(std::size_t max) {
    const std::size_t want = max < 256 ? byte() : u16();
    return take(want % (max + 1));
  }
  Bytes rest() { return take(n_); }
  std::size_t left() const { return n_; }

 private:
  const std::uint8_t *p_;
  std::size_t n_;
};

// A heap copy of exactly n bytes (at least one), so that AddressSanitizer
// reports a read or write one byte past a buffer of the documented size.
class Exact {
 public:
  explicit Exact(std::size_t n, std::uint8_t fill = 0xA5)
      : n_(n), p_(static_cast<std::uint8_t *>(std::malloc(n == 0 ? 1 : n))) {
    std::memset(p_, fill, n == 0 ? 1 : n);
  }
  Exact(const std::uint8_t *src, std::size_t n) : Exact(n) {
    if (n != 0) std::memcpy(p_, src, n);
  }
  ~Exact() { std::free(p_); }
  Exact(const Exact &) = delete;
  Exact &operator=(const Exact &) = delete;
  std::uint8_t *data() const { return p_; }
  char *chars() const { return reinterpret_cast<char *>(p_); }
  std::size_t size() const { return n_; }
  bool same(const std::uint8_t *q, std::size_t n) const { return n == n_ && (n == 0 || std::memcmp(p_, q, n) == 0); }

 private:
  std::size_t n_;
  std::uint8_t *p_;
};

}  // namespace zf

#endif
