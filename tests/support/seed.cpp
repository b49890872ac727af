/*
 * Derives every test's random stream from one process-wide seed. run_seed() reads ZC_TEST_SEED
 * once, or else draws a seed from std::random_device. SeededRng seeds its mt19937_64 with a hash
 * of that seed, the running test's full name and the caller's label. It also holds a ScopedTrace
 * naming the seed, so a failure while it lives shows how to rerun.
 */
#include "support/seed.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zt {

namespace {

// FNV-1a over the text, then a final mix: a stream per test and label.
std::uint64_t mix(std::uint64_t seed, std::string_view a, std::string_view b) {
  std::uint64_t h = 0xcbf29ce484222325u ^ seed;
  // The "/" between the parts keeps ("ab", "c") and ("a", "bc") from hashing the same text.
  for (std::string_view s : {a, std::string_view("/"), b})
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3u;
  // A xor-shift-multiply finish spreads the high bits into the low ones before the value seeds the
  // generator.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdu;
  h ^= h >> 33;
  return h;
}

std::string current_test_name() {
  const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test the name is empty, so only the label tells the streams apart.
  return info == nullptr ? std::string() : std::string(info->test_suite_name()) + "." + info->name();
}

}  // namespace

std::uint64_t run_seed() {
  // A static local is initialised once, so every generator and every trace in the process sees the
  // same seed.
  static const std::uint64_t seed = [] {
    if (const char *text = std::getenv("ZC_TEST_SEED"); text != nullptr && *text != '\0') {
      char *end = nullptr;
      const unsigned long long v = std::strtoull(text, &end, 0);
      // Base 0 accepts decimal, 0x hexadecimal and leading-0 octal; trailing text such as "12abc"
      // falls through to a fresh seed.
      if (end != nullptr && *end == '\0') return static_cast<std::uint64_t>(v);
      std::fprintf(stderr, "ZC_TEST_SEED=%s is not a number; drawing a fresh seed\n", text);
    }
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  }();
  return seed;
}

SeededRng::SeededRng(std::string_view label, const char *file, int line)
    : gen_(mix(run_seed(), current_test_name(), label)),
      trace_(file, line, "random draws: ZC_TEST_SEED=" + std::to_string(run_seed()) + " reruns them") {}

std::vector<std::uint8_t> SeededRng::bytes(std::size_t n) {
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; i += 8) {
    std::uint64_t w = gen_();
    // Each generator word fills up to 8 bytes, low byte first: n = 10 uses two words, and bytes 8
    // and 9 are the low two bytes of the second.
    for (std::size_t j = i; j < n && j < i + 8; ++j, w >>= 8) out[j] = static_cast<std::uint8_t>(w);
  }
  return out;
}

}  // namespace zt
