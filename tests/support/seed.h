// Random draws for tests where the variety is the point (differential
// checks on many random operands): the run's seed comes from ZC_TEST_SEED
// when it is set, and is drawn fresh otherwise. Each generator mixes it with
// the name of the running test (and a caller's label), so a single test
// rerun with --gtest_filter sees the same draws as in the full run. While a
// generator lives, every failure of the test also prints
//   "random draws: ZC_TEST_SEED=<seed> reruns them"
// so a failing run can be repeated exactly.
//
// Tests whose verdict a draw could flip do not belong here: they take fixed
// bytes, or draws chosen so that the verdict is certain.
#ifndef ZC_TESTS_SEED_H
#define ZC_TESTS_SEED_H

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace zt {

// The seed of this run: ZC_TEST_SEED (decimal or 0x-hexadecimal) when set,
// else a fresh one, chosen once per process.
std::uint64_t run_seed();

class SeededRng {
 public:
  using result_type = std::mt19937_64::result_type;

  // file and line name the place that made the generator in the failure
  // message (std::source_location is missing from clang 14 with libstdc++).
  explicit SeededRng(std::string_view label = {}, const char *file = __builtin_FILE(), int line = __builtin_LINE());

  result_type operator()() { return gen_(); }
  static constexpr result_type min() { return std::mt19937_64::min(); }
  static constexpr result_type max() { return std::mt19937_64::max(); }

  // n bytes from the generator.
  std::vector<std::uint8_t> bytes(std::size_t n);

 private:
  std::mt19937_64 gen_;
  testing::ScopedTrace trace_;
};

}  // namespace zt

#endif
