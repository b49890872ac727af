#include "base/fileio.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zc {

FileReader::FileReader(const char *path) noexcept {
  if (path == nullptr) return;
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

ssize_t FileReader::read_full(void *buf, std::size_t n) noexcept {
  if (fd_ < 0) return -1;
  auto *out = static_cast<unsigned char *>(buf);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd_, out + got, n - got);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
    } else if (r == 0) {
      break;
    } else if (errno != EINTR) {
      return -1;
    }
  }
  return static_cast<ssize_t>(got);
}

long long FileReader::size() const noexcept {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

long long FileReader::seek(long long offset, int whence) noexcept {
  if (fd_ < 0) return -1;
  const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<long long>(r);
}

}  // namespace zc

// ---------------------------------------------------------------------------
// AtomicFileWriter

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/random.h>

namespace zc {

namespace {

// Opens a fresh file `<dir>/.<name>.<random>.tmp` with O_EXCL, so it can
// never be an existing file or a link planted in its place.
int create_temp(const std::string &dir, const std::string &name, std::string &temp) {
  static const char digits[] = "0123456789abcdef";
  // Keep the temporary name within NAME_MAX whatever the target's length.
  std::string stem(1, '.');
  stem.append(name, 0, 200);
  stem.push_back('.');
  for (int attempt = 0; attempt < 64; ++attempt) {
    unsigned char r[8];
    if (::getrandom(r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) {
      for (std::size_t i = 0; i < sizeof r; ++i) r[i] = static_cast<unsigned char>(std::rand());
    }
    std::string suffix;
    for (unsigned char c : r) {
      suffix.push_back(digits[c >> 4]);
      suffix.push_back(digits[c & 15]);
    }
    temp = dir;
    temp.push_back('/');
    temp.append(stem).append(suffix).append(".tmp");
    // Owner-only until commit(): a partial output (say, plaintext of a
    // decryption that is killed half-way) is never readable by others.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The process's file-creation mask. Read from /proc so that no other thread
// ever sees a changed mask; only where /proc is missing is it set and put
// back, the one way the C library offers.
mode_t current_umask() noexcept {
  FileReader status("/proc/self/status");
  if (status.ok()) {
    char text[4096];
    const ssize_t n = status.read_full(text, sizeof text - 1);
    if (n > 0) {
      text[n] = '\0';
      if (const char *line = std::strstr(text, "\nUmask:")) {
        char *end = nullptr;
        const unsigned long mask = std::strtoul(line + 7, &end, 8);
        if (end != line + 7) return static_cast<mode_t>(mask & 0777);
      }
    }
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const char *path) noexcept {
  if (path == nullptr || *path == '\0') return;
  try {
    target_ = path;
    struct stat st;
    bool exists = ::lstat(path, &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
      // Replace the file the link names, not the link itself.
      char *real = ::realpath(path, nullptr);
      if (real != nullptr) {
        target_ = real;
        std::free(real);
      }
      exists = ::stat(target_.c_str(), &st) == 0;
    }
    if (exists && S_ISDIR(st.st_mode)) return;
    // Replacing goes through the directory, so check the file itself: one
    // that may not be written is not replaced either.
    if (exists && ::access(target_.c_str(), W_OK) != 0) return;
    if (exists && !S_ISREG(st.st_mode)) {
      int fd;
      do {
        fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
      fd_ = fd;
      direct_ = true;
      return;
    }
    const std::size_t slash = target_.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target_.substr(0, slash));
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    if (name.empty()) return;
    const int fd = create_temp(dir, name, temp_);
    if (fd < 0) return;
    fd_ = fd;
    // A replaced file keeps its permission bits, a new one gets those of a
    // plain create; they are applied in commit(), once the bytes are whole.
    final_mode_ = exists ? (st.st_mode & 07777) : (0666 & ~current_umask());
  } catch (const std::bad_alloc &) {
    discard();
  }
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

void AtomicFileWriter::discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

bool AtomicFileWriter::write_all(const void *buf, std::size_t n) noexcept {
  if (!ok()) return false;
  const auto *p = static_cast<const unsigned char *>(buf);
  while (n > 0) {
    const ssize_t w = ::write(fd_, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      failed_ = true;
      return false;
    }
  }
  return true;
}

bool AtomicFileWriter::commit() noexcept {
  if (!ok()) {
    discard();
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (!direct_ && ::fchmod(fd, final_mode_) != 0) {
    ::close(fd);
    discard();
    return false;
  }
  // close() reports delayed write errors on some file systems; a file that
  // did not reach the disk whole is not put in place.
  if (::close(fd) != 0) {
    discard();
    return false;
  }
  if (direct_) return true;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    discard();
    return false;
  }
  temp_.clear();
  return true;
}

}  // namespace zc
