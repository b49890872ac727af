// Messages over 512 MiB, where a 32-bit count of message bits wraps: the
// file and buffer hashes must still give the digests of coreutils'
// sha256sum and sha512sum.
//
// The message is mostly zeros, so the file is written sparse and the buffer
// is an anonymous mapping whose untouched pages all share the zero page:
// neither costs 512 MiB of disk or memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hash/sha2.h"
#include "support/testutil.h"

namespace {

constexpr std::size_t kSize = (std::size_t{1} << 29) + 3 * 4096 + 77;

// Non-zero bytes at the start, in the middle and at the very end.
struct Patch {
  std::size_t offset;
  zt::Bytes bytes;
};

std::vector<Patch> patches() {
  std::vector<Patch> p;
  for (std::size_t offset : {std::size_t{0}, kSize / 2 + 13, kSize - 100}) {
    zt::Bytes b(100);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(offset + 7 * i + 1);
    p.push_back({offset, b});
  }
  return p;
}

class LargeMessage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new zt::TempDir;
    path_ = new std::string(dir_->file("large"));
    const int fd = ::open(path_->c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kSize)), 0);
    for (const Patch &p : patches())
      ASSERT_EQ(::pwrite(fd, p.bytes.data(), p.bytes.size(), static_cast<off_t>(p.offset)),
                static_cast<ssize_t>(p.bytes.size()));
    ::close(fd);
  }
  static void TearDownTestSuite() {
    delete path_;
    delete dir_;
  }

  // What coreutils makes of the file, e.g. "sha256sum"; asked once per tool.
  // The file comes on standard input, so no name (which the tool would
  // escape) stands in its output.
  static std::string coreutils(const std::string &tool) {
    static std::map<std::string, std::string> seen;
    auto it = seen.find(tool);
    if (it == seen.end()) {
      const std::string line = zt::run(tool + " < " + zt::shell_quote(*path_));
      it = seen.emplace(tool, line.substr(0, line.find(' '))).first;
    }
    return it->second;
  }

  static zt::TempDir *dir_;
  static std::string *path_;
};

zt::TempDir *LargeMessage::dir_ = nullptr;
std::string *LargeMessage::path_ = nullptr;

TEST_F(LargeMessage, FileHashesMatchCoreutils) {
  uint8_t out[64];
  ASSERT_EQ(SHA256_FileHash(path_->c_str(), out), 0);
  EXPECT_EQ(zt::hex(out, 32), coreutils("sha256sum"));
  ASSERT_EQ(SHA2_FileHash(path_->c_str(), 512, out), 0);
  EXPECT_EQ(zt::hex(out, 64), coreutils("sha512sum"));
}

TEST_F(LargeMessage, BufferHashesMatchCoreutils) {
  void *map = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  auto *m = static_cast<uint8_t *>(map);
  for (const Patch &p : patches()) std::memcpy(m + p.offset, p.bytes.data(), p.bytes.size());
  uint8_t out[64];
  ASSERT_EQ(SHA2_BufferHash(m, static_cast<uint32_t>(kSize), 256, out), 0);
  EXPECT_EQ(zt::hex(out, 32), coreutils("sha256sum"));
  ASSERT_EQ(SHA512_BufferHash(m, static_cast<uint32_t>(kSize), out), 0);
  EXPECT_EQ(zt::hex(out, 64), coreutils("sha512sum"));
  ::munmap(map, kSize);
}

}  // namespace
