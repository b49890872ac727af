// Block steps and the string and buffer modes of cipherlane.
#include "speck/cipherlane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>
#include <cryptopp/speck.h>
#include <cstring>
#include <random>

#include "speck_forms.h"
#include "speck_paths.h"
#include "support/testutil.h"

namespace {

using zt::Bytes;
using namespace zt_speck;

// Reverses the bytes after decoding the hex, so the members receive the file's key, plain and
// cipher values with their byte order reversed.
Bytes reversed(const std::string &hex) {
  Bytes b = zt::unhex(hex);
  std::reverse(b.begin(), b.end());
  return b;
}

// Key length is m * n / 8 bytes. For example, {32, 4} gives 16 bytes.
Bytes key_for(const WordSize &w, std::mt19937 &rng) { return random_bytes(w.m * w.n / 8, rng); }

// An empty buffer is still a valid (non-NULL) pointer for the members.
const std::uint8_t *ptr(const Bytes &v) {
  static const std::uint8_t none = 0;
  // data() of an empty vector need not point anywhere, and the members refuse NULL pointers with
  // -601. The address of a static byte is passed instead, with length 0.
  return v.empty() ? &none : v.data();
}

// The suites below that handle runs of blocks run on every SPECK path: the
// AVX-512 and AVX2 lanes and the one-block code.
class CipherlanePaths : public zt::CpuPathTest {};
// One instantiation per distinct SPECK tier (AVX-512, AVX2, one-block) that speck_cpu_paths finds
// on this machine.
ZT_INSTANTIATE_SPECK_PATHS(CipherlanePaths);

// Each vector alone, and as a run of copies long enough for the vector
// paths (which must give the vector's block in every lane).
TEST_P(CipherlanePaths, EcbWithoutPaddingGivesThePublishedVectors) {
  const auto vectors = zt::read_vectors(ZC_TEST_DATA_DIR "/speck_vectors.txt");
  // The file must hold exactly ten vectors. A different count stops the test before any vector is
  // checked.
  ASSERT_EQ(vectors.size(), 10u);
  for (auto v : vectors) {
    const std::uint32_t n = std::stoul(v["N"]), m = std::stoul(v["M"]);
    const Bytes key = reversed(v["Key"]), plain = reversed(v["Plain"]), cipher = reversed(v["Cipher"]);
    // A single block exercises the one-block code. 77 copies make a run long enough for the lane
    // paths, and every copy must give the same cipher block.
    for (std::size_t copies : {1u, 77u}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " m=" << m << " copies=" << copies);
      Bytes plains, ciphers;
      for (std::size_t i = 0; i < copies; ++i) {
        plains.insert(plains.end(), plain.begin(), plain.end());
        ciphers.insert(ciphers.end(), cipher.begin(), cipher.end());
      }
      const auto len = static_cast<std::uint32_t>(plains.size());
      Bytes out(len), back(len);
      ASSERT_EQ(SPECK_ECB_EncryptBinaryBuffer_nopadd(plains.data(), len, out.data(), key.data(), n, m), 0);
      EXPECT_EQ(zt::hex(out), zt::hex(ciphers));
      ASSERT_EQ(SPECK_ECB_DecryptBinaryBuffer_nopadd(ciphers.data(), len, back.data(), key.data(), n, m), 0);
      EXPECT_EQ(zt::hex(back), zt::hex(plains));
    }
  }
}

