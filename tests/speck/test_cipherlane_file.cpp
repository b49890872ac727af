// File modes of cipherlane: same bytes as the buffer modes, streaming over
// chunk boundaries, and no damage to existing files on any failure.
#include "speck/cipherlane.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

#include "speck_forms.h"
#include "speck_paths.h"
#include "support/testutil.h"

namespace {

using zt::Bytes;
using namespace zt_speck;
namespace fs = std::filesystem;

Bytes key_for(const WordSize &w, std::mt19937 &rng) { return random_bytes(w.m * w.n / 8, rng); }

// Files are streamed in chunks of b * 65536 bytes; the lengths below sit on
// and next to those boundaries.
std::size_t chunk_of(const WordSize &w) { return w.b() * 65536; }

const std::uint8_t *ptr(const Bytes &v) {
  static const std::uint8_t none = 0;
  return v.empty() ? &none : v.data();
}

// Encrypts `msg` with the buffer member of form f; for the generated-IV
// forms with the caller-IV member and `iv`, the IV block put in front.
Bytes buffer_encrypt(const Form &f, const WordSize &w, const Bytes &key, const Bytes &iv, const Bytes &msg) {
  const Form caller{f.mode, false, f.pad};
  Bytes out(msg.size() + w.b() + 1);
  std::uint32_t len = 0;
  EXPECT_EQ(enc_buffer(caller, ptr(msg), static_cast<std::uint32_t>(msg.size()), out.data(), &len, key.data(),
                       iv.data(), w.n, w.m),
            0);
  out.resize(f.pad ? len : msg.size());
  if (f.iv_in && f.mode != 0) out.insert(out.begin(), iv.begin(), iv.end());
  return out;
}

// Checks one file round trip: the ciphertext file holds the buffer form's
// bytes (behind the generated IV), and decrypting it gives the input back.
void check_file_round_trip(const Form &f, const WordSize &w, const Bytes &key, const Bytes &iv, const Bytes &msg,
                           const zt::TempDir &dir) {
  SCOPED_TRACE(testing::Message() << f.name() << " n=" << w.n << " len=" << msg.size());
  const std::string in = dir.write("plain.bin", msg), ct = dir.file("cipher.bin"), back = dir.file("back.bin");
  ASSERT_EQ(enc_file(f, in.c_str(), ct.c_str(), key.data(), iv.data(), w.n, w.m), 0);
  const Bytes cipher = zt::read_file(ct);
  const Bytes used_iv = f.iv_in ? Bytes(cipher.begin(), cipher.begin() + static_cast<std::ptrdiff_t>(w.b())) : iv;
  EXPECT_TRUE(cipher == buffer_encrypt(f, w, key, used_iv, msg)) << "file and buffer forms differ";
  ASSERT_EQ(dec_file(f, ct.c_str(), back.c_str(), key.data(), iv.data(), w.n, w.m), 0);
  EXPECT_TRUE(zt::read_file(back) == msg) << "decrypted file differs from the input";
}

TEST(CipherlaneFiles, EveryFormGivesTheBufferBytes) {
  std::mt19937 rng(21);
  zt::TempDir dir;
  for (const WordSize &w : word_sizes()) {
    const std::size_t b = w.b();
    const Bytes key = key_for(w, rng), iv = random_bytes(b, rng);
    for (const Form &f : all_forms()) {
      const std::vector<std::size_t> lengths =
          f.pad ? std::vector<std::size_t>{0, 1, b - 1, b, b + 1, 9 * b + 2} : std::vector<std::size_t>{0, b, 9 * b};
      for (std::size_t len : lengths) check_file_round_trip(f, w, key, iv, random_bytes(len, rng), dir);
    }
  }
}

// Every whole chunk and the tail are each processed exactly once, with the
// chaining value carried across: a message of exactly one or two chunks
// (padding then fills a block of its own), one block more, and one byte
// short of a chunk. On every SPECK path, since the chunks of ECB and of CBC
// decryption go through the vector lanes in place.
class CipherlaneFilePaths : public zt::CpuPathTest {};
ZT_INSTANTIATE_SPECK_PATHS(CipherlaneFilePaths);

TEST_P(CipherlaneFilePaths, ChunkBoundaries) {
  std::mt19937 rng(22);
  zt::TempDir dir;
  for (const WordSize &w : {WordSize{16, 4}, WordSize{48, 2}, WordSize{64, 2}}) {
    const std::size_t b = w.b(), chunk = chunk_of(w);
    const Bytes key = key_for(w, rng), iv = random_bytes(b, rng);
    for (const Form &f : {Form{0, false, true}, Form{1, false, true}, Form{1, true, true}, Form{2, true, false},
                          Form{1, true, false}}) {
      const std::vector<std::size_t> lengths =
          f.pad ? std::vector<std::size_t>{chunk - 1, chunk, chunk + b, 2 * chunk + 5}
                : std::vector<std::size_t>{chunk - b, chunk, chunk + b, 2 * chunk};
      for (std::size_t len : lengths) check_file_round_trip(f, w, key, iv, random_bytes(len, rng), dir);
    }
  }
}

TEST(CipherlaneFiles, DispatchersSelectTheNamedMembers) {
  std::mt19937 rng(23);
  zt::TempDir dir;
  const WordSize w{24, 4};
  const Bytes key = key_for(w, rng), iv = random_bytes(w.b(), rng), msg = random_bytes(5 * w.b(), rng);
  const std::string in = dir.write("plain.bin", msg);
  for (const Form &f : all_forms()) {
    SCOPED_TRACE(f.name());
    const std::string a = dir.file("a.bin"), b = dir.file("b.bin"), back = dir.file("back.bin");
    ASSERT_EQ(enc_file(f, in.c_str(), a.c_str(), key.data(), iv.data(), w.n, w.m), 0);
    ASSERT_EQ(SPECK_EncryptFile(in.c_str(), b.c_str(), key.data(), w.n, w.m, f.iv_in, iv.data(), f.pad, f.mode), 0);
    if (!f.iv_in) {
      EXPECT_EQ(zt::read_file(a), zt::read_file(b));
    }
    ASSERT_EQ(SPECK_DecryptFile(a.c_str(), back.c_str(), key.data(), w.n, w.m, f.iv_in, iv.data(), f.pad, f.mode), 0);
    EXPECT_EQ(zt::read_file(back), msg);
    ASSERT_EQ(dec_file(f, b.c_str(), back.c_str(), key.data(), iv.data(), w.n, w.m), 0);
    EXPECT_EQ(zt::read_file(back), msg);
  }
  const std::string none = dir.file("none.bin");
  EXPECT_EQ(SPECK_EncryptFile(in.c_str(), none.c_str(), key.data(), w.n, w.m, false, iv.data(), true, 7), -607);
  EXPECT_EQ(SPECK_DecryptFile(in.c_str(), none.c_str(), key.data(), w.n, w.m, false, iv.data(), true, 3), -607);
  EXPECT_FALSE(fs::exists(none));
}

TEST(CipherlaneFiles, InputMayBeTheOutput) {
  std::mt19937 rng(24);
  zt::TempDir dir;
  const WordSize w{32, 4};
  const Bytes key = key_for(w, rng), msg = random_bytes(chunk_of(w) + 3, rng);
  const std::string path = dir.write("same.bin", msg);
  ASSERT_EQ(SPECK_CBC_EncryptFile_IVIn(path.c_str(), path.c_str(), key.data(), w.n, w.m), 0);
  EXPECT_EQ(zt::read_file(path).size(), (msg.size() / 8 + 2) * 8);
  ASSERT_EQ(SPECK_CBC_DecryptFile_IVIn(path.c_str(), path.c_str(), key.data(), w.n, w.m), 0);
  EXPECT_TRUE(zt::read_file(path) == msg);
}

// Empty inputs: a padded encryption writes one block of padding (after the
// IV); a padded decryption of no cipher blocks writes an empty file.
TEST(CipherlaneFiles, EmptyInputs) {
  zt::TempDir dir;
  const WordSize w{64, 2};
  const Bytes key(16, 3), iv(16, 4);
  const std::string empty = dir.write("empty.bin", {}), iv_only = dir.write("iv.bin", Bytes(16, 5));
  for (const Form &f : all_forms()) {
    SCOPED_TRACE(f.name());
    const std::string out = dir.file("out.bin");
    ASSERT_EQ(enc_file(f, empty.c_str(), out.c_str(), key.data(), iv.data(), w.n, w.m), 0);
    EXPECT_EQ(zt::read_file(out).size(), (f.pad ? 16u : 0u) + (f.iv_in ? 16u : 0u));
    const std::string &no_blocks = f.iv_in ? iv_only : empty;
    ASSERT_EQ(dec_file(f, no_blocks.c_str(), out.c_str(), key.data(), iv.data(), w.n, w.m), 0);
    EXPECT_TRUE(fs::exists(out));
    EXPECT_EQ(fs::file_size(out), 0u);
  }
}

// A failed call leaves an existing output file exactly as it was, and
// creates none where there was none.
class CipherlaneFileErrors : public testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 rng(25);
    key = key_for(w, rng);
    iv = random_bytes(w.b(), rng);
    old_content = zt::bytes_of("previous output, must survive");
    good_plain = dir.write("plain.bin", random_bytes(3 * w.b(), rng));
    odd = dir.write("odd.bin", random_bytes(3 * w.b() + 1, rng));
    out = dir.write("out.bin", old_content);
    fresh = dir.file("fresh.bin");
  }
  void expect_untouched() {
    EXPECT_EQ(zt::read_file(out), old_content);
    EXPECT_FALSE(fs::exists(fresh));
    // No temporary file is left behind either.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, extra_files + 3u);
  }

  const WordSize w{32, 3};
  zt::TempDir dir;
  Bytes key, iv, old_content;
  std::string good_plain, odd, out, fresh;
  std::size_t extra_files = 0;
};

