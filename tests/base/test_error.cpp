/*
 * Checks ErrorMessage, which turns an int32 error code into a message written into a caller's
 * buffer of ERROR_MESSAGE_SIZE bytes. Known codes give "error : " followed by their text; a
 * handful of generic texts are chosen from the code's remainder before any exact lookup, and
 * everything else gives "unknown error!" with no prefix. Every case also checks that the buffer
 * past the text's NUL is zeroed up to ERROR_MESSAGE_SIZE and that the guard bytes beyond it are
 * untouched.
 */
#include "base/error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One code and the text expected after the "error : " prefix; several codes share a text, such as
// -4, -911 and -411.
struct Expected {
  int32_t code;
  const char *text;
};

// The exact-code table, typed in from the published list of messages.
const Expected kExact[] = {
    {-4, "a is less than b in subtraction!"},
    {-911, "a is less than b in subtraction!"},
    {-411, "a is less than b in subtraction!"},
    {-5, "can't decrement a because a == 0!"},
    {-912, "can't decrement a because a == 0!"},
    {-412, "can't decrement a because a == 0!"},
    {-7, "division by zero !"},
    {-8, "a modulus is equal to zero!"},
    {-9, "in Montgomery, m' is not equal to -m^(-1) mod 2^16 !"},
    {-913, "in Montgomery, m' is not equal to -m^(-1) mod 2^16 !"},
    {-413, "in Montgomery, m' is not equal to -m^(-1) mod 2^16 !"},
    {-10, "the gcd of a and mod is not 1 so it's impossible to compute the inverse of Mod(a, mod)"},
    {-11, "in Barrett reduction, the element x is too long!"},
    {-12, "the generation of random int fails!"},
    {-13, "the second operand is too little in division!"},
    {-14, "the divisor is greater than the dividend in division!"},
    {-15, "in Montgomery, the operands x and y are too big compared to m!"},
    {-16, "the input of HexaToChar is not hexa!"},
    {-17, "the generation of random int 2 fails!"},
    {-18, "the string is not a base64 string"},
    {-19, "the string is not a base32 string"},
    {-100, "in SHA 2, the operands must be 32-bit elements or 64-bit elements!"},
    {-104, "SHA 2 versions are 256, 384 or 512!"},
    {-105, "in SHA 2, the message to hash is too long !"},
    {-106, "The HMAC is not the right one!"},
    {-107, "sha-1 is supported only for signature verification and decryption"},
    {-200, "in AES GCM, the tag is not the right one!"},
    {-204, "in AES, the length of the tag T must be < 128 bits!"},
    {-205, "in AES MAC, the tag is not the right one!"},
    {-206, "AES uses key size 128, 192 or 256 bits!"},
    {-207, "in AES, the cipher text must have a length multiple of 128 bits!"},
    {-208, "in AES, the cipher text cannot be decrypted because the padding is not correct!"},
    {-209, "in AES, the mode must be ECB, CBC, OFB CTR, MAC or GCM!"},
    {-210, "in AES, the length of the block is not a multiple of 16!"},
    {-211, "in AES with no padding, the length of the clear text must be a multiple of 16 bytes!"},
    {-212, "in AES with IV in cipher text, the cipher text must have a length minimum 16 bytes!"},
    {-300, "the length of the RSA modulus must be 2048, 3072 or 4096 ! \n"},
    {-304, "in RSA, the parameter e must be odd and 2^16 < e < 2^256"},
    {-307, "in RSA, the length of the seed is not good!"},
    {-309, "the generation of the provable primes fails"},
    {-310, "the generation of a random prime fails"},
    {-313, "in RSA OAEP, the label is too long!"},
    {-314, "in RSA OAEP, the decryption fails!"},
    {-315, "in RSA PSS, the encoding fails!"},
    {-316, "in RSA PSS, the signature is inconsistent!"},
    {-317, "in Convertchartointbase8_rsa, the length of M < len_m"},
    {-318, "in RSA, the message is too long!"},
    {-319, "in RSA, the message is too long!"},
    {-320, "in RSA, the message is too long!"},
    {-321, "in RSA, the message is too long!"},
    {-322, "in RSA, the message is too long!"},
    {-323, "in RSA, the message is too long!"},
    {-324, "in RSA, the message is too long!"},
    {-325, "in RSA, the message is too long!"},
    {-326, "in RSA, the message is too long!"},
    {-327, "in RSA, the message is too long!"},
    {-400, "in Ed25519, the element of the field is too long!"},
    {-404, "a is not modulo Modulo_Field25519!"},
    {-405, "in Ed25519, P1.z == 0 or P2.z == 0!"},
    {-406, "in Ed25519, P1 == P2!"},
    {-407, "in Ed25519, the input is not a square!"},
    {-408, "in Ed25519, the signature is not valid!"},
    {-409, "in Ed25519, in the current point, x*y != z*t"},
    {-500, "in Salsa, the input of the function has a bad length!"},
    {-600, "in SPECK, wordSizeBits and/or keySizeBytes are not supported by the algorithm!"},
    {-604, "in SPECK, the length of the key words must be wordSizeBits*keySizeBytes/16!"},
    {-605, "in SPECK, the length of the cipher must be a multiple of wordSizeBits/4!"},
    {-606, "in SPECK, the cipher text cannot be decrypted because the padding is not correct!"},
    {-607, "in SPECK, the mode must be ECB, CBC or OFB!"},
    {-608, "in SPECK, the blocks have not the right length!"},
    {-609, "in SPECK with no padding, the length of the clear text must be a multiple of wordSizeBits/4 bytes!"},
    {-700, "in ECIES 255-19, the length of the cipher must be a multiple of 16!"},
    {-800, "in ECIES 511-187, the length of the cipher must be a multiple of 16!"},
    {-900, "in Edwards511187, the element of the field is too long!"},
    {-904, "a is not modulo Modulo_Field511187!"},
    {-905, "in Edwards511187, P1.z == 0 or P2.z == 0!"},
    {-906, "in Edwards511187, P1 == P2!"},
    {-907, "in Edwards511187, the input is not a square!"},
    {-908, "in Edwards511187, the signature is not valid!"},
    {-910, "in Edwards511187, the calculated point is not in the curve!"},
    {-914, "in a + b mod p256, a or b is greater than p256"},
    {-915, "in a - b mod p256, a or b is greater than p256"},
    {-916, "Try to invert 0"},
    {-917, "Try to affinify the infinite point"},
    {-918, "Try to compute dS with d >= p256"},
    {-919, "Try to compute r = a mod p256 with r >= 2^256"},
    {-920, "The public key is the infinity point in signature verification"},
    {-921, "The public key isn't on curve"},
    {-922, "nG != O"},
    {-923, "r not in [1; n - 1]"},
    {-924, "s not in [1; n - 1]"},
    {-925, "The verification fails!"},
    {-926, "The test fails!"},
    {-927, "The point has not the right format!"},
    {-928, "The supported curve are p-256, p-384 and p-521."},
    {-1004, "the length of the output is not supported by these SHA-3 basic functions. Please use SHA3XOF instead."},
    {-1005, "the version is not supported by these SHA-3 Extendable-Output functions. Please use version = 256 or version = 512."},
    {-1006, "the rate is not the right !"},
    {-1007, "The HMAC is not the right one!"},
    {-1104, "In pbkdf2, the hash function should be sha2 or sha3!"},
    {-1405, "In Argon2, the output is too short, must be >= 4!"},
    {-1406, "In Argon2, the state is a reused state!"},
    {-1409, "In Argon2, the memory must be >= 8!"},
    {-1410, "In Argon2, the memory is too much!"},
    {-1411, "In Argon2, the counter must be >= 1!"},
    {-1506, "In Blake2b, the state is a reused state!"},
    {-1513, "In Blake2b, the parameters are incorrect!"},
    {-1704, "The RFC 5480 recommends SHA-256 for p-256 curve, SHA-384 for p-384 curve and SHA-512 for p-521 curve."},};