// Every named buffer and string member, every word size, at the lengths
// where padding and block handling change: 0, 1, b-1, b, b+1, several
// blocks, and a run of blocks that is not a multiple of any lane count
// (whole-block lengths only for the _nopadd forms).
TEST_P(CipherlanePaths, EveryFormMatchesTheReferenceAndRoundTrips) {
  std::mt19937 rng(1);
  for (const WordSize &w : word_sizes()) {
    const std::size_t b = w.b();
    const Bytes key = key_for(w, rng), iv = random_bytes(b, rng);
    for (const Form &f : all_forms()) {
      // Padded forms cover each padding boundary and long runs. _nopadd forms take whole-block
      // lengths only, since a partial block is refused with -609.
      const std::vector<std::size_t> lengths = f.pad ? std::vector<std::size_t>{0, 1, b - 1, b, b + 1, 7 * b + 3, 141 * b + 5}
                                                     : std::vector<std::size_t>{0, b, 7 * b, 141 * b};
      for (std::size_t len : lengths) {
        SCOPED_TRACE(testing::Message() << f.name() << " n=" << w.n << " len=" << len);
        const Bytes msg = random_bytes(len, rng);
        // Padding rounds up to the next whole block strictly above len, plus one block for the
        // IV-in forms. For example, b = 8, len = 13 with CBC_IVIn gives 16 + 8 = 24; len = 0
        // padded gives 8.
        const std::size_t expect_len = (f.pad ? (len / b + 1) * b : len) + (f.iv_in ? b : 0);
        // The 32 trailing 0xEE bytes catch any write past the expected length.
        Bytes ct(expect_len + 32, 0xEE);
        // The _nopadd members take no count, so this value must survive unchanged, as checked two
        // lines below.
        std::uint32_t ct_len = 12345;
        const auto n32 = static_cast<std::uint32_t>(len);
        ASSERT_EQ(enc_buffer(f, ptr(msg), n32, ct.data(), &ct_len, key.data(), iv.data(), w.n, w.m), 0);
        EXPECT_TRUE(std::all_of(ct.begin() + static_cast<std::ptrdiff_t>(expect_len), ct.end(),
                                [](std::uint8_t x) { return x == 0xEE; }));
        EXPECT_EQ(ct_len, f.pad ? expect_len : 12345u);
        ct.resize(expect_len);

        // The generated IV is the first block; behind it lies exactly what
        // the caller-IV form gives with that IV.
        const Bytes used_iv = f.iv_in ? Bytes(ct.begin(), ct.begin() + static_cast<std::ptrdiff_t>(b)) : iv;
        // The reference uses whichever IV the member actually used: the one it wrote for IV-in
        // forms, the caller's otherwise.
        EXPECT_EQ(zt::hex(ct), zt::hex(reference_encrypt(f, w, key, used_iv, msg)));
        if (f.iv_in) {
          // Same mode and padding but with a caller IV. Given the IV the IV-in member chose, it
          // must reproduce the rest of that ciphertext.
          const Form caller_iv{f.mode, false, f.pad};
          Bytes plain_ct(expect_len);
          std::uint32_t plain_len = 0;
          ASSERT_EQ(enc_buffer(caller_iv, ptr(msg), n32, plain_ct.data(), &plain_len, key.data(), used_iv.data(),
                               w.n, w.m),
                    0);
          // The caller-IV form writes no IV block, so its output is one block shorter.
          plain_ct.resize(expect_len - b);
          EXPECT_EQ(zt::hex(Bytes(ct.begin() + static_cast<std::ptrdiff_t>(b), ct.end())), zt::hex(plain_ct));
        }

        // One spare byte past the plaintext shows that decryption writes nothing beyond len.
        Bytes back(expect_len + 1, 0xEE);
        std::uint32_t back_len = 54321;
        ASSERT_EQ(dec_buffer(f, ptr(ct), static_cast<std::uint32_t>(ct.size()), back.data(), &back_len, key.data(),
                             iv.data(), w.n, w.m),
                  0);
        // Padded decryption reports the unpadded length; _nopadd decryption leaves the count
        // untouched.
        EXPECT_EQ(back_len, f.pad ? len : 54321u);
        EXPECT_EQ(zt::hex(Bytes(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(len))), zt::hex(msg));
        EXPECT_EQ(back[len], 0xEE);

        // String members: the text before its NUL; padded decryption ends
        // the text with one NUL, _nopadd decryption adds none.
        const std::string text = random_text(len, rng);
        Bytes sct(expect_len + 1);
        std::uint32_t sct_len = 0;
        ASSERT_EQ(enc_string(f, text.c_str(), sct.data(), &sct_len, key.data(), iv.data(), w.n, w.m), 0);
        const Bytes string_iv = f.iv_in ? Bytes(sct.begin(), sct.begin() + static_cast<std::ptrdiff_t>(b)) : iv;
        // The string members encrypt only the text's bytes, without its NUL, so the reference is
        // built from bytes_of(text).
        EXPECT_EQ(zt::hex(sct.data(), expect_len),
                  zt::hex(reference_encrypt(f, w, key, string_iv, zt::bytes_of(text))));
        if (f.pad) {
          EXPECT_EQ(sct_len, expect_len);
        }
        // The '#' fill shows where decryption stopped writing: a NUL at len for padded forms,
        // nothing for _nopadd.
        std::string stext(expect_len + 1, '#');
        ASSERT_EQ(dec_string(f, sct.data(), static_cast<std::uint32_t>(expect_len), stext.data(), key.data(),
                             iv.data(), w.n, w.m),
                  0);
        EXPECT_EQ(stext.substr(0, len), text);
        EXPECT_EQ(stext[len], f.pad ? '\0' : '#');
      }
    }
  }
}

