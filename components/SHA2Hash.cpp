/*
 * Hashes text, streams and files with SHA-256, SHA-384 or SHA-512, and computes and checks HMACs,
 * all at the size held in FHashSizeBits. The text paths turn the input into bytes with TConvert
 * under the Unicode setting. They then call the matching SHA2_ buffer function and turn the digest
 * back into text in the output format. The stream and file paths instead hand a TSha2Stream and
 * size-derived rules to HashStreamWith. SetHashSizeBits is the only writer of the size, so every
 * path sees 256, 384 or 512, read afresh on each call.
 */
#include "components/SHA2Hash.h"

#include "base/error_codes.h"

#include "components/Properties.h"
#include "components/StreamHashing.h"
#include "hash/sha2.h"
#include "hash/sha2_hasher.h"

namespace zarn {

namespace {

bool IsSha2Size(std::int32_t bits) { return bits == 256 || bits == 384 || bits == 512; }

// Narrows a byte count to the 32-bit length the SHA2_ functions take, giving the shared check the
// SHA-2 too-long code to report.
std::uint32_t Length32(std::size_t n) { return zarn::Length32(n, ZC_ERR_SHA2_TOO_LONG); }

using C = TSHA2Hash;
constexpr rtl::TPropInfo kProperties[] = {
    props::Integer<C, &C::hashSizeBits, &C::SetHashSizeBits>("hashSizeBits", 256),
    props::Enumeration<C, TConvertType, &C::outputFormat, &C::SetOutputFormat>("outputFormat", "TConvertType", 1),
    props::Enumeration<C, TUnicode, &C::Unicode, &C::SetUnicode>("Unicode", "TUnicode", 1),
    props::Integer<C, &C::Progress, &C::SetProgress>("Progress", 0),
    props::Event<C, &C::OnChange, &C::SetOnChange>("OnChange"),
};

// SHA-2 over a stream: the size fixes the padded message's block count, of
// which each block reports its progress once read; nothing past the size is
// read.
TStreamRules StreamRules(std::int32_t bits) {
  // SHA-256 pads into 64-byte blocks with an 8-byte length field, the other two into 128-byte
  // blocks with a 16-byte field. Example: 100 bytes under SHA-256 give (100 + 8) / 64 + 1 = 2
  // progress blocks.
  const std::int64_t block = bits == 256 ? 64 : 128;
  // Reads ask for at most 16384 bytes and stop once the size is in. A read that returns nothing
  // reports no progress, and progress ends at 100.
  return {16384, TStreamRules::TAsk::atMostUnread, true, TStreamRules::TProgress::blocks, false, block, block / 8,
          // SHA-256 reports 100 once the digest is in text; SHA-384 and
          // SHA-512 just before.
          100, bits != 256};
}

// The stream's bytes through the unit's streaming core.
class TSha2Stream {
 public:
  explicit TSha2Stream(zc::sha2::Algorithm a) : hasher_(a) {}
  void Start() {}
  void Absorb(const std::uint8_t *p, std::size_t n) { hasher_.update(p, n); }
  rtl::HeapBlock Finish() {
    // Sized by the hasher's own digest size, so the buffer fits whichever algorithm the
    // constructor chose.
    rtl::HeapBlock digest(hasher_.digest_size());
    hasher_.final(digest.data());
    return digest;
  }

