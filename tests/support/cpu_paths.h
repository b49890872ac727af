// Running one suite's vectors on every CPU path of a unit.
//
// The units choose their SIMD and assembly paths through zc::cpu::has(), so
// switching features off in the CPU-feature module makes them take the path
// below. cpu_paths() lists the distinct switch settings that matter on this
// machine, from everything on down to everything off (the portable code).
#ifndef ZC_TESTS_CPU_PATHS_H
#define ZC_TESTS_CPU_PATHS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/cpu.h"

namespace zt {

struct CpuPath {
  std::string name;        // e.g. "all", "below_avx512", "no_adx", "portable"
  std::uint32_t disabled;  // features switched off (bits of zc::cpu::Feature)
};

// The settings, deduplicated by the features they leave usable here: all
// features; the AVX-512 tier off; also AVX2/BMI/ADX off; everything off
// (portable); and the SHA extensions, ADX, and AES/PCLMUL each off alone.
std::vector<CpuPath> cpu_paths();

// Switches the given features off for its lifetime.
class CpuPathScope {
 public:
  explicit CpuPathScope(std::uint32_t disabled) : previous_(zc::cpu::set_disabled_mask(disabled)) {}
  ~CpuPathScope() { zc::cpu::set_disabled_mask(previous_); }
  CpuPathScope(const CpuPathScope &) = delete;
  CpuPathScope &operator=(const CpuPathScope &) = delete;

 private:
  std::uint32_t previous_;
};

// Runs fn once under every setting of cpu_paths(), tracing the setting's name.
void for_each_cpu_path(const std::function<void()> &fn);

// Base of a parameterised suite that runs each test on every path:
//   class MyPaths : public zt::CpuPathTest {};
//   TEST_P(MyPaths, Vectors) { ... }
//   ZT_INSTANTIATE_CPU_PATHS(MyPaths);
class CpuPathTest : public ::testing::TestWithParam<CpuPath> {
 protected:
  void SetUp() override { previous_ = zc::cpu::set_disabled_mask(GetParam().disabled); }
  void TearDown() override { zc::cpu::set_disabled_mask(previous_); }

 private:
  std::uint32_t previous_ = 0;
};

inline std::string cpu_path_label(const ::testing::TestParamInfo<CpuPath> &info) { return info.param.name; }

}  // namespace zt

#define ZT_INSTANTIATE_CPU_PATHS(suite) \
  INSTANTIATE_TEST_SUITE_P(Paths, suite, ::testing::ValuesIn(zt::cpu_paths()), zt::cpu_path_label)

#endif