// The generic dispatchers take mode, pad and IV-in as arguments. This test checks that each call
// reaches the same member that enc_buffer and dec_buffer name, in both directions.
TEST(CipherlaneBuffers, DispatchersSelectTheNamedMembers) {
  std::mt19937 rng(2);
  // n = 48 gives b = 12 and, with m = 2, a 12-byte key.
  const WordSize w{48, 2};
  const std::size_t b = w.b();
  const Bytes key = key_for(w, rng), iv = random_bytes(b, rng), msg = random_bytes(3 * b, rng);
  const std::string text = random_text(3 * b, rng);
  const auto n = static_cast<std::uint32_t>(msg.size());
  for (const Form &f : all_forms()) {
    SCOPED_TRACE(f.name());
    // A 3-block message padded gains a whole block (4b), plus one block for the IV-in forms. With
    // b = 12, CBC_IVIn padded gives 60 bytes.
    const std::size_t ct_len = (f.pad ? 4 * b : 3 * b) + (f.iv_in ? b : 0);
    Bytes via_member(ct_len), via_dispatcher(ct_len);
    std::uint32_t member_len = 0, dispatcher_len = 999;
    ASSERT_EQ(enc_buffer(f, msg.data(), n, via_member.data(), &member_len, key.data(), iv.data(), w.n, w.m), 0);
    ASSERT_EQ(SPECK_EncryptBinaryBuffer(msg.data(), n, via_dispatcher.data(), &dispatcher_len, key.data(), w.n, w.m,
                                        f.iv_in, iv.data(), f.pad, f.mode),
              0);
    EXPECT_EQ(dispatcher_len, f.pad ? ct_len : 999u);  // _nopadd leaves the count as it was
    // Only the caller-IV forms are compared byte for byte. The IV-in forms each produce their own
    // IV, so for those the cross-decryption below is the check.
    if (!f.iv_in) {
      EXPECT_EQ(via_member, via_dispatcher);
    }

    // Each side decrypts what the other wrote.
    Bytes back(ct_len);
    std::uint32_t back_len = 999;
    // Each output is decrypted by the other route, so a dispatcher that reached a different
    // member, or the wrong padding or IV handling, fails here.
    ASSERT_EQ(SPECK_DecryptBinaryBuffer(via_member.data(), static_cast<std::uint32_t>(ct_len), back.data(), &back_len,
                                        key.data(), w.n, w.m, f.iv_in, iv.data(), f.pad, f.mode),
              0);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(msg.size())), msg);
    EXPECT_EQ(back_len, f.pad ? msg.size() : 999u);
    ASSERT_EQ(dec_buffer(f, via_dispatcher.data(), static_cast<std::uint32_t>(ct_len), back.data(), &back_len,
                         key.data(), iv.data(), w.n, w.m),
              0);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(msg.size())), msg);

    // The string dispatchers; a padded decryption ends the text with a NUL.
    Bytes sct(ct_len);
    std::uint32_t sct_len = 0;
    ASSERT_EQ(SPECK_EncryptString(text.c_str(), sct.data(), &sct_len, key.data(), w.n, w.m, f.iv_in, iv.data(), f.pad,
                                  f.mode),
              0);
    std::string stext(ct_len + 1, '#');
    ASSERT_EQ(SPECK_DecryptString(sct.data(), static_cast<std::uint32_t>(ct_len), stext.data(), key.data(), w.n, w.m,
                                  f.iv_in, iv.data(), f.pad, f.mode),
              0);
    EXPECT_EQ(stext.substr(0, text.size()), text);
    EXPECT_EQ(stext[text.size()], f.pad ? '\0' : '#');
  }

  // ECB ignores IVIn and IV; any mode above 2 is refused before anything.
  Bytes ecb(4 * b), ecb_ivin(4 * b, 0xEE);
  std::uint32_t len = 0;
  ASSERT_EQ(SPECK_ECB_EncryptBinaryBuffer(msg.data(), n, ecb.data(), &len, key.data(), w.n, w.m), 0);
  // Mode 0 with IV-in set and a NULL IV still succeeds and gives exactly the padded ECB bytes, so
  // both flags are ignored for ECB.
  ASSERT_EQ(SPECK_EncryptBinaryBuffer(msg.data(), n, ecb_ivin.data(), &len, key.data(), w.n, w.m, true, nullptr,
                                      true, 0),
            0);
  EXPECT_EQ(ecb, ecb_ivin);
  Bytes untouched(4 * b, 0xEE);
  len = 7;
  // Modes 3 and 7 lie beyond OFB. Each of the four dispatchers must return -607 and write neither
  // output nor count.
  for (std::uint32_t mode : {3u, 7u}) {
    EXPECT_EQ(SPECK_EncryptBinaryBuffer(msg.data(), n, untouched.data(), &len, key.data(), w.n, w.m, false,
                                        iv.data(), true, mode),
              -607);
    EXPECT_EQ(SPECK_DecryptBinaryBuffer(ecb.data(), 4 * b, untouched.data(), &len, key.data(), w.n, w.m, false,
                                        iv.data(), true, mode),
              -607);
    EXPECT_EQ(SPECK_EncryptString("abc", untouched.data(), &len, key.data(), w.n, w.m, false, iv.data(), true, mode),
              -607);
    EXPECT_EQ(SPECK_DecryptString(ecb.data(), 4 * b, reinterpret_cast<char *>(untouched.data()), key.data(), w.n,
                                  w.m, false, iv.data(), true, mode),
              -607);
  }
  EXPECT_EQ(untouched, Bytes(4 * b, 0xEE));
  EXPECT_EQ(len, 7u);
  // A NULL input with an invalid mode gives -601, not -607, so the pointer check comes before the
  // mode check.
  EXPECT_EQ(SPECK_EncryptString(nullptr, untouched.data(), &len, key.data(), w.n, w.m, false, iv.data(), true, 7), -601);
}

// Crypto++ as an outside oracle for the two sizes it has: CBC with PKCS #7
// padding and plain OFB. Its OFB runs on the one-block ProcessBlock call,
// which gives wrong SPECK-128 blocks in the Debian build (its multi-block
// path, used by CBC, is right), so OFB is compared for SPECK-64 only.
template <class Cipher>
void check_against_cryptopp(const WordSize &w, std::mt19937 &rng) {
  const std::size_t b = w.b();
  // Every length from 0 to 5 blocks, so each padding remainder is compared.
  for (std::size_t len = 0; len <= 5 * b; ++len) {
    SCOPED_TRACE(testing::Message() << "n=" << w.n << " len=" << len);
    const Bytes key = key_for(w, rng), iv = random_bytes(b, rng), msg = random_bytes(len, rng);
    std::string ref;
    typename CryptoPP::CBC_Mode<Cipher>::Encryption cbc(key.data(), key.size(), iv.data());
    // Crypto++ reference: CBC encryption with PKCS padding through a filter chain. StringSource
    // owns the filter and sink attached to it.
    CryptoPP::StringSource(msg.data(), msg.size(), true,
                           new CryptoPP::StreamTransformationFilter(
                               cbc, new CryptoPP::StringSink(ref),
                               CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING));
    // (len / b + 1) * b never exceeds len + b, so this buffer holds the padded output.
    Bytes ours(len + b);
    std::uint32_t ours_len = 0;
    ASSERT_EQ(SPECK_CBC_EncryptBinaryBuffer(ptr(msg), static_cast<std::uint32_t>(len), ours.data(), &ours_len,
                                            key.data(), iv.data(), w.n, w.m),
              0);
    EXPECT_EQ(zt::hex(ours.data(), ours_len), zt::hex(zt::bytes_of(ref)));

    // OFB is compared only for whole-block lengths and only for n = 32 (SPECK-64).
    if (len % b != 0 || w.n != 32) continue;
    // Both buffers are len + 1 bytes, so even for len = 0 they are non-empty and their unused byte
    // is zero in both.
    Bytes ofb_ref(len + 1), ofb_ours(len + 1);
    typename CryptoPP::OFB_Mode<Cipher>::Encryption ofb(key.data(), key.size(), iv.data());
    ofb.ProcessData(ofb_ref.data(), ptr(msg), len);
    ASSERT_EQ(SPECK_OFB_EncryptBinaryBuffer_nopadd(ptr(msg), static_cast<std::uint32_t>(len), ofb_ours.data(),
                                                   key.data(), iv.data(), w.n, w.m),
              0);
    EXPECT_EQ(ofb_ours, ofb_ref);
  }
}