 private:
  zc::sha2::Hasher hasher_;
};

}  // namespace

const rtl::TClassInfo &TSHA2Hash::StaticClassInfo() noexcept {
  static const rtl::TClassInfo info{"TSHA2Hash", &TZarnCryptBase::StaticClassInfo(), kProperties};
  return info;
}

TSHA2Hash::TSHA2Hash(rtl::TComponent *AOwner) : THashComponent(AOwner) {
  Init(256, TConvertType::hexa, TUnicode::yesUni);
}

TSHA2Hash::TSHA2Hash() { Init(256, TConvertType::hexa, TUnicode::yesUni); }

// Init goes through SetHashSizeBits, so a bad size raises from the constructor itself.
TSHA2Hash::TSHA2Hash(std::int32_t hashSizeBits, TConvertType outputFormat, TUnicode uni) {
  Init(hashSizeBits, outputFormat, uni);
}

void TSHA2Hash::Init(std::int32_t hashSizeBits, TConvertType outputFormat, TUnicode uni) {
  SetHashSizeBits(hashSizeBits);
  FOutputFormat = outputFormat;
  FUni = uni;
  FOnChange = nullptr;
}

void TSHA2Hash::SetHashSizeBits(std::int32_t Value) {
  if (!IsSha2Size(Value)) throw EVaultra(u"Incorrect size of the hash, must be 256, 384 or 512");
  FHashSizeBits = Value;
}

std::u16string TSHA2Hash::Hash(const std::u16string &s) {
  const TConvert convert(FOutputFormat);
  std::size_t len = 0;
  const rtl::HeapBlock input = convert.StringToBuffer(s, FUni, len);
  // The output length comes from the size, so 384 bits give 48 bytes. Any nonzero SHA2_ code is
  // raised as EVaultra.
  rtl::HeapBlock output(OutputBytes());
  const int code = SHA2_BufferHash(input.data(), Length32(len), FHashSizeBits, output.data());
  if (code != 0) throw EVaultra(code);
  return convert.CharToFormat(output.data(), output.size());
}

// The file stream lives for this call only; HashStream rewinds it to position 0 itself.
std::u16string TSHA2Hash::HashFile(const std::u16string &s) {
  rtl::TFileStream stream(s);
  return HashStream(stream);
}

std::u16string TSHA2Hash::HashStream(rtl::TStream &s) {
  const TConvert convert(FOutputFormat);
  // 256 and 384 map to their algorithms and anything else to SHA-512, which the setter limits to
  // exactly 512.
  TSha2Stream hash(FHashSizeBits == 256   ? zc::sha2::Algorithm::sha256
                   : FHashSizeBits == 384 ? zc::sha2::Algorithm::sha384
                                          : zc::sha2::Algorithm::sha512);
  return HashStreamWith(*this, s, convert, StreamRules(FHashSizeBits), hash);
}

std::u16string TSHA2Hash::HMAC(const std::u16string &s, const std::u16string &k) {
  const TConvert convert(FOutputFormat);
  std::size_t len = 0;
  const rtl::HeapBlock input = convert.StringToBuffer(s, FUni, len);
  // Only the message follows Unicode. The key is converted with noUni and its length is k.size(),
  // its number of code units, so a 5-unit key is 5 bytes.
  const rtl::HeapBlock key = convert.StringToBufferA(k, TUnicode::noUni);
  rtl::HeapBlock mac(OutputBytes());
  const int code = SHA2_HMAC(input.data(), Length32(len), key.data(), Length32(k.size()), FHashSizeBits, mac.data());
  if (code != 0) throw EVaultra(code);
  return convert.CharToFormat(mac.data(), mac.size());
}

std::int32_t TSHA2Hash::VerifyHMAC(const std::u16string &s, const std::u16string &k, const std::u16string &h) {
  const TConvert convert(FOutputFormat);
  std::size_t len = 0;
  const rtl::HeapBlock input = convert.StringToBuffer(s, FUni, len);
  const rtl::HeapBlock key = convert.StringToBufferA(k, TUnicode::noUni);
  const rtl::HeapBlock expected = convert.FormatToChar(h);
  // The length of a MAC is public: one of another length is a mismatch, and
  // the comparison never reads past the decoded bytes. Equal lengths are
  // compared in constant time by SHA2_VerifyHMAC.
  if (expected.size() != OutputBytes()) return ZC_ERR_SHA2_HMAC_MISMATCH;
  const int code =
      SHA2_VerifyHMAC(input.data(), Length32(len), key.data(), Length32(k.size()), FHashSizeBits, expected.data());
  // Success and mismatch come back as values; any other verifier code becomes an exception.
  if (code == 0 || code == ZC_ERR_SHA2_HMAC_MISMATCH) return code;
  throw EVaultra(code);
}

}  // namespace zarn
