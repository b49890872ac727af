#include "support/cpu_paths.h"

#include <set>

namespace zt {
namespace {

using zc::cpu::Feature;

constexpr std::uint32_t bit(Feature f) { return 1u << static_cast<unsigned>(f); }

constexpr std::uint32_t kAvx512 =
    bit(Feature::avx512f) | bit(Feature::avx512bw) | bit(Feature::avx512vl) | bit(Feature::avx512dq) |
    bit(Feature::avx512ifma);
constexpr std::uint32_t kAvx2Tier = kAvx512 | bit(Feature::avx2) | bit(Feature::bmi1) | bit(Feature::bmi2) |
                                    bit(Feature::adx);
constexpr std::uint32_t kAll = (1u << zc::cpu::kFeatureCount) - 1;

}  // namespace

std::vector<CpuPath> cpu_paths() {
  const std::uint32_t detected = zc::cpu::detected_mask();
  std::vector<CpuPath> paths;
  std::set<std::uint32_t> seen;
  auto add = [&](std::string name, std::uint32_t disabled) {
    if (seen.insert(detected & ~disabled).second) paths.push_back({std::move(name), disabled});
  };
  add("all", 0);
  add("below_avx512", kAvx512);
  add("below_avx2", kAvx2Tier);
  add("portable", kAll);
  // Features whose absence the tiers do not show alone: the SHA and AES
  // extensions with the wide vectors still on, ADX with BMI2 still on.
  add("no_sha", bit(Feature::sha));
  add("no_adx", bit(Feature::adx));
  add("no_aes", bit(Feature::aesni) | bit(Feature::pclmul));
  return paths;
}

void for_each_cpu_path(const std::function<void()> &fn) {
  for (const CpuPath &path : cpu_paths()) {
    SCOPED_TRACE("cpu path " + path.name);
    CpuPathScope scope(path.disabled);
    fn();
  }
}

}  // namespace zt