TEST(CipherlaneBuffers, AgreesWithCryptoppOnCbcAndOfb) {
  std::mt19937 rng(6);
  // n = 32 is Crypto++'s SPECK64 with 12- or 16-byte keys; n = 64 is SPECK128 with 16- or 32-byte
  // keys.
  check_against_cryptopp<CryptoPP::SPECK64>({32, 4}, rng);
  check_against_cryptopp<CryptoPP::SPECK64>({32, 3}, rng);
  check_against_cryptopp<CryptoPP::SPECK128>({64, 2}, rng);
  check_against_cryptopp<CryptoPP::SPECK128>({64, 4}, rng);
}

// The modes whose blocks are independent, on long runs, against Crypto++'s
// ECB and CBC objects: ECB both ways and CBC decryption through the buffer
// members, and CBC decryption in place through the multi-block step, over
// several of its internal batches.
template <class Cipher>
void check_runs_against_cryptopp(const WordSize &w, std::mt19937 &rng) {
  const std::size_t b = w.b();
  // Three run lengths for the CBC in-place check, which the comment above says spans several
  // internal batches of the multi-block step.
  for (std::size_t blocks : {5u, 64u, 333u}) {
    SCOPED_TRACE(testing::Message() << "n=" << w.n << " m=" << w.m << " blocks=" << blocks);
    const Bytes key = key_for(w, rng), iv = random_bytes(b, rng), msg = random_bytes(blocks * b, rng);
    const auto len = static_cast<std::uint32_t>(msg.size());
    Bytes ecb(len), cbc(len), ours(len);
    typename CryptoPP::ECB_Mode<Cipher>::Encryption(key.data(), key.size()).ProcessData(ecb.data(), msg.data(), len);
    typename CryptoPP::CBC_Mode<Cipher>::Encryption(key.data(), key.size(), iv.data())
        .ProcessData(cbc.data(), msg.data(), len);
    ASSERT_EQ(SPECK_ECB_EncryptBinaryBuffer_nopadd(msg.data(), len, ours.data(), key.data(), w.n, w.m), 0);
    EXPECT_EQ(zt::hex(ours), zt::hex(ecb));
    ASSERT_EQ(SPECK_ECB_DecryptBinaryBuffer_nopadd(ecb.data(), len, ours.data(), key.data(), w.n, w.m), 0);
    EXPECT_EQ(ours, msg);
    ASSERT_EQ(SPECK_CBC_DecryptBinaryBuffer_nopadd(cbc.data(), len, ours.data(), key.data(), iv.data(), w.n, w.m), 0);
    EXPECT_EQ(ours, msg);

    // The chain starts as the IV. After the run it must hold the last cipher block, checked at the
    // end of the loop.
    Bytes in_place = cbc, chain = iv;
    // An 8-byte block means 32-bit words, so the 32-bit key schedule and step are used. The other
    // instantiations here use the 64-bit ones.
    if constexpr (Cipher::BLOCKSIZE == 8) {
      std::uint32_t K32[SPECK32_ROUNDKEYS];
      ASSERT_EQ(SPECK32_KeyExpansion(key.data(), w.m, K32), 0);
      ASSERT_EQ(InvSeveralBlockCBC32_speck(in_place.data(), len, in_place.data(), K32, w.m, chain.data()), 0);
    } else {
      std::uint64_t K64[SPECK64_ROUNDKEYS];
      ASSERT_EQ(SPECK64_KeyExpansion(key.data(), w.m, K64), 0);
      ASSERT_EQ(InvSeveralBlockCBC64_speck(in_place.data(), len, in_place.data(), K64, w.m, chain.data()), 0);
    }
    EXPECT_EQ(in_place, msg);
    EXPECT_EQ(chain, Bytes(cbc.end() - static_cast<std::ptrdiff_t>(b), cbc.end()));
  }
}

TEST_P(CipherlanePaths, LongRunsAgreeWithCryptopp) {
  std::mt19937 rng(8);
  check_runs_against_cryptopp<CryptoPP::SPECK64>({32, 3}, rng);
  check_runs_against_cryptopp<CryptoPP::SPECK64>({32, 4}, rng);
  check_runs_against_cryptopp<CryptoPP::SPECK128>({64, 2}, rng);
  check_runs_against_cryptopp<CryptoPP::SPECK128>({64, 3}, rng);
}

