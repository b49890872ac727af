// The generated-IV forms when the random device cannot be opened. This
// suite links its own RandomUBuffer in place of the one of limbmath, failing
// the way a missing /dev/urandom does.
#include "speck/cipherlane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/testutil.h"

extern "C" std::int32_t RandomUBuffer(std::uint32_t, std::uint8_t *) { return -12; }

namespace {

using zt::Bytes;

TEST(CipherlaneWithoutRandomDevice, GeneratedIvFormsReturnTheDeviceError) {
  const Bytes key(16, 1), iv(8, 2), msg(16, 3);
  Bytes out(32, 0xEE);
  std::uint32_t len = 77;
  EXPECT_EQ(SPECK_CBC_EncryptBinaryBuffer_IVIn(msg.data(), 16, out.data(), &len, key.data(), 32, 4), -12);
  EXPECT_EQ(SPECK_OFB_EncryptBinaryBuffer_IVIn_nopadd(msg.data(), 16, out.data(), key.data(), 32, 4), -12);
  EXPECT_EQ(SPECK_EncryptString("text", out.data(), &len, key.data(), 32, 4, true, nullptr, true, 2), -12);
  EXPECT_EQ(out, Bytes(32, 0xEE));
  EXPECT_EQ(len, 77u);

  zt::TempDir dir;
  const std::string in = dir.write("in.bin", msg), old = dir.write("old.bin", zt::bytes_of("old")),
                    fresh = dir.file("fresh.bin");
  EXPECT_EQ(SPECK_CBC_EncryptFile_IVIn(in.c_str(), old.c_str(), key.data(), 32, 4), -12);
  EXPECT_EQ(SPECK_OFB_EncryptFile_IVIn_nopadd(in.c_str(), fresh.c_str(), key.data(), 32, 4), -12);
  EXPECT_EQ(zt::read_file(old), zt::bytes_of("old"));
  EXPECT_FALSE(std::filesystem::exists(fresh));

  // Decryption and the caller-IV forms draw nothing.
  Bytes ct(8 + 24), back(24);
  std::copy(iv.begin(), iv.end(), ct.begin());
  EXPECT_EQ(SPECK_CBC_EncryptBinaryBuffer(msg.data(), 16, ct.data() + 8, &len, key.data(), iv.data(), 32, 4), 0);
  EXPECT_EQ(SPECK_CBC_DecryptBinaryBuffer_IVIn(ct.data(), 32, back.data(), &len, key.data(), 32, 4), 0);
  EXPECT_EQ(Bytes(back.begin(), back.begin() + len), msg);
}

}  // namespace
