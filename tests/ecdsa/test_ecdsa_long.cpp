// A message of 2^29 bytes signs and verifies: the digest's bit count needs
// more than 32 bits, and the message is hashed without a copy.
#include <gtest/gtest.h>

#include "ecdsa_testing.h"

namespace {

using zt::Bytes;

// 2^29 bytes: the bit count of the digest needs more than 32 bits.
TEST(EcdsaLongMessage, HalfGibibyteMessage) {
  using C = et::P256;
  const std::size_t size = std::size_t{1} << 29;
  Bytes msg(size);
  for (std::size_t i = 0; i < size; i += 4096) msg[i] = static_cast<std::uint8_t>(i >> 12);
  msg[size - 1] = 0x80;
  Bytes pub(65), priv(32), sig(65);
  ASSERT_EQ(C::o_gen(pub.data(), priv.data()), 0);
  ASSERT_EQ(C::o_sign(msg.data(), static_cast<std::uint32_t>(size), priv.data(), sig.data()), 0);
  EXPECT_EQ(C::o_verify(msg.data(), static_cast<std::uint32_t>(size), pub.data(), sig.data()), 0);
  EXPECT_TRUE(et::openssl_verify<C>(msg, pub, sig));
}

}  // namespace