// Argument errors come before anything is written, in the documented
// order: NULL pointers, word size, lengths, then the cipher's key check.
TEST(CipherlaneBuffers, ArgumentErrorsWriteNothing) {
  std::mt19937 rng(3);
  // n = 32 gives b = 8, and the default m = 4 in the lambdas gives a valid 16-byte key.
  const WordSize w{32, 4};
  const std::size_t b = w.b();
  const Bytes key = key_for(w, rng), iv = random_bytes(b, rng), msg = random_bytes(b + 1, rng);
  for (const Form &f : all_forms()) {
    SCOPED_TRACE(f.name());
    Bytes out(8 * b, 0xEE);
    std::uint32_t len = 77;
    // m defaults to 4 so that only the key-length checks below pass a different count.
    auto enc = [&](const std::uint8_t *in, std::uint32_t n, std::uint8_t *o, std::uint32_t *l, const std::uint8_t *k,
                   const std::uint8_t *v, std::uint32_t ws, std::uint32_t m = 4) {
      return enc_buffer(f, in, n, o, l, k, v, ws, m);
    };
    auto dec = [&](const std::uint8_t *in, std::uint32_t n, std::uint8_t *o, std::uint32_t *l, const std::uint8_t *k,
                   const std::uint8_t *v, std::uint32_t ws, std::uint32_t m = 4) {
      return dec_buffer(f, in, n, o, l, k, v, ws, m);
    };
    const auto b32 = static_cast<std::uint32_t>(b);
    const std::uint8_t *m = msg.data();
    EXPECT_EQ(enc(m, b32, out.data(), &len, nullptr, iv.data(), 32), -601);
    EXPECT_EQ(enc(nullptr, b32, out.data(), &len, key.data(), iv.data(), 32), -601);
    EXPECT_EQ(enc(m, b32, nullptr, &len, key.data(), iv.data(), 32), -601);
    EXPECT_EQ(dec(m, b32, out.data(), &len, nullptr, iv.data(), 32), -601);
    EXPECT_EQ(dec(nullptr, b32, out.data(), &len, key.data(), iv.data(), 32), -601);
    EXPECT_EQ(dec(m, b32, nullptr, &len, key.data(), iv.data(), 32), -601);
    // A NULL IV is refused only by forms that read a caller IV. The other forms must encrypt
    // normally.
    if (f.takes_iv()) {
      EXPECT_EQ(enc(m, b32, out.data(), &len, key.data(), nullptr, 32), -601);
      EXPECT_EQ(dec(m, b32, out.data(), &len, key.data(), nullptr, 32), -601);
    } else {
      EXPECT_EQ(enc(m, b32, out.data(), &len, key.data(), nullptr, 32), 0);  // no IV taken
      // The successful call wrote output (and, when padded, the count), so both are reset. This
      // lets the final checks cover every refusal that follows.
      std::fill(out.begin(), out.end(), 0xEE);
      len = 77;
    }
    if (f.pad) {
      // Only padded members take a count pointer, so only they can refuse a NULL one.
      EXPECT_EQ(enc(m, b32, out.data(), nullptr, key.data(), iv.data(), 32), -601);
      EXPECT_EQ(dec(m, b32, out.data(), nullptr, key.data(), iv.data(), 32), -601);
    }
    EXPECT_EQ(enc_string(f, nullptr, out.data(), &len, key.data(), iv.data(), 32, 4), -601);
    // None of 0, 8, 40 or 65 is among the word sizes 16, 24, 32, 48 and 64 that the test calls
    // with; each must give -600.
    for (std::uint32_t bad_size : {0u, 8u, 40u, 65u}) {
      EXPECT_EQ(enc(m, b32, out.data(), &len, key.data(), iv.data(), bad_size), -600);
      EXPECT_EQ(dec(m, b32, out.data(), &len, key.data(), iv.data(), bad_size), -600);
    }
    // Decryption lengths: not whole blocks, or (generated IV) no IV block.
    EXPECT_EQ(dec(m, b32 + 1, out.data(), &len, key.data(), iv.data(), 32), -605);
    EXPECT_EQ(dec(m, 3, out.data(), &len, key.data(), iv.data(), 32), -605);
    EXPECT_EQ(dec(m, 0, out.data(), &len, key.data(), iv.data(), 32), f.iv_in ? -605 : 0);
    if (!f.pad) {
      // Unpadded encryption of a partial block is refused with -609.
      EXPECT_EQ(enc(m, b32 + 1, out.data(), &len, key.data(), iv.data(), 32), -609);
    }
    // The cipher refuses the key length before the IV or anything is written.
    EXPECT_EQ(enc(m, b32, out.data(), &len, key.data(), iv.data(), 32, 2), -604);
    EXPECT_EQ(dec(m, 2 * b32, out.data(), &len, key.data(), iv.data(), 32, 5), -604);
    // After every refusal above, the output must still be all 0xEE and the count still 77.
    EXPECT_EQ(out, Bytes(8 * b, 0xEE));
    EXPECT_EQ(len, 77u);
  }
}

