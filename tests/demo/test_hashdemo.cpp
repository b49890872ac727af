// The demonstration program: its body with streams passed in, and the
// built program itself.
#include "demo/HashDemo.h"

#include "components/CryptBase.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

namespace {

// The expected line is computed at test time by Python's hashlib: the SHAKE256 output of the word,
// 128 bytes shown as 256 uppercase hex digits, plus a newline.
std::string ExpectedLine() {
  return zt::python("import hashlib\nprint(hashlib.shake_256(b'keystone').hexdigest(128).upper())") + "\n";
}

TEST(HashDemo, TheWordIsEightLowercaseLetters) {
  ASSERT_EQ(demo::kWord.size(), 8u);
  for (char16_t c : demo::kWord) EXPECT_TRUE(c >= u'a' && c <= u'z');
}

TEST(HashDemo, PrintsTheDigestThenReadsOneLine) {
  std::istringstream in("first line\nsecond line\n");
  std::ostringstream out;
  EXPECT_EQ(demo::Run(in, out), 0);
  EXPECT_EQ(out.str(), ExpectedLine());
  // 256 hex digits and the newline make the 257 characters.
  EXPECT_EQ(out.str().size(), 257u);
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "second line");  // exactly one line was consumed
}

TEST(HashDemo, EndOfInputEndsTheWait) {
  std::istringstream in("");
  std::ostringstream out;
  // Empty input gives end of file at once, and Run still prints the digest and returns 0.
  EXPECT_EQ(demo::Run(in, out), 0);
  EXPECT_EQ(out.str(), ExpectedLine());
}

TEST(HashDemo, AnExceptionIsReportedByClassAndMessageWithoutWaiting) {
  std::istringstream in("unread\n");
  std::ostringstream out;
  const auto failing = [](const std::u16string &) -> std::u16string { throw zarn::EVaultra(-1005); };
  // The third argument replaces the hashing step; when it throws, Run prints the exception's class
  // name and message and still returns 0.
  EXPECT_EQ(demo::Run(in, out, failing), 0);
  EXPECT_EQ(out.str(),
            "EVaultra: error : the version is not supported by these SHA-3 Extendable-Output functions. "
            "Please use version = 256 or version = 512.\n");
  EXPECT_EQ(in.tellg(), 0);  // nothing was read
}

TEST(HashDemo, AnInputErrorIsReported) {
  // A standard input whose read fails.
  struct TBroken : std::streambuf {
    // The stream calls underflow to get its first character, so the very first read throws.
    int_type underflow() override { throw std::ios_base::failure("device error"); }
  } broken;
  std::istream in(&broken);
  std::ostringstream out;
  EXPECT_EQ(demo::Run(in, out), 0);
  // The digest is printed before the read is tried, so the read error follows it on a line of its
  // own.
  EXPECT_EQ(out.str(), ExpectedLine() + "EInOutError: I/O error: cannot read from standard input\n");
}

TEST(HashDemo, TheProgramPrintsOneLineAndExitsOnEndOfInput) {
  // zt::run fails the test on a nonzero exit status.
  EXPECT_EQ(zt::run(zt::shell_quote(HASHDEMO_PATH) + " ignored arguments </dev/null"), ExpectedLine());
  // Two lines are piped in, but the output is still only the digest line.
  EXPECT_EQ(zt::run("printf 'x\\ny\\n' | " + zt::shell_quote(HASHDEMO_PATH)), ExpectedLine());
}

}  // namespace