TEST_F(CipherlaneFileErrors, ArgumentsAndLengths) {
  for (const Form &f : all_forms()) {
    SCOPED_TRACE(f.name());
    const char *o = out.c_str();
    const char *p = good_plain.c_str();
    EXPECT_EQ(enc_file(f, nullptr, o, key.data(), iv.data(), 32, 3), -601);
    EXPECT_EQ(enc_file(f, p, nullptr, key.data(), iv.data(), 32, 3), -601);
    EXPECT_EQ(enc_file(f, p, o, nullptr, iv.data(), 32, 3), -601);
    EXPECT_EQ(dec_file(f, p, o, nullptr, iv.data(), 32, 3), -601);
    if (f.takes_iv()) {
      EXPECT_EQ(enc_file(f, p, o, key.data(), nullptr, 32, 3), -601);
      EXPECT_EQ(dec_file(f, p, o, key.data(), nullptr, 32, 3), -601);
    }
    EXPECT_EQ(enc_file(f, p, o, key.data(), iv.data(), 40, 3), -600);
    EXPECT_EQ(dec_file(f, p, fresh.c_str(), key.data(), iv.data(), 0, 3), -600);
    // The cipher refuses the key length.
    EXPECT_EQ(enc_file(f, p, o, key.data(), iv.data(), 32, 2), -604);
    EXPECT_EQ(dec_file(f, p, fresh.c_str(), key.data(), iv.data(), 32, 5), -604);
    // Lengths: a cipher file of b+1 bytes, and a clear text of b+1 bytes
    // without padding.
    EXPECT_EQ(dec_file(f, odd.c_str(), o, key.data(), iv.data(), 32, 3), -605);
    if (!f.pad) {
      EXPECT_EQ(enc_file(f, odd.c_str(), o, key.data(), iv.data(), 32, 3), -609);
      EXPECT_EQ(enc_file(f, odd.c_str(), fresh.c_str(), key.data(), iv.data(), 32, 3), -609);
    }
    expect_untouched();
  }
}