// Padded decryption accepts a last plain byte c of 1 .. b only, removes c
// bytes, and leaves the other padding bytes unexamined. On failure the
// blocks before the last stay written, and neither the count nor a
// terminator is.
TEST(CipherlaneBuffers, PaddingCheck) {
  std::mt19937 rng(4);
  for (const WordSize &w : {WordSize{24, 4}, WordSize{64, 3}}) {
    const std::size_t b = w.b();
    const Bytes key = key_for(w, rng), iv = random_bytes(b, rng);
    for (const Form &f : all_forms()) {
      if (!f.pad) continue;
      // The unpadded form encrypts the chosen last byte c exactly as given, so the padded form's
      // decryption sees that value as its padding count.
      const Form raw{f.mode, f.iv_in, false};
      // With b = 6: c = 1, 2 and 6 are valid, while 0, 7 and 255 must be refused with -606.
      for (unsigned c : {0u, 1u, 2u, unsigned(b), unsigned(b) + 1, 255u}) {
        SCOPED_TRACE(testing::Message() << f.name() << " n=" << w.n << " c=" << c);
        Bytes plain = random_bytes(2 * b, rng);
        plain.back() = static_cast<std::uint8_t>(c);
        Bytes ct(3 * b);
        ASSERT_EQ(enc_buffer(raw, plain.data(), static_cast<std::uint32_t>(2 * b), ct.data(), nullptr, key.data(),
                             iv.data(), w.n, w.m),
                  0);
        const auto ct_len = static_cast<std::uint32_t>(2 * b + (f.iv_in ? b : 0));
        Bytes out(3 * b, 0xEE);
        std::uint32_t len = 77;
        const bool valid = c >= 1 && c <= b;
        EXPECT_EQ(dec_buffer(f, ct.data(), ct_len, out.data(), &len, key.data(), iv.data(), w.n, w.m),
                  valid ? 0 : -606);
        // The first plain block is written whether or not the padding check then fails.
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(b)),
                  Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(b)));
        if (valid) {
          // c bytes are removed from the two decrypted blocks. For example, b = 16, c = 2 gives
          // 30.
          EXPECT_EQ(len, 2 * b - c);
          EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(len)),
                    Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(len)));
          EXPECT_EQ(out[len], 0xEE);
        } else {
          EXPECT_EQ(len, 77u);
          EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(b), out.end(),
                                  [](std::uint8_t x) { return x == 0xEE; }));
        }
        std::string text(3 * b, '#');
        EXPECT_EQ(dec_string(f, ct.data(), ct_len, text.data(), key.data(), iv.data(), w.n, w.m), valid ? 0 : -606);
        if (valid) {
          EXPECT_EQ(text.substr(0, 2 * b - c), std::string(plain.begin(), plain.end() - c));
          EXPECT_EQ(text[2 * b - c], '\0');
        } else {
          // On failure, nothing is written from the last block onward, including no terminator.
          EXPECT_EQ(text.substr(b), std::string(2 * b, '#'));
        }
      }
    }
  }
}

TEST(CipherlaneBuffers, EmptyCiphertextDecryptsToNothing) {
  const WordSize w{16, 4};
  // For n = 16 and m = 4 the key is 8 bytes and the block (and IV) is 4 bytes.
  const Bytes key(8, 1), iv(4, 2);
  for (const Form &f : all_forms()) {
    SCOPED_TRACE(f.name());
    // Nothing at all, or for the generated-IV forms the IV block alone.
    const Bytes ct(f.iv_in ? 4 : 0, 9);
    Bytes out(8, 0xEE);
    std::uint32_t len = 77;
    EXPECT_EQ(dec_buffer(f, ptr(ct), static_cast<std::uint32_t>(ct.size()), out.data(), &len, key.data(), iv.data(),
                         w.n, w.m),
              0);
    EXPECT_EQ(dec_string(f, ptr(ct), static_cast<std::uint32_t>(ct.size()), reinterpret_cast<char *>(out.data()),
                         key.data(), iv.data(), w.n, w.m),
              0);
    // Even the padded forms write no output and leave the count at 77 when there is no ciphertext
    // block.
    EXPECT_EQ(out, Bytes(8, 0xEE));
    EXPECT_EQ(len, 77u);
  }
}

// ---------------------------------------------------------------------------
// Block steps, through one adapter per word size.