// Fills the buffer with 0x55 for ERROR_MESSAGE_SIZE plus 16 guard bytes, so any write past the
// limit or any byte left unzeroed shows up. The returned string stops at the first NUL that
// ErrorMessage wrote.
std::string message_of(int32_t code, std::vector<char> &buf) {
  buf.assign(ERROR_MESSAGE_SIZE + 16, '\x55');
  ErrorMessage(code, buf.data());
  return std::string(buf.data());
}

// Everything after the text's NUL up to byte 2000 is zero, and nothing
// beyond the 2000th byte was touched.
void expect_zero_tail(const std::vector<char> &buf, std::size_t text_len) {
  // text_len is the index of the text's NUL, so the check starts at the terminator itself and runs
  // to the last byte of the message area.
  for (std::size_t i = text_len; i < ERROR_MESSAGE_SIZE; ++i) ASSERT_EQ(buf[i], 0) << "byte " << i;
  // The 16 bytes past ERROR_MESSAGE_SIZE must keep the 0x55 fill that message_of put there.
  for (std::size_t i = ERROR_MESSAGE_SIZE; i < buf.size(); ++i) ASSERT_EQ(buf[i], '\x55') << "byte " << i;
}

TEST(ErrorMessage, EveryExactCodeGivesItsText) {
  std::vector<char> buf;
  // Each table entry is checked on a freshly refilled buffer, so leftovers from one code cannot
  // hide a missing zero for the next.
  for (const Expected &e : kExact) {
    const std::string got = message_of(e.code, buf);
    EXPECT_EQ(got, std::string("error : ") + e.text) << "code " << e.code;
    expect_zero_tail(buf, got.size());
  }
}

