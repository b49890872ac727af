// A scratch input file for the benchmarks that pair a file form with its
// buffer form: the given bytes written to in.bin in a fresh directory, with
// out.bin beside it for the output; both and the directory go at the end.
// ZC_BENCH_DIR picks the file system; by default /dev/shm (memory), so the
// pair measures the file code rather than the disk behind /tmp.
#ifndef ZC_BENCH_BENCH_FILES_H
#define ZC_BENCH_BENCH_FILES_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zb {

struct ScratchFile {
  std::string dir, in, out;
  ScratchFile(const char *name, const std::vector<std::uint8_t> &data) {
    const char *base = std::getenv("ZC_BENCH_DIR");
    std::string tmpl = std::string(base != nullptr ? base : (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp")) +
                       "/" + name + ".XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    dir = tmpl;
    in = dir + "/in.bin";
    out = dir + "/out.bin";
    std::FILE *f = std::fopen(in.c_str(), "wb");
    if (f == nullptr || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0) std::abort();
  }
  ~ScratchFile() {
    ::unlink(in.c_str());
    ::unlink(out.c_str());
    ::rmdir(dir.c_str());
  }
  ScratchFile(const ScratchFile &) = delete;
  ScratchFile &operator=(const ScratchFile &) = delete;
};

}  // namespace zb

#endif