TEST_F(CipherlaneFileErrors, ShortGeneratedIvFile) {
  const std::string empty = dir.write("empty.bin", {}), short_iv = dir.write("short.bin", Bytes(w.b() - 1, 1));
  extra_files = 2;
  for (const Form &f : all_forms()) {
    if (!f.iv_in) continue;
    SCOPED_TRACE(f.name());
    for (const std::string &in : {empty, short_iv}) {
      EXPECT_EQ(dec_file(f, in.c_str(), out.c_str(), key.data(), iv.data(), 32, 3), -605);
      EXPECT_EQ(dec_file(f, in.c_str(), fresh.c_str(), key.data(), iv.data(), 32, 3), -605);
    }
  }
  expect_untouched();
}

TEST_F(CipherlaneFileErrors, OpeningFails) {
  for (const Form &f : all_forms()) {
    SCOPED_TRACE(f.name());
    const std::string missing = dir.file("missing.bin"), no_dir = dir.file("no/such/dir/out.bin");
    EXPECT_EQ(enc_file(f, missing.c_str(), out.c_str(), key.data(), iv.data(), 32, 3), -603);
    EXPECT_EQ(dec_file(f, missing.c_str(), fresh.c_str(), key.data(), iv.data(), 32, 3), -603);
    EXPECT_EQ(enc_file(f, good_plain.c_str(), no_dir.c_str(), key.data(), iv.data(), 32, 3), -603);
    EXPECT_EQ(enc_file(f, dir.path().c_str(), out.c_str(), key.data(), iv.data(), 32, 3), -603);
    EXPECT_EQ(enc_file(f, good_plain.c_str(), dir.path().c_str(), key.data(), iv.data(), 32, 3), -603);
  }
  expect_untouched();
}

