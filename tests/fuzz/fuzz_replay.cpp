// Runs fuzz targets without libFuzzer: every file of the directories (or the
// files) named on the command line goes once through the target's
// LLVMFuzzerTestOneInput, in name order. Linked with each target's sources
// in the builds that are not fuzz builds (GCC, clang, the sanitizers), so
// the targets keep compiling there and their seed corpora run as tests.
//
// Each input is named on stderr before it runs, so a check that aborts
// (or a sanitizer report) points at the seed that caused it. Exits 1 when
// an argument cannot be read or names no input at all.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

namespace fs = std::filesystem;

bool run_file(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::fprintf(stderr, "Running: %s (%zu bytes)\n", path.c_str(), data.size());
  // As libFuzzer hands it over: a heap copy of exactly the input's size
  // (AddressSanitizer sees a read one byte past it), never a null pointer,
  // even for an empty input.
  std::unique_ptr<uint8_t[]> input(new uint8_t[data.size()]);
  std::copy(data.begin(), data.end(), input.get());
  LLVMFuzzerTestOneInput(input.get(), data.size());
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  std::size_t runs = 0;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    const fs::path arg(argv[i]);
    std::error_code ec;
    if (!fs::is_directory(arg, ec)) {
      ok = run_file(arg) && ok;
      ++runs;
      continue;
    }
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(arg, ec))
      if (entry.is_regular_file()) files.push_back(entry.path());
    if (ec) {
      std::fprintf(stderr, "cannot list %s: %s\n", argv[i], ec.message().c_str());
      ok = false;
      continue;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path &f : files) {
      ok = run_file(f) && ok;
      ++runs;
    }
  }
  std::printf("%zu inputs\n", runs);
  return ok && runs != 0 ? 0 : 1;
}
