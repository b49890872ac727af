// The CPU paths that differ for SPECK: its AVX-512 lanes, its AVX2 lanes and
// the one-block code, as far as this machine has them. Suites derive from
// zt::CpuPathTest and instantiate with ZT_INSTANTIATE_SPECK_PATHS, so each
// distinct path runs once instead of once per unrelated feature switch.
#ifndef ZC_TESTS_SPECK_PATHS_H
#define ZC_TESTS_SPECK_PATHS_H

#include <set>
#include <vector>

#include "base/cpu.h"
#include "support/cpu_paths.h"

namespace zt_speck {

inline std::vector<zt::CpuPath> speck_cpu_paths() {
  using zc::cpu::Feature;
  std::vector<zt::CpuPath> out;
  std::set<int> seen;
  for (const zt::CpuPath &path : zt::cpu_paths()) {
    zt::CpuPathScope scope(path.disabled);
    const int tier = zc::cpu::has_all(Feature::avx512f, Feature::avx512bw) ? 2 : zc::cpu::has(Feature::avx2) ? 1 : 0;
    if (seen.insert(tier).second) out.push_back(path);
  }
  return out;
}

}  // namespace zt_speck

#define ZT_INSTANTIATE_SPECK_PATHS(suite) \
  INSTANTIATE_TEST_SUITE_P(Paths, suite, ::testing::ValuesIn(zt_speck::speck_cpu_paths()), zt::cpu_path_label)

#endif
