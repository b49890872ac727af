/*
 * Repeats the constant-time, byte-order and FileReader checks against the base headers, then
 * exercises AtomicFileWriter. The writer sends its bytes to an owner-only temporary file beside
 * the target, named with a leading dot before the target's name. It replaces the target only on
 * commit and takes the old file's mode, or 0666 less the umask for a new file. Dropping the writer
 * without commit removes the temporary file. Symbolic links are followed to the real file, and
 * devices are written in place, with their write errors reported by write_all and commit.
 */
#include "base/bytes.h"
#include "base/fileio.h"
#include "base/secure.h"

#include <gtest/gtest.h>

#include "support/testutil.h"

namespace {

TEST(Secure, CtEqualFindsADifferenceAnywhere) {
  std::uint8_t a[64], b[64];
  for (int i = 0; i < 64; ++i) a[i] = b[i] = static_cast<std::uint8_t>(i * 7);
  EXPECT_TRUE(zc::ct_equal(a, b, 64));
  EXPECT_TRUE(zc::ct_equal(a, b, 0));
  for (int i = 0; i < 64; ++i) {
    b[i] ^= 0x80;
    EXPECT_FALSE(zc::ct_equal(a, b, 64)) << i;
    b[i] ^= 0x80;
  }
}

TEST(Secure, SelectAndSwapFollowTheMask) {
  EXPECT_EQ(zc::ct_select<std::uint32_t>(zc::ct_mask_nonzero(5), 1, 2), 1u);
  EXPECT_EQ(zc::ct_select<std::uint32_t>(zc::ct_mask_nonzero(0), 1, 2), 2u);
  EXPECT_EQ(zc::ct_mask_zero(0), 0xFFFFFFFFu);
  EXPECT_EQ(zc::ct_mask_zero(0x80000000u), 0u);
  std::uint32_t x[2] = {1, 2}, y[2] = {3, 4};
  zc::ct_swap<std::uint32_t>(0, x, y, 2);
  EXPECT_EQ(x[0], 1u);
  zc::ct_swap<std::uint32_t>(~0u, x, y, 2);
  EXPECT_EQ(x[0], 3u);
  EXPECT_EQ(y[1], 2u);
}

TEST(Bytes, LoadsAndStoresInBothOrders) {
  const std::uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(zc::load_le32(b), 0x04030201u);
  EXPECT_EQ(zc::load_be32(b), 0x01020304u);
  EXPECT_EQ(zc::load_be64(b), 0x0102030405060708ull);
  std::uint8_t o[8];
  zc::store_be64(o, 0x0102030405060708ull);
  EXPECT_EQ(0, std::memcmp(o, b, 8));
  EXPECT_EQ(zc::rotl32(0x80000001u, 1), 3u);
  EXPECT_EQ(zc::rotr64(1, 1), 0x8000000000000000ull);
}

TEST(FileReader, ReadsToEndAndRefusesDirectories) {
  zt::TempDir dir;
  zt::Bytes content(100000);
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 31);
  const std::string path = dir.write("f.bin", content);

