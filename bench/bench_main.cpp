// Benchmark driver: runs every registered benchmark, then prints a table of
// ratios for each pair named BM_<x>_ours / BM_<x>_ref (arguments included),
// so "ours against the reference" can be read off one run.
//
// ratio = reference time / our time: above 1.0 we are faster.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Whether a run ended without a time to read: Google Benchmark 1.8 replaced
// the flag error_occurred (1.7, Debian 12) with the field skipped (an error
// or a skip with a message; 1.9 in Debian 13).
template <class Run>
bool without_time(const Run &r) {
  if constexpr (requires { r.skipped; })
    return r.skipped != decltype(r.skipped){};
  else
    return r.error_occurred;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs) {
      if (r.run_type != Run::RT_Iteration || without_time(r)) continue;
      times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
  }

  void PrintRatios() const {
    bool header = false;
    for (const auto &[name, ours] : times_) {
      const auto pos = name.find("_ours");
      if (pos == std::string::npos) continue;
      std::string ref_name = name;
      ref_name.replace(pos, 5, "_ref");
      const auto it = times_.find(ref_name);
      if (it == times_.end() || ours <= 0) continue;
      if (!header) {
        std::printf("\n%-48s %10s\n", "pair (ours vs ref)", "ref/ours");
        header = true;
      }
      std::string pair = name;
      pair.erase(pos, 5);
      std::printf("%-48s %9.2fx\n", pair.c_str(), it->second / ours);
    }
    std::fflush(stdout);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