TEST_F(CipherlaneFileErrors, BadPaddingKeepsTheOldOutput) {
  // Blocks of zero bytes, enciphered without padding, decrypt to a last
  // plain byte of 0: refused like any byte above b.
  for (const Form &f : all_forms()) {
    if (!f.pad) continue;
    SCOPED_TRACE(f.name());
    const Form raw{f.mode, f.iv_in, false};
    const std::string zeros = dir.write("zeros.bin", Bytes(4 * w.b(), 0)), ct = dir.file("ct.bin");
    ASSERT_EQ(enc_file(raw, zeros.c_str(), ct.c_str(), key.data(), iv.data(), 32, 3), 0);
    EXPECT_EQ(dec_file(f, ct.c_str(), out.c_str(), key.data(), iv.data(), 32, 3), -606);
    EXPECT_EQ(dec_file(f, ct.c_str(), fresh.c_str(), key.data(), iv.data(), 32, 3), -606);
  }
  extra_files = 2;
  expect_untouched();
}

// A write that fails (here: the process's file size limit) and a read that
// fails (/proc/self/mem refuses reads at offset 0) are reported as -603,
// never as success with a short file.
TEST_F(CipherlaneFileErrors, ReadAndWriteErrors) {
  std::mt19937 rng(26);
  const std::string big = dir.write("big.bin", random_bytes(600000, rng));
  extra_files = 1;
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::int32_t enc = SPECK_CBC_EncryptFile_IVIn(big.c_str(), out.c_str(), key.data(), 32, 3);
  const std::int32_t dec = SPECK_ECB_DecryptFile_nopadd(big.c_str(), fresh.c_str(), key.data(), 32, 3);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(enc, -603);
  EXPECT_EQ(dec, -603);

  EXPECT_EQ(SPECK_OFB_EncryptFile(("/proc/self/mem"), out.c_str(), key.data(), iv.data(), 32, 3), -603);
  EXPECT_EQ(SPECK_OFB_DecryptFile(("/proc/self/mem"), fresh.c_str(), key.data(), iv.data(), 32, 3), -603);
  expect_untouched();
}

// A pipe has no length to check in advance: the length rules apply when it
// ends, and whole blocks stream as from a file.
TEST_F(CipherlaneFileErrors, PipeInput) {
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  extra_files = 1;
  auto feed = [&](Bytes data) {
    return std::thread([fifo, data] {
      const int fd = ::open(fifo.c_str(), O_WRONLY);
      if (fd < 0) return;
      [[maybe_unused]] const ssize_t w = ::write(fd, data.data(), data.size());
      ::close(fd);
    });
  };
  std::thread t = feed(Bytes(2 * w.b() + 1, 7));
  EXPECT_EQ(SPECK_CBC_EncryptFile_nopadd(fifo.c_str(), out.c_str(), key.data(), iv.data(), 32, 3), -609);
  t.join();
  t = feed(Bytes(2 * w.b() + 1, 7));
  EXPECT_EQ(SPECK_CBC_DecryptFile(fifo.c_str(), fresh.c_str(), key.data(), iv.data(), 32, 3), -605);
  t.join();
  expect_untouched();

  const Bytes msg(5 * w.b(), 9);
  t = feed(msg);
  ASSERT_EQ(SPECK_CBC_EncryptFile_nopadd(fifo.c_str(), fresh.c_str(), key.data(), iv.data(), 32, 3), 0);
  t.join();
  EXPECT_EQ(zt::read_file(fresh), buffer_encrypt(Form{1, false, false}, w, key, iv, msg));
}

}  // namespace
