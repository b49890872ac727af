/*
 * Implements the shared helpers: hex conversion, shell commands and Python programs run through
 * popen, temporary directories, an RLIMIT_AS cap, and a parser for key = value vector files.
 * Errors go through ADD_FAILURE, which marks the test failed and lets it continue, so the helpers
 * return empty or partial results instead of throwing. python() ties several of them together: it
 * writes the program into a TempDir, quotes the paths and arguments with shell_quote, and runs the
 * command through run().
 */
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zt {

Bytes unhex(std::string_view text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c == ' ' || c == '\n' || c == '\t' || c == '\r') continue;
    else {
      // Any bytes decoded before the bad character are dropped.
      ADD_FAILURE() << "not a hex digit: " << c;
      return {};
    }
    // Digits pair up across whitespace: "a B" gives the single byte 0xab.
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  // A lone final digit is dropped, not padded.
  if (high >= 0) ADD_FAILURE() << "odd number of hex digits";
  return out;
}

std::string hex(const std::uint8_t *data, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    s.push_back(digits[data[i] >> 4]);
    s.push_back(digits[data[i] & 15]);
  }
  return s;
}

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string run(const std::string &command) {
  std::string out;
  FILE *p = ::popen(command.c_str(), "r");
  if (p == nullptr) {
    ADD_FAILURE() << "cannot run: " << command;
    return out;
  }
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int status = ::pclose(p);
  // pclose gives a wait status, so a command killed by a signal fails the WIFEXITED check; its
  // output is returned all the same.
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    ADD_FAILURE() << "command failed (" << status << "): " << command;
  return out;
}

std::string shell_quote(std::string_view text) {
  // Inside single quotes only the quote itself needs care: end the quoted
  // run, add an escaped quote, start a new run.
  std::string out = "'";
  for (char c : text) {
    // "it's" becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

std::string python(const std::string &program, const std::vector<std::string> &args) {
  // The directory, and with it the script, lives until the command has finished.
  TempDir dir;
  const std::string script = dir.write("oracle.py", bytes_of(program));
  std::string command = "/usr/bin/python3 " + shell_quote(script);
  for (const std::string &arg : args) command.append(" ").append(shell_quote(arg));
  std::string out = run(command);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // A last line without a newline is kept; a final newline adds no empty line.
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zctest.XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string &name, const Bytes &content) const {
  const std::string p = file(name);
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char *>(content.data()), static_cast<std::streamsize>(content.size()));
  if (!f) ADD_FAILURE() << "cannot write " << p;
  return p;
}

Bytes read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  // A missing or unreadable file gives empty bytes and no failure.
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

AddressSpaceCap::AddressSpaceCap(std::size_t headroom) {
  unsigned long long pages = 0;
  // The first field of statm is the process's total mapped size, in pages.
  if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  rlimit rl{};
  if (pages == 0 || ::getrlimit(RLIMIT_AS, &rl) != 0) return;
  saved_soft_ = rl.rlim_cur;
  // With 50000 pages of 4096 bytes and a 1048576-byte headroom, the soft limit becomes 205848576
  // bytes.
  const rlim_t want = static_cast<rlim_t>(pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE)) + headroom);
  // The soft limit cannot exceed the hard one, so the cap is not attempted and ok_ stays false.
  if (rl.rlim_max != RLIM_INFINITY && rl.rlim_max < want) return;
  rl.rlim_cur = want;
  ok_ = ::setrlimit(RLIMIT_AS, &rl) == 0;
}

AddressSpaceCap::~AddressSpaceCap() {
  if (!ok_) return;
  rlimit rl{};
  if (::getrlimit(RLIMIT_AS, &rl) != 0) return;
  // Only the soft limit is put back; the hard limit was never changed.
  rl.rlim_cur = static_cast<rlim_t>(saved_soft_);
  ::setrlimit(RLIMIT_AS, &rl);
}

static std::string trim(const std::string &s) {
  // Trimming '\r' lets files with CRLF line endings parse like LF files.
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::vector<std::map<std::string, std::string>> read_vectors(const std::string &path) {
  std::ifstream f(path);
  if (!f) ADD_FAILURE() << "cannot open vector file " << path;
  std::vector<std::map<std::string, std::string>> blocks;
  std::map<std::string, std::string> current;
  std::string section;
  std::string line;
  auto flush = [&] {
    if (!current.empty()) {
      // emplace leaves an explicit Section key in the block as it is.
      if (!section.empty()) current.emplace("Section", section);
      blocks.push_back(std::move(current));
      current.clear();
    }
  };
  while (std::getline(f, line)) {
    const std::string t = trim(line);
    if (t.empty()) {
      flush();
    } else if (t[0] == '#') {
      continue;
    } else if (t.front() == '[' && t.back() == ']') {
      // The block before the header is flushed first, so the new section applies only to the
      // blocks after it.
      flush();
      section = t.substr(1, t.size() - 2);
    } else {
      // The split is at the first '=', so a value may hold '='; a key repeated within a block
      // keeps its last value.
      const auto eq = t.find('=');
      if (eq == std::string::npos) {
        ADD_FAILURE() << path << ": no '=' in line: " << t;
        continue;
      }
      current[trim(t.substr(0, eq))] = trim(t.substr(eq + 1));
    }
  }
  // The last block counts even without a blank line after it.
  flush();
  return blocks;
}

}  // namespace zt