  zc::FileReader r(path.c_str());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.size(), 100000);
  zt::Bytes got(65536);
  EXPECT_EQ(r.read_full(got.data(), got.size()), 65536);
  EXPECT_EQ(r.read_full(got.data(), got.size()), 100000 - 65536);
  EXPECT_EQ(0, std::memcmp(got.data(), content.data() + 65536, 100000 - 65536));
  EXPECT_EQ(r.read_full(got.data(), got.size()), 0);

  EXPECT_FALSE(zc::FileReader(dir.path().c_str()).ok());
  EXPECT_FALSE(zc::FileReader(dir.file("missing").c_str()).ok());
  EXPECT_FALSE(zc::FileReader(nullptr).ok());
}

}  // namespace

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counts the directory's entries; directory_iterator skips "." and "..", so an empty directory
// counts 0.
std::size_t entries_in(const std::string &dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(AtomicFileWriter, TargetChangesOnlyOnCommit) {
  zt::TempDir dir;
  // The target starts at 0640 so the check after commit can tell whether the old mode was carried
  // over.
  const std::string path = dir.write("out.bin", zt::bytes_of("old content"));
  ::chmod(path.c_str(), 0640);
  {
    zc::AtomicFileWriter w(path.c_str());
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE(w.write_all("new", 3));
    // Until commit the target still holds its old bytes; the new ones sit in the temporary file.
    EXPECT_EQ(zt::read_file(path), zt::bytes_of("old content"));
    EXPECT_EQ(entries_in(dir.path()), 2u);  // the target and the temporary file
    ASSERT_TRUE(w.commit());
  }
  // Commit has replaced the target with the temporary file, so only one entry is left.
  EXPECT_EQ(zt::read_file(path), zt::bytes_of("new"));
  EXPECT_EQ(entries_in(dir.path()), 1u);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // Dropped without commit: the target stays, the temporary file goes.
  {
    // This writer goes out of scope without commit, and its destructor must remove the temporary
    // file.
    zc::AtomicFileWriter w(path.c_str());
    ASSERT_TRUE(w.write_all("discarded", 9));
  }
  EXPECT_EQ(zt::read_file(path), zt::bytes_of("new"));
  EXPECT_EQ(entries_in(dir.path()), 1u);

  // A new file in the current directory's form (no slash) works too.
  const std::string fresh = dir.file("fresh.bin");
  zc::AtomicFileWriter w(fresh.c_str());
  ASSERT_TRUE(w.write_all("x", 1));
  ASSERT_TRUE(w.commit());
  EXPECT_EQ(zt::read_file(fresh), zt::bytes_of("x"));
}

// The temporary file is owner-only while it fills, so a process killed
// half-way leaves nothing others can read; the final mode comes at commit.
TEST(AtomicFileWriter, TemporaryFileIsPrivateUntilCommit) {
  // With umask 027 a new file's default mode is 0640, a value that differs from the temporary
  // file's 0600.
  const mode_t saved_umask = ::umask(027);
  zt::TempDir dir;
  struct Case {
    const char *name;
    int existing_mode;  // -1: no file before
    unsigned final_mode;
  };
  const Case cases[] = {
      {"new.bin", -1, 0640},  // 0666 less the umask
      {"public.bin", 0644, 0644},
      {"shared.bin", 0664, 0664},
      {"private.bin", 0600, 0600},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    if (c.existing_mode >= 0) {
      dir.write(c.name, zt::bytes_of("old"));
      ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.existing_mode)), 0);
    }
    zc::AtomicFileWriter w(path.c_str());
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE(w.write_all("partial", 7));
    std::string temp;
    for (const auto &e : std::filesystem::directory_iterator(dir.path())) {
      const std::string entry = e.path().filename().string();
      // rfind with position 0 is a prefix test: the temporary file is the entry whose name starts
      // with "." followed by the target's name.
      if (entry.rfind(std::string(".") + c.name, 0) == 0) temp = e.path().string();
    }
    ASSERT_FALSE(temp.empty());
    struct stat st;
    ASSERT_EQ(::stat(temp.c_str(), &st), 0);
    // The temporary file is 0600 whatever the target's old or final mode.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_TRUE(w.commit());
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // After commit the target has the old file's mode, or the umask-derived mode for a new file.
    EXPECT_EQ(st.st_mode & 07777, c.final_mode);
    EXPECT_EQ(zt::read_file(path), zt::bytes_of("partial"));
  }
  ::umask(saved_umask);
}

TEST(AtomicFileWriter, FollowsLinksAndRefusesWhatItCannotReplace) {
  zt::TempDir dir;
  const std::string real = dir.write("real.bin", zt::bytes_of("before"));
  const std::string link = dir.file("link.bin");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  {
    zc::AtomicFileWriter w(link.c_str());
    ASSERT_TRUE(w.write_all("after", 5));
    ASSERT_TRUE(w.commit());
  }
  struct stat st;
  // lstat looks at the link itself: it must still be a link, with the new bytes landing in the
  // file it points to.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(zt::read_file(real), zt::bytes_of("after"));

  EXPECT_FALSE(zc::AtomicFileWriter(nullptr).ok());
  // A directory, and a path whose parent directories do not exist, cannot be replaced, so the
  // writer is not ok.
  EXPECT_FALSE(zc::AtomicFileWriter(dir.path().c_str()).ok());
  EXPECT_FALSE(zc::AtomicFileWriter(dir.file("no/such/dir/f").c_str()).ok());

  // Devices are written in place, and their write errors are reported.
  zc::AtomicFileWriter null_device("/dev/null");
  EXPECT_TRUE(null_device.write_all("abc", 3));
  EXPECT_TRUE(null_device.commit());
  // /dev/full opens, but every write to it fails, and the failure must show in both write_all and
  // commit.
  zc::AtomicFileWriter full_device("/dev/full");
  ASSERT_TRUE(full_device.ok());
  EXPECT_FALSE(full_device.write_all("abc", 3));
  EXPECT_FALSE(full_device.commit());
}

}  // namespace