template <unsigned N>
struct Steps;
// Collects each word size's key expansion and block steps under one set of names by token pasting,
// so check_steps is written once as a template over n.
#define ZT_STEPS(n, elem)                                                                                   \
  template <>                                                                                               \
  struct Steps<n> {                                                                                         \
    using Elem = elem;                                                                                      \
    static constexpr std::size_t kKeys = SPECK##n##_ROUNDKEYS;                                              \
    static int expand(const std::uint8_t *k, std::uint32_t m, Elem *K) { return SPECK##n##_KeyExpansion(k, m, K); } \
    static constexpr auto ecb = BlockECB##n##_speck;                                                        \
    static constexpr auto inv_ecb = InvBlockECB##n##_speck;                                                 \
    static constexpr auto cbc = BlockCBC##n##_speck;                                                        \
    static constexpr auto inv_cbc = InvBlockCBC##n##_speck;                                                 \
    static constexpr auto ofb = BlockOFB##n##_speck;                                                        \
    static constexpr auto inv_ofb = InvBlockOFB##n##_speck;                                                 \
    static constexpr auto several_ecb = SeveralBlockECB##n##_speck;                                         \
    static constexpr auto inv_several_ecb = InvSeveralBlockECB##n##_speck;                                  \
    static constexpr auto several_cbc = SeveralBlockCBC##n##_speck;                                         \
    static constexpr auto inv_several_cbc = InvSeveralBlockCBC##n##_speck;                                  \
    static constexpr auto several_ofb = SeveralBlockOFB##n##_speck;                                         \
    static constexpr auto inv_several_ofb = InvSeveralBlockOFB##n##_speck;                                  \
  };
ZT_STEPS(16, std::uint16_t)
ZT_STEPS(24, std::uint8_t[3])
ZT_STEPS(32, std::uint32_t)
ZT_STEPS(48, std::uint16_t[3])
ZT_STEPS(64, std::uint64_t)

template <unsigned N>
void check_steps(std::uint32_t m, std::mt19937 &rng) {
  using S = Steps<N>;
  SCOPED_TRACE(testing::Message() << "n=" << N);
  const WordSize w{N, m};
  const std::size_t b = w.b();
  const auto b32 = static_cast<std::uint32_t>(b);
  const Bytes key = random_bytes(m * N / 8, rng), iv = random_bytes(b, rng), msg = random_bytes(6 * b, rng);
  // Round keys filled by expand. The steps below all read this array, so expansion must succeed
  // first.
  typename S::Elem K[S::kKeys];
  ASSERT_EQ(S::expand(key.data(), m, K), 0);

  // The multi-block steps equal the buffer modes; CBC and OFB carry the
  // chaining value from run to run, so two runs give the bytes of one, and
  // a run may be encrypted in place.
  const struct {
    Form form;
    // The CBC and OFB multi-block steps are stored through the CBC step's pointer type, so both
    // are taken to share that signature.
    decltype(S::several_cbc) enc, dec;
  } chained[] = {{{1, false, false}, S::several_cbc, S::inv_several_cbc},
                 {{2, false, false}, S::several_ofb, S::inv_several_ofb}};
  for (const auto &c : chained) {
    SCOPED_TRACE(c.form.name());
    const Bytes whole = reference_encrypt(c.form, w, key, iv, msg);
    Bytes chain = iv, out(msg.size());
    // Two blocks first, then the remaining four in place, all on one chain. Together they must
    // equal one six-block encryption.
    ASSERT_EQ(c.enc(msg.data(), 2 * b32, out.data(), K, m, chain.data()), 0);
    Bytes in_place(msg.begin() + static_cast<std::ptrdiff_t>(2 * b), msg.end());
    ASSERT_EQ(c.enc(in_place.data(), 4 * b32, in_place.data(), K, m, chain.data()), 0);
    std::copy(in_place.begin(), in_place.end(), out.begin() + static_cast<std::ptrdiff_t>(2 * b));
    EXPECT_EQ(out, whole);
    // The chaining value ends as the last cipher block (CBC) or the last
    // keystream block, cipher xor plain (OFB).
    Bytes last(whole.end() - static_cast<std::ptrdiff_t>(b), whole.end());
    // In OFB the keystream block is cipher XOR plain, so the last keystream block is recovered
    // from the final cipher and plain blocks.
    if (c.form.mode == 2)
      for (std::size_t i = 0; i < b; ++i) last[i] ^= msg[msg.size() - b + i];
    EXPECT_EQ(chain, last);

    Bytes back(msg.size()), dchain = iv;
    // Decryption is split 3 + 3 on its own chain, which must end where the encrypting chain did.
    ASSERT_EQ(c.dec(whole.data(), 3 * b32, back.data(), K, m, dchain.data()), 0);
    ASSERT_EQ(c.dec(whole.data() + 3 * b, 3 * b32, back.data() + 3 * b, K, m, dchain.data()), 0);
    EXPECT_EQ(back, msg);
    EXPECT_EQ(dchain, chain);

    // A run that is not whole blocks: -608, nothing written, chain kept.
    Bytes untouched(2 * b, 0xEE), kept = chain;
    EXPECT_EQ(c.enc(msg.data(), b32 + 1, untouched.data(), K, m, chain.data()), -608);
    EXPECT_EQ(c.dec(msg.data(), b32 - 1, untouched.data(), K, m, chain.data()), -608);
    // An empty run is accepted and returns 0.
    EXPECT_EQ(c.enc(msg.data(), 0, untouched.data(), K, m, chain.data()), 0);
    // A cipher failure (key length refused) stops at once.
    EXPECT_EQ(c.enc(msg.data(), 2 * b32, untouched.data(), K, m + 7, chain.data()), -604);
    EXPECT_EQ(untouched, Bytes(2 * b, 0xEE));
    EXPECT_EQ(chain, kept);
  }
  Bytes ecb(msg.size()), ecb_back(msg.size());
  ASSERT_EQ(S::several_ecb(msg.data(), 6 * b32, ecb.data(), K, m), 0);
  EXPECT_EQ(ecb, reference_encrypt({0, false, false}, w, key, iv, msg));
  ASSERT_EQ(S::inv_several_ecb(ecb.data(), 6 * b32, ecb_back.data(), K, m), 0);
  EXPECT_EQ(ecb_back, msg);
  // The ECB multi-block step refuses a partial block with -608 as well.
  EXPECT_EQ(S::several_ecb(msg.data(), b32 + 1, ecb_back.data(), K, m), -608);

  // Runs long enough for the vector paths, in place and with the output one
  // block behind or ahead of the input. Whatever the overlap, the bytes are
  // those of one-block steps taken in order, each block read just before
  // its result is stored (ahead, each result is the next block's input).
  constexpr std::size_t kRun = 45;
  const auto run_len = static_cast<std::uint32_t>(kRun * b);
  const Bytes run = random_bytes(kRun * b, rng);
  for (const bool cbc : {false, true}) {
    for (const std::ptrdiff_t shift : {std::ptrdiff_t{0}, -std::ptrdiff_t(b), std::ptrdiff_t(b)}) {
      SCOPED_TRACE(testing::Message() << (cbc ? "CBC" : "ECB") << " decryption, output shifted by " << shift);
      // The input and output placement for the three cases: in place, output one block behind
      // (input at b, output at 0), and output one block ahead (input at 0, output at b). For
      // example, b = 8, shift = -8 gives in_at = 8 and out_at = 0.
      const std::size_t in_at = shift < 0 ? b : 0, out_at = static_cast<std::size_t>(std::ptrdiff_t(in_at) + shift);
      Bytes expect(run.size() + b), chain_expect = iv;
      std::copy(run.begin(), run.end(), expect.begin() + static_cast<std::ptrdiff_t>(in_at));
      // Builds the expected buffer with one-block steps on that same overlapping buffer, in order,
      // so each block is read just before its result is stored.
      for (std::size_t k = 0; k < run.size(); k += b) {
        Bytes block(expect.begin() + static_cast<std::ptrdiff_t>(in_at + k),
                    expect.begin() + static_cast<std::ptrdiff_t>(in_at + k + b)),
            plain(b);
        ASSERT_EQ(cbc ? S::inv_cbc(block.data(), plain.data(), K, m, chain_expect.data())
                      : S::inv_ecb(block.data(), plain.data(), K, m),
                  0);
        std::copy(plain.begin(), plain.end(), expect.begin() + static_cast<std::ptrdiff_t>(out_at + k));
      }
      Bytes buf(run.size() + b), chain = iv;
      std::copy(run.begin(), run.end(), buf.begin() + static_cast<std::ptrdiff_t>(in_at));
      ASSERT_EQ(cbc ? S::inv_several_cbc(buf.data() + in_at, run_len, buf.data() + out_at, K, m, chain.data())
                    : S::inv_several_ecb(buf.data() + in_at, run_len, buf.data() + out_at, K, m),
                0);
      // The whole buffer is compared, including the spare block, so bytes outside the output range
      // are checked too.
      EXPECT_EQ(zt::hex(buf), zt::hex(expect));
      EXPECT_EQ(chain, chain_expect);
    }
  }
  Bytes ecb_run(run.size());
  ASSERT_EQ(S::several_ecb(run.data(), run_len, ecb_run.data(), K, m), 0);
  EXPECT_EQ(ecb_run, reference_encrypt({0, false, false}, w, key, iv, run));

  // One-block steps: CBC encryption overwrites P with P xor copy_IV; OFB
  // encryption and decryption are one function.
  Bytes p(msg.begin(), msg.begin() + static_cast<std::ptrdiff_t>(b)), c(b), d(b), chain = iv;
  // The one-block CBC step also overwrites its input with plain XOR chain, which the next lines
  // check, and leaves the cipher block in the chain.
  ASSERT_EQ(S::cbc(p.data(), c.data(), K, m, chain.data()), 0);
  Bytes expect_p(b);
  for (std::size_t i = 0; i < b; ++i) expect_p[i] = msg[i] ^ iv[i];
  EXPECT_EQ(p, expect_p);
  EXPECT_EQ(chain, c);
  chain = iv;
  ASSERT_EQ(S::inv_cbc(c.data(), d.data(), K, m, chain.data()), 0);
  EXPECT_EQ(d, Bytes(msg.begin(), msg.begin() + static_cast<std::ptrdiff_t>(b)));
  EXPECT_EQ(chain, c);
  ASSERT_EQ(S::ecb(msg.data(), c.data(), K, m), 0);
  ASSERT_EQ(S::inv_ecb(c.data(), d.data(), K, m), 0);
  EXPECT_EQ(d, Bytes(msg.begin(), msg.begin() + static_cast<std::ptrdiff_t>(b)));
  Bytes chain1 = iv, chain2 = iv;
  ASSERT_EQ(S::ofb(msg.data(), c.data(), K, m, chain1.data()), 0);
  ASSERT_EQ(S::inv_ofb(c.data(), d.data(), K, m, chain2.data()), 0);
  EXPECT_EQ(d, Bytes(msg.begin(), msg.begin() + static_cast<std::ptrdiff_t>(b)));
  EXPECT_EQ(chain1, chain2);
  // A NULL chaining value is refused with -601.
  EXPECT_EQ(S::cbc(p.data(), c.data(), K, m, nullptr), -601);
}

TEST_P(CipherlanePaths, StepsForEveryWordSize) {
  std::mt19937 rng(5);
  // One key-word count per word size. For example, n = 16 with m = 4 gives an 8-byte key.
  check_steps<16>(4, rng);
  check_steps<24>(3, rng);
  check_steps<32>(3, rng);
  check_steps<48>(2, rng);
  check_steps<64>(4, rng);
}

TEST(CipherlaneSteps, XorAndPadding) {
  std::uint8_t a[5] = {1, 2, 3, 4, 5};
  const std::uint8_t b[5] = {0xFF, 0, 0xF0, 4, 1};
  // Writes the XOR of the first and third arguments into the fourth; the output may alias an
  // input. For example, 1 ^ 0xFF = 0xFE and 3 ^ 0xF0 = 0xF3.
  EXPECT_EQ(Xor_cipherlane(a, 5, b, a), 0);  // in place
  EXPECT_EQ(Bytes(a, a + 5), (Bytes{0xFE, 2, 0xF3, 0, 4}));
  // A zero length returns 0 even with a NULL output.
  EXPECT_EQ(Xor_cipherlane(a, 0, b, nullptr), 0);

  const struct {
    std::uint32_t length, p;
    Bytes expect;
  } cases[] = {{6, 5, {9, 9, 9, 9, 9, 1}},
               {6, 0, {6, 6, 6, 6, 6, 6}},
               {6, 2, {9, 9, 4, 4, 4, 4}},
               {6, 6, {9, 9, 9, 9, 9, 9}},
               {6, 7, {9, 9, 9, 9, 9, 9}}};
  for (const auto &c : cases) {
    Bytes block(6, 9);
    EXPECT_EQ(Padding_cipherlane(block.data(), c.length, c.p), 0);
    EXPECT_EQ(block, c.expect) << c.p;
  }
}

}  // namespace