TEST(ErrorMessage, RemainderRuleComesBeforeTheTable) {
  struct Case {
    int32_t code;
    const char *text;
  };
  // Every code here leaves a remainder of -1, -2 or -3 when divided by 100, and each expects the
  // generic NULL, malloc or file text. This holds even for families with no other known code, such
  // as -1801 and -123456701, which shows the remainder is tested before the table.
  const Case cases[] = {
      {-1, "a pointer is NULL!"},    {-101, "a pointer is NULL!"},  {-601, "a pointer is NULL!"},
      {-1401, "a pointer is NULL!"}, {-1501, "a pointer is NULL!"}, {-1801, "a pointer is NULL!"},
      {-2, "a malloc FAILS!"},       {-102, "a malloc FAILS!"},     {-1002, "a malloc FAILS!"},
      {-3, "a file fails to open!"}, {-103, "a file fails to open!"}, {-603, "a file fails to open!"},
      {-1603, "a file fails to open!"}, {-123456701, "a pointer is NULL!"},
  };
  std::vector<char> buf;
  for (const Case &c : cases) {
    // The same prefix and zero-tail checks as for the exact codes apply to the generic texts.
    const std::string got = message_of(c.code, buf);
    EXPECT_EQ(got, std::string("error : ") + c.text) << "code " << c.code;
    expect_zero_tail(buf, got.size());
  }
}

TEST(ErrorMessage, UnknownCodesGiveTheBareText) {
  // None of these has an exact entry or a -1, -2 or -3 remainder. Positive codes such as 1 and 101
  // leave +1, -1812 leaves -12 yet is not matched to the -12 entry, and INT32_MIN and INT32_MAX
  // test the extremes.
  const int32_t codes[] = {0, 1, 101, 1001, -6, -20, -99, -1804, -1800, -1812, INT32_MIN, INT32_MAX};
  std::vector<char> buf;
  for (int32_t code : codes) {
    // Unknown codes get the bare text, without the "error : " prefix.
    EXPECT_EQ(message_of(code, buf), "unknown error!") << "code " << code;
    expect_zero_tail(buf, std::strlen("unknown error!"));
  }
}

TEST(ErrorMessage, SharedTexts) {
  std::vector<char> a, b;
  // Codes from different families can map to one text, and the RSA range -318 through -327 all
  // share one message.
  EXPECT_EQ(message_of(-106, a), message_of(-1007, b));
  EXPECT_EQ(message_of(-318, a), message_of(-327, b));
  const std::string rsa = message_of(-300, a);
  ASSERT_GE(rsa.size(), 8u);
  // The -300 text keeps its trailing space and newline exactly as stored.
  EXPECT_EQ(rsa.substr(rsa.size() - 8), "4096 ! \n");
}

}  // namespace
