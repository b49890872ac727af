// Reading named files for the hashing and cipher units.
//
// The one file reader of the toolkit: it opens read-only with O_CLOEXEC,
// refuses directories, retries interrupted reads and tells end of file apart
// from a read error, so no caller ever hashes a partial read as if it were
// the whole file.
#ifndef ZC_ARITH_FILEIO_H
#define ZC_ARITH_FILEIO_H

#include <cstddef>
#include <sys/types.h>

namespace zc {

class FileReader {
 public:
  // Opens `path` for reading; check ok() afterwards. A NULL path, a missing
  // file and a directory all leave the reader closed.
  explicit FileReader(const char *path) noexcept;
  ~FileReader();
  FileReader(const FileReader &) = delete;
  FileReader &operator=(const FileReader &) = delete;

  bool ok() const noexcept { return fd_ >= 0; }

  // Reads until `n` bytes are in `buf` or the file ends. Returns the number
  // of bytes read (less than n only at end of file), or -1 on a read error.
  ssize_t read_full(void *buf, std::size_t n) noexcept;

  // Size of the file in bytes, or -1 when it cannot be told (a pipe).
  long long size() const noexcept;

  // Moves the read position (whence: SEEK_SET, SEEK_CUR or SEEK_END) and
  // returns the new position, or -1 when the file cannot be positioned (a
  // pipe) or the position would be negative.
  long long seek(long long offset, int whence) noexcept;

 private:
  int fd_ = -1;
};

}  // namespace zc

#endif
