#include "arith/random.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

#include "arith/random_device.h"
#include "support/testutil.h"

namespace {

using Filler = int32_t (*)(uint32_t, uint8_t *);

int open_descriptors() {
  int n = 0;
  DIR *d = opendir("/proc/self/fd");
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n;
}

TEST(Random, BuffersAreFilledExactly) {
  for (Filler fill : {RandomBuffer, RandomUBuffer}) {
    EXPECT_EQ(0, fill(0, nullptr));

    // One byte at a time: 64 draws that all agree would mean a stuck source.
    zt::Bytes one(64);
    uint8_t guard[2] = {0xA5, 0xA5};
    for (auto &b : one) {
      uint8_t buf[3] = {0xA5, 0xA5, 0xA5};
      ASSERT_EQ(0, fill(1, buf + 1));
      EXPECT_TRUE(buf[0] == guard[0] && buf[2] == guard[1]);
      b = buf[1];
    }
    EXPECT_NE(zt::Bytes(64, one[0]), one);

    // A large fill reaches its end: every byte value shows up in the last
    // 64 KiB, and the guard behind the buffer stays.
    const std::size_t n = 3 << 20;
    zt::Bytes big(n + 16, 0);
    ASSERT_EQ(0, fill(static_cast<uint32_t>(n), big.data()));
    bool seen[256] = {};
    for (std::size_t i = n - 65536; i < n; ++i) seen[big[i]] = true;
    for (int v = 0; v < 256; ++v) EXPECT_TRUE(seen[v]) << v;
    EXPECT_EQ(zt::Bytes(16, 0), zt::Bytes(big.begin() + n, big.end()));
  }
}

TEST(Random, IntegersUseAll31BitsAndNeverTheSign) {
  for (auto draw : {RandomInt, RandomUInt}) {
    uint32_t ored = 0, anded = 0xFFFFFFFF;
    for (int i = 0; i < 2000; ++i) {
      const int32_t v = draw();
      ASSERT_GE(v, 0);
      ored |= static_cast<uint32_t>(v);
      anded &= static_cast<uint32_t>(v);
    }
    EXPECT_EQ(0x7FFFFFFFu, ored);
    EXPECT_EQ(0u, anded);
  }
}

// The device path behind the public functions, pointed at ordinary files:
// the bytes come out in order, the integer is big-endian with bit 31 cleared,
// and a device that cannot be opened, ends early or cannot be read gives -12
// at once instead of a loop that never ends.
TEST(RandomDevice, ReadsInOrderAndFailsOnShortOrMissingDevices) {
  zt::TempDir dir;
  const std::string four = dir.write("four", {0xFF, 0x12, 0x34, 0x56});
  const std::string empty = dir.write("empty", {});
  const int before = open_descriptors();

  uint8_t buf[8];
  std::memset(buf, 0xA5, sizeof buf);
  ASSERT_EQ(0, zc::random_fill(four.c_str(), buf, 4));
  EXPECT_EQ("ff123456a5a5a5a5", zt::hex(buf, 8));
  EXPECT_EQ(0x7F123456, zc::random_int31(four.c_str()));

  EXPECT_EQ(0, zc::random_fill(empty.c_str(), buf, 0));
  EXPECT_EQ(0, zc::random_fill(dir.path().c_str(), buf, 0));

  std::memset(buf, 0xA5, sizeof buf);
  EXPECT_EQ(-12, zc::random_fill(dir.file("missing").c_str(), buf, 8));
  EXPECT_EQ("a5a5a5a5a5a5a5a5", zt::hex(buf, 8));  // nothing written
  EXPECT_EQ(-12, zc::random_fill(empty.c_str(), buf, 1));
  EXPECT_EQ(-12, zc::random_fill(four.c_str(), buf, 5));
  EXPECT_EQ(-12, zc::random_fill(dir.path().c_str(), buf, 4));  // read fails: a directory
  EXPECT_EQ(-12, zc::random_int31(dir.file("missing").c_str()));
  EXPECT_EQ(-12, zc::random_int31(empty.c_str()));
  EXPECT_EQ(-12, zc::random_int31(dir.path().c_str()));

  EXPECT_EQ(before, open_descriptors()) << "a descriptor leaked";
}

volatile sig_atomic_t g_alarms = 0;
void count_alarm(int) { g_alarms = g_alarms + 1; }

// A pipe delivers its bytes late and in pieces while a timer keeps
// interrupting the blocked read (no SA_RESTART): the loop must retry the
// interrupted reads, gather the pieces and keep its descriptor out of
// exec'd children.
TEST(RandomDevice, GathersPiecesAcrossInterruptedReads) {
  zt::TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // The reader's descriptor is known by the FIFO's device and inode: the
  // link text under /proc/self/fd is the resolved path, which differs from
  // ours when TMPDIR is reached through a symbolic link.
  struct stat fifo_st;
  ASSERT_EQ(0, stat(fifo.c_str(), &fifo_st));

  struct sigaction sa = {}, old_sa;
  sa.sa_handler = count_alarm;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  ASSERT_EQ(0, sigaction(SIGALRM, &sa, &old_sa));

  // The writer thread starts with SIGALRM blocked, so every alarm lands in
  // the reading thread.
  sigset_t alarm, old_mask;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm, &old_mask);
  bool reader_cloexec = false;
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY);  // returns once the reader has opened
    ASSERT_GE(fd, 0);
    // Find the reading end among this process's descriptors and look at its
    // flags; the reader's descriptor may show up a moment after this open,
    // later still on a loaded machine. It does show up (the reader then waits
    // for the bytes below), so the search stops only on finding it, or after
    // ten seconds to keep a broken reader from hanging the test.
    bool found = false;
    for (int attempt = 0; attempt < 10000 && !found; ++attempt) {
      for (int i = 0; i < 1024 && !found; ++i) {
        if (i == fd) continue;
        struct stat st;
        if (stat(("/proc/self/fd/" + std::to_string(i)).c_str(), &st) != 0) continue;
        if (st.st_dev != fifo_st.st_dev || st.st_ino != fifo_st.st_ino) continue;
        std::ifstream info("/proc/self/fdinfo/" + std::to_string(i));
        std::string key;
        unsigned long flags = 0;
        while (info >> key)
          if (key == "flags:") info >> std::oct >> flags;
        reader_cloexec = (flags & O_CLOEXEC) != 0;
        found = true;
      }
      if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const uint8_t part1[3] = {1, 2, 3}, part2[5] = {4, 5, 6, 7, 8};
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_EQ(3, write(fd, part1, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_EQ(5, write(fd, part2, 5));
    close(fd);
  });
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);

  itimerval every_10ms = {{0, 10000}, {0, 10000}}, off = {};
  g_alarms = 0;
  setitimer(ITIMER_REAL, &every_10ms, nullptr);
  uint8_t buf[8] = {};
  const int32_t rc = zc::random_fill(fifo.c_str(), buf, 8);
  setitimer(ITIMER_REAL, &off, nullptr);
  writer.join();
  sigaction(SIGALRM, &old_sa, nullptr);

  EXPECT_EQ(0, rc);
  EXPECT_EQ("0102030405060708", zt::hex(buf, 8));
  EXPECT_GT(g_alarms, 0);
  EXPECT_TRUE(reader_cloexec);
}

// The writer closes after three of the eight bytes: end of file ends the call.
TEST(RandomDevice, PipeThatClosesEarlyFails) {
  zt::TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const uint8_t part[3] = {1, 2, 3};
    ASSERT_EQ(3, write(fd, part, 3));
    close(fd);
  });
  uint8_t buf[8];
  EXPECT_EQ(-12, zc::random_fill(fifo.c_str(), buf, 8));
  writer.join();
}

}  // namespace
